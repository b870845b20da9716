// SDL windows, with their OpenGL 3.3 core context or made for Vulkan.
#include "veltogfx/window/window.hpp"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <climits>

#include "veltogfx/window/video_system.hpp"

namespace velto::gfx::window {
namespace {

// Caps the size at INT_MAX before narrowing, because SDL takes int: 3000000000 becomes 2147483647,
// where a bare cast would give a negative size.
int to_sdl_size(std::uint32_t value) {
    return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
}

// Raises negative dimensions to 0 before the unsigned cast, so -1 gives 0 and not 4294967295.
PixelSize to_pixel_size(int width, int height) {
    return {static_cast<std::uint32_t>(std::max(width, 0)),
            static_cast<std::uint32_t>(std::max(height, 0))};
}

// SDL holds these attributes globally and reads them while it creates a window and its context, so
// create() calls this before SDL_CreateWindow. Set afterwards, they would not change the window
// already made.
void request_gl_context() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Everything is drawn into textures; the window only receives the finished frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// Without a window manager nothing resizes an X window made fullscreen: SDL records the display
// size itself, and a configure notification still queued from mapping the window would put the
// old size back when it is read later. Reading the queued notifications first keeps the size.
void enter_fullscreen(SDL_Window* window, Uint32 mode) {
    SDL_PumpEvents();
    SDL_SetWindowFullscreen(window, mode);
}

}  // namespace

// Each failure returns before a Window object exists, so no destructor runs on those paths and
// this function must release the SDL window itself.
Result<std::shared_ptr<Window>> Window::create(const EventLoop& loop,
                                               const WindowAttributes& attributes) {
    const bool opengl = attributes.api == GraphicsApi::opengl;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (opengl) {
        request_gl_context();
        flags |= SDL_WINDOW_OPENGL;
    } else if (attributes.api == GraphicsApi::vulkan) {
        flags |= SDL_WINDOW_VULKAN;
    }
    if (attributes.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (attributes.hidden) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* window =
        SDL_CreateWindow(attributes.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         to_sdl_size(attributes.width), to_sdl_size(attributes.height), flags);
    if (window == nullptr)
        return make_error(std::string("Failed to create window: ") + SDL_GetError());
    // Stays null for windows made for Vulkan or for neither API; the context methods and the
    // destructor test for that.
    SDL_GLContext context = nullptr;
    if (opengl) {
        // Creating a context makes it current; a device drawing in another window keeps its own.
        SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
        // Both current handles are read before SDL_GL_CreateContext, which replaces them. If no
        // context was current, the new one stays current.
        SDL_GLContext previous_context = SDL_GL_GetCurrentContext();
        context = SDL_GL_CreateContext(window);
        if (previous_context != nullptr) SDL_GL_MakeCurrent(previous_window, previous_context);
        if (context == nullptr) {
            // Copied before the window is destroyed, since SDL_GetError returns a shared buffer
            // that later SDL calls may overwrite.
            std::string reason = SDL_GetError();
            SDL_DestroyWindow(window);
            return make_error("Failed to create window: no OpenGL 3.3 core context: " + reason);
        }
    }
    if (attributes.fullscreen) enter_fullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The constructor is private, so std::make_shared cannot reach it. Passing loop.video() by
    // value adds an owner, which keeps SDL's video system up even if the loop is dropped before
    // the window.
    return std::shared_ptr<Window>(new Window(loop.video(), window, context, attributes.api));
}

Window::Window(std::shared_ptr<VideoSystem> video, SDL_Window* window, void* context,
               GraphicsApi api)
    : video_(std::move(video)), window_(window), context_(context), api_(api) {}

// The context goes before the window it was made for. video_ is released only after this body, as
// members are destroyed last, so SDL is still running for both calls.
Window::~Window() {
    if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(window_);
}

void Window::set_title(std::string_view title) {
    // A string_view need not end in a null character, so the title is copied into a string for
    // SDL.
    SDL_SetWindowTitle(window_, std::string(title).c_str());
}

void Window::set_size(std::uint32_t width, std::uint32_t height) {
    SDL_SetWindowSize(window_, to_sdl_size(width), to_sdl_size(height));
}

void Window::set_fullscreen(bool fullscreen) {
    enter_fullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::fullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test also
    // recognises the mode set_fullscreen() uses.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::set_cursor_visible(bool visible) {
    // SDL keeps cursor visibility for the whole application, so this affects its other windows
    // too.
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

PixelSize Window::size() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return to_pixel_size(width, height);
}

PixelSize Window::drawable_size() const {
    int width = 0;
    int height = 0;
    // A window made for neither API takes the OpenGL query.
    if (api_ == GraphicsApi::vulkan) {
        SDL_Vulkan_GetDrawableSize(window_, &width, &height);
    } else {
        SDL_GL_GetDrawableSize(window_, &width, &height);
    }
    return to_pixel_size(width, height);
}

std::optional<PixelSize> Window::display_size() const {
    const int index = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode mode;
    // The index is checked first, and mode is read only after SDL has filled it.
    if (index < 0 || SDL_GetDesktopDisplayMode(index, &mode) != 0) return std::nullopt;
    return to_pixel_size(mode.w, mode.h);
}

// A drawable 2560 pixels wide in a window of 1280 points gives 2.0. A window of zero width gives
// 1.0 instead of dividing by zero.
double Window::scale_factor() const {
    const PixelSize points = size();
    if (points.width == 0) return 1.0;
    return static_cast<double>(drawable_size().width) / static_cast<double>(points.width);
}

std::uint32_t Window::id() const {
    return SDL_GetWindowID(window_);
}

void Window::make_context_current() const {
    if (context_ != nullptr) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::swap_buffers() const {
    if (context_ != nullptr) SDL_GL_SwapWindow(window_);
}

bool Window::set_swap_interval(int interval) const {
    // SDL applies the interval to the current context, so make_context_current() belongs before
    // this call. Gives false without a context or when SDL refuses the interval.
    return context_ != nullptr && SDL_GL_SetSwapInterval(interval) == 0;
}

}  // namespace velto::gfx::window
