// The Vulkan loader, opened from the system library (libvulkan.so.1) the first time a run asks
// for Vulkan, with tables of the functions the back end calls: a machine without the loader
// still starts, and a run on OpenGL never loads it. Global functions come from the loader,
// instance functions from an instance, device functions from a device.
#pragma once

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan.h>

#include <string>

#include "veltobase/result.hpp"

namespace velto::gfx::gpu::detail::vulkan {

#define VELTO_VK_GLOBAL_FUNCTIONS(X)          \
    X(vkCreateInstance)                       \
    X(vkEnumerateInstanceExtensionProperties) \
    X(vkEnumerateInstanceVersion)

#define VELTO_VK_INSTANCE_FUNCTIONS(X)           \
    X(vkDestroyInstance)                         \
    X(vkEnumeratePhysicalDevices)                \
    X(vkGetPhysicalDeviceProperties)             \
    X(vkGetPhysicalDeviceProperties2)            \
    X(vkGetPhysicalDeviceFeatures2)              \
    X(vkGetPhysicalDeviceQueueFamilyProperties)  \
    X(vkGetPhysicalDeviceMemoryProperties)       \
    X(vkGetPhysicalDeviceFormatProperties)       \
    X(vkEnumerateDeviceExtensionProperties)      \
    X(vkCreateDevice)                            \
    X(vkGetDeviceProcAddr)                       \
    X(vkDestroySurfaceKHR)                       \
    X(vkGetPhysicalDeviceSurfaceSupportKHR)      \
    X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
    X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
    X(vkGetPhysicalDeviceSurfacePresentModesKHR)

#define VELTO_VK_DEVICE_FUNCTIONS(X)  \
    X(vkDestroyDevice)                \
    X(vkDeviceWaitIdle)               \
    X(vkGetDeviceQueue)               \
    X(vkQueueSubmit)                  \
    X(vkQueueWaitIdle)                \
    X(vkAllocateMemory)               \
    X(vkFreeMemory)                   \
    X(vkMapMemory)                    \
    X(vkUnmapMemory)                  \
    X(vkInvalidateMappedMemoryRanges) \
    X(vkFlushMappedMemoryRanges)      \
    X(vkCreateBuffer)                 \
    X(vkDestroyBuffer)                \
    X(vkGetBufferMemoryRequirements)  \
    X(vkBindBufferMemory)             \
    X(vkCreateImage)                  \
    X(vkDestroyImage)                 \
    X(vkGetImageMemoryRequirements)   \
    X(vkBindImageMemory)              \
    X(vkCreateImageView)              \
    X(vkDestroyImageView)             \
    X(vkCreateSampler)                \
    X(vkDestroySampler)               \
    X(vkCreateDescriptorSetLayout)    \
    X(vkDestroyDescriptorSetLayout)   \
    X(vkCreatePipelineLayout)         \
    X(vkDestroyPipelineLayout)        \
    X(vkCreateShaderModule)           \
    X(vkDestroyShaderModule)          \
    X(vkCreateGraphicsPipelines)      \
    X(vkDestroyPipeline)              \
    X(vkCreateDescriptorPool)         \
    X(vkDestroyDescriptorPool)        \
    X(vkAllocateDescriptorSets)       \
    X(vkFreeDescriptorSets)           \
    X(vkUpdateDescriptorSets)         \
    X(vkCreateCommandPool)            \
    X(vkDestroyCommandPool)           \
    X(vkAllocateCommandBuffers)       \
    X(vkResetCommandBuffer)           \
    X(vkBeginCommandBuffer)           \
    X(vkEndCommandBuffer)             \
    X(vkCreateFence)                  \
    X(vkDestroyFence)                 \
    X(vkResetFences)                  \
    X(vkGetFenceStatus)               \
    X(vkWaitForFences)                \
    X(vkCreateSemaphore)              \
    X(vkDestroySemaphore)             \
    X(vkCmdPipelineBarrier)           \
    X(vkCmdBeginRendering)            \
    X(vkCmdEndRendering)              \
    X(vkCmdBindPipeline)              \
    X(vkCmdBindDescriptorSets)        \
    X(vkCmdBindVertexBuffers)         \
    X(vkCmdBindIndexBuffer)           \
    X(vkCmdSetViewport)               \
    X(vkCmdSetScissor)                \
    X(vkCmdDraw)                      \
    X(vkCmdDrawIndexed)               \
    X(vkCmdCopyBuffer)                \
    X(vkCmdUpdateBuffer)              \
    X(vkCmdCopyBufferToImage)         \
    X(vkCmdCopyImageToBuffer)         \
    X(vkCmdCopyImage)                 \
    X(vkCmdBlitImage)                 \
    X(vkCmdClearColorImage)           \
    X(vkCreateSwapchainKHR)           \
    X(vkDestroySwapchainKHR)          \
    X(vkGetSwapchainImagesKHR)        \
    X(vkAcquireNextImageKHR)          \
    X(vkQueuePresentKHR)

#define VELTO_VK_MEMBER(name) PFN_##name name = nullptr;

struct GlobalFunctions {
    PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
    VELTO_VK_GLOBAL_FUNCTIONS(VELTO_VK_MEMBER)
};

struct InstanceFunctions {
    VELTO_VK_INSTANCE_FUNCTIONS(VELTO_VK_MEMBER)
};

struct DeviceFunctions {
    VELTO_VK_DEVICE_FUNCTIONS(VELTO_VK_MEMBER)
};

#undef VELTO_VK_MEMBER

// The loader's file name.
inline constexpr const char* kLoaderFile = "libvulkan.so.1";

// Opens the loader once per process (later calls return the first outcome); the error names
// the library or the function that failed.
[[nodiscard]] Result<const GlobalFunctions*> load_vulkan();

// The tables of an instance and of a device; the error names a function the driver lacks.
[[nodiscard]] Result<InstanceFunctions> load_instance_functions(const GlobalFunctions& global,
                                                                VkInstance instance);
[[nodiscard]] Result<DeviceFunctions> load_device_functions(const InstanceFunctions& instance,
                                                            VkDevice device);

// "VK_ERROR_OUT_OF_DEVICE_MEMORY" and the like.
[[nodiscard]] std::string result_name(VkResult result);

}  // namespace velto::gfx::gpu::detail::vulkan
