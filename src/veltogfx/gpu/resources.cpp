// Buffers, textures, views and samplers: creation, release, and buffer mapping.
#include <algorithm>
#include <cstring>

#include "veltogfx/gpu/core.hpp"

namespace velto::gfx::gpu {
namespace detail {
namespace {

constexpr BufferUsages kKnownBufferUsages = buffer_usage::map_read | buffer_usage::copy_src |
                                            buffer_usage::copy_dst | buffer_usage::index |
                                            buffer_usage::vertex | buffer_usage::uniform;
constexpr TextureUsages kKnownTextureUsages = texture_usage::copy_src | texture_usage::copy_dst |
                                              texture_usage::texture_binding |
                                              texture_usage::render_attachment;

std::optional<std::string> buffer_error(const Limits& limits, std::uint64_t size,
                                        BufferUsages usage) {
    if (usage == 0) return std::string("usage must not be empty");
    if ((usage & ~kKnownBufferUsages) != 0) return std::string("usage has unknown flags");
    if ((usage & buffer_usage::map_read) != 0 &&
        (usage & ~(buffer_usage::map_read | buffer_usage::copy_dst)) != 0) {
        return std::string("MAP_READ may only be combined with COPY_DST");
    }
    if (size > limits.max_buffer_size) {
        return "size " + std::to_string(size) + " is above the limit " +
               std::to_string(limits.max_buffer_size);
    }
    return std::nullopt;
}

// A GL buffer for drawing, or host memory for read-back, holding `contents` (zeros when null).
Buffer make_buffer(Core& core, std::string_view label, std::uint64_t size, BufferUsages usage,
                   const std::byte* contents, std::size_t contents_size, std::string_view what) {
    BufferObject buffer;
    buffer.label = std::string(label);
    buffer.size = size;
    buffer.usage = usage;
    if (auto error = buffer_error(core.limits, size, usage)) {
        core.fail(std::string(what) + " " + quoted(label) + ": " + *error);
        return core.buffers.insert(std::move(buffer));
    }
    std::vector<std::byte> bytes(size);
    if (contents != nullptr)
        std::memcpy(bytes.data(), contents, std::min<std::size_t>(contents_size, size));
    if ((usage & buffer_usage::map_read) != 0) {
        buffer.shadow = std::move(bytes);
    } else {
        glGenBuffers(1, &buffer.gl);
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.gl);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), bytes.data(),
                     (usage & buffer_usage::copy_dst) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        core.label_object(GL_BUFFER, buffer.gl, label);
    }
    buffer.valid = true;
    return core.buffers.insert(std::move(buffer));
}

std::optional<std::string> texture_error(const Limits& limits,
                                         const TextureDescriptor& descriptor) {
    const Extent3d& size = descriptor.size;
    if (size.width == 0 || size.height == 0 || size.width > limits.max_texture_dimension_2d ||
        size.height > limits.max_texture_dimension_2d) {
        return "size " + std::to_string(size.width) + " x " + std::to_string(size.height) +
               " is outside 1 .. " + std::to_string(limits.max_texture_dimension_2d);
    }
    if (size.depth_or_array_layers != 1) return std::string("only two-dimensional textures exist");
    if (descriptor.mip_level_count != 1) return std::string("only one mip level is supported");
    if (descriptor.sample_count != 1) return std::string("only one sample is supported");
    if (descriptor.usage == 0) return std::string("usage must not be empty");
    if ((descriptor.usage & ~kKnownTextureUsages) != 0)
        return std::string("usage has unknown flags");
    return std::nullopt;
}

}  // namespace

GLenum gl_internal_format(TextureFormat format) {
    return is_srgb(format) ? GL_SRGB8_ALPHA8 : GL_RGBA8;
}

GLenum gl_transfer_format(TextureFormat format) {
    return format == TextureFormat::bgra8unorm || format == TextureFormat::bgra8unorm_srgb
               ? GL_BGRA
               : GL_RGBA;
}

