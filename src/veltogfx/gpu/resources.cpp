// Buffers, textures, views and samplers: creation, release, and buffer mapping.
#include <algorithm>
#include <cstring>

#include "veltogfx/gpu/core.hpp"
#include "veltogfx/gpu/driver.hpp"

namespace velto::gfx::gpu {
namespace detail {
namespace {

constexpr BufferUsages kKnownBufferUsages = buffer_usage::map_read | buffer_usage::copy_src |
                                            buffer_usage::copy_dst | buffer_usage::index |
                                            buffer_usage::vertex | buffer_usage::uniform;
constexpr TextureUsages kKnownTextureUsages = texture_usage::copy_src | texture_usage::copy_dst |
                                              texture_usage::texture_binding |
                                              texture_usage::render_attachment;

// Returns only the reason, or nullopt when the request is acceptable; make_buffer puts the calling
// method and the label in front of it. The first failed check wins, so one bad descriptor yields
// one message. A size of zero passes.
std::optional<std::string> buffer_error(const Limits& limits, std::uint64_t size,
                                        BufferUsages usage) {
    if (usage == 0) return std::string("usage must not be empty");
    if ((usage & ~kKnownBufferUsages) != 0) return std::string("usage has unknown flags");
    // Clears the two permitted bits and refuses whatever is left: map_read with copy_dst leaves 0
    // and passes, while map_read with copy_src leaves copy_src and fails.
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

// A buffer holding `contents` (zeros when null).
Buffer make_buffer(Core& core, std::string_view label, std::uint64_t size, BufferUsages usage,
                   const std::byte* contents, std::size_t contents_size, std::string_view what) {
    // Every path below inserts this object, so the caller gets a handle that resolves even after a
    // failure. The label, size and usage are filled in first so that a failed buffer still carries
    // them; is_valid tells the two outcomes apart.
    BufferObject buffer;
    buffer.label = std::string(label);
    buffer.size = size;
    buffer.usage = usage;
    // On a lost device the buffer is handed out without validation, a driver call or an error
    // report.
    if (core.lost) return core.buffers.insert(std::move(buffer));
    if (auto error = buffer_error(core.limits, size, usage)) {
        core.fail(std::string(what) + " " + quoted(label) + ": " + *error);
        return core.buffers.insert(std::move(buffer));
    }
    // The byte count is capped at the buffer size, so a longer source cannot make the driver copy
    // past the end of the new buffer.
    if (auto error = core.driver->create_buffer(buffer, contents,
                                                std::min<std::size_t>(contents_size, size))) {
        core.fail(std::string(what) + " " + quoted(label) + ": " + *error,
                  ErrorType::out_of_memory);
        return core.buffers.insert(std::move(buffer));
    }
    // Set only after the driver has succeeded. Releasing relies on this, since a buffer without
    // the flag is dropped without a driver call.
    buffer.valid = true;
    return core.buffers.insert(std::move(buffer));
}

// Same contract as buffer_error: a reason without a prefix, or nullopt. With a 2D limit of 2048, a
// 2048 x 1 texture passes, and 2049 x 1 or 0 x 1 is refused.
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

// Shared by the creation methods with and without initial data; null data means there is nothing
// to upload. This function does not know the length of the data, so the caller must have checked
// it against the texture size beforehand. As with buffers, a failure still returns a handle, to an
// object that is not marked valid.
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
    if (auto error = core.driver->create_texture(texture, data)) {
        core.fail("Device::create_texture " + quoted(texture.label) + ": " + *error,
                  ErrorType::out_of_memory);
        return core.textures.insert(std::move(texture));
    }
    texture.valid = true;
    return core.textures.insert(std::move(texture));
}

// Taking the object out of the pool first makes the handle stale, so a second release of the same
// handle finds nothing and the storage is not destroyed twice.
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

std::uint64_t Device::draw_calls() const {
    return core_->draw_calls;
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
    // Rounds up to a multiple of 4: 5 bytes of contents make a buffer of 8, 8 stay 8 and 0 stays
    // 0. The unrounded length is passed separately, so the driver is not told to read beyond the
    // contents.
    const std::uint64_t size = (descriptor.contents.size() + 3) / 4 * 4;
    return detail::make_buffer(*core_, descriptor.label, size, descriptor.usage,
                               descriptor.contents.data(), descriptor.contents.size(),
                               "Device::create_buffer_init");
}

Texture Device::create_texture(const TextureDescriptor& descriptor) const {
    return detail::create_texture(*core_, descriptor, nullptr);
}

Texture Device::create_texture_with_data(const TextureDescriptor& descriptor, Bytes data) const {
    // Widening the first factor makes the whole product 64-bit. In 32 bits, 65536 x 65536 would
    // wrap to 0 and even empty data would seem long enough.
    const std::uint64_t needed = std::uint64_t{descriptor.size.width} * descriptor.size.height *
                                 descriptor.size.depth_or_array_layers * kBytesPerTexel;
    // Only data that is too short is refused; extra bytes at the end are accepted. This has to
    // come before detail::create_texture, which receives a bare pointer and could not notice a
    // short source.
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

// No driver object is made for a view. It keeps the texture's handle, not a pointer, so once the
// texture is released a lookup through the view finds nothing instead of reaching freed or reused
// memory.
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
    // Equal clamps are allowed, so a range of 0 to 0 passes while 2 to 1 is refused. The
    // anisotropy clamp starts at 1.
    if (descriptor.lod_min_clamp < 0.0f || descriptor.lod_max_clamp < descriptor.lod_min_clamp ||
        descriptor.anisotropy_clamp < 1) {
        core_->fail("Device::create_sampler " + quoted(descriptor.label) +
                    ": the LOD range or the anisotropy clamp is out of range");
        return core_->samplers.insert(std::move(sampler));
    }
    if (auto error = core_->driver->create_sampler(sampler, descriptor)) {
        core_->fail("Device::create_sampler " + quoted(descriptor.label) + ": " + *error,
                    ErrorType::out_of_memory);
        return core_->samplers.insert(std::move(sampler));
    }
    sampler.valid = true;
    return core_->samplers.insert(std::move(sampler));
}

// Gives up the storage but keeps the pool slot, so the handle still resolves and must still be
// released. An object already marked destroyed is left alone.
void Device::destroy(Texture texture) const {
    detail::TextureObject* object = core_->textures.get(texture);
    if (object != nullptr && !object->destroyed) core_->destroy_texture_storage(*object);
}

// The object is moved out of its slot before the driver frees it, so from here on the handle is
// stale for every lookup, including the one in poll.
void Device::release(Buffer handle) const {
    detail::BufferObject buffer;
    if (!core_->buffers.take(handle, buffer)) return;
    if (buffer.valid) core_->driver->destroy_buffer(buffer);
    // A map still waiting is aborted.
    for (detail::PendingMap& pending : core_->pending_maps) {
        // The entry stays queued, and the next poll delivers the failure to its callback. An entry
        // that already has an error keeps its first reason.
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
    // A sampler that failed validation or creation still occupies a slot but has no driver object,
    // so only the slot is given back.
    if (core_->samplers.take(handle, sampler) && sampler.valid) {
        core_->driver->destroy_sampler(sampler);
    }
}

void Device::release(BindGroupLayout handle) const {
    detail::BindGroupLayoutObject layout;
    if (core_->bind_group_layouts.take(handle, layout) && layout.valid) {
        core_->driver->destroy_bind_group_layout(layout);
    }
}

void Device::release(PipelineLayout handle) const {
    detail::PipelineLayoutObject layout;
    if (core_->pipeline_layouts.take(handle, layout) && layout.valid) {
        core_->driver->destroy_pipeline_layout(layout);
    }
}

void Device::release(ShaderModule handle) const {
    detail::ShaderModuleObject module;
    // The valid flag is not consulted here, so the driver also receives modules that are not
    // marked valid.
    if (core_->shader_modules.take(handle, module)) core_->driver->destroy_shader_module(module);
}

void Device::release(RenderPipeline handle) const {
    detail::RenderPipelineObject pipeline;
    if (core_->pipelines.take(handle, pipeline)) core_->driver->destroy_render_pipeline(pipeline);
}

void Device::release(BindGroup handle) const {
    detail::BindGroupObject group;
    if (core_->bind_groups.take(handle, group) && group.valid) {
        core_->driver->destroy_bind_group(group);
    }
}

// False for a null, stale or released handle as well as for an object whose creation failed. A new
// handle type needs both a branch here and an instantiation below.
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

// The template body is visible only in this source file, so these instantiations are what lets
// other files link against is_valid.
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

// The callback is not run from here, even on refusal: each request is queued and poll reports its
// outcome. Callers therefore need to keep polling to hear about failures too.
void Device::map_async(const BufferSlice& slice, MapMode /*mode*/,
                       std::function<void(const Status&)> callback) const {
    detail::PendingMap pending{slice.buffer, std::move(callback), std::nullopt};
    detail::BufferObject* buffer = core_->buffers.get(slice.buffer);
    auto refuse = [&](std::string reason) {
        // The message is built from the reason before the reason is moved into the entry. A
        // refusal leaves the buffer's own map state untouched, so an earlier mapping carries on.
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
    // The offset is compared with the buffer size before the subtraction, so the unsigned
    // difference cannot wrap. Adding offset and size instead could overflow and let a huge size
    // through.
    if (slice.offset % 8 != 0 || size % 4 != 0 || slice.offset > buffer->size ||
        size > buffer->size - slice.offset) {
        return refuse("the range is misaligned or outside buffer " + quoted(buffer->label));
    }
    // Marking the buffer at once makes a second request fail before the first has finished.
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
    // Offsets count from the start of the buffer, not of the mapping. With bytes 8 to 24 mapped, a
    // slice at offset 16 without a size yields the last 8 bytes, and one at offset 0 is refused.
    const std::uint64_t end = buffer->map_offset + buffer->map_size;
    const std::uint64_t size = slice.size.value_or(slice.offset <= end ? end - slice.offset : 0);
    if (slice.offset < buffer->map_offset || slice.offset > end || size > end - slice.offset) {
        core_->fail("Buffer::get_mapped_range: the range lies outside the mapped range");
        return {};
    }
    const Bytes bytes = core_->driver->readable_bytes(*buffer);
    // If the driver exposes fewer bytes than the range needs, the result is empty and no error is
    // reported, so callers should check the size they get.
    if (bytes.size() < slice.offset + size) return {};
    return bytes.subspan(slice.offset, size);
}

// Also cancels a request that is still pending. Its entry is marked, not erased, because its
// callback is still owed an answer from poll. The buffer itself becomes unmapped at once, so it
// can be mapped again before that poll.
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
    if (!core_->lost) {
        if (maintain == Maintain::wait) {
            core_->driver->wait_idle();
        } else {
            core_->driver->poll();
        }
    }
    // A request completes once the GPU has written what it reads (at once when the device is
    // lost: nothing will write it any more).
    std::vector<detail::PendingMap> ready;
    std::vector<detail::PendingMap> waiting;
    for (detail::PendingMap& pending : core_->pending_maps) {
        const detail::BufferObject* buffer = core_->buffers.get(pending.buffer);
        // The order matters: the null check must come before the buffer is dereferenced, and a
        // lost device settles everything without asking the driver.
        const bool settled = pending.error || buffer == nullptr || core_->lost ||
                             core_->driver->buffer_settled(*buffer);
        (settled ? ready : waiting).push_back(std::move(pending));
    }
    // The queue is replaced before any callback runs, so a callback may call map_async again: its
    // request joins the new queue and does not disturb the list being walked.
    core_->pending_maps = std::move(waiting);
    for (detail::PendingMap& pending : ready) {
        Status status;
        // A failed entry leaves the map state alone, because the buffer may be mapped through
        // another request; a refused second map must not end the first.
        if (pending.error) {
            status = make_error(*pending.error);
        } else if (detail::BufferObject* buffer = core_->buffers.get(pending.buffer)) {
            buffer->map = detail::MapState::mapped;
        }
        if (pending.callback) pending.callback(status);
    }
    // Evaluated after the callbacks, so a request queued by one of them makes the result false
    // even if everything older has completed.
    return core_->pending_maps.empty();
}

}  // namespace velto::gfx::gpu
