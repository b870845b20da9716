// The device's inside: error reporting, device loss, live-object lookups, and the release of
// everything when the device goes.
#include "veltogfx/gpu/core.hpp"

#include "veltobase/log.hpp"
#include "veltogfx/gpu/driver.hpp"

namespace velto::gfx::gpu::detail {

std::string quoted(std::string_view label) {
    return "'" + std::string(label) + "'";
}

Core::Core(std::shared_ptr<window::Window> window_, Limits limits_, std::string label_)
    : window(std::move(window_)), limits(limits_), label(std::move(label_)) {}

// Objects go before those they refer to: bind groups and pipelines first, then the layouts, with
// textures and buffers last.
Core::~Core() {
    // A core that never got its driver has nothing to free through one.
    if (!driver) return;
    Driver& d = *driver;
    d.begin_teardown();
    bind_groups.for_each([&](BindGroupObject& group) { d.destroy_bind_group(group); });
    pipelines.for_each(
        [&](RenderPipelineObject& pipeline) { d.destroy_render_pipeline(pipeline); });
    shader_modules.for_each([&](ShaderModuleObject& module) { d.destroy_shader_module(module); });
    pipeline_layouts.for_each(
        [&](PipelineLayoutObject& layout) { d.destroy_pipeline_layout(layout); });
    bind_group_layouts.for_each(
        [&](BindGroupLayoutObject& layout) { d.destroy_bind_group_layout(layout); });
    samplers.for_each([&](SamplerObject& sampler) { d.destroy_sampler(sampler); });
    textures.for_each([&](TextureObject& texture) {
        // Storage already freed by destroy_texture_storage must not be freed a second time.
        if (!texture.destroyed) d.destroy_texture(texture);
    });
    buffers.for_each([&](BufferObject& buffer) { d.destroy_buffer(buffer); });
    // Reset by hand because members die in reverse order: the pools, declared after the driver,
    // would otherwise go first. This way the objects outlive the driver.
    driver.reset();
}

// After a loss, errors are dropped without a callback or a log line.
void Core::fail(std::string message, ErrorType type) {
    if (lost) return;
    GpuError error{type, std::move(message)};
    if (on_error) {
        on_error(error);
    } else {
        log::line("[veltogfx]", "GPU error: " + error.message);
    }
}

void Core::lose(DeviceLostReason reason, std::string_view message) {
    if (lost) return;
    // Set before the callback, so a fail or lose called from inside it returns at once; only the
    // first reason is reported.
    lost = true;
    if (on_lost) on_lost(reason, message);
}

// A repeated call frees nothing. The object keeps its pool slot and label, so live_texture can
// still name it in an error.
void Core::destroy_texture_storage(TextureObject& texture) {
    if (!texture.destroyed && driver) driver->destroy_texture(texture);
    texture.destroyed = true;
}

// On a lost device a bad handle still yields null, but silently, since fail reports nothing then.
TextureObject* Core::live_texture(Texture handle, std::string_view what) {
    TextureObject* texture = textures.get(handle);
    if (texture == nullptr) {
        fail(std::string(what) + ": the texture does not exist (released or never made)");
        return nullptr;
    }
    if (!texture->valid) {
        fail(std::string(what) + ": texture " + quoted(texture->label) + " is invalid");
        return nullptr;
    }
    if (texture->destroyed) {
        fail(std::string(what) + ": texture " + quoted(texture->label) + " is destroyed");
        return nullptr;
    }
    return texture;
}

// The map state is not looked at: a mapped or pending buffer passes, so callers that care must
// check it themselves.
BufferObject* Core::live_buffer(Buffer handle, std::string_view what) {
    BufferObject* buffer = buffers.get(handle);
    if (buffer == nullptr) {
        fail(std::string(what) + ": the buffer does not exist (released or never made)");
        return nullptr;
    }
    if (!buffer->valid) {
        fail(std::string(what) + ": buffer " + quoted(buffer->label) + " is invalid");
        return nullptr;
    }
    return buffer;
}

}  // namespace velto::gfx::gpu::detail
