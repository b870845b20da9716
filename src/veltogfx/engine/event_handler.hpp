// The engine's input turn: the window input the renderer gathered becomes graphics events in the
// engine's pending list, in the order it arrived. Keys that a line input takes never become
// KeyDown; the left mouse button and touches also work the virtual gamepad.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velto::gfx {

class GfxEngine;

// What a line input made of a key press.
enum class LineKeyOutcome : std::uint8_t { not_active, consumed, cancelled, submitted };

// The line input as the window input sees it.
class LineInputKeys {
  public:
    virtual ~LineInputKeys() = default;
    virtual LineKeyOutcome offer_key(std::string_view key) = 0;
    // Typed text, appended to the line while one is active.
    virtual void type_text(std::string_view text) = 0;
    // The submitted line, leaving none; taking it draws its echo.
    [[nodiscard]] virtual std::optional<std::string> take_completed() = 0;
};

// The engine's own bookkeeping of held keys and mouse buttons.
struct WindowInputState {
    std::set<std::string, std::less<>> held_keys;  // compared byte for byte
    std::uint8_t mouse_buttons = 0;                // bit (button mod 8); touches count as 0
};

void handle_window_event(GfxEngine& engine);

}  // namespace velto::gfx
