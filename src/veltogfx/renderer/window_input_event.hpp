// WindowInputEvent: one window notification as the renderer hands it to the graphics engine,
// keys already named and positions in logical screen pixels (mapped through the letterbox).
// 14 kinds; the variant index is the kind number.
#pragma once

#include <cstdint>
#include <string>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"

namespace velto::gfx {

namespace input {
struct CloseRequested {
    VELTO_NO_FIELDS(CloseRequested);
};
// `key` is a name of the key table ("Enter", "F1", "Shift") or the character the key types;
// `modifiers` is always 0.
struct KeyDown {
    std::string key{};
    std::uint32_t scancode = 0;
    std::uint32_t modifiers = 0;
    VELTO_FIELDS(KeyDown, key, scancode, modifiers);
};
struct KeyUp {
    std::string key{};
    std::uint32_t scancode = 0;
    std::uint32_t modifiers = 0;
    VELTO_FIELDS(KeyUp, key, scancode, modifiers);
};
struct TextInput {
    std::string text{};
    VELTO_FIELDS(TextInput, text);
};
struct MouseMove {
    std::int32_t x = 0;
    std::int32_t y = 0;
    VELTO_FIELDS(MouseMove, x, y);
};
// button: 0 left, 1 middle, 2 right, 3 back, 4 forward; the position of the last move.
struct MouseDown {
    std::uint8_t button = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    VELTO_FIELDS(MouseDown, button, x, y);
};
struct MouseUp {
    std::uint8_t button = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    VELTO_FIELDS(MouseUp, button, x, y);
};
struct MouseWheel {
    std::int32_t delta_x = 0;
    std::int32_t delta_y = 0;
    VELTO_FIELDS(MouseWheel, delta_x, delta_y);
};
struct TouchStart {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint64_t id = 0;
    VELTO_FIELDS(TouchStart, x, y, id);
};
struct TouchMove {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint64_t id = 0;
    VELTO_FIELDS(TouchMove, x, y, id);
};
struct TouchEnd {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint64_t id = 0;
    VELTO_FIELDS(TouchEnd, x, y, id);
};
// The window's new inner size in physical pixels.
struct Resized {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    VELTO_FIELDS(Resized, width, height);
};
struct FocusGained {
    VELTO_NO_FIELDS(FocusGained);
};
struct RedrawRequested {
    VELTO_NO_FIELDS(RedrawRequested);
};
}  // namespace input

#define VELTO_WINDOW_INPUT_KINDS(X) \
    X(0, input::CloseRequested)     \
    X(1, input::KeyDown)            \
    X(2, input::KeyUp)              \
    X(3, input::TextInput)          \
    X(4, input::MouseMove)          \
    X(5, input::MouseDown)          \
    X(6, input::MouseUp)            \
    X(7, input::MouseWheel)         \
    X(8, input::TouchStart)         \
    X(9, input::TouchMove)          \
    X(10, input::TouchEnd)          \
    X(11, input::Resized)           \
    X(12, input::FocusGained)       \
    X(13, input::RedrawRequested)

VELTO_CLOSED_UNION(WindowInputEvent, VELTO_WINDOW_INPUT_KINDS);

}  // namespace velto::gfx
