// The entry points of the two back ends, for the instance, and the access they need to the
// layer's classes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "veltobase/result.hpp"
#include "veltogfx/gpu/device.hpp"

namespace velto::gfx::gpu::detail {

class SurfaceBackend;

struct BackendAccess {
    [[nodiscard]] static Adapter make_adapter(std::shared_ptr<window::Window> window,
                                              AdapterInfo info, Limits limits,
                                              std::shared_ptr<AdapterBackend> backend) {
        return Adapter(std::move(window), std::move(info), limits, std::move(backend));
    }
    [[nodiscard]] static SurfaceState& state(const Surface& surface) { return *surface.state_; }
    [[nodiscard]] static Surface make_surface(std::shared_ptr<SurfaceState> state) {
        return Surface(std::move(state));
    }
};

// The first limit a device request asks beyond what the adapter has, as an error text.
[[nodiscard]] std::optional<std::string> limit_beyond(const Limits& asked, const Limits& have);

namespace gl {
[[nodiscard]] std::unique_ptr<SurfaceBackend> make_surface_backend(
    std::shared_ptr<window::Window> window);
[[nodiscard]] Result<Adapter> request_adapter(const std::shared_ptr<window::Window>& window);
}  // namespace gl

namespace vulkan {
// Why Vulkan cannot present in windows on this machine (no loader, or no driver with window
// surfaces); nothing when it can. Opens the loader on first use.
[[nodiscard]] std::optional<std::string> presentation_problem();
[[nodiscard]] Result<std::unique_ptr<SurfaceBackend>> make_surface_backend(
    const std::shared_ptr<window::Window>& window);
[[nodiscard]] Result<Adapter> request_adapter(SurfaceState& surface);
}  // namespace vulkan

}  // namespace velto::gfx::gpu::detail
