// The named-key table (no display needed).
#include "veltogfx/window/key_names.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace velto::gfx::window {
namespace {

// Samples the three classes identify_key can give. Left and right Shift share one name, as do
// Return and keypad Enter, so a name does not tell which key was pressed. Named function keys
// reach F12 here, while F13 is unnamed.
TEST(KeyNames, TableKeysCharacterKeysAndTheRest) {
    struct Case {
        SDL_Keycode code;
        KeyClass key_class;
        std::string_view name;
    };
    // Character and unnamed keys carry an empty name, so only the class separates them. Keypad
    // digits count as characters, and 0xE9 stands for itself because SDL uses the Unicode code
    // point as the keycode of a printable key.
    const Case cases[] = {
        {SDLK_LSHIFT, KeyClass::named, "Shift"},
        {SDLK_RSHIFT, KeyClass::named, "Shift"},
        {SDLK_LCTRL, KeyClass::named, "Control"},
        {SDLK_RALT, KeyClass::named, "Alt"},
        {SDLK_CAPSLOCK, KeyClass::named, "CapsLock"},
        {SDLK_RETURN, KeyClass::named, "Enter"},
        {SDLK_KP_ENTER, KeyClass::named, "Enter"},
        {SDLK_SPACE, KeyClass::named, "Space"},
        {SDLK_TAB, KeyClass::named, "Tab"},
        {SDLK_BACKSPACE, KeyClass::named, "Backspace"},
        {SDLK_ESCAPE, KeyClass::named, "Escape"},
        {SDLK_DELETE, KeyClass::named, "Delete"},
        {SDLK_INSERT, KeyClass::named, "Insert"},
        {SDLK_UP, KeyClass::named, "Up"},
        {SDLK_PAGEDOWN, KeyClass::named, "PageDown"},
        {SDLK_F1, KeyClass::named, "F1"},
        {SDLK_F10, KeyClass::named, "F10"},
        {SDLK_F12, KeyClass::named, "F12"},
        {SDLK_a, KeyClass::character, {}},
        {SDLK_1, KeyClass::character, {}},
        {SDLK_MINUS, KeyClass::character, {}},
        {SDLK_KP_7, KeyClass::character, {}},
        {SDLK_KP_PLUS, KeyClass::character, {}},
        {0xE9, KeyClass::character, {}},  // é
        {SDLK_F13, KeyClass::unnamed, {}},
        {SDLK_LGUI, KeyClass::unnamed, {}},
        {SDLK_MODE, KeyClass::unnamed, {}},
        {SDLK_NUMLOCKCLEAR, KeyClass::unnamed, {}},
        {SDLK_SCROLLLOCK, KeyClass::unnamed, {}},
        {SDLK_AUDIOPLAY, KeyClass::unnamed, {}},
        {SDLK_UNKNOWN, KeyClass::unnamed, {}},
    };
    for (const Case& c : cases) {
        // Names the failing key in the output; for SDLK_UNKNOWN that name is empty, so a failure
        // with a blank trace points to that row.
        SCOPED_TRACE(SDL_GetKeyName(c.code));
        const KeyIdentity identity = identify_key(c.code);
        EXPECT_EQ(identity.key_class, c.key_class);
        EXPECT_EQ(identity.name, c.name);
    }
}

}  // namespace
}  // namespace velto::gfx::window
