// The inside of a surface: the back end that presents in the window, the configured device and
// the surface texture it hands out.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "veltogfx/gpu/device.hpp"
#include "veltogfx/gpu/present_pacer.hpp"

namespace velto::gfx::gpu::detail {

struct Core;
class SurfaceBackend;

struct SurfaceState {
    SurfaceState(std::shared_ptr<window::Window> window_, Backend backend_,
                 std::unique_ptr<SurfaceBackend> presenter_);
    ~SurfaceState();

    std::shared_ptr<window::Window> window;
    Backend backend = Backend::gl;
    std::unique_ptr<SurfaceBackend> presenter;  // null: nothing can present in this window
    std::string unusable;                       // why, when there is no presenter
    std::shared_ptr<Core> core;                 // the device of the last configuration
    std::optional<SurfaceConfiguration> configuration;
    Texture texture;
    Texture window_texture;  // the window's back buffer, under the same label and size
    bool acquired = false;
    PresentPacer pacer;
};

}  // namespace velto::gfx::gpu::detail
