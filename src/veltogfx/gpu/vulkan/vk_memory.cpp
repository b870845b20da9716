// Block allocation of device memory.
#include "veltogfx/gpu/vulkan/vk_memory.hpp"

#include <algorithm>
#include <iterator>

namespace velto::gfx::gpu::detail::vulkan {
namespace {

// Hands out pieces of larger device memory blocks, since drivers limit the number of allocations
// and each one is slow. allocate picks a memory type, searches the shared blocks for room and
// makes a new block when none has it; free merges the piece back into its neighbours. Each block
// keeps its free ranges by offset, and an allocation names its block by index, so blocks keep
// their places in the list. Host-visible blocks stay mapped, with flush and invalidate covering
// memory that is not coherent.
constexpr VkDeviceSize kBlockSize = 16ull << 20;
// A quarter of 16 MiB: requests above 4 MiB get a block of their own, so that one resource does
// not use up most of a shared block.
constexpr VkDeviceSize kDedicatedAbove = kBlockSize / 4;

VkDeviceSize align_up(VkDeviceSize value, VkDeviceSize alignment) {
    // Rounds up to a multiple: 100 at alignment 64 gives 163 / 64 * 64 = 128. Alignments of 0 and
    // 1 leave the value alone, which also avoids dividing by zero.
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

}  // namespace

MemoryAllocator::MemoryAllocator(const DeviceFunctions& fn, VkDevice device,
                                 const VkPhysicalDeviceMemoryProperties& properties,
                                 VkDeviceSize non_coherent_atom)
    : fn_(fn),
      device_(device),
      properties_(properties),
      atom_(std::max<VkDeviceSize>(1, non_coherent_atom)) {}

MemoryAllocator::~MemoryAllocator() {
    // Freeing the memory also unmaps it. Slots emptied by free hold a null handle and are skipped.
    for (Block& block : blocks_) {
        if (block.memory != VK_NULL_HANDLE) fn_.vkFreeMemory(device_, block.memory, nullptr);
    }
}

int MemoryAllocator::memory_type(std::uint32_t allowed, VkMemoryPropertyFlags required,
                                 VkMemoryPropertyFlags preferred) const {
    // The first type with the required and the preferred flags wins; failing that, the first with
    // the required ones. -1 means that none fits. With no preferred flags the first fitting type
    // is returned at once.
    int fallback = -1;
    for (std::uint32_t i = 0; i < properties_.memoryTypeCount; ++i) {
        if ((allowed & (1u << i)) == 0) continue;
        const VkMemoryPropertyFlags flags = properties_.memoryTypes[i].propertyFlags;
        if ((flags & required) != required) continue;
        if ((flags & preferred) == preferred) return static_cast<int>(i);
        if (fallback < 0) fallback = static_cast<int>(i);
    }
    return fallback;
}

Result<std::uint32_t> MemoryAllocator::new_block(std::uint32_t type, VkDeviceSize size, bool linear,
                                                 bool dedicated) {
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = type;
    Block block;
    if (const VkResult result = fn_.vkAllocateMemory(device_, &info, nullptr, &block.memory);
        result != VK_SUCCESS) {
        return make_error("device memory of " + std::to_string(size) +
                          " bytes could not be allocated: " + result_name(result));
    }
    const VkMemoryPropertyFlags flags = properties_.memoryTypes[type].propertyFlags;
    // Mapped once, as a whole, for the life of the block: Vulkan does not allow memory to be
    // mapped twice at a time, and several allocations share this block.
    if ((flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0) {
        void* mapped = nullptr;
        if (const VkResult result =
                fn_.vkMapMemory(device_, block.memory, 0, VK_WHOLE_SIZE, 0, &mapped);
            result != VK_SUCCESS) {
            fn_.vkFreeMemory(device_, block.memory, nullptr);
            return make_error("device memory could not be mapped: " + result_name(result));
        }
        block.mapped = static_cast<std::byte*>(mapped);
    }
    block.size = size;
    block.type = type;
    block.linear = linear;
    block.dedicated = dedicated;
    block.coherent = (flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
    block.free.emplace(0, size);
    // Reuses a slot that a freed dedicated block left empty. Slots are not removed, because live
    // allocations refer to their blocks by index.
    for (std::uint32_t i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i].memory == VK_NULL_HANDLE) {
            blocks_[i] = std::move(block);
            return i;
        }
    }
    blocks_.push_back(std::move(block));
    return static_cast<std::uint32_t>(blocks_.size() - 1);
}

// First fit: takes `size` bytes at `alignment` from the free ranges of a block.
bool MemoryAllocator::carve(Block& block, VkDeviceSize size, VkDeviceSize alignment,
                            VkDeviceSize& offset) {
    // Example: the free range 256 to 4352, asked for 1024 bytes at alignment 1024, gives start
    // 1024. The 768 bytes before it and the 2304 bytes from 2048 on go back as free ranges.
    for (auto it = block.free.begin(); it != block.free.end(); ++it) {
        const VkDeviceSize start = align_up(it->first, alignment);
        const VkDeviceSize end = it->first + it->second;
        if (start + size > end) continue;
        const VkDeviceSize before = start - it->first;
        const VkDeviceSize after = end - (start + size);
        // Copied because erasing the range invalidates `it`.
        const VkDeviceSize range_start = it->first;
        block.free.erase(it);
        if (before > 0) block.free.emplace(range_start, before);
        if (after > 0) block.free.emplace(start + size, after);
        offset = start;
        return true;
    }
    return false;
}

Result<Allocation> MemoryAllocator::allocate(const VkMemoryRequirements& requirements,
                                             VkMemoryPropertyFlags required,
                                             VkMemoryPropertyFlags preferred, bool linear) {
    const int type = memory_type(requirements.memoryTypeBits, required, preferred);
    if (type < 0) return make_error(std::string("no memory type fits the resource"));
    // Non-coherent ranges are flushed and invalidated in whole atoms.
    const VkDeviceSize alignment = std::max(requirements.alignment, atom_);
    const VkDeviceSize size = align_up(requirements.size, atom_);
    std::uint32_t index = 0;
    VkDeviceSize offset = 0;
    bool placed = false;
    if (size <= kDedicatedAbove) {
        for (std::uint32_t i = 0; i < blocks_.size() && !placed; ++i) {
            Block& block = blocks_[i];
            // Linear and other resources go into separate blocks, so that the device's granularity
            // rule for neighbours of different kinds never applies.
            if (block.memory == VK_NULL_HANDLE || block.dedicated ||
                block.type != static_cast<std::uint32_t>(type) || block.linear != linear) {
                continue;
            }
            if (carve(block, size, alignment, offset)) {
                index = i;
                placed = true;
            }
        }
    }
    if (!placed) {
        const bool dedicated = size > kDedicatedAbove;
        Result<std::uint32_t> made = new_block(static_cast<std::uint32_t>(type),
                                               dedicated ? size : kBlockSize, linear, dedicated);
        // When 16 MiB cannot be had, a block of just the needed size may still fit. It counts as
        // dedicated, so free returns it to the device.
        if (!made && !dedicated) {
            made = new_block(static_cast<std::uint32_t>(type), size, linear, true);
        }
        if (!made) return make_error(made.error());
        index = *made;
        if (!carve(blocks_[index], size, alignment, offset)) {
            return make_error(std::string("a new memory block has no room for the resource"));
        }
    }
    const Block& block = blocks_[index];
    Allocation allocation;
    allocation.memory = block.memory;
    allocation.offset = offset;
    allocation.size = size;
    allocation.mapped = block.mapped != nullptr ? block.mapped + offset : nullptr;
    allocation.coherent = block.coherent;
    allocation.block = index;
    return allocation;
}

void MemoryAllocator::free(const Allocation& allocation) {
    // An empty allocation is ignored, as is one whose block slot now holds other memory, so a
    // failed creation can be cleaned up without special cases.
    if (allocation.memory == VK_NULL_HANDLE || allocation.block >= blocks_.size()) return;
    Block& block = blocks_[allocation.block];
    if (block.memory != allocation.memory) return;
    if (block.dedicated) {
        fn_.vkFreeMemory(device_, block.memory, nullptr);
        // The slot is emptied but kept, so the indices of later blocks stay right; new_block may
        // fill it again.
        block = Block{};
        return;
    }
    VkDeviceSize start = allocation.offset;
    VkDeviceSize size = allocation.size;
    // Merges with the free range that ends at the start and the one that begins at the end. With 0
    // to 256 and 768 to 1024 free, returning 256 to 768 leaves one range, 0 to 1024. Without this,
    // larger requests would soon find no room.
    auto next = block.free.lower_bound(start);
    if (next != block.free.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == start) {
            start = previous->first;
            size += previous->second;
            block.free.erase(previous);
        }
    }
    if (next != block.free.end() && start + size == next->first) {
        size += next->second;
        block.free.erase(next);
    }
    block.free.emplace(start, size);
}

void MemoryAllocator::range_of(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size,
                               VkMappedMemoryRange& range) const {
    // Vulkan wants whole atoms here. With atom 64, bytes 10 to 110 of an allocation at 128 lie at
    // 138 to 238 and widen to 128 to 256. The end is held within the block, whose size need not be
    // a multiple of the atom.
    const VkDeviceSize begin = (allocation.offset + offset) / atom_ * atom_;
    const VkDeviceSize end = align_up(allocation.offset + offset + size, atom_);
    range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
    range.memory = allocation.memory;
    range.offset = begin;
    range.size = std::min(end, blocks_[allocation.block].size) - begin;
}

void MemoryAllocator::invalidate(const Allocation& allocation) const {
    // Coherent memory needs no invalidating, and unmapped memory has no CPU view to refresh.
    // Otherwise this must run after the GPU has written and before the CPU reads.
    if (allocation.coherent || allocation.mapped == nullptr) return;
    VkMappedMemoryRange range;
    range_of(allocation, 0, allocation.size, range);
    fn_.vkInvalidateMappedMemoryRanges(device_, 1, &range);
}

void MemoryAllocator::flush(const Allocation& allocation, VkDeviceSize offset,
                            VkDeviceSize size) const {
    // The counterpart for CPU writes: it must run after the write and before the submit whose
    // commands read the bytes. Just the written part is flushed, widened to whole atoms.
    if (allocation.coherent || allocation.mapped == nullptr) return;
    VkMappedMemoryRange range;
    range_of(allocation, offset, size, range);
    fn_.vkFlushMappedMemoryRanges(device_, 1, &range);
}

}  // namespace velto::gfx::gpu::detail::vulkan