Texture create_texture(Core& core, const TextureDescriptor& descriptor, const std::byte* data) {
    TextureObject texture;
    texture.label = std::string(descriptor.label);
    texture.width = descriptor.size.width;
    texture.height = descriptor.size.height;
    texture.format = descriptor.format;
    texture.usage = descriptor.usage;
    if (core.lost) return core.textures.insert(std::move(texture));
    if (auto error = texture_error(core.limits, descriptor)) {
        core.fail("Device::create_texture " + quoted(texture.label) + ": " + *error);
        return core.textures.insert(std::move(texture));
    }
    glGenTextures(1, &texture.gl);
    core.bind_texture(kScratchUnit, texture.gl, texture.label);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl_internal_format(texture.format)),
                 static_cast<GLsizei>(texture.width), static_cast<GLsizei>(texture.height), 0,
                 gl_transfer_format(texture.format), GL_UNSIGNED_BYTE, data);
    core.label_object(GL_TEXTURE, texture.gl, texture.label);
    texture.valid = true;
    if (data == nullptr) {
        // New textures read as transparent black.
        const GLuint fbo = core.framebuffer_of(texture);
        if (fbo != 0) {
            core.set_scissor_test(false);
            core.bind_draw_framebuffer(fbo);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    return core.textures.insert(std::move(texture));
}

void release_texture(Core& core, Texture handle) {
    TextureObject texture;
    if (core.textures.take(handle, texture)) core.destroy_texture_storage(texture);
}

}  // namespace detail

using detail::Core;
using detail::quoted;

const Limits& Device::limits() const {
    return core_->limits;
}

void Device::set_uncaptured_error_callback(std::function<void(const GpuError&)> callback) const {
    core_->on_error = std::move(callback);
}

void Device::set_device_lost_callback(
    std::function<void(DeviceLostReason, std::string_view)> callback) const {
    core_->on_lost = std::move(callback);
}

Buffer Device::create_buffer(const BufferDescriptor& descriptor) const {
    return detail::make_buffer(*core_, descriptor.label, descriptor.size, descriptor.usage, nullptr,
                               0, "Device::create_buffer");
}

Buffer Device::create_buffer_init(const BufferInitDescriptor& descriptor) const {
    const std::uint64_t size = (descriptor.contents.size() + 3) / 4 * 4;
    return detail::make_buffer(*core_, descriptor.label, size, descriptor.usage,
                               descriptor.contents.data(), descriptor.contents.size(),
                               "Device::create_buffer_init");
}

Texture Device::create_texture(const TextureDescriptor& descriptor) const {
    return detail::create_texture(*core_, descriptor, nullptr);
}

Texture Device::create_texture_with_data(const TextureDescriptor& descriptor, Bytes data) const {
    const std::uint64_t needed = std::uint64_t{descriptor.size.width} * descriptor.size.height *
                                 descriptor.size.depth_or_array_layers * kBytesPerTexel;
    if (data.size() < needed) {
        core_->fail("Device::create_texture_with_data " + quoted(descriptor.label) +
                    ": the data of " + std::to_string(data.size()) +
                    " bytes is too short: the texture needs " + std::to_string(needed) + " bytes");
        detail::TextureObject invalid;
        invalid.label = std::string(descriptor.label);
        return core_->textures.insert(std::move(invalid));
    }
    return detail::create_texture(*core_, descriptor, data.data());
}

TextureView Device::create_view(Texture texture, std::string_view label) const {
    detail::TextureViewObject view;
    view.label = std::string(label);
    view.texture = texture;
    const detail::TextureObject* object = core_->textures.get(texture);
    if (object == nullptr || !object->valid) {
        core_->fail("Texture::create_view " + quoted(label) +
                    ": the texture is invalid or released");
    } else {
        view.valid = true;
    }
    return core_->views.insert(std::move(view));
}

