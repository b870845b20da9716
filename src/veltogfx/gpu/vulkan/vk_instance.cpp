// The shared Vulkan instance, the probe that decides whether a window can be made for Vulkan,
// and the choice of a physical device that can present in a surface.
#include "veltogfx/gpu/vulkan/vk_instance.hpp"

#include <SDL_vulkan.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "veltogfx/gpu/backends.hpp"
#include "veltogfx/gpu/core.hpp"
#include "veltogfx/gpu/surface_state.hpp"
#include "veltogfx/gpu/vulkan/vk_driver.hpp"
#include "veltogfx/gpu/vulkan/vk_surface.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::gpu::detail::vulkan {
namespace {

// Checks whether Vulkan can present in windows here, makes the one instance that surfaces share,
// and picks a physical device to draw with. Control runs from shared_instance through
// make_surface_backend, whose surface request_adapter then uses to test the devices against the
// window. Devices that fail a test are dropped with a reason, the rest are ranked by kind, and the
// winner is wrapped in an adapter that can later open a driver. The instance is held by shared
// pointers in the surface and in the adapter's device description, so it lives as long as either
// needs it. Failures come back as error texts.
std::string version_text(std::uint32_t version) {
    return std::to_string(VK_API_VERSION_MAJOR(version)) + "." +
           std::to_string(VK_API_VERSION_MINOR(version));
}

// Kinds without a case of their own, including ones a newer driver might report, become `other`
// instead of failing.
DeviceType device_type_of(VkPhysicalDeviceType type) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            return DeviceType::integrated_gpu;
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
            return DeviceType::discrete_gpu;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
            return DeviceType::virtual_gpu;
        case VK_PHYSICAL_DEVICE_TYPE_CPU:
            return DeviceType::cpu;
        default:
            return DeviceType::other;
    }
}

// Without a power preference the fastest kind of device is taken first.
int preference(VkPhysicalDeviceType type) {
    // A lower rank wins in request_adapter: a machine with an integrated GPU (1) and a software
    // device (3) gets the integrated one. Unknown kinds rank behind even the CPU.
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
            return 0;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            return 1;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
            return 2;
        case VK_PHYSICAL_DEVICE_TYPE_CPU:
            return 3;
        default:
            return 4;
    }
}

// The names are C strings in separate arrays, so they are compared by content; comparing the
// pointers would never match.
bool has_extension(const std::vector<VkExtensionProperties>& extensions, const char* name) {
    return std::any_of(extensions.begin(), extensions.end(), [&](const VkExtensionProperties& e) {
        return std::strcmp(e.extensionName, name) == 0;
    });
}

// Keeps its own copy of the device description. The shared instance pointer inside it keeps the
// VkInstance, and with it the physical device handle, valid even after the surface is gone.
class VulkanAdapter final : public AdapterBackend {
  public:
    explicit VulkanAdapter(VulkanDriver::Device device) : device_(std::move(device)) {}
    Result<std::unique_ptr<Driver>> open_device(Core& core) override {
        Result<std::unique_ptr<VulkanDriver>> driver = VulkanDriver::open(core, device_);
        if (!driver) return make_error(driver.error());
        // A Result of the derived pointer is not a Result of the base pointer, so the driver is
        // moved out and wrapped again as a Driver.
        return std::unique_ptr<Driver>(std::move(driver).value());
    }

  private:
    VulkanDriver::Device device_;
};

// The adapter's limits: the device's own, within what the layer tracks.
Limits limits_of(const VkPhysicalDeviceLimits& vk) {
    Limits limits;
    limits.max_texture_dimension_1d = vk.maxImageDimension1D;
    // An override, when set, takes the place of the device's 2D limit; the other dimensions come
    // from the device.
    limits.max_texture_dimension_2d = max_texture_size_override().value_or(vk.maxImageDimension2D);
    limits.max_texture_dimension_3d = vk.maxImageDimension3D;
    limits.max_texture_array_layers = vk.maxImageArrayLayers;
    limits.max_bind_groups = vk.maxBoundDescriptorSets;
    limits.max_dynamic_uniform_buffers_per_pipeline_layout =
        vk.maxDescriptorSetUniformBuffersDynamic;
    limits.max_sampled_textures_per_shader_stage = vk.maxPerStageDescriptorSampledImages;
    limits.max_samplers_per_shader_stage = vk.maxPerStageDescriptorSamplers;
    limits.max_uniform_buffers_per_shader_stage = vk.maxPerStageDescriptorUniformBuffers;
    limits.max_storage_buffers_per_shader_stage = vk.maxPerStageDescriptorStorageBuffers;
    limits.max_storage_textures_per_shader_stage = vk.maxPerStageDescriptorStorageImages;
    limits.max_uniform_buffer_binding_size = vk.maxUniformBufferRange;
    // VkPhysicalDeviceLimits has no field for the size of a buffer, so a fixed 1 GiB (1 << 30 =
    // 1073741824 bytes) is reported.
    limits.max_buffer_size = 1ull << 30;
    limits.max_vertex_buffers = vk.maxVertexInputBindings;
    limits.max_vertex_attributes = vk.maxVertexInputAttributes;
    // Capped at 2048: a device that allows 4096 reports 2048, one that allows 2048 keeps its
    // value.
    limits.max_vertex_buffer_array_stride = std::min(vk.maxVertexInputBindingStride, 2048u);
    return limits;
}

}  // namespace

