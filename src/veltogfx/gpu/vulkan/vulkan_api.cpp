// Opening the Vulkan loader and filling the function tables.
#include "veltogfx/gpu/vulkan/vulkan_api.hpp"

#include "veltobase/shared_library.hpp"

namespace velto::gfx::gpu::detail::vulkan {
namespace {

// Fills three tables of Vulkan function pointers, each built on the one before: the loader library
// gives vkGetInstanceProcAddr, that gives the global and instance functions, and the instance's
// vkGetDeviceProcAddr gives the device functions. Each table is filled by expanding a name list
// from the header with a local macro, so the member, its type, the looked-up string and the error
// text come from one name. The first name that cannot be found ends the load with an error, so a
// returned table has no null entries. result_name turns result codes into text for error messages.
Result<GlobalFunctions> open_loader() {
    Result<SharedLibrary> library = SharedLibrary::open(kLoaderFile);
    if (!library) {
        return make_error(std::string("the Vulkan loader could not be loaded: ") + library.error());
    }
    GlobalFunctions functions;
    if (!library->bind(functions.vkGetInstanceProcAddr, "vkGetInstanceProcAddr")) {
        return make_error(std::string("the Vulkan loader ") + kLoaderFile +
                          " has no vkGetInstanceProcAddr");
    }
#define VELTO_VK_LOAD(name)                                                                    \
    functions.name =                                                                           \
        reinterpret_cast<PFN_##name>(functions.vkGetInstanceProcAddr(VK_NULL_HANDLE, #name));  \
    if (functions.name == nullptr) {                                                           \
        return make_error(std::string("the Vulkan loader ") + kLoaderFile + " has no " #name); \
    }
    VELTO_VK_GLOBAL_FUNCTIONS(VELTO_VK_LOAD)
#undef VELTO_VK_LOAD
    return functions;
}

}  // namespace

// The static keeps a failure as well as a success, so a loader that could not be opened is not
// tried again in this process. The returned pointer refers to that static and stays valid until
// the process shuts down.
Result<const GlobalFunctions*> load_vulkan() {
    static const Result<GlobalFunctions> outcome = open_loader();  // once, also across threads
    if (!outcome) return make_error(outcome.error());
    return &outcome.value();
}

// Needs a live instance made through the global table; the pointers found belong to that instance
// and must not be used with another one.
Result<InstanceFunctions> load_instance_functions(const GlobalFunctions& global,
                                                  VkInstance instance) {
    InstanceFunctions functions;
// The macro returns from the enclosing function, so it can only be expanded where a Result is
// returned. It is undefined after use because each loader defines its own version under the same
// name.
#define VELTO_VK_LOAD(name)                                                                       \
    functions.name = reinterpret_cast<PFN_##name>(global.vkGetInstanceProcAddr(instance, #name)); \
    if (functions.name == nullptr) {                                                              \
        return make_error(std::string("the Vulkan instance has no " #name));                      \
    }
    VELTO_VK_INSTANCE_FUNCTIONS(VELTO_VK_LOAD)
#undef VELTO_VK_LOAD
    return functions;
}

// Looks names up through vkGetDeviceProcAddr, so the instance table must be filled first. The
// pointers are specific to this device and may skip the loader's dispatch, so each device needs
// its own table.
Result<DeviceFunctions> load_device_functions(const InstanceFunctions& instance, VkDevice device) {
    DeviceFunctions functions;
#define VELTO_VK_LOAD(name)                                                                     \
    functions.name = reinterpret_cast<PFN_##name>(instance.vkGetDeviceProcAddr(device, #name)); \
    if (functions.name == nullptr) {                                                            \
        return make_error(std::string("the Vulkan device has no " #name));                      \
    }
    // Adding a name to the header's list makes it required here: a device that does not offer it
    // then fails to load.
    VELTO_VK_DEVICE_FUNCTIONS(VELTO_VK_LOAD)
#undef VELTO_VK_LOAD
    return functions;
}

std::string result_name(VkResult result) {
    switch (result) {
// Each use becomes a case that returns the constant's own spelling, so the text cannot drift from
// the code.
#define VELTO_VK_RESULT(name) \
    case name:                \
        return #name;
        VELTO_VK_RESULT(VK_SUCCESS)
        VELTO_VK_RESULT(VK_NOT_READY)
        VELTO_VK_RESULT(VK_TIMEOUT)
        VELTO_VK_RESULT(VK_INCOMPLETE)
        VELTO_VK_RESULT(VK_ERROR_OUT_OF_HOST_MEMORY)
        VELTO_VK_RESULT(VK_ERROR_OUT_OF_DEVICE_MEMORY)
        VELTO_VK_RESULT(VK_ERROR_INITIALIZATION_FAILED)
        VELTO_VK_RESULT(VK_ERROR_DEVICE_LOST)
        VELTO_VK_RESULT(VK_ERROR_MEMORY_MAP_FAILED)
        VELTO_VK_RESULT(VK_ERROR_LAYER_NOT_PRESENT)
        VELTO_VK_RESULT(VK_ERROR_EXTENSION_NOT_PRESENT)
        VELTO_VK_RESULT(VK_ERROR_FEATURE_NOT_PRESENT)
        VELTO_VK_RESULT(VK_ERROR_INCOMPATIBLE_DRIVER)
        VELTO_VK_RESULT(VK_ERROR_TOO_MANY_OBJECTS)
        VELTO_VK_RESULT(VK_ERROR_FORMAT_NOT_SUPPORTED)
        VELTO_VK_RESULT(VK_ERROR_FRAGMENTED_POOL)
        VELTO_VK_RESULT(VK_ERROR_OUT_OF_POOL_MEMORY)
        VELTO_VK_RESULT(VK_ERROR_SURFACE_LOST_KHR)
        VELTO_VK_RESULT(VK_ERROR_NATIVE_WINDOW_IN_USE_KHR)
        VELTO_VK_RESULT(VK_SUBOPTIMAL_KHR)
        VELTO_VK_RESULT(VK_ERROR_OUT_OF_DATE_KHR)
#undef VELTO_VK_RESULT
        default:
            // A code not listed above still gives usable text: a result of 3 becomes "VkResult 3".
            return "VkResult " + std::to_string(static_cast<int>(result));
    }
}

}  // namespace velto::gfx::gpu::detail::vulkan
