// The Vulkan surface of a window. The surface texture is an image of the layer's own, so it can
// be read back and kept between frames as on OpenGL; a present copies it into the next
// swapchain image (a blit, which turns RGBA into the swapchain's BGRA) and queues that image.
// The swapchain follows the window's size, made anew when the window changed or the display
// says it is out of date; a surface texture of another size is shown at the top left, as on
// OpenGL.
#pragma once

#include <memory>
#include <vector>

#include "veltogfx/gpu/driver.hpp"
#include "veltogfx/gpu/vulkan/vk_instance.hpp"

namespace velto::gfx::window {
class Window;
}

namespace velto::gfx::gpu::detail::vulkan {

class VulkanDriver;

class VulkanSurface final : public SurfaceBackend {
  public:
    VulkanSurface(std::shared_ptr<VulkanInstance> instance, VkSurfaceKHR surface,
                  std::shared_ptr<window::Window> window);
    ~VulkanSurface() override;

    SurfaceCapabilities capabilities() const override;
    void configure(const std::shared_ptr<Core>& core,
                   const SurfaceConfiguration& configuration) override;
    bool offers_window_texture(const Core& /*core*/,
                               const SurfaceConfiguration& /*configuration*/) const override {
        return false;
    }
    void present(Core& core, TextureObject& texture) override;
    void forget_device() override;

    [[nodiscard]] const VulkanInstance& instance() const { return *instance_; }
    [[nodiscard]] const std::shared_ptr<VulkanInstance>& shared_instance() const {
        return instance_;
    }
    [[nodiscard]] VkSurfaceKHR surface() const { return surface_; }
    // The device whose formats `capabilities` reports.
    void set_physical_device(VkPhysicalDevice physical) { physical_ = physical; }

  private:
    [[nodiscard]] std::vector<VkSurfaceFormatKHR> surface_formats() const;
    // A swapchain for the window's size now; false when there can be none (yet).
    bool make_swapchain(VulkanDriver& driver, TextureFormat format);
    void destroy_swapchain();

    std::shared_ptr<VulkanInstance> instance_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    std::shared_ptr<window::Window> window_;
    VkPhysicalDevice physical_ = VK_NULL_HANDLE;

    std::shared_ptr<Core> core_;  // the device of the swapchain
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    VkFormat swapchain_format_ = VK_FORMAT_UNDEFINED;
    TextureFormat made_for_ = TextureFormat::rgba8unorm;
    VkExtent2D extent_{};
    std::vector<VkImage> images_;
    std::vector<VkSemaphore> rendered_;  // per image: its copy has run, it can be shown
    VkFence acquired_ = VK_NULL_HANDLE;
    bool stale_ = false;
};

}  // namespace velto::gfx::gpu::detail::vulkan
