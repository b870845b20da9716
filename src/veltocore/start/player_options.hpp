// What the command line decides: the parsed options, the window-size record and the launcher's
// choice. Built once by the entry and handed in pieces to the modes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velto::core {

// {present flag, width, height}; on the command-line path always present, 640 x 480 by default.
struct WindowSize {
    std::uint32_t present = 1;
    std::uint32_t width = 640;
    std::uint32_t height = 480;

    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct PlayerOptions {
    std::optional<std::string> game_path;
    bool validate = false;
    bool dap = false;
    bool profile = false;
    bool fullscreen = false;
    bool no_splash = false;
    bool escape_exit = true;
    std::optional<std::string> remote_url;
    std::optional<std::string> token;
    std::optional<std::string> player_name;
    std::optional<std::string> gpu_backend;  // "dx12", "vulkan", "metal" or "gl"; absent = auto
    WindowSize window_size;
};

// What the launcher hands back when the user presses Play.
struct PlayChoice {
    std::string path;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> window_size;
    bool fullscreen = false;
};

}  // namespace velto::core
