// The named-key table over SDL key codes.
#include "veltogfx/window/key_names.hpp"

#include <SDL.h>

#include <array>
#include <utility>

namespace velto::gfx::window {
namespace {

// Sorts SDL key codes into named keys, character keys and the rest. identify_key searches the
// table of names first and only then tests whether the code stands for a character, so a table
// entry wins over the range test.
struct NamedKey {
    SDL_Keycode code;
    std::string_view name;
};

// Left and right variants share one name, as do both Enter keys. Space has a printable code, 0x20,
// but is listed here and so counts as a named key.
constexpr std::array kNamedKeys{
    NamedKey{SDLK_LALT, "Alt"},
    NamedKey{SDLK_RALT, "Alt"},
    NamedKey{SDLK_CAPSLOCK, "CapsLock"},
    NamedKey{SDLK_LCTRL, "Control"},
    NamedKey{SDLK_RCTRL, "Control"},
    NamedKey{SDLK_LSHIFT, "Shift"},
    NamedKey{SDLK_RSHIFT, "Shift"},
    NamedKey{SDLK_RETURN, "Enter"},
    NamedKey{SDLK_KP_ENTER, "Enter"},
    NamedKey{SDLK_TAB, "Tab"},
    NamedKey{SDLK_SPACE, "Space"},
    NamedKey{SDLK_UP, "Up"},
    NamedKey{SDLK_DOWN, "Down"},
    NamedKey{SDLK_LEFT, "Left"},
    NamedKey{SDLK_RIGHT, "Right"},
    NamedKey{SDLK_HOME, "Home"},
    NamedKey{SDLK_END, "End"},
    NamedKey{SDLK_PAGEUP, "PageUp"},
    NamedKey{SDLK_PAGEDOWN, "PageDown"},
    NamedKey{SDLK_BACKSPACE, "Backspace"},
    NamedKey{SDLK_DELETE, "Delete"},
    NamedKey{SDLK_INSERT, "Insert"},
    NamedKey{SDLK_ESCAPE, "Escape"},
    NamedKey{SDLK_F1, "F1"},
    NamedKey{SDLK_F2, "F2"},
    NamedKey{SDLK_F3, "F3"},
    NamedKey{SDLK_F4, "F4"},
    NamedKey{SDLK_F5, "F5"},
    NamedKey{SDLK_F6, "F6"},
    NamedKey{SDLK_F7, "F7"},
    NamedKey{SDLK_F8, "F8"},
    NamedKey{SDLK_F9, "F9"},
    NamedKey{SDLK_F10, "F10"},
    NamedKey{SDLK_F11, "F11"},
    NamedKey{SDLK_F12, "F12"},
};

// Keypad keys that type a character: SDL gives them codes outside the character range.
bool is_keypad_character(SDL_Keycode code) {
    // Keypad Enter lies inside the range from divide to period, so it is taken out; equals and
    // comma lie outside it and are added.
    return (code >= SDLK_KP_DIVIDE && code <= SDLK_KP_PERIOD && code != SDLK_KP_ENTER) ||
           code == SDLK_KP_EQUALS || code == SDLK_KP_COMMA;
}

}  // namespace

KeyIdentity identify_key(std::int32_t sdl_keycode) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.code == sdl_keycode) return {KeyClass::named, key.name};
    }
    // Codes without a character carry SDL's scancode bit and fall above the upper bound. Below it,
    // control codes under 0x20 and from 0x80 to 0x9F are left out: 0x61 (a) and 0xE9 pass, 0x85
    // does not.
    const bool printable = sdl_keycode >= 0x20 && sdl_keycode < SDLK_SCANCODE_MASK &&
                           sdl_keycode != SDLK_DELETE &&
                           !(sdl_keycode >= 0x80 && sdl_keycode < 0xA0);
    if (printable || is_keypad_character(sdl_keycode)) return {KeyClass::character, {}};
    // Keys such as F13, neither listed nor printable, end here with a default identity.
    return {};
}

}  // namespace velto::gfx::window
