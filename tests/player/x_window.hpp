// The test's own connection to the X server: finds the windows a process opened, reads their
// size hints and icon, takes their pixels, types keys into them and closes them the way a window
// manager's close button does (WM_DELETE_WINDOW). Xlib stays in x_window.cpp: its macros (Status,
// None, Bool) would clash with the player's names.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velto::testing {

using XWindowId = unsigned long;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // rows top to bottom
    [[nodiscard]] Rgb at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

struct SizeHints {
    int min_width = 0, min_height = 0, max_width = 0, max_height = 0;
};

class XConnection {
  public:
    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    [[nodiscard]] bool connected() const { return display_ != nullptr; }
    // The mapped top-level windows whose _NET_WM_PID is the process.
    [[nodiscard]] std::vector<XWindowId> windows_of(pid_t pid) const;
    // The window's title as the window manager shows it (_NET_WM_NAME, else WM_NAME).
    [[nodiscard]] std::string title(XWindowId window) const;
    // The window's minimum and maximum size, when it states both.
    [[nodiscard]] std::optional<SizeHints> size_hints(XWindowId window) const;
    // Width and height of the window's first icon image, from _NET_WM_ICON.
    [[nodiscard]] std::optional<std::pair<long, long>> icon_size(XWindowId window) const;
    // The window's pixels after raising it above other tests' windows.
    [[nodiscard]] Picture capture(XWindowId window) const;
    // What a window manager sends when the user clicks the close button.
    void request_close(XWindowId window) const;
    // A press and release of the key with this X keysym name ("Escape", "y"), sent to the window
    // after it takes the input focus; `shifted` holds Shift, so that a letter types its capital.
    // `held` keeps the key down that long, as a person's press does, for a program that polls.
    void press_key(XWindowId window, const char* keysym, bool shifted = false,
                   std::chrono::milliseconds held = std::chrono::milliseconds(0)) const;

  private:
    [[nodiscard]] std::vector<long> cardinals(XWindowId window, const char* property,
                                              long count) const;
    void* display_;
};

// The process's first window once it shows, waiting at most `patience`; absent when none does.
inline std::optional<XWindowId> wait_for_window(const XConnection& x, pid_t pid,
                                                std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto windows = x.windows_of(pid); !windows.empty()) return windows.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// The window's pixels once `ready` holds for them (the program may not have drawn yet, other
// tests' windows may cover it for a moment); the last picture taken when it never does.
template <typename Ready>
Picture capture_when(const XConnection& x, XWindowId window, Ready ready,
                     std::chrono::milliseconds patience) {
    Picture picture;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        picture = x.capture(window);
        if (ready(picture)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return picture;
}

}  // namespace velto::testing
