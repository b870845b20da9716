// The window: creating it (and the GPU with it), changing its size, title and fullscreen state,
// and fitting the logical screen into its physical pixels.
#include <algorithm>

#include "veltobase/log.hpp"
#include "veltogfx/gpu_backend.hpp"
#include "veltogfx/gpu_renderer/backend_choice.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/profiler.hpp"
#include "veltogfx/renderer/window_fit.hpp"

namespace velto::gfx {
namespace {

constexpr std::string_view kLogTarget = "veltogfx::gpu_renderer";
constexpr int kCreationPumps = 100;
constexpr std::chrono::milliseconds kPumpTimeout{10};

// Points of the window in physical pixels at the window's scale factor.
std::uint32_t physical_pixels(std::uint32_t points, double scale) {
    const double pixels = static_cast<double>(points) * (scale > 0 ? scale : 1.0);
    return pixels >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(pixels);
}

// Pumps the loop and forgets what arrived: input during window changes is not delivered.
void pump_discarding(window::EventLoop& loop) {
    std::vector<window::RawEvent> ignored;
    loop.pump(kPumpTimeout, ignored);
}

}  // namespace

Result<WindowMetrics> GpuRenderer::create_window(std::uint32_t width, std::uint32_t height,
                                                 float x_scale, float y_scale,
                                                 std::string_view title, bool fullscreen) {
    if (window_) {
        // Only what changes is asked of the window, and nothing waits for the display server:
        // the size asked for is taken as granted, and should the server grant another one, the
        // Resized event it sends refits the picture (take_window_events). A later screen of the
        // default window's size (the command line's size always wins) changes nothing at all.
        const double scale = window_->scale_factor();
        std::optional<window::PixelSize> target;
        if (fullscreen) {
            if (!window_->fullscreen()) window_->set_fullscreen(true);
            target = window_->display_size();
        } else {
            const bool leaving = window_->fullscreen();
            if (leaving) window_->set_fullscreen(false);
            const window::PixelSize now = window_->size();
            const Size size =
                requested_window_size(width, height, x_scale, y_scale, {now.width, now.height});
            target = window::PixelSize{size.width, size.height};
            if (leaving || now != *target) window_->set_size(size.width, size.height);
        }
        window_->set_title(title);
        const window::PixelSize drawable =
            target ? window::PixelSize{physical_pixels(target->width, scale),
                                       physical_pixels(target->height, scale)}
                   : window_->drawable_size();
        physical_size_ = {std::max(drawable.width, 1u), std::max(drawable.height, 1u)};
        logical_size_ = {width, height};
    } else {
        const auto start = std::chrono::steady_clock::now();
        auto loop = window::EventLoop::create();
        if (!loop.ok()) return std::move(loop).take_error();
        const Size size =
            requested_window_size(width, height, x_scale, y_scale, kDefaultWindowSize);
        window::WindowAttributes attributes{std::string(title), size.width, size.height, fullscreen,
                                            false};
        attributes.api = gpu::window_api(gpu_renderer::backend_mask(gpu_backend()));
        std::shared_ptr<window::Window> window;
        // SDL makes the window at once; a refusal is tried again after a pump of the loop.
        for (int pump = 0; pump < kCreationPumps && !window; ++pump) {
            auto created = window::Window::create(*loop, attributes);
            if (created.ok()) {
                window = std::move(created).value();
                break;
            }
            if (log::enabled(log::Level::error)) log::error(kLogTarget, created.error());
            pump_discarding(*loop);
        }
        if (!window) {
            return make_error("Could not create the window through the SDL event loop");
        }
        const window::PixelSize drawable = window->drawable_size();
        physical_size_ = {drawable.width, drawable.height};
        logical_size_ = {width, height};
        record_startup_phase("sdl_window",
                             milliseconds_between(start, std::chrono::steady_clock::now()),
                             PhaseKind::part);
        VELTO_TRY(init_gpu(window));
        window_ = std::move(window);
        event_loop_.emplace(std::move(loop).value());
    }
    refit_to_window();
    const ViewportFit fit = fit_viewport(logical_size_, physical_size_);
    return WindowMetrics{physical_size_.width, physical_size_.height, fit.x_offset, fit.y_offset,
                         fit.scale};
}

Status GpuRenderer::set_window_title(std::string_view title) {
    if (window_) window_->set_title(title);
    return ok_status();
}

Status GpuRenderer::set_logical_size(std::uint32_t width, std::uint32_t height) {
    logical_size_ = {width, height};
    return ok_status();
}

Result<Size> GpuRenderer::physical_size() {
    return physical_size_;
}

ViewportScale GpuRenderer::viewport_scale() const {
    if (logical_size_.width == 0 || logical_size_.height == 0) return {0.0f, 0.0f, 1.0f};
    return {viewport_x_, viewport_y_, fit_scale(logical_size_, physical_size_)};
}

}  // namespace velto::gfx