VulkanInstance::~VulkanInstance() {
    // The handle is null when creation failed. `fn` is not loaded then, so it must not be called;
    // shared_instance resets the handle on its error paths for this reason.
    if (instance != VK_NULL_HANDLE) fn.vkDestroyInstance(instance, nullptr);
}

Result<std::shared_ptr<VulkanInstance>> shared_instance(SDL_Window* window) {
    static std::mutex mutex;
    // A weak pointer lets the instance die with its last holder; a shared one here would keep it
    // until the process exits. The next call after that makes a new instance.
    static std::weak_ptr<VulkanInstance> shared;
    // Held through the whole creation, so that two threads asking at once cannot each make an
    // instance.
    std::lock_guard lock(mutex);
    // `window` is not looked at when an instance exists: the extensions are those asked for with
    // the window that led to its creation.
    if (auto existing = shared.lock()) return existing;
    Result<const GlobalFunctions*> global = load_vulkan();
    if (!global) return make_error(global.error());
    std::uint32_t loader_version = VK_API_VERSION_1_0;
    (*global)->vkEnumerateInstanceVersion(&loader_version);
    // Tested before vkCreateInstance so that the error can name both versions, the one found and
    // the one needed.
    if (loader_version < kApiVersion) {
        return make_error("the Vulkan loader offers Vulkan " + version_text(loader_version) +
                          "; Vulkan " + version_text(kApiVersion) + " is needed");
    }
    unsigned count = 0;
    // SDL is asked twice: with a null array it gives just the count, then it fills an array of
    // that size with the names.
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr)) {
        return make_error(std::string("SDL names no Vulkan surface extensions: ") + SDL_GetError());
    }
    std::vector<const char*> extensions(count);
    SDL_Vulkan_GetInstanceExtensions(window, &count, extensions.data());
    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = "VeltoPlayer";
    application.pEngineName = "veltogfx";
    application.apiVersion = kApiVersion;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = count;
    info.ppEnabledExtensionNames = extensions.data();
    auto instance = std::make_shared<VulkanInstance>();
    instance->global = *global;
    if (const VkResult result = (*global)->vkCreateInstance(&info, nullptr, &instance->instance);
        result != VK_SUCCESS) {
        // A failed call leaves no usable handle, and the destructor that runs on return must find
        // null here.
        instance->instance = VK_NULL_HANDLE;
        return make_error("vkCreateInstance failed: " + result_name(result));
    }
    Result<InstanceFunctions> functions = load_instance_functions(**global, instance->instance);
    if (!functions) {
        // `fn` could not be loaded, so the destructor has no function to call. The instance is
        // destroyed here through a pointer fetched by name, and the handle is then cleared so that
        // the destructor skips it.
        auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(
            (*global)->vkGetInstanceProcAddr(instance->instance, "vkDestroyInstance"));
        if (destroy != nullptr) destroy(instance->instance, nullptr);
        instance->instance = VK_NULL_HANDLE;
        return make_error(functions.error());
    }
    instance->fn = *functions;
    // Published after the functions are loaded, so a failed attempt leaves nothing behind and the
    // next call starts afresh.
    shared = instance;
    return instance;
}

// Needs neither a window nor an instance, so it can run before a window is made. An empty result
// means that no problem was found; otherwise the text says what is missing.
std::optional<std::string> presentation_problem() {
    Result<const GlobalFunctions*> global = load_vulkan();
    if (!global) return global.error();
    std::uint32_t count = 0;
    (*global)->vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    (*global)->vkEnumerateInstanceExtensionProperties(nullptr, &count, extensions.data());
    // The second call writes back how many entries it filled, which may be fewer than the first
    // announced; the blank rest is cut off.
    extensions.resize(count);
    // One window system is enough, but the general surface extension is needed beside it, since
    // the platform ones build on it.
    const bool windows = has_extension(extensions, "VK_KHR_xlib_surface") ||
                         has_extension(extensions, "VK_KHR_xcb_surface") ||
                         has_extension(extensions, "VK_KHR_wayland_surface");
    if (!has_extension(extensions, VK_KHR_SURFACE_EXTENSION_NAME) || !windows) {
        return std::string("the Vulkan loader finds no driver here that can present in windows");
    }
    return std::nullopt;
}

