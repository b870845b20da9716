// One window-system notification as the event loop delivers it, before the renderer turns it
// into an input record: no SDL types, so renderer code can be tested with hand-made events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::gfx::window {

enum class RawEventKind : std::uint8_t {
    quit,               // the application was asked to quit
    window_close,       // the window's close button
    resized,            // width, height: the new drawable size in pixels
    focus_gained,       // focus lost is not delivered
    exposed,            // the window needs redrawing
    key_down,           // scancode, keycode, repeat, key_class, key_name
    key_up,             // as key_down
    text_input,         // text: the characters typed, layout and Shift applied
    mouse_motion,       // x, y: pointer position in window points
    mouse_button_down,  // button
    mouse_button_up,    // button
    mouse_wheel,        // wheel_x, wheel_y: notches, positive right and away from the user
    finger_down,        // finger_id; x, y: position as fractions 0..1 of the window
    finger_motion,      // as finger_down
    finger_up,          // as finger_down
};

// How a key is named: by the key table (Enter, F1, Shift ...), by the text it types, or not at
// all (keys outside the table such as F13, media or dead keys).
enum class KeyClass : std::uint8_t { unnamed, named, character };

enum class MouseButton : std::uint8_t { left, middle, right, back, forward, other };

struct RawEvent {
    RawEventKind kind = RawEventKind::quit;
    // Keys: the physical position (SDL scancode, 0 when unknown) and the layout's key code.
    std::uint32_t scancode = 0;
    std::int32_t keycode = 0;
    bool repeat = false;
    KeyClass key_class = KeyClass::unnamed;
    std::string_view key_name;  // the table's text for named keys, static storage
    std::string text;           // text_input only
    double x = 0.0;
    double y = 0.0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    MouseButton button = MouseButton::other;
    float wheel_x = 0.0f;
    float wheel_y = 0.0f;
    std::uint64_t finger_id = 0;
};

}  // namespace velto::gfx::window
