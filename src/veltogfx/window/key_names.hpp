// The named-key table: which SDL key codes carry a name of their own ("Enter", "F1", "Shift")
// and which type a character.
#pragma once

#include <cstdint>
#include <string_view>

#include "veltogfx/window/raw_event.hpp"

namespace velto::gfx::window {

struct KeyIdentity {
    KeyClass key_class = KeyClass::unnamed;
    std::string_view name;  // set for named keys
};

// Left and right variants of Alt, Control and Shift share one name. Enter on the keypad is
// "Enter"; the other keypad keys type characters.
[[nodiscard]] KeyIdentity identify_key(std::int32_t sdl_keycode);

}  // namespace velto::gfx::window