Sampler Device::create_sampler(const SamplerDescriptor& descriptor) const {
    detail::SamplerObject sampler;
    sampler.label = std::string(descriptor.label);
    if (core_->lost) return core_->samplers.insert(std::move(sampler));
    if (descriptor.lod_min_clamp < 0.0f || descriptor.lod_max_clamp < descriptor.lod_min_clamp ||
        descriptor.anisotropy_clamp < 1) {
        core_->fail("Device::create_sampler " + quoted(descriptor.label) +
                    ": the LOD range or the anisotropy clamp is out of range");
        return core_->samplers.insert(std::move(sampler));
    }
    glGenSamplers(1, &sampler.gl);
    const auto wrap = [](AddressMode mode) {
        return mode == AddressMode::repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    };
    glSamplerParameteri(sampler.gl, GL_TEXTURE_WRAP_S, wrap(descriptor.address_mode_u));
    glSamplerParameteri(sampler.gl, GL_TEXTURE_WRAP_T, wrap(descriptor.address_mode_v));
    glSamplerParameteri(sampler.gl, GL_TEXTURE_WRAP_R, wrap(descriptor.address_mode_w));
    glSamplerParameteri(sampler.gl, GL_TEXTURE_MAG_FILTER,
                        descriptor.mag_filter == FilterMode::nearest ? GL_NEAREST : GL_LINEAR);
    // Every texture has one mip level, so the mipmap filter changes nothing; leaving it out of
    // GL's filter spares the per-pixel level selection.
    glSamplerParameteri(sampler.gl, GL_TEXTURE_MIN_FILTER,
                        descriptor.min_filter == FilterMode::nearest ? GL_NEAREST : GL_LINEAR);
    glSamplerParameterf(sampler.gl, GL_TEXTURE_MIN_LOD, descriptor.lod_min_clamp);
    glSamplerParameterf(sampler.gl, GL_TEXTURE_MAX_LOD, descriptor.lod_max_clamp);
    core_->label_object(GL_SAMPLER, sampler.gl, sampler.label);
    sampler.valid = true;
    return core_->samplers.insert(std::move(sampler));
}

void Device::destroy(Texture texture) const {
    detail::TextureObject* object = core_->textures.get(texture);
    if (object != nullptr && !object->destroyed) core_->destroy_texture_storage(*object);
}

void Device::release(Buffer handle) const {
    detail::BufferObject buffer;
    if (!core_->buffers.take(handle, buffer)) return;
    core_->delete_buffer_storage(buffer);
    // A map still waiting is aborted.
    for (detail::PendingMap& pending : core_->pending_maps) {
        if (pending.buffer == handle && !pending.error) pending.error = "the buffer was released";
    }
}

void Device::release(Texture handle) const {
    detail::release_texture(*core_, handle);
}

void Device::release(TextureView handle) const {
    detail::TextureViewObject view;
    (void)core_->views.take(handle, view);
}

void Device::release(Sampler handle) const {
    detail::SamplerObject sampler;
    if (core_->samplers.take(handle, sampler) && sampler.gl != 0) {
        for (std::uint32_t unit = 0; unit < detail::kTrackedUnits; ++unit) {
            if (core_->gl.samplers[unit] == sampler.gl) core_->gl.samplers[unit] = 0;
        }
        glDeleteSamplers(1, &sampler.gl);
    }
}

void Device::release(BindGroupLayout handle) const {
    detail::BindGroupLayoutObject layout;
    (void)core_->bind_group_layouts.take(handle, layout);
}

void Device::release(PipelineLayout handle) const {
    detail::PipelineLayoutObject layout;
    (void)core_->pipeline_layouts.take(handle, layout);
}

void Device::release(ShaderModule handle) const {
    detail::ShaderModuleObject module;
    if (!core_->shader_modules.take(handle, module)) return;
    for (GLuint shader : module.shaders) {
        if (shader != 0) glDeleteShader(shader);
    }
}

void Device::release(RenderPipeline handle) const {
    detail::RenderPipelineObject pipeline;
    if (core_->pipelines.take(handle, pipeline) && pipeline.program != 0) {
        core_->forget_gl_program(pipeline.program);
        glDeleteProgram(pipeline.program);
    }
}

void Device::release(BindGroup handle) const {
    detail::BindGroupObject group;
    (void)core_->bind_groups.take(handle, group);
}

template <typename Tag>
bool Device::is_valid(Handle<Tag> handle) const {
    auto check = [&](auto& pool) {
        const auto* object = pool.get(handle);
        return object != nullptr && object->valid;
    };
    if constexpr (std::is_same_v<Tag, BufferTag>) return check(core_->buffers);
    if constexpr (std::is_same_v<Tag, TextureTag>) return check(core_->textures);
    if constexpr (std::is_same_v<Tag, TextureViewTag>) return check(core_->views);
    if constexpr (std::is_same_v<Tag, SamplerTag>) return check(core_->samplers);
    if constexpr (std::is_same_v<Tag, BindGroupLayoutTag>) return check(core_->bind_group_layouts);
    if constexpr (std::is_same_v<Tag, PipelineLayoutTag>) return check(core_->pipeline_layouts);
    if constexpr (std::is_same_v<Tag, ShaderModuleTag>) return check(core_->shader_modules);
    if constexpr (std::is_same_v<Tag, RenderPipelineTag>) return check(core_->pipelines);
    if constexpr (std::is_same_v<Tag, BindGroupTag>) return check(core_->bind_groups);
    if constexpr (std::is_same_v<Tag, CommandBufferTag>) return check(core_->command_buffers);
}

