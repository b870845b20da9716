// The launcher's six window-size presets, shared by the Play and Package tabs: the size a game
// window opens with, and the label the drop-down lists show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::core::launcher {

struct WindowPreset {
    std::uint32_t width;
    std::uint32_t height;
    std::string_view label;
};

inline constexpr std::array<WindowPreset, 6> kWindowPresets{{
    {640, 480, "640x480 (4:3)"},
    {800, 600, "800x600 (4:3)"},
    {1024, 768, "1024x768 (4:3)"},
    {1280, 720, "1280x720 (16:9)"},
    {1280, 960, "1280x960 (4:3)"},
    {1920, 1080, "1920x1080 (16:9)"},
}};

// The preset of an index; an index past the table gives the last row.
[[nodiscard]] const WindowPreset& window_preset(std::size_t index);

// "1280x720": width, "x", height in decimal, as the player's --window-size reads it.
[[nodiscard]] std::string window_size_text(std::uint32_t width, std::uint32_t height);

}  // namespace velto::core::launcher
