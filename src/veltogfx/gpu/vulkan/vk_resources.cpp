// Vulkan buffers, images and samplers, and the writes and copies that fill them. Buffers live in
// host-visible memory, so a write that no pending command can see is a plain copy.
#include <algorithm>
#include <cstring>

#include "veltogfx/gpu/vulkan/vk_driver.hpp"

namespace velto::gfx::gpu::detail::vulkan {
namespace {

// Creates and destroys buffers, textures and samplers, and moves bytes into and between them. Each
// buffer and texture carries the serial of the last recording that used it: write_buffer compares
// it with the completed serial to choose between a direct copy and a recorded command, and the
// destroy methods pass it to later(). Transfers are recorded between commands_outside_pass and
// resume_pass, because Vulkan doesn't allow them while rendering is active. Images stay in the
// GENERAL layout after creation, so the copies need no layout changes.
constexpr VkDeviceSize kUpdateBufferLimit = 65536;  // vkCmdUpdateBuffer's largest write

// Both transfer bits are set whatever was asked: write_buffer may have to record a write into any
// buffer. A vertex and index buffer thus ends up with four bits. map_read adds none, as it affects
// the choice of memory in create_buffer instead.
VkBufferUsageFlags buffer_usage_flags(BufferUsages usage) {
    VkBufferUsageFlags flags = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if ((usage & buffer_usage::vertex) != 0) flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if ((usage & buffer_usage::index) != 0) flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if ((usage & buffer_usage::uniform) != 0) flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    return flags;
}

// One mip level and one layer, which is all create_texture gives an image.
VkImageSubresourceRange whole_image() {
    return {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
}

VkImageSubresourceLayers image_layers() {
    return {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
}

// Everything except repeat becomes clamp to edge.
VkSamplerAddressMode address_mode(AddressMode mode) {
    return mode == AddressMode::repeat ? VK_SAMPLER_ADDRESS_MODE_REPEAT
                                       : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

VkFilter filter(FilterMode mode) {
    return mode == FilterMode::nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
}

}  // namespace

// Creates the buffer, binds memory and fills it through the mapping. contents_size must not exceed
// buffer.size, since the unsigned subtraction below would wrap, and has to be 0 when contents is
// null. buffer.native is set only on success.
std::optional<std::string> VulkanDriver::create_buffer(BufferObject& buffer,
                                                       const std::byte* contents,
                                                       std::size_t contents_size) {
    auto native = std::make_unique<VkBufferNative>();
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan rejects a size of 0, so an empty buffer still gets 4 bytes.
    info.size = std::max<VkDeviceSize>(buffer.size, 4);
    info.usage = buffer_usage_flags(buffer.usage);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (const VkResult result = fn_.vkCreateBuffer(device_, &info, nullptr, &native->buffer);
        result != VK_SUCCESS) {
        return "vkCreateBuffer failed: " + result_name(result);
    }
    VkMemoryRequirements requirements;
    fn_.vkGetBufferMemoryRequirements(device_, native->buffer, &requirements);
    // Host-visible memory is a must for the mapping; the rest is a preference. Buffers read by the
    // host favor cached memory, because uncached reads are slow, and others favor device-local
    // memory, which the GPU reads faster.
    const bool read_back = (buffer.usage & buffer_usage::map_read) != 0;
    Result<Allocation> memory = memory_->allocate(
        requirements, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT,
        VK_MEMORY_PROPERTY_HOST_COHERENT_BIT |
            (read_back ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT),
        true);
    if (!memory) {
        fn_.vkDestroyBuffer(device_, native->buffer, nullptr);
        return memory.error();
    }
    native->memory = *memory;
    fn_.vkBindBufferMemory(device_, native->buffer, native->memory.memory, native->memory.offset);
    // Recycled memory holds whatever was there: new buffers read as their contents, then zeros.
    std::byte* mapped = native->memory.mapped;
    if (contents != nullptr) std::memcpy(mapped, contents, contents_size);
    // A buffer of 64 bytes with 40 bytes of contents gets 40 copied and the last 24 zeroed.
    std::memset(mapped + contents_size, 0, buffer.size - contents_size);
    // Needed where the memory isn't coherent: without it the device could read stale bytes.
    memory_->flush(native->memory, 0, buffer.size);
    buffer.native = std::move(native);
    return std::nullopt;
}

// The buffer goes before its memory, which may be handed out again once freed. Handle and
// allocation are copied into the lambda, as the native dies at the end of this method.
void VulkanDriver::destroy_buffer(BufferObject& buffer) {
    auto* native = static_cast<VkBufferNative*>(buffer.native.get());
    if (native == nullptr) return;
    later(native->last_use, [this, handle = native->buffer, memory = native->memory] {
        fn_.vkDestroyBuffer(device_, handle, nullptr);
        memory_->free(memory);
    });
    buffer.native.reset();
}

// Makes the image, its memory and its view, then records the move to GENERAL and the first
// contents. The image is therefore ready for commands recorded after this call, not for the host.
// Pixels, when given, are tightly packed rows.
std::optional<std::string> VulkanDriver::create_texture(TextureObject& texture,
                                                        const std::byte* pixels) {
    auto owned = std::make_unique<VkTextureNative>();
    // Stays valid after `owned` is moved into the texture below: the move passes on the pointer,
    // not the object.
    VkTextureNative& native = *owned;
    native.format = vk_format(texture.format);
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = native.format;
    info.extent = {texture.width, texture.height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Every image can be drawn into, sampled and copied: the layer checks the usages asked.
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                 VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (const VkResult result = fn_.vkCreateImage(device_, &info, nullptr, &native.image);
        result != VK_SUCCESS) {
        return "vkCreateImage failed: " + result_name(result);
    }
    VkMemoryRequirements requirements;
    fn_.vkGetImageMemoryRequirements(device_, native.image, &requirements);
    // No flag is required, so any type the image allows will do when device-local memory can't be
    // had.
    Result<Allocation> memory =
        memory_->allocate(requirements, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, false);
    if (!memory) {
        fn_.vkDestroyImage(device_, native.image, nullptr);
        return memory.error();
    }
    native.memory = *memory;
    fn_.vkBindImageMemory(device_, native.image, native.memory.memory, native.memory.offset);
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = native.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = native.format;
    view.subresourceRange = whole_image();
    // Nothing has been recorded yet, so a failure here can undo image and memory at once.
    if (const VkResult result = fn_.vkCreateImageView(device_, &view, nullptr, &native.view);
        result != VK_SUCCESS) {
        fn_.vkDestroyImage(device_, native.image, nullptr);
        memory_->free(native.memory);
        return "vkCreateImageView failed: " + result_name(result);
    }
    // From here on commands refer to the image, so it can't simply be destroyed on a failure. If
    // staging fails, the native stays on the texture, with its last use marked, for
    // destroy_texture to release in due time.
    texture.native = std::move(owned);

    // The image goes to the one layout it keeps, and gets its first contents.
    VkCommandBuffer commands = commands_outside_pass();
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    // A new image has no earlier writes to wait for, and UNDEFINED lets the driver discard what
    // the memory held. The destination covers all commands, so the copy or clear below waits for
    // the layout change.
    barrier.srcAccessMask = 0;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = native.image;
    barrier.subresourceRange = whole_image();
    fn_.vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                             VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1,
                             &barrier);
    native.last_use = recording_serial_;
    if (pixels != nullptr) {
        // Widened before multiplying: 65536 by 65536 texels would come out as 0 in 32 bits.
        const VkDeviceSize size = VkDeviceSize{texture.width} * texture.height * kBytesPerTexel;
        Result<Staged> staged = stage(size);
        if (!staged) {
            // The pass was interrupted above and has to be taken up again on this way out too.
            resume_pass();
            return staged.error();
        }
        std::memcpy(staged->data, pixels, size);
        record_image_copy_in(texture, {}, {texture.width, texture.height, 1}, *staged);
    } else {
        // All zeros, transparent black. Without the clear, the image would show whatever its
        // memory held before.
        const VkClearColorValue transparent{};
        const VkImageSubresourceRange range = whole_image();
        fn_.vkCmdClearColorImage(commands, native.image, VK_IMAGE_LAYOUT_GENERAL, &transparent, 1,
                                 &range);
    }
    resume_pass();
    return std::nullopt;
}

// View, image, memory: each goes before the thing it depends on.
void VulkanDriver::destroy_texture(TextureObject& texture) {
    auto* native = static_cast<VkTextureNative*>(texture.native.get());
    if (native == nullptr) return;
    later(native->last_use,
          [this, image = native->image, view = native->view, memory = native->memory] {
              fn_.vkDestroyImageView(device_, view, nullptr);
              fn_.vkDestroyImage(device_, image, nullptr);
              memory_->free(memory);
          });
    texture.native.reset();
}

std::optional<std::string> VulkanDriver::create_sampler(SamplerObject& sampler,
                                                        const SamplerDescriptor& descriptor) {
    auto native = std::make_unique<VkSamplerNative>();
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = filter(descriptor.mag_filter);
    info.minFilter = filter(descriptor.min_filter);
    // Images here have a single mip level, so this has nothing to blend between.
    info.mipmapMode = descriptor.mipmap_filter == FilterMode::nearest
                          ? VK_SAMPLER_MIPMAP_MODE_NEAREST
                          : VK_SAMPLER_MIPMAP_MODE_LINEAR;
    info.addressModeU = address_mode(descriptor.address_mode_u);
    info.addressModeV = address_mode(descriptor.address_mode_v);
    info.addressModeW = address_mode(descriptor.address_mode_w);
    // The clamp also decides between the two filters: with a maximum of 0 the level never rises
    // above 0, and Vulkan then uses the mag filter even for a shrunken image.
    info.minLod = descriptor.lod_min_clamp;
    info.maxLod = descriptor.lod_max_clamp;
    info.anisotropyEnable = VK_FALSE;
    info.maxAnisotropy = 1.0f;
    info.compareEnable = VK_FALSE;
    // Has no effect with the modes address_mode returns, as neither of them samples a border.
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    if (const VkResult result = fn_.vkCreateSampler(device_, &info, nullptr, &native->sampler);
        result != VK_SUCCESS) {
        return "vkCreateSampler failed: " + result_name(result);
    }
    sampler.native = std::move(native);
    return std::nullopt;
}

// No serial is kept for samplers, so this waits for the latest use of anything.
void VulkanDriver::destroy_sampler(SamplerObject& sampler) {
    auto* native = static_cast<VkSamplerNative*>(sampler.native.get());
    if (native == nullptr) return;
    later(latest_use(),
          [this, handle = native->sampler] { fn_.vkDestroySampler(device_, handle, nullptr); });
    sampler.native.reset();
}

// Writes directly when the GPU is done with the buffer, otherwise records the write so that it
// takes its place after the commands already recorded. The range must lie within the buffer; it
// isn't checked here.
void VulkanDriver::write_buffer(BufferObject& buffer, std::uint64_t offset, Bytes data) {
    auto& native = static_cast<VkBufferNative&>(*buffer.native);
    // With a last use of 7, the direct way opens once serial 7 has completed; at 6 the write is
    // recorded.
    if (native.last_use <= completed_serial_) {
        // No command still to run reads it: the bytes go straight in.
        std::memcpy(native.memory.mapped + offset, data.data(), data.size());
        memory_->flush(native.memory, offset, data.size());
        return;
    }
    VkCommandBuffer commands = commands_outside_pass();
    // Up to 65536 bytes are copied into the command buffer itself, so `data` needn't outlive the
    // call. One byte more goes through staging. Vulkan wants the offset and size of this command
    // in multiples of 4, and both are passed on as given.
    if (data.size() <= kUpdateBufferLimit) {
        fn_.vkCmdUpdateBuffer(commands, native.buffer, offset, data.size(), data.data());
    } else if (Result<Staged> staged = stage(data.size())) {
        std::memcpy(staged->data, data.data(), data.size());
        const VkBufferCopy region{staged->offset, offset, data.size()};
        fn_.vkCmdCopyBuffer(commands, staged->buffer, native.buffer, 1, &region);
    } else {
        // There is no return value to carry the error, so it goes to the core; the buffer keeps
        // its old bytes.
        core_.fail("Queue::write_buffer: " + staged.error(), ErrorType::out_of_memory);
    }
    // Sends a following write down the recorded way as well. A direct copy would land before this
    // one runs and then be overwritten by the older data.
    native.last_use = recording_serial_;
    native.last_write = recording_serial_;
    resume_pass();
}

// Shared by create_texture and write_texture. It records into recording_ as it stands, so the
// caller must have called commands_outside_pass and has to call resume_pass afterwards. The row
// length is left at 0, which tells Vulkan that the staged rows are tightly packed.
void VulkanDriver::record_image_copy_in(TextureObject& texture, const Origin3d& origin,
                                        const Extent3d& size, const Staged& staged) {
    auto& native = static_cast<VkTextureNative&>(*texture.native);
    VkBufferImageCopy region{};
    region.bufferOffset = staged.offset;
    region.imageSubresource = image_layers();
    region.imageOffset = {static_cast<std::int32_t>(origin.x), static_cast<std::int32_t>(origin.y),
                          0};
    region.imageExtent = {size.width, size.height, 1};
    fn_.vkCmdCopyBufferToImage(recording_, staged.buffer, native.image, VK_IMAGE_LAYOUT_GENERAL, 1,
                               &region);
    native.last_use = recording_serial_;
}

// Goes through staging even when the image is idle, because an optimally tiled image has no row
// order the host could write to. `first` is the first byte of the first row, with any offset
// already applied.
void VulkanDriver::write_texture(TextureObject& texture, const Origin3d& origin,
                                 const std::byte* first, std::uint32_t bytes_per_row,
                                 const Extent3d& size) {
    const std::size_t row = std::size_t{size.width} * kBytesPerTexel;
    // Staged before the pass is interrupted, so the error return has no pass to resume.
    Result<Staged> staged = stage(row * size.height);
    if (!staged) {
        core_.fail("Queue::write_texture: " + staged.error(), ErrorType::out_of_memory);
        return;
    }
    // Packed tight: the copy reads rows one after the other.
    for (std::uint32_t y = 0; y < size.height; ++y) {
        // With a row of 40 bytes and bytes_per_row of 256, row 2 is read from byte 512 and stored
        // at byte 80. The padding isn't read, so the source may end right after its last row.
        std::memcpy(staged->data + y * row, first + std::size_t{y} * bytes_per_row, row);
    }
    (void)commands_outside_pass();
    record_image_copy_in(texture, origin, size, *staged);
    resume_pass();
}

void VulkanDriver::copy_texture_to_texture(TextureObject& from, const Origin3d& from_origin,
                                           TextureObject& to, const Origin3d& to_origin,
                                           const Extent3d& size) {
    VkCommandBuffer commands = commands_outside_pass();
    VkImageCopy region{};
    region.srcSubresource = image_layers();
    region.srcOffset = {static_cast<std::int32_t>(from_origin.x),
                        static_cast<std::int32_t>(from_origin.y), 0};
    region.dstSubresource = image_layers();
    region.dstOffset = {static_cast<std::int32_t>(to_origin.x),
                        static_cast<std::int32_t>(to_origin.y), 0};
    region.extent = {size.width, size.height, 1};
    fn_.vkCmdCopyImage(commands, static_cast<VkTextureNative&>(*from.native).image,
                       VK_IMAGE_LAYOUT_GENERAL, static_cast<VkTextureNative&>(*to.native).image,
                       VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    // Both ends are marked: the source must outlive the copy just as the destination must.
    note_use(from);
    note_use(to);
    resume_pass();
}

// Records the copy and makes its result available to the host. The bytes are in the buffer only
// after the submission has finished, and memory that isn't coherent also needs an invalidate
// before it is read.
void VulkanDriver::copy_texture_to_buffer(TextureObject& from, const Origin3d& origin,
                                          BufferObject& to, std::uint64_t offset,
                                          std::uint32_t bytes_per_row, const Extent3d& size) {
    VkCommandBuffer commands = commands_outside_pass();
    auto& buffer = static_cast<VkBufferNative&>(*to.native);
    VkBufferImageCopy region{};
    region.bufferOffset = offset;
    // Vulkan counts the row length in texels, so bytes_per_row should be a whole multiple of
    // kBytesPerTexel; the division drops a remainder. A result of 0 means tightly packed rows.
    region.bufferRowLength = bytes_per_row / kBytesPerTexel;
    region.imageSubresource = image_layers();
    region.imageOffset = {static_cast<std::int32_t>(origin.x), static_cast<std::int32_t>(origin.y),
                          0};
    region.imageExtent = {size.width, size.height, 1};
    fn_.vkCmdCopyImageToBuffer(commands, static_cast<VkTextureNative&>(*from.native).image,
                               VK_IMAGE_LAYOUT_GENERAL, buffer.buffer, 1, &region);
    // The host reads it once the submission has run.
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    // Waiting for the submission to finish doesn't by itself make the copy's writes visible to the
    // host; this barrier does.
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    fn_.vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT,
                             0, 1, &barrier, 0, nullptr, 0, nullptr);
    note_use(from);
    // Makes write_buffer record its next write behind this copy and keeps destroy_buffer from
    // freeing the memory under it.
    buffer.last_use = recording_serial_;
    buffer.last_write = recording_serial_;
    resume_pass();
}

}  // namespace velto::gfx::gpu::detail::vulkan