Result<std::unique_ptr<SurfaceBackend>> make_surface_backend(
    const std::shared_ptr<window::Window>& window) {
    // The instance comes first because a VkSurfaceKHR belongs to the instance it is made on. The
    // backend receives both, so the instance stays alive while the surface exists.
    Result<std::shared_ptr<VulkanInstance>> instance = shared_instance(window->sdl_window());
    if (!instance) return make_error(instance.error());
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (!SDL_Vulkan_CreateSurface(window->sdl_window(), (*instance)->instance, &surface)) {
        return make_error(std::string("SDL_Vulkan_CreateSurface failed: ") + SDL_GetError());
    }
    return std::unique_ptr<SurfaceBackend>(
        std::make_unique<VulkanSurface>(*instance, surface, window));
}

Result<Adapter> request_adapter(SurfaceState& state) {
    // The cast is unchecked: the presenter must be one that make_surface_backend of this back end
    // has made.
    auto& surface = static_cast<VulkanSurface&>(*state.presenter);
    const VulkanInstance& instance = surface.instance();
    const InstanceFunctions& vk = instance.fn;
    std::uint32_t count = 0;
    vk.vkEnumeratePhysicalDevices(instance.instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vk.vkEnumeratePhysicalDevices(instance.instance, &count, devices.data());
    devices.resize(count);
    if (devices.empty()) return make_error(std::string("the Vulkan instance has no device"));

    struct Candidate {
        VulkanDriver::Device device;
        VkPhysicalDeviceProperties properties{};
        std::string driver;
    };
    std::vector<Candidate> candidates;
    std::string reasons;
    for (VkPhysicalDevice physical : devices) {
        VkPhysicalDeviceVulkan12Properties properties12{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES};
        VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        // Chaining the structure makes the same query fill in the driver's name and details, which
        // the basic properties lack.
        properties.pNext = &properties12;
        vk.vkGetPhysicalDeviceProperties2(physical, &properties);
        const VkPhysicalDeviceProperties& p = properties.properties;
        // Collects one text for all refused devices, such as "A: it has no swapchains; B: it lacks
        // dynamic rendering". It is shown when no candidate is left.
        auto refuse = [&](const std::string& why) {
            reasons += (reasons.empty() ? "" : "; ") + std::string(p.deviceName) + ": " + why;
        };
        // Comes before the feature query below, which chains a structure that devices older than
        // Vulkan 1.3 do not know.
        if (p.apiVersion < kApiVersion) {
            refuse("it offers Vulkan " + version_text(p.apiVersion) + ", Vulkan " +
                   version_text(kApiVersion) + " is needed");
            continue;
        }
        std::uint32_t extension_count = 0;
        vk.vkEnumerateDeviceExtensionProperties(physical, nullptr, &extension_count, nullptr);
        std::vector<VkExtensionProperties> extensions(extension_count);
        vk.vkEnumerateDeviceExtensionProperties(physical, nullptr, &extension_count,
                                                extensions.data());
        if (!has_extension(extensions, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) {
            refuse("it has no swapchains");
            continue;
        }
        VkPhysicalDeviceVulkan13Features features13{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        features.pNext = &features13;
        vk.vkGetPhysicalDeviceFeatures2(physical, &features);
        if (features13.dynamicRendering != VK_TRUE) {
            refuse("it lacks dynamic rendering");
            continue;
        }
        std::uint32_t family_count = 0;
        vk.vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
        std::vector<VkQueueFamilyProperties> families(family_count);
        vk.vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
        std::optional<std::uint32_t> family;
        // Takes the first family that can do both. The driver works with a single queue, so a
        // device that draws and presents in separate families is refused.
        for (std::uint32_t i = 0; i < family_count && !family; ++i) {
            VkBool32 presents = VK_FALSE;
            vk.vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, surface.surface(), &presents);
            if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0 && presents == VK_TRUE) {
                family = i;
            }
        }
        if (!family) {
            refuse("no queue of it both draws and presents in the window");
            continue;
        }
        Candidate candidate;
        candidate.device.instance = surface.shared_instance();
        candidate.device.physical = physical;
        candidate.device.queue_family = *family;
        candidate.device.limits = p.limits;
        vk.vkGetPhysicalDeviceMemoryProperties(physical, &candidate.device.memory);
        candidate.properties = p;
        candidate.driver = std::string(properties12.driverName) + " " + properties12.driverInfo;
        candidates.push_back(std::move(candidate));
    }
    if (candidates.empty()) {
        return make_error("no Vulkan device can present in the window (" + reasons + ")");
    }
    // min_element returns the first of equals, so of two discrete GPUs the one that Vulkan listed
    // first is taken.
    const auto best = std::min_element(
        candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return preference(a.properties.deviceType) < preference(b.properties.deviceType);
        });
    // The surface must present on the same physical device that the adapter opens, so it is told
    // of the choice here.
    surface.set_physical_device(best->device.physical);
    AdapterInfo info;
    info.name = best->properties.deviceName;
    info.driver = best->driver;
    info.backend = Backend::vulkan;
    info.device_type = device_type_of(best->properties.deviceType);
    const Limits limits = limits_of(best->device.limits);
    return BackendAccess::make_adapter(state.window, std::move(info), limits,
                                       std::make_shared<VulkanAdapter>(best->device));
}

}  // namespace velto::gfx::gpu::detail::vulkan
