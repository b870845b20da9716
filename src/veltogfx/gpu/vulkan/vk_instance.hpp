// The Vulkan instance of the process, shared by the surfaces, adapters and devices made on it,
// and what the back end asks of a physical device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "veltobase/result.hpp"
#include "veltogfx/gpu/vulkan/vulkan_api.hpp"

struct SDL_Window;

namespace velto::gfx::gpu::detail::vulkan {

struct VulkanInstance {
    VulkanInstance() = default;
    VulkanInstance(const VulkanInstance&) = delete;
    VulkanInstance& operator=(const VulkanInstance&) = delete;
    ~VulkanInstance();

    const GlobalFunctions* global = nullptr;
    VkInstance instance = VK_NULL_HANDLE;
    InstanceFunctions fn;
};

// The instance with the extensions SDL needs to make surfaces for `window`: made on first use
// and kept while anything holds it.
[[nodiscard]] Result<std::shared_ptr<VulkanInstance>> shared_instance(SDL_Window* window);

// The Vulkan version the back end needs of instances and devices: dynamic rendering is core.
inline constexpr std::uint32_t kApiVersion = VK_API_VERSION_1_3;

}  // namespace velto::gfx::gpu::detail::vulkan
