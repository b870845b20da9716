// The Vulkan back end's entry points.
#include "veltogfx/gpu/backends.hpp"
#include "veltogfx/gpu/driver.hpp"

namespace velto::gfx::gpu::detail::vulkan {

// Answers for the whole back end with one fixed error text: both factory functions ignore their
// arguments and fail with it, so the optional they dereference always holds a value.
std::optional<std::string> presentation_problem() {
    return std::string("the Vulkan back end is not built yet");
}

Result<std::unique_ptr<SurfaceBackend>> make_surface_backend(
    const std::shared_ptr<window::Window>& /*window*/) {
    return make_error(*presentation_problem());
}

Result<Adapter> request_adapter(SurfaceState& /*surface*/) {
    return make_error(*presentation_problem());
}

}  // namespace velto::gfx::gpu::detail::vulkan
