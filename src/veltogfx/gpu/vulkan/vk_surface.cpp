// The Vulkan surface: its capabilities, the swapchain, and the present of the surface texture.
#include "veltogfx/gpu/vulkan/vk_surface.hpp"

#include <algorithm>

#include "veltogfx/gpu/vulkan/vk_driver.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::gpu::detail::vulkan {
namespace {

// Shows a layer-owned texture in a window by copying it into a swapchain image and queuing that
// image. configure only binds a device and marks the swapchain stale; present does the work: it
// remakes the swapchain when needed, acquires an image, records a copy or blit into the driver's
// current commands, submits them and presents. The device's Core, the swapchain, its images, one
// semaphore per image and a single acquire fence are shared between these steps. configure must
// run before present, because make_swapchain and destroy_swapchain reach the device through core_.
// This timeout bounds both the acquire and the fence wait.
constexpr std::uint64_t kAcquireTimeout = 1'000'000'000ull;  // 1 s

// Maps the four 8-bit formats the layer has a name for. Any other format gives nullopt, which
// capabilities leaves out and make_swapchain scores lowest.
std::optional<TextureFormat> layer_format(VkFormat format) {
    switch (format) {
        case VK_FORMAT_R8G8B8A8_UNORM:
            return TextureFormat::rgba8unorm;
        case VK_FORMAT_R8G8B8A8_SRGB:
            return TextureFormat::rgba8unorm_srgb;
        case VK_FORMAT_B8G8R8A8_UNORM:
            return TextureFormat::bgra8unorm;
        case VK_FORMAT_B8G8R8A8_SRGB:
            return TextureFormat::bgra8unorm_srgb;
        default:
            return std::nullopt;
    }
}

// Records a layout change for one colour image, together with the memory dependency between the
// two stages. The access masks must fit their stages, and from must be the image's actual layout
// or VK_IMAGE_LAYOUT_UNDEFINED, which lets the old contents be dropped.
void transition(const DeviceFunctions& fn, VkCommandBuffer commands, VkImage image,
                VkImageLayout from, VkImageLayout to, VkAccessFlags src_access,
                VkAccessFlags dst_access, VkPipelineStageFlags src_stage,
                VkPipelineStageFlags dst_stage) {
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = src_access;
    barrier.dstAccessMask = dst_access;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    // Both families are ignored, so the barrier moves no queue ownership.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // One mip level and one array layer, which is all a swapchain image made here has.
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    fn.vkCmdPipelineBarrier(commands, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

}  // namespace

VulkanSurface::VulkanSurface(std::shared_ptr<VulkanInstance> instance, VkSurfaceKHR surface,
                             std::shared_ptr<window::Window> window)
    : instance_(std::move(instance)), surface_(surface), window_(std::move(window)) {}

VulkanSurface::~VulkanSurface() {
    // The swapchain must go before the surface it was made from, and the surface before its
    // instance, which instance_ keeps alive until this body has run.
    forget_device();
    instance_->fn.vkDestroySurfaceKHR(instance_->instance, surface_, nullptr);
}

std::vector<VkSurfaceFormatKHR> VulkanSurface::surface_formats() const {
    // Until set_physical_device has been called the list is empty: capabilities then offers only
    // rgba8unorm, and make_swapchain returns false.
    if (physical_ == VK_NULL_HANDLE) return {};
    std::uint32_t count = 0;
    instance_->fn.vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    instance_->fn.vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &count, formats.data());
    // The second call writes back how many entries it filled, so a list that shrank between the
    // two calls leaves no blank entries at the end.
    formats.resize(count);
    return formats;
}

// The surface texture is the layer's own image, which can be copied from and is shown through a
// blit: plain RGBA first, as on OpenGL, then the swapchain's own formats.
SurfaceCapabilities VulkanSurface::capabilities() const {
    SurfaceCapabilities capabilities{{TextureFormat::rgba8unorm},
                                     texture_usage::render_attachment | texture_usage::copy_src,
                                     {PresentMode::fifo},
                                     {CompositeAlphaMode::opaque}};
    for (const VkSurfaceFormatKHR& format : surface_formats()) {
        const std::optional<TextureFormat> ours = layer_format(format.format);
        // A surface may list one format several times with different colour spaces, and rgba8unorm
        // is already in the list, so each format is added only once.
        if (ours && std::find(capabilities.formats.begin(), capabilities.formats.end(), *ours) ==
                        capabilities.formats.end()) {
            capabilities.formats.push_back(*ours);
        }
    }
    return capabilities;
}

void VulkanSurface::configure(const std::shared_ptr<Core>& core,
                              const SurfaceConfiguration& /*configuration*/) {
    // The swapchain and the fence belong to one device, so a change of core releases them through
    // the old core before the new one is stored. With the same core they stay until the next
    // present replaces the swapchain.
    if (core_ != core) {
        forget_device();
        core_ = core;
    }
    // The next present makes a swapchain for the configured format and the window's size.
    stale_ = true;
}

void VulkanSurface::forget_device() {
    // Order matters here: destroy_swapchain and the fence both need core_, so it is reset last.
    // The fence goes after the swapchain, whose teardown first waits for the device to be idle.
    destroy_swapchain();
    if (core_ && core_->driver && acquired_ != VK_NULL_HANDLE) {
        auto& driver = static_cast<VulkanDriver&>(*core_->driver);
        driver.fn().vkDestroyFence(driver.device(), acquired_, nullptr);
    }
    acquired_ = VK_NULL_HANDLE;
    core_.reset();
}

void VulkanSurface::destroy_swapchain() {
    // Does nothing when there is no swapchain, so make_swapchain can call it on the first run and
    // forget_device can call it repeatedly.
    if (!core_ || !core_->driver || swapchain_ == VK_NULL_HANDLE) return;
    auto& driver = static_cast<VulkanDriver&>(*core_->driver);
    // Presents still queued hold the images and semaphores.
    driver.fn().vkDeviceWaitIdle(driver.device());
    driver.wait_submitted();
    for (VkSemaphore semaphore : rendered_) {
        driver.fn().vkDestroySemaphore(driver.device(), semaphore, nullptr);
    }
    rendered_.clear();
    // The images belong to the swapchain and go with it; only the handles are dropped here.
    images_.clear();
    driver.fn().vkDestroySwapchainKHR(driver.device(), swapchain_, nullptr);
    swapchain_ = VK_NULL_HANDLE;
}

// Checks everything that can rule a swapchain out before it touches the current one, so an early
// false leaves the old swapchain and stale_ as they were. Only after the create call is the old
// one destroyed and the new state stored.
bool VulkanSurface::make_swapchain(VulkanDriver& driver, TextureFormat format) {
    const InstanceFunctions& vk = instance_->fn;
    const DeviceFunctions& fn = driver.fn();
    const VkPhysicalDevice physical = driver.physical().physical;
    VkSurfaceCapabilitiesKHR capabilities;
    if (vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface_, &capabilities) !=
        VK_SUCCESS) {
        return false;
    }
    VkExtent2D extent = capabilities.currentExtent;
    // This value means the surface has no size of its own and takes that of the swapchain. The
    // window's drawable size is then used, clamped to the allowed range: a width of 5000 with a
    // maximum of 4096 becomes 4096.
    if (extent.width == 0xFFFFFFFFu) {
        const window::PixelSize drawable = window_->drawable_size();
        extent.width = std::clamp(drawable.width, capabilities.minImageExtent.width,
                                  capabilities.maxImageExtent.width);
        extent.height = std::clamp(drawable.height, capabilities.minImageExtent.height,
                                   capabilities.maxImageExtent.height);
    }
    if (extent.width == 0 || extent.height == 0) return false;  // minimised: nothing to show
    if ((capabilities.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) == 0) {
        core_->fail(
            "SurfaceTexture::present: the window's swapchain images cannot be copied "
            "into",
            ErrorType::internal);
        return false;
    }
    // The swapchain format that takes the texture's bytes as they are: the same format, else
    // one as much sRGB as it is.
    const std::vector<VkSurfaceFormatKHR> formats = surface_formats();
    if (formats.empty()) return false;
    VkSurfaceFormatKHR chosen = formats.front();
    // Starting below the lowest score lets even an unknown format be chosen when nothing better is
    // listed. Only a higher score replaces the choice, so the surface's earlier entry wins a tie.
    // For an rgba8unorm texture and a surface listing B8G8R8A8_SRGB, then B8G8R8A8_UNORM, the
    // scores are 1 and 2, and the second is taken.
    int best = -1;
    for (const VkSurfaceFormatKHR& candidate : formats) {
        const std::optional<TextureFormat> ours = layer_format(candidate.format);
        const int score = !ours                               ? 0
                          : *ours == format                   ? 3
                          : is_srgb(*ours) == is_srgb(format) ? 2
                                                              : 1;
        if (score > best) {
            best = score;
            chosen = candidate;
        }
    }
    // At least two images, so one can be drawn while another is shown, unless the surface allows
    // fewer. A maximum of 0 means no limit: a minimum of 1 and maximum of 0 gives 2, a minimum and
    // maximum of 1 gives 1.
    std::uint32_t images = std::max(capabilities.minImageCount, 2u);
    if (capabilities.maxImageCount > 0) images = std::min(images, capabilities.maxImageCount);
    // Opaque matches what capabilities reports. A surface without it gets the first supported mode
    // of the list below.
    VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    if ((capabilities.supportedCompositeAlpha & alpha) == 0) {
        for (VkCompositeAlphaFlagBitsKHR bit :
             {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
              VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR}) {
            if ((capabilities.supportedCompositeAlpha & bit) != 0) {
                alpha = bit;
                break;
            }
        }
    }
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface_;
    info.minImageCount = images;
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // Present fills the images only with transfer commands (clear, copy, blit), so no render
    // attachment usage is asked for.
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = capabilities.currentTransform;
    info.compositeAlpha = alpha;
    // FIFO is the one mode every Vulkan surface must support, and the only one capabilities
    // offers.
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult result = fn.vkCreateSwapchainKHR(driver.device(), &info, nullptr, &made);
    // The old swapchain had to live through the create call, which takes it as oldSwapchain. It is
    // destroyed on failure too, since handing it over retires it either way.
    destroy_swapchain();
    if (result != VK_SUCCESS) {
        core_->fail("vkCreateSwapchainKHR failed: " + result_name(result), ErrorType::internal);
        return false;
    }
    swapchain_ = made;
    // Present compares these three with the texture's format and the window's size to choose
    // between copy and blit and to notice that a new swapchain is due.
    swapchain_format_ = chosen.format;
    made_for_ = format;
    extent_ = extent;
    // The driver may make more images than the minimum asked for, so the images and semaphores are
    // sized by the count it reports.
    std::uint32_t count = 0;
    fn.vkGetSwapchainImagesKHR(driver.device(), swapchain_, &count, nullptr);
    images_.resize(count);
    fn.vkGetSwapchainImagesKHR(driver.device(), swapchain_, &count, images_.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore rendered = VK_NULL_HANDLE;
        fn.vkCreateSemaphore(driver.device(), &semaphore, nullptr, &rendered);
        rendered_.push_back(rendered);
    }
    // The fence is not tied to a swapchain: it is made once per device and kept until
    // forget_device.
    if (acquired_ == VK_NULL_HANDLE) {
        VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        fn.vkCreateFence(driver.device(), &fence, nullptr, &acquired_);
    }
    stale_ = false;
    return true;
}

