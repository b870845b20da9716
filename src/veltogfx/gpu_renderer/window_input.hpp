// Window input: the raw notifications of one pump turned into input records in the game's
// logical pixels. A key press takes its text from the text notification of the same pump (the
// layout's character, Shift applied), and a release the text its press had; Enter adds a "\r"
// text record; control characters never become text. Pointer positions are mapped through the
// letterbox; touches map alike but leave the mouse position alone. Pure over its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltogfx/renderer/renderer_types.hpp"
#include "veltogfx/renderer/window_input_event.hpp"
#include "veltogfx/window/raw_event.hpp"

namespace velto::gfx::gpu_renderer {

struct MousePosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const MousePosition&) const = default;
};

// What the translation reads and keeps between pumps.
struct InputContext {
    Size logical_size;
    Size physical_size;  // follows resize notifications
    MousePosition last_mouse_position;
    // The pointer's last place in physical pixels and the sizes it was mapped with: when the
    // game's screen or the window changes size, the same place is mapped again, so that MOUSEX
    // and MOUSEY are in the new screen's pixels before the pointer next moves.
    std::optional<std::pair<double, double>> pointer;
    Size pointer_logical_size;
    Size pointer_physical_size;
    double pixels_per_point = 1.0;                             // window points to physical pixels
    std::unordered_map<std::uint32_t, std::string> key_texts;  // scancode -> text of its press
};

// Window pixels to logical pixels: uniform scale, centred, not clamped; unchanged while a
// physical side is 0. Truncated toward zero, saturated, NaN as 0.
[[nodiscard]] MousePosition map_to_logical(double x, double y, Size logical, Size physical);

// True when the text holds no control character other than line feed and carriage return.
[[nodiscard]] bool acceptable_text(std::string_view text);

[[nodiscard]] std::vector<WindowInputEvent> translate_window_events(
    std::span<const window::RawEvent> events, InputContext& context);

}  // namespace velto::gfx::gpu_renderer
