// Translating raw window notifications into input records: key names and texts (pressed text
// paired with its key, releases carrying the press's text, Enter's "\r", control characters
// dropped), letterbox mapping of pointers and touches, wheel truncation and button numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "veltogfx/gpu_renderer/window_input.hpp"

namespace velto::gfx::gpu_renderer {
namespace {

using window::KeyClass;
using window::MouseButton;
using window::RawEvent;
using window::RawEventKind;

// Named keys are given a name and no key code, character keys a key code and no name, and unnamed
// keys neither.
RawEvent key(RawEventKind kind, KeyClass key_class, std::uint32_t scancode,
             std::string_view name = {}, std::int32_t keycode = 0) {
    RawEvent e;
    e.kind = kind;
    e.key_class = key_class;
    e.scancode = scancode;
    e.key_name = name;
    e.keycode = keycode;
    return e;
}
RawEvent down(KeyClass c, std::uint32_t sc, std::string_view name = {}, std::int32_t code = 0) {
    return key(RawEventKind::key_down, c, sc, name, code);
}
RawEvent up(KeyClass c, std::uint32_t sc, std::string_view name = {}, std::int32_t code = 0) {
    return key(RawEventKind::key_up, c, sc, name, code);
}
// Holds no link to a key: the translation pairs text with a press by their order in the list.
RawEvent text(std::string t) {
    RawEvent e;
    e.kind = RawEventKind::text_input;
    e.text = std::move(t);
    return e;
}
RawEvent motion(double x, double y) {
    RawEvent e;
    e.kind = RawEventKind::mouse_motion;
    e.x = x;
    e.y = y;
    return e;
}
// Carries no position; the record takes it from the context's last mouse position.
RawEvent button(RawEventKind kind, MouseButton b) {
    RawEvent e;
    e.kind = kind;
    e.button = b;
    return e;
}
// Here x and y are fractions of the window, from 0 to 1, unlike the pixels of a mouse motion.
RawEvent finger(RawEventKind kind, double x, double y, std::uint64_t id) {
    RawEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.finger_id = id;
    return e;
}
RawEvent wheel(float x, float y) {
    RawEvent e;
    e.kind = RawEventKind::mouse_wheel;
    e.wheel_x = x;
    e.wheel_y = y;
    return e;
}
RawEvent resized(std::uint32_t w, std::uint32_t h) {
    RawEvent e;
    e.kind = RawEventKind::resized;
    e.width = w;
    e.height = h;
    return e;
}

using Events = std::vector<WindowInputEvent>;

// The context is both input and output: a motion stores its mapped position in it and a resize its
// new size. Tests that must not affect each other need a context of their own.
InputContext sized(Size logical, Size physical) {
    InputContext context;
    context.logical_size = logical;
    context.physical_size = physical;
    return context;
}

// Equal sizes make the pointer mapping the identity, and each call starts from a fresh context, so
// no case sees keys held by the one before.
Events translate(const std::vector<RawEvent>& raw) {
    InputContext context = sized({640, 480}, {640, 480});
    return translate_window_events(raw, context);
}

// A press takes its name from the text after it, so it cannot be translated without looking ahead,
// and the release, which has no text of its own, has to find the name its press was given.
TEST(WindowInput, KeysAndTheirTexts) {
    struct Case {
        const char* name;
        std::vector<RawEvent> raw;
        Events expected;
    };
    // In the Shift case the key code is 'a' but the text is "A": press, text and release all say
    // "A". Without text the key code names the key, as with 'c'. Named keys keep their name
    // whatever they type, so Space is not called " ". In the last case the bytes C2 85 are the
    // control character U+0085: the text still names the key, but no TextInput follows.
    const Case cases[] = {
        {"Enter gives its name, then a carriage return as text",
         {down(KeyClass::named, 40, "Enter"), up(KeyClass::named, 40, "Enter")},
         {input::KeyDown{"Enter", 40, 0}, input::TextInput{"\r"}, input::KeyUp{"Enter", 40, 0}}},
        {"Backspace, Tab and Escape give only their press",
         {down(KeyClass::named, 42, "Backspace"), text("\b"), down(KeyClass::named, 43, "Tab"),
          text("\t"), down(KeyClass::named, 41, "Escape"), text("\x1b")},
         {input::KeyDown{"Backspace", 42, 0}, input::KeyDown{"Tab", 43, 0},
          input::KeyDown{"Escape", 41, 0}}},
        {"Space is named and types a space",
         {down(KeyClass::named, 44, "Space"), text(" ")},
         {input::KeyDown{"Space", 44, 0}, input::TextInput{" "}}},
        {"Shift+a names the key by the shifted text, and the release carries it too",
         {down(KeyClass::named, 225, "Shift"), down(KeyClass::character, 4, {}, 'a'), text("A"),
          up(KeyClass::character, 4, {}, 'a'), up(KeyClass::named, 225, "Shift")},
         {input::KeyDown{"Shift", 225, 0}, input::KeyDown{"A", 4, 0}, input::TextInput{"A"},
          input::KeyUp{"A", 4, 0}, input::KeyUp{"Shift", 225, 0}}},
        {"F13 and other keys outside the table give nothing",
         {down(KeyClass::unnamed, 104), up(KeyClass::unnamed, 104)},
         {}},
        {"a dead key gives nothing; the composed character goes with the next key",
         {down(KeyClass::unnamed, 47), up(KeyClass::unnamed, 47),
          down(KeyClass::character, 8, {}, 'e'), text("\xC3\xA9")},
         {input::KeyDown{"\xC3\xA9", 8, 0}, input::TextInput{"\xC3\xA9"}}},
        {"a press without text (Control held) is named by its key code",
         {down(KeyClass::character, 6, {}, 'c'), up(KeyClass::character, 6, {}, 'c')},
         {input::KeyDown{"c", 6, 0}, input::KeyUp{"c", 6, 0}}},
        {"a repeated press is a press again",
         {down(KeyClass::character, 4, {}, 'a'), text("a"), down(KeyClass::character, 4, {}, 'a'),
          text("a")},
         {input::KeyDown{"a", 4, 0}, input::TextInput{"a"}, input::KeyDown{"a", 4, 0},
          input::TextInput{"a"}}},
        {"text with a C1 control character is dropped",
         {down(KeyClass::character, 4, {}, 'a'), text("a\xC2\x85")},
         {input::KeyDown{"a\xC2\x85", 4, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(translate(c.raw), c.expected) << c.name;
}

TEST(WindowInput, PointerPositionsAreMappedThroughTheLetterbox) {
    struct Case {
        const char* name;
        Size physical;
        double x, y;
        MousePosition expected;
    };
    // The second case has scale 1 and bars of (1000 - 640) / 2 = 180, so 100 - 180 = -80. In the
    // third, 1.9 / 2 = 0.95 gives 0 and 3.9 / 2 = 1.95 gives 1. With a physical size of zero there
    // is no scale to divide by, so the position is only truncated: -4.5 becomes -4, where rounding
    // down would give -5.
    const Case cases[] = {
        {"twice the size", {1280, 960}, 640.0, 480.0, {320, 240}},
        {"bars of 180 on each side", {1000, 480}, 100.0, 10.0, {-80, 10}},
        {"truncated toward zero", {1280, 960}, 1.9, 3.9, {0, 1}},
        {"no physical size passes through", {0, 0}, 123.7, -4.5, {123, -4}},
    };
    for (const Case& c : cases) {
        InputContext context = sized({640, 480}, c.physical);
        const Events events = translate_window_events(std::vector{motion(c.x, c.y)}, context);
        EXPECT_EQ(events, (Events{input::MouseMove{c.expected.x, c.expected.y}})) << c.name;
        // The context keeps the mapped position, not the raw one; later button records reuse it
        // without mapping it again.
        EXPECT_EQ(context.last_mouse_position, c.expected) << c.name;
    }
    // Values beyond the 32-bit range stop at its ends, because converting such a double to an
    // integer is undefined in C++. The lower limit is written as a subtraction since 2147483648
    // does not fit in an int.
    EXPECT_EQ(map_to_logical(1e12, -1e12, {640, 480}, {640, 480}),
              (MousePosition{2147483647, -2147483647 - 1}));
    // Not-a-number becomes 0 on its own axis and leaves the other one alone.
    EXPECT_EQ(map_to_logical(std::nan(""), 1.0, {640, 480}, {640, 480}), (MousePosition{0, 1}));
}

// The same raw point gives (640, 480) before the resize and (320, 240) after it, within one batch.
// The size must therefore change as each event is reached, not before or after the whole list.
TEST(WindowInput, AResizeChangesTheMappingOfLaterPointers) {
    InputContext context = sized({640, 480}, {640, 480});
    const Events events = translate_window_events(
        std::vector{motion(640, 480), resized(1280, 960), motion(640, 480)}, context);
    EXPECT_EQ(events, (Events{input::MouseMove{640, 480}, input::Resized{1280, 960},
                              input::MouseMove{320, 240}}));
    // The new size stays in the context, so the next batch starts with it.
    EXPECT_EQ(context.physical_size, (Size{1280, 960}));
}

TEST(WindowInput, ButtonsCarryTheLastPointerPositionAndTouchesMoveNoMouse) {
    using K = RawEventKind;
    // The window is twice the screen: the motion to (200, 100) is stored as (100, 50).
    InputContext context = sized({640, 480}, {1280, 960});
    const Events events = translate_window_events(
        std::vector{button(K::mouse_button_down, MouseButton::left), motion(200, 100),
                    button(K::mouse_button_down, MouseButton::right),
                    button(K::mouse_button_up, MouseButton::middle),
                    finger(K::finger_down, 0.5, 0.5, 7), finger(K::finger_motion, 0.25, 0.5, 7),
                    finger(K::finger_up, 0.25, 0.5, 7),
                    button(K::mouse_button_down, MouseButton::back),
                    button(K::mouse_button_down, MouseButton::forward),
                    button(K::mouse_button_down, MouseButton::other)},
        context);
    // The first press comes before any motion and reports (0, 0). The touch at (0.5, 0.5) is 640 x
    // 480 in window pixels, halved to (320, 240); moving to 0.25 gives 160. The presses after the
    // touches still report (100, 50), so a finger leaves the stored mouse position as it was. Back
    // and forward are 3 and 4, and a button of another kind is reported as 0, the same number as
    // left.
    EXPECT_EQ(events, (Events{input::MouseDown{0, 0, 0}, input::MouseMove{100, 50},
                              input::MouseDown{2, 100, 50}, input::MouseUp{1, 100, 50},
                              input::TouchStart{320, 240, 7}, input::TouchMove{160, 240, 7},
                              input::TouchEnd{160, 240, 7}, input::MouseDown{3, 100, 50},
                              input::MouseDown{4, 100, 50}, input::MouseDown{0, 100, 50}}));
}

// Truncation goes toward zero: -0.9 gives 0 and -2.7 gives -2, where rounding down would give -1
// and -3. A movement of less than one notch still yields a record, with zeros. Quitting and
// closing the window both become CloseRequested, so the two cannot be told apart afterwards.
TEST(WindowInput, WheelNotchesAreTruncatedAndWindowNotificationsNamed) {
    RawEvent quit, close, focus, exposed;
    quit.kind = RawEventKind::quit;
    close.kind = RawEventKind::window_close;
    focus.kind = RawEventKind::focus_gained;
    exposed.kind = RawEventKind::exposed;
    EXPECT_EQ(translate({wheel(0.5f, -0.9f), wheel(-2.7f, 3.0f), quit, close, focus, exposed}),
              (Events{input::MouseWheel{0, 0}, input::MouseWheel{-2, 3}, input::CloseRequested{},
                      input::CloseRequested{}, input::FocusGained{}, input::RedrawRequested{}}));
}

}  // namespace
}  // namespace velto::gfx::gpu_renderer
