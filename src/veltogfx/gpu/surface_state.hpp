// The inside of a surface: the configured device and the off-screen texture it shows.
#pragma once

#include <memory>
#include <optional>

#include "veltogfx/gpu/device.hpp"
#include "veltogfx/gpu/present_pacer.hpp"

namespace velto::gfx::gpu::detail {

struct SurfaceState {
    explicit SurfaceState(std::shared_ptr<window::Window> window_) : window(std::move(window_)) {}
    ~SurfaceState();

    std::shared_ptr<window::Window> window;
    std::shared_ptr<Core> core;  // the device of the last configuration
    std::optional<SurfaceConfiguration> configuration;
    Texture texture;
    Texture window_texture;  // the window's back buffer, under the same label and size
    bool acquired = false;
    PresentPacer pacer;
};

}  // namespace velto::gfx::gpu::detail
