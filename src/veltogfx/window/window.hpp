// The window and event layer over SDL2: one event loop, windows made for OpenGL 3.3 core (with
// a context of their own) or for Vulkan, and pumps that hand over raw notifications in the order
// the window system sent them. The GPU renderer owns both; the GPU device draws into the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"
#include "veltogfx/window/raw_event.hpp"

struct SDL_Window;

namespace velto::gfx::window {

// Cheap probe for a display to open windows on. False without DISPLAY or WAYLAND_DISPLAY, or
// when SDL's video system cannot start there. Runs without a display stay on the terminal path.
[[nodiscard]] bool display_available();

struct VideoSystem;  // keeps SDL's video system up while a loop or a window needs it

// SDL's video and event systems. Touch notifications make no mouse notifications and mouse
// notifications make no touch ones. A failed or dropped loop can be created again.
class EventLoop {
  public:
    // Fails with "Failed to create event loop: " and SDL's reason, or without a display (unless
    // SDL_VIDEODRIVER names a driver).
    [[nodiscard]] static Result<EventLoop> create();

    // Waits up to `timeout` for a first notification (not at all for zero), then takes every
    // queued one; appends them to `out` in order.
    void pump(std::chrono::milliseconds timeout, std::vector<RawEvent>& out);

    [[nodiscard]] const std::shared_ptr<VideoSystem>& video() const { return video_; }

  private:
    explicit EventLoop(std::shared_ptr<VideoSystem> video) : video_(std::move(video)) {}
    std::shared_ptr<VideoSystem> video_;
};

// What the window is made for: OpenGL (it gets a context), Vulkan (a Vulkan surface can be made
// for it), or neither (nothing can draw into it; a Vulkan run on a machine without a usable
// Vulkan loader gets one, so that the GPU layer can say why it finds no adapter).
enum class GraphicsApi : std::uint8_t { opengl, vulkan, none };

struct WindowAttributes {
    std::string title;
    std::uint32_t width = 640;  // logical size in window points
    std::uint32_t height = 480;
    bool fullscreen = false;  // borderless, on the current display
    bool hidden = false;      // for off-screen drawing in tests
    bool resizable = true;    // false: the user cannot change the size
    GraphicsApi api = GraphicsApi::opengl;
};

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// A high-DPI window (resizable unless asked otherwise), with its own OpenGL 3.3 core context when
// made for OpenGL. Shared: the renderer and the GPU surface hold it; the last holder closes it.
class Window {
  public:
    // Fails with "Failed to create window: " and SDL's reason (for Vulkan, also when SDL cannot
    // load the Vulkan loader).
    [[nodiscard]] static Result<std::shared_ptr<Window>> create(const EventLoop& loop,
                                                                const WindowAttributes& attributes);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void set_title(std::string_view title);
    void set_size(std::uint32_t width, std::uint32_t height);  // logical size
    void set_fullscreen(bool fullscreen);                      // borderless desktop fullscreen
    [[nodiscard]] bool fullscreen() const;
    void set_cursor_visible(bool visible);

    [[nodiscard]] PixelSize size() const;           // logical size in window points
    [[nodiscard]] PixelSize drawable_size() const;  // inner size in physical pixels
    // The size of the display the window is on, in points; nothing when SDL cannot tell.
    [[nodiscard]] std::optional<PixelSize> display_size() const;
    [[nodiscard]] double scale_factor() const;  // drawable width / window width
    [[nodiscard]] std::uint32_t id() const;     // SDL's window id
    [[nodiscard]] GraphicsApi api() const { return api_; }
    [[nodiscard]] SDL_Window* sdl_window() const { return window_; }  // for Vulkan surfaces

    // The OpenGL context: current on the calling (main) thread for all GPU work. Without one
    // (a window not made for OpenGL) these do nothing.
    void make_context_current() const;
    void swap_buffers() const;
    bool set_swap_interval(int interval) const;

  private:
    Window(std::shared_ptr<VideoSystem> video, SDL_Window* window, void* context, GraphicsApi api);
    std::shared_ptr<VideoSystem> video_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GraphicsApi api_ = GraphicsApi::opengl;
};

}  // namespace velto::gfx::window
