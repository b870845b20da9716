// The Vulkan device, its queue and the one command buffer being recorded: submissions, the
// barriers between commands, staging memory and the deferred freeing of objects.
#include "veltogfx/gpu/vulkan/vk_driver.hpp"

#include <algorithm>

namespace velto::gfx::gpu::detail::vulkan {
namespace {

// Runs one Vulkan queue by serial numbers. Commands go into the buffer that recording() opens;
// submit_recording() sends it with a fence under recording_serial_ and moves that serial on.
// retire() checks the fences in order, raises completed_serial_, recycles command buffers, fences
// and staging chunks, and runs the deferred destroys that have come due. needs_barrier_ carries
// dependencies from one command to the next, across command buffers too. An open pass is suspended
// for commands that cannot run inside rendering and resumed afterwards. Failed calls mostly go
// through check() to core_, and the code carries on.
constexpr VkDeviceSize kStagingChunk = 4ull << 20;
// More submissions than this in flight, and a submit waits for the oldest: the GPU is behind.
constexpr std::size_t kMaxInFlight = 8;
constexpr std::uint64_t kFenceTimeout = 10'000'000'000ull;  // 10 s: a lost device, not a slow one

}  // namespace

VkFormat vk_format(TextureFormat format) {
    switch (format) {
        case TextureFormat::rgba8unorm:
            return VK_FORMAT_R8G8B8A8_UNORM;
        case TextureFormat::rgba8unorm_srgb:
            return VK_FORMAT_R8G8B8A8_SRGB;
        case TextureFormat::bgra8unorm:
            return VK_FORMAT_B8G8R8A8_UNORM;
        case TextureFormat::bgra8unorm_srgb:
            return VK_FORMAT_B8G8R8A8_SRGB;
    }
    return VK_FORMAT_R8G8B8A8_UNORM;
}

VulkanDriver::VulkanDriver(Core& core, Device physical)
    : core_(core), physical_(std::move(physical)) {}

// The driver is built up inside a unique_ptr, so an early return hands the half-built object to
// the destructor, which skips handles that are still null.
Result<std::unique_ptr<VulkanDriver>> VulkanDriver::open(Core& core, Device physical) {
    std::unique_ptr<VulkanDriver> driver(new VulkanDriver(core, std::move(physical)));
    VulkanDriver& d = *driver;
    const InstanceFunctions& vk = d.physical_.instance->fn;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = d.physical_.queue_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkPhysicalDeviceVulkan13Features features13{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    // vkCmdBeginRendering may be used only on a device created with this feature.
    features13.dynamicRendering = VK_TRUE;
    const char* extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &features13;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = 1;
    info.ppEnabledExtensionNames = extensions;
    if (const VkResult result = vk.vkCreateDevice(d.physical_.physical, &info, nullptr, &d.device_);
        result != VK_SUCCESS) {
        // A null device makes the destructor return at once, before it looks at the function
        // table, which is not loaded yet.
        d.device_ = VK_NULL_HANDLE;
        return make_error("vkCreateDevice failed: " + result_name(result));
    }
    Result<DeviceFunctions> functions = load_device_functions(vk, d.device_);
    if (!functions) {
        // Without the table there is no vkDestroyDevice to call through either.
        auto destroy = reinterpret_cast<PFN_vkDestroyDevice>(
            vk.vkGetDeviceProcAddr(d.device_, "vkDestroyDevice"));
        if (destroy != nullptr) destroy(d.device_, nullptr);
        d.device_ = VK_NULL_HANDLE;
        return make_error(functions.error());
    }
    d.fn_ = *functions;
    d.fn_.vkGetDeviceQueue(d.device_, d.physical_.queue_family, 0, &d.queue_);
    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Lets retire() reset command buffers one at a time instead of the whole pool.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = d.physical_.queue_family;
    if (const VkResult result =
            d.fn_.vkCreateCommandPool(d.device_, &pool, nullptr, &d.command_pool_);
        result != VK_SUCCESS) {
        return make_error("vkCreateCommandPool failed: " + result_name(result));
    }
    d.memory_ = std::make_unique<MemoryAllocator>(d.fn_, d.device_, d.physical_.memory,
                                                  d.physical_.limits.nonCoherentAtomSize);
    VkPipelineLayoutCreateInfo empty{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    if (const VkResult result =
            d.fn_.vkCreatePipelineLayout(d.device_, &empty, nullptr, &d.empty_pipeline_layout_);
        result != VK_SUCCESS) {
        return make_error("vkCreatePipelineLayout failed: " + result_name(result));
    }
    return driver;
}

// Closes the open recording without submitting it and waits for the GPU before freeing anything.
// Staging chunks give their memory back to memory_, so the allocator goes after them, and the
// device goes last.
VulkanDriver::~VulkanDriver() {
    if (device_ == VK_NULL_HANDLE) return;
    if (fn_.vkDeviceWaitIdle != nullptr) {
        if (pass_.rendering) fn_.vkCmdEndRendering(recording_);
        if (recording_ != VK_NULL_HANDLE) fn_.vkEndCommandBuffer(recording_);
        fn_.vkDeviceWaitIdle(device_);
        for (auto& [serial, destroy] : garbage_) destroy();
        garbage_.clear();
        auto free_chunk = [&](StagingChunk& chunk) {
            fn_.vkDestroyBuffer(device_, chunk.buffer, nullptr);
            memory_->free(chunk.memory);
        };
        if (staging_.buffer != VK_NULL_HANDLE) free_chunk(staging_);
        for (auto& [serial, chunk] : staging_in_flight_) free_chunk(chunk);
        for (StagingChunk& chunk : free_staging_) free_chunk(chunk);
        for (const InFlight& flight : in_flight_)
            fn_.vkDestroyFence(device_, flight.fence, nullptr);
        for (VkFence fence : free_fences_) fn_.vkDestroyFence(device_, fence, nullptr);
        // Destroying a pool frees its descriptor sets, as the command pool below frees its command
        // buffers, so neither are freed one by one.
        for (VkDescriptorPool pool : descriptor_pools_) {
            fn_.vkDestroyDescriptorPool(device_, pool, nullptr);
        }
        for (auto& [key, layout] : pipeline_layouts_) {
            fn_.vkDestroyPipelineLayout(device_, layout, nullptr);
        }
        for (auto& [key, layout] : set_layouts_) {
            fn_.vkDestroyDescriptorSetLayout(device_, layout, nullptr);
        }
        if (empty_pipeline_layout_ != VK_NULL_HANDLE) {
            fn_.vkDestroyPipelineLayout(device_, empty_pipeline_layout_, nullptr);
        }
        if (command_pool_ != VK_NULL_HANDLE) {
            fn_.vkDestroyCommandPool(device_, command_pool_, nullptr);
        }
        memory_.reset();
        fn_.vkDestroyDevice(device_, nullptr);
    }
}

// Reports a failure to core_ but does not stop the caller, which runs on after it. A lost device
// goes to lose(); any other code that is not VK_SUCCESS goes to fail(), even a status such as
// VK_TIMEOUT.
void VulkanDriver::check(VkResult result, std::string_view what) {
    if (result == VK_SUCCESS) return;
    if (result == VK_ERROR_DEVICE_LOST) {
        core_.lose(DeviceLostReason::unknown,
                   "the Vulkan device was lost (" + std::string(what) + ": VK_ERROR_DEVICE_LOST)");
        return;
    }
    core_.fail(std::string(what) + " failed: " + result_name(result),
               result == VK_ERROR_OUT_OF_DEVICE_MEMORY || result == VK_ERROR_OUT_OF_HOST_MEMORY
                   ? ErrorType::out_of_memory
                   : ErrorType::internal);
}

// Returns the same command buffer until it is submitted, then begins another, taking one that
// retire() has recycled before allocating.
VkCommandBuffer VulkanDriver::recording() {
    if (recording_ != VK_NULL_HANDLE) return recording_;
    if (!free_command_buffers_.empty()) {
        recording_ = free_command_buffers_.back();
        free_command_buffers_.pop_back();
    } else {
        VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        info.commandPool = command_pool_;
        info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        info.commandBufferCount = 1;
        check(fn_.vkAllocateCommandBuffers(device_, &info, &recording_),
              "vkAllocateCommandBuffers");
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    check(fn_.vkBeginCommandBuffer(recording_, &begin), "vkBeginCommandBuffer");
    // A new command buffer binds nothing yet.
    pass_.pipeline = VK_NULL_HANDLE;
    pass_.set = VK_NULL_HANDLE;
    pass_.layout = VK_NULL_HANDLE;
    pass_.vertex_buffer = VK_NULL_HANDLE;
    // The offsets and the index type need no reset: a null buffer differs from any real one, so
    // draw() binds again whatever they hold.
    pass_.index_buffer = VK_NULL_HANDLE;
    return recording_;
}

// One global barrier makes all earlier writes visible to all later commands, so no buffer or image
// is tracked by itself. Call it outside rendering.
void VulkanDriver::barrier_if_needed(VkCommandBuffer commands) {
    if (!needs_barrier_) return;
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    fn_.vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                             VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr, 0,
                             nullptr);
    needs_barrier_ = false;
}

// Suspends rendering first, as copies cannot be recorded inside it. That sets needs_barrier_, so
// the barrier here also covers what the pass drew. The pass stays open for draw() or resume_pass()
// to take up again.
VkCommandBuffer VulkanDriver::commands_outside_pass() {
    if (pass_.rendering) suspend_pass();
    VkCommandBuffer commands = recording();
    barrier_if_needed(commands);
    needs_barrier_ = true;  // whatever the caller records, the next command waits for it
    return commands;
}

// Call only while pass_.rendering is true, as it ends rendering without a test. pass_.open stays
// set, which tells a suspended pass from an ended one.
void VulkanDriver::suspend_pass() {
    fn_.vkCmdEndRendering(recording_);
    pass_.rendering = false;
    needs_barrier_ = true;
}

// Loads the target rather than clearing it, since a second clear would wipe the draws made before
// the interruption.
void VulkanDriver::resume_pass() {
    if (pass_.open && !pass_.rendering) begin_rendering(false, nullptr);
}

void VulkanDriver::note_use(TextureObject& texture) {
    if (auto* native = static_cast<VkTextureNative*>(texture.native.get())) {
        native->last_use = recording_serial_;
    }
}

// With a semaphore and nothing recorded, it still submits an empty command buffer, so that the
// semaphore gets signalled. With neither, it does nothing and returns true.
bool VulkanDriver::submit_recording(VkSemaphore signal) {
    if (recording_ == VK_NULL_HANDLE && signal == VK_NULL_HANDLE) return true;
    VkCommandBuffer commands = recording();
    if (pass_.rendering) suspend_pass();
    check(fn_.vkEndCommandBuffer(commands), "vkEndCommandBuffer");
    // Cleared before the pass resumes below, so that recording() opens a new buffer instead of
    // returning the ended one.
    recording_ = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    if (!free_fences_.empty()) {
        fence = free_fences_.back();
        free_fences_.pop_back();
    } else {
        VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        check(fn_.vkCreateFence(device_, &info, nullptr, &fence), "vkCreateFence");
    }
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.commandBufferCount = 1;
    info.pCommandBuffers = &commands;
    info.signalSemaphoreCount = signal != VK_NULL_HANDLE ? 1 : 0;
    info.pSignalSemaphores = &signal;
    const VkResult result = fn_.vkQueueSubmit(queue_, 1, &info, fence);
    // If 7 was being recorded, this submission is 7 and whatever is used from here on is marked 8.
    const std::uint64_t serial = recording_serial_++;
    // The GPU may still read this chunk, so even a partly used one waits under this serial and
    // stage() takes another.
    if (staging_.buffer != VK_NULL_HANDLE) {
        staging_in_flight_.emplace_back(serial, staging_);
        staging_ = {};
    }
    if (result != VK_SUCCESS) {
        check(result, "vkQueueSubmit");
        // Nothing of it will run: what it held can go once the queue is idle.
        fn_.vkQueueWaitIdle(queue_);
        free_command_buffers_.push_back(commands);
        free_fences_.push_back(fence);
        completed_serial_ = serial;
        retire(false);
        return false;
    }
    in_flight_.push_back({serial, commands, fence});
    // A lost device would keep the pass interrupted; resume it in the next command buffer.
    resume_pass();
    // With eight submissions pending, this one makes nine: the wait is for the oldest, which
    // retire() then collects.
    if (in_flight_.size() > kMaxInFlight) {
        check(fn_.vkWaitForFences(device_, 1, &in_flight_.front().fence, VK_TRUE, kFenceTimeout),
              "vkWaitForFences");
    }
    retire(false);
    return true;
}

// Retires even when there is nothing to submit, so finished work is still freed.
void VulkanDriver::submit() {
    if (recording_ == VK_NULL_HANDLE) {
        retire(false);
        return;
    }
    submit_recording();
}

// submit_recording() resumes an open pass, so a new recording may already have begun when this
// returns; that one is not waited for.
void VulkanDriver::wait_idle() {
    if (recording_ != VK_NULL_HANDLE) submit_recording();
    wait_submitted();
}

// Does not submit the open recording, so objects used in it are still in use afterwards.
void VulkanDriver::wait_submitted() {
    retire(true);
}

// Collects submissions from the oldest on and stops at the first unfinished one; wait_all blocks
// on each fence instead. Serials rise along the queue, so the last one collected stands for all
// before it.
void VulkanDriver::retire(bool wait_all) {
    while (!in_flight_.empty()) {
        InFlight& flight = in_flight_.front();
        VkResult status = fn_.vkGetFenceStatus(device_, flight.fence);
        if (status == VK_NOT_READY && wait_all) {
            status = fn_.vkWaitForFences(device_, 1, &flight.fence, VK_TRUE, kFenceTimeout);
        }
        if (status == VK_NOT_READY || status == VK_TIMEOUT) {
            // A fence still unsignalled after the full timeout is reported as a lost device.
            if (status == VK_TIMEOUT) check(VK_ERROR_DEVICE_LOST, "vkWaitForFences");
            break;
        }
        if (status != VK_SUCCESS) check(status, "vkGetFenceStatus");
        // vkQueueSubmit takes only an unsignalled fence, so it is reset before it joins the free
        // list.
        fn_.vkResetFences(device_, 1, &flight.fence);
        fn_.vkResetCommandBuffer(flight.commands, 0);
        free_command_buffers_.push_back(flight.commands);
        free_fences_.push_back(flight.fence);
        completed_serial_ = flight.serial;
        in_flight_.pop_front();
    }
    // Nothing more is waited for after a loss, so everything submitted counts as complete: with 12
    // being recorded, that is 11 and below.
    if (core_.lost) completed_serial_ = recording_serial_ - 1;
    while (!staging_in_flight_.empty() && staging_in_flight_.front().first <= completed_serial_) {
        StagingChunk chunk = staging_in_flight_.front().second;
        staging_in_flight_.pop_front();
        // Only chunks of the usual size are kept for reuse; one made larger for a big request is
        // freed.
        if (chunk.memory.size > kStagingChunk) {
            fn_.vkDestroyBuffer(device_, chunk.buffer, nullptr);
            memory_->free(chunk.memory);
        } else {
            chunk.used = 0;
            free_staging_.push_back(chunk);
        }
    }
    if (garbage_.empty()) return;
    std::vector<std::function<void()>> due;
    // Entries are in the order they were handed over, not of last use, so the whole list is
    // searched. Due ones are moved out before they run, so a destroy that calls later() cannot
    // change garbage_ during the search.
    std::erase_if(garbage_, [&](auto& entry) {
        if (entry.first > completed_serial_) return false;
        due.push_back(std::move(entry.second));
        return true;
    });
    for (auto& destroy : due) destroy();
}

// With completed_serial_ at 5, a last_use of 3 is destroyed at once and a last_use of 6 waits for
// retire().
void VulkanDriver::later(std::uint64_t last_use, std::function<void()> destroy) {
    if (last_use <= completed_serial_) {
        destroy();
        return;
    }
    garbage_.emplace_back(last_use, std::move(destroy));
}

// Hands out space in the current chunk with a pointer to write through. The command that reads it
// must go into the current recording, because the chunk is filed under that serial and reused once
// it has completed.
Result<VulkanDriver::Staged> VulkanDriver::stage(VkDeviceSize size) {
    // Rounded up so that every offset is a multiple of 16: 20 bytes take (20 + 15) / 16 * 16 = 32.
    const VkDeviceSize aligned = (size + 15) / 16 * 16;
    if (staging_.buffer != VK_NULL_HANDLE && staging_.used + aligned > staging_.memory.size) {
        // Commands already recorded may read the full chunk, so it waits for the current serial to
        // complete.
        staging_in_flight_.emplace_back(recording_serial_, staging_);
        staging_ = {};
    }
    if (staging_.buffer == VK_NULL_HANDLE) {
        // Recycled chunks are of the usual size, so a bigger request gets a new buffer of its own
        // size.
        if (aligned <= kStagingChunk && !free_staging_.empty()) {
            staging_ = free_staging_.back();
            free_staging_.pop_back();
        } else {
            const VkDeviceSize chunk_size = std::max(aligned, kStagingChunk);
            VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
            info.size = chunk_size;
            info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
            info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
            StagingChunk chunk;
            if (const VkResult result = fn_.vkCreateBuffer(device_, &info, nullptr, &chunk.buffer);
                result != VK_SUCCESS) {
                return make_error("a staging buffer could not be made: " + result_name(result));
            }
            VkMemoryRequirements requirements;
            fn_.vkGetBufferMemoryRequirements(device_, chunk.buffer, &requirements);
            // Host-coherent memory lets the GPU see what the CPU writes here without a flush.
            Result<Allocation> memory = memory_->allocate(
                requirements,
                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0,
                true);
            // The buffer is not in staging_ yet, so it has to be destroyed here; staging_ stays
            // empty and the next call starts afresh.
            if (!memory) {
                fn_.vkDestroyBuffer(device_, chunk.buffer, nullptr);
                return make_error(memory.error());
            }
            chunk.memory = *memory;
            fn_.vkBindBufferMemory(device_, chunk.buffer, chunk.memory.memory, chunk.memory.offset);
            staging_ = chunk;
        }
    }
    Staged staged{staging_.buffer, staging_.used, staging_.memory.mapped + staging_.used};
    staging_.used += aligned;
    return staged;
}

// Compares last_write rather than last_use, as a pending GPU read does not change the contents. A
// buffer without a native object counts as settled.
bool VulkanDriver::buffer_settled(const BufferObject& buffer) {
    const auto* native = static_cast<const VkBufferNative*>(buffer.native.get());
    return native == nullptr || native->last_write <= completed_serial_;
}

// Returns empty bytes if the buffer has no mapped memory. It does not wait, so buffer_settled()
// should hold first, or the GPU may still be writing.
Bytes VulkanDriver::readable_bytes(const BufferObject& buffer) {
    const auto* native = static_cast<const VkBufferNative*>(buffer.native.get());
    if (native == nullptr || native->memory.mapped == nullptr) return {};
    // Needed before the CPU reads memory that is not host-coherent, where it could otherwise see
    // stale data.
    memory_->invalidate(native->memory);
    return Bytes(native->memory.mapped, buffer.size);
}

}  // namespace velto::gfx::gpu::detail::vulkan