void VulkanSurface::present(Core& core, TextureObject& texture) {
    auto& driver = static_cast<VulkanDriver&>(*core.driver);
    const DeviceFunctions& fn = driver.fn();
    const window::PixelSize window = window_->drawable_size();
    const bool resized = window.width != extent_.width || window.height != extent_.height;
    // Short-circuiting means make_swapchain runs only when one of the reasons holds. A texture of
    // another format counts as one, because the swapchain format was chosen to suit the old one.
    if ((swapchain_ == VK_NULL_HANDLE || stale_ || resized || made_for_ != texture.format) &&
        !make_swapchain(driver, texture.format)) {
        driver.submit_recording();  // the frame's work still runs; it is not shown
        return;
    }
    std::uint32_t index = 0;
    VkResult acquired = VK_ERROR_OUT_OF_DATE_KHR;
    // The starting value lets the first attempt in. Only an out-of-date swapchain leads to a
    // second, after a remake, so the loop cannot spin while a window is being resized.
    for (int attempt = 0; attempt < 2 && acquired == VK_ERROR_OUT_OF_DATE_KHR; ++attempt) {
        if (attempt > 0 && !make_swapchain(driver, texture.format)) break;
        acquired = fn.vkAcquireNextImageKHR(driver.device(), swapchain_, kAcquireTimeout,
                                            VK_NULL_HANDLE, acquired_, &index);
    }
    // A suboptimal acquire still delivers an image: this frame is shown and the next present
    // remakes the swapchain.
    if (acquired == VK_SUBOPTIMAL_KHR) stale_ = true;
    if (acquired != VK_SUCCESS && acquired != VK_SUBOPTIMAL_KHR) {
        // Out of date, timeout and not ready are passing states: the frame is dropped without an
        // error and the swapchain is remade next time.
        if (acquired != VK_ERROR_OUT_OF_DATE_KHR && acquired != VK_TIMEOUT &&
            acquired != VK_NOT_READY) {
            core.fail("vkAcquireNextImageKHR failed: " + result_name(acquired),
                      ErrorType::internal);
        }
        stale_ = true;
        driver.submit_recording();
        return;
    }
    // The image is free once the fence says so: nothing in the queue needs to wait for it.
    fn.vkWaitForFences(driver.device(), 1, &acquired_, VK_TRUE, kAcquireTimeout);
    // The fence must be unsignalled before the next acquire can use it.
    fn.vkResetFences(driver.device(), 1, &acquired_);

    VkCommandBuffer commands = driver.commands_outside_pass();
    const VkImage image = images_[index];
    // The old contents are not needed, so the image starts from the undefined layout whatever
    // state its last present left it in.
    transition(fn, commands, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
               0, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
               VK_PIPELINE_STAGE_TRANSFER_BIT);
    // Only the part both images share is copied. An 800x600 texture in a 1024x768 window copies
    // 800x600 and records the black clear; a larger texture is cropped at the right and bottom,
    // with no clear.
    const std::uint32_t width = std::min(texture.width, extent_.width);
    const std::uint32_t height = std::min(texture.height, extent_.height);
    if (width < extent_.width || height < extent_.height) {
        const VkClearColorValue black{{0.0f, 0.0f, 0.0f, 1.0f}};
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        fn.vkCmdClearColorImage(commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1,
                                &range);
    }
    const VkImage source = static_cast<VkTextureNative&>(*texture.native).image;
    const VkImageSubresourceLayers layers{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // A plain copy moves bytes without conversion, so it is used only when the formats are
    // identical. Both paths expect the source texture in the general layout.
    if (swapchain_format_ == vk_format(texture.format)) {
        VkImageCopy region{};
        region.srcSubresource = layers;
        region.dstSubresource = layers;
        region.extent = {width, height, 1};
        fn.vkCmdCopyImage(commands, source, VK_IMAGE_LAYOUT_GENERAL, image,
                          VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    } else {
        // One texel onto one pixel: the blit only reorders the channels.
        VkImageBlit region{};
        region.srcSubresource = layers;
        // The first offsets stay zero, so the region starts at the top left; equal source and
        // destination corners keep the blit from scaling.
        region.srcOffsets[1] = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                1};
        region.dstSubresource = layers;
        region.dstOffsets[1] = region.srcOffsets[1];
        fn.vkCmdBlitImage(commands, source, VK_IMAGE_LAYOUT_GENERAL, image,
                          VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region, VK_FILTER_NEAREST);
    }
    // An image must be in the present layout when it is queued. No destination access is named,
    // because the present waits on the semaphore instead.
    transition(fn, commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
               VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_ACCESS_TRANSFER_WRITE_BIT, 0,
               VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
    driver.note_use(texture);
    // The semaphore is picked by image index, not by frame, and the present below waits on it. If
    // the submission fails, the present is skipped.
    if (!driver.submit_recording(rendered_[index])) return;

    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &rendered_[index];
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &index;
    const VkResult shown = fn.vkQueuePresentKHR(driver.queue(), &info);
    // Both results only mean that the swapchain no longer fits the surface, so no error is raised
    // and the next present remakes it.
    if (shown == VK_SUBOPTIMAL_KHR || shown == VK_ERROR_OUT_OF_DATE_KHR) {
        stale_ = true;
    } else if (shown == VK_ERROR_DEVICE_LOST) {
        core.lose(DeviceLostReason::unknown,
                  "the Vulkan device was lost (vkQueuePresentKHR: VK_ERROR_DEVICE_LOST)");
    } else if (shown != VK_SUCCESS) {
        core.fail("vkQueuePresentKHR failed: " + result_name(shown), ErrorType::internal);
    }
}

}  // namespace velto::gfx::gpu::detail::vulkan