template bool Device::is_valid(Buffer) const;
template bool Device::is_valid(Texture) const;
template bool Device::is_valid(TextureView) const;
template bool Device::is_valid(Sampler) const;
template bool Device::is_valid(BindGroupLayout) const;
template bool Device::is_valid(PipelineLayout) const;
template bool Device::is_valid(ShaderModule) const;
template bool Device::is_valid(RenderPipeline) const;
template bool Device::is_valid(BindGroup) const;
template bool Device::is_valid(CommandBuffer) const;

void Device::map_async(const BufferSlice& slice, MapMode /*mode*/,
                       std::function<void(const Status&)> callback) const {
    detail::PendingMap pending{slice.buffer, std::move(callback), std::nullopt};
    detail::BufferObject* buffer = core_->buffers.get(slice.buffer);
    auto refuse = [&](std::string reason) {
        core_->fail("Buffer::map_async: " + reason);
        pending.error = std::move(reason);
        core_->pending_maps.push_back(std::move(pending));
    };
    if (buffer == nullptr || !buffer->valid) return refuse("the buffer is invalid or released");
    const std::uint64_t size =
        slice.size.value_or(slice.offset <= buffer->size ? buffer->size - slice.offset : 0);
    if ((buffer->usage & buffer_usage::map_read) == 0) {
        return refuse("buffer " + quoted(buffer->label) + " lacks MAP_READ usage");
    }
    if (buffer->map != detail::MapState::unmapped) {
        return refuse("buffer " + quoted(buffer->label) + " is already mapped or being mapped");
    }
    if (slice.offset % 8 != 0 || size % 4 != 0 || slice.offset > buffer->size ||
        size > buffer->size - slice.offset) {
        return refuse("the range is misaligned or outside buffer " + quoted(buffer->label));
    }
    buffer->map = detail::MapState::pending;
    buffer->map_offset = slice.offset;
    buffer->map_size = size;
    core_->pending_maps.push_back(std::move(pending));
}

Bytes Device::mapped_range(const BufferSlice& slice) const {
    const detail::BufferObject* buffer = core_->buffers.get(slice.buffer);
    if (buffer == nullptr || buffer->map != detail::MapState::mapped) {
        core_->fail("Buffer::get_mapped_range: the buffer is not mapped");
        return {};
    }
    const std::uint64_t end = buffer->map_offset + buffer->map_size;
    const std::uint64_t size = slice.size.value_or(slice.offset <= end ? end - slice.offset : 0);
    if (slice.offset < buffer->map_offset || slice.offset > end || size > end - slice.offset) {
        core_->fail("Buffer::get_mapped_range: the range lies outside the mapped range");
        return {};
    }
    return Bytes(buffer->shadow.data() + slice.offset, size);
}

void Device::unmap(Buffer handle) const {
    detail::BufferObject* buffer = core_->buffers.get(handle);
    if (buffer == nullptr) return;
    if (buffer->map == detail::MapState::pending) {
        for (detail::PendingMap& pending : core_->pending_maps) {
            if (pending.buffer == handle && !pending.error)
                pending.error = "unmapped before the mapping finished";
        }
    }
    buffer->map = detail::MapState::unmapped;
}

bool Device::poll(Maintain maintain) const {
    if (maintain == Maintain::wait && !core_->lost) glFinish();
    std::vector<detail::PendingMap> ready = std::move(core_->pending_maps);
    core_->pending_maps.clear();
    for (detail::PendingMap& pending : ready) {
        Status status;
        if (pending.error) {
            status = make_error(*pending.error);
        } else if (detail::BufferObject* buffer = core_->buffers.get(pending.buffer)) {
            buffer->map = detail::MapState::mapped;
        }
        if (pending.callback) pending.callback(status);
    }
    return core_->pending_maps.empty();
}

}  // namespace velto::gfx::gpu
