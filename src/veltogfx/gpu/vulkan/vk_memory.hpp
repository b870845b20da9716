// Device memory for buffers and images: blocks of 16 MiB per memory type carved into
// allocations, so that a game's thousands of small buffers and textures stay far below the
// driver's allocation count; large resources get a block of their own. Buffers and images never
// share a block, which keeps the linear/optimal granularity rule out of the way. Host-visible
// blocks stay mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "veltobase/result.hpp"
#include "veltogfx/gpu/vulkan/vulkan_api.hpp"

namespace velto::gfx::gpu::detail::vulkan {

struct Allocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    std::byte* mapped = nullptr;  // host address of `offset`, when host-visible
    bool coherent = true;
    std::uint32_t block = 0;
};

class MemoryAllocator {
  public:
    MemoryAllocator(const DeviceFunctions& fn, VkDevice device,
                    const VkPhysicalDeviceMemoryProperties& properties,
                    VkDeviceSize non_coherent_atom);
    ~MemoryAllocator();
    MemoryAllocator(const MemoryAllocator&) = delete;
    MemoryAllocator& operator=(const MemoryAllocator&) = delete;

    // Memory of a type with every `required` flag, preferring types that also have the
    // `preferred` ones. `linear`: for a buffer.
    [[nodiscard]] Result<Allocation> allocate(const VkMemoryRequirements& requirements,
                                              VkMemoryPropertyFlags required,
                                              VkMemoryPropertyFlags preferred, bool linear);
    void free(const Allocation& allocation);

    // Makes the device's writes to a host-visible, non-coherent range visible to the host.
    void invalidate(const Allocation& allocation) const;
    // Makes host writes to a non-coherent range visible to the device.
    void flush(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) const;

  private:
    struct Block {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize size = 0;
        std::byte* mapped = nullptr;
        std::uint32_t type = 0;
        bool linear = false;
        bool dedicated = false;
        bool coherent = true;
        std::map<VkDeviceSize, VkDeviceSize> free;  // offset -> size, never adjacent
    };

    [[nodiscard]] int memory_type(std::uint32_t allowed, VkMemoryPropertyFlags required,
                                  VkMemoryPropertyFlags preferred) const;
    [[nodiscard]] Result<std::uint32_t> new_block(std::uint32_t type, VkDeviceSize size,
                                                  bool linear, bool dedicated);
    [[nodiscard]] static bool carve(Block& block, VkDeviceSize size, VkDeviceSize alignment,
                                    VkDeviceSize& offset);
    void range_of(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size,
                  VkMappedMemoryRange& range) const;

    const DeviceFunctions& fn_;
    VkDevice device_;
    VkPhysicalDeviceMemoryProperties properties_;
    VkDeviceSize atom_;
    std::vector<Block> blocks_;  // a freed dedicated block leaves an empty slot
};

}  // namespace velto::gfx::gpu::detail::vulkan
