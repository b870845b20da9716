// Window input becoming graphics events: held keys, the mouse mask, touches, the virtual
// gamepad's pointers, the line input and the order of one turn's events.
#include <gtest/gtest.h>

#include "engine/input_fixture.hpp"
#include "veltogfx/engine/event_handler.hpp"

namespace velto::gfx::test {
namespace {

namespace in = input;

// Taking the vector by value lets the tests pass a braced list of events. Expected events are
// compared as texts, so a failed check prints readable lines.
std::vector<std::string> texts_of(std::vector<GfxEvent> events) {
    return event_texts(events);
}

// Each case feeds one turn's window records to the engine and compares the events that come out.
TEST_F(PadScreenTest, WindowInputBecomesEventsInArrivalOrder) {
    struct Case {
        const char* name;
        std::vector<WindowInputEvent> records;
        std::vector<GfxEvent> events;
    };
    // The cases run in order on one engine, so held keys carry over. The byte-for-byte case leaves
    // "a" held, because the release of "A" does not match it; a later case that pressed "a" would
    // get no event for it.
    const std::vector<Case> cases = {
        {"a held key repeats without new events",
         {in::KeyDown{"A", 4, 0}, in::KeyDown{"A", 4, 0}, in::KeyDown{"A", 4, 0},
          in::KeyUp{"A", 4, 0}},
         {ev::KeyDown{"A", 4, 0}, ev::KeyUp{"A", 4, 0}}},
        {"a release whose press was not seen", {in::KeyUp{"Shift", 225, 0}}, {}},
        {"keys compare byte for byte",
         {in::KeyDown{"a", 4, 0}, in::KeyUp{"A", 4, 0}},
         {ev::KeyDown{"a", 4, 0}}},
        {"a touch is button 0 with a move first",
         {in::TouchStart{10, 20, 7}, in::TouchMove{11, 21, 7}, in::TouchEnd{12, 22, 7}},
         {ev::MouseMove{10, 20}, ev::MouseDown{0, 10, 20}, ev::MouseMove{11, 21},
          ev::MouseUp{0, 12, 22}}},
        {"mouse buttons, wheel and moves pass through",
         {in::MouseMove{-80, 5}, in::MouseDown{2, -80, 5}, in::MouseWheel{0, -3},
          in::MouseUp{2, -80, 5}},
         {ev::MouseMove{-80, 5}, ev::MouseDown{2, -80, 5}, ev::MouseWheel{0, -3},
          ev::MouseUp{2, -80, 5}}},
        {"close, resize; focus, redraw and text are no events",
         {in::FocusGained{}, in::TextInput{"x"}, in::Resized{1280, 960}, in::RedrawRequested{},
          in::CloseRequested{}},
         {ev::WindowResized{1280, 960}, ev::WindowClosed{}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(turn(c.records), texts_of(c.events)) << c.name;
    }
}

TEST_F(PadScreenTest, MouseMaskFollowsButtonsModEightAndTouches) {
    // A reference to the engine's own state, so each check below sees the mask as the latest turn
    // left it.
    const WindowInputState& state = engine->window_input();
    (void)turn({in::MouseDown{2, 0, 0}});
    // Button 2 sets bit 2.
    EXPECT_EQ(state.mouse_buttons, 0b100);
    (void)turn({in::MouseDown{9, 0, 0}, in::TouchStart{1, 1, 3}});
    // Button 9 lands on bit 1 (9 mod 8), and the touch counts as button 0 and sets bit 0.
    EXPECT_EQ(state.mouse_buttons, 0b111);
    (void)turn({in::TouchEnd{1, 1, 3}, in::MouseUp{2, 0, 0}});
    // The touch's end clears bit 0 and the release clears bit 2, so the bit of button 9 is left.
    EXPECT_EQ(state.mouse_buttons, 0b010);
}

// Sliding a held press from A to B releases SPACE before it presses Z, so the two keys are not
// down together. Each pointer remembers its own pad button, and a key goes up when its pointer
// leaves or lifts.
TEST_F(PadScreenTest, LeftButtonAndTouchesWorkThePadAsSeparatePointers) {
    show_pad();
    map("A", "SPACE");
    map("B", "Z");
    // A right click on A and a move without a held button leave the pad alone.
    EXPECT_EQ(turn({in::MouseDown{2, kAX, kAY}, in::MouseUp{2, kAX, kAY}}),
              texts_of({ev::MouseDown{2, kAX, kAY}, ev::MouseUp{2, kAX, kAY}}));
    EXPECT_EQ(turn({in::MouseMove{kAX, kAY}}), texts_of({ev::MouseMove{kAX, kAY}}));
    // The pad's keys follow the window's events of the same turn.
    EXPECT_EQ(
        turn({in::MouseDown{0, kAX, kAY}, in::MouseMove{kBX, kBY}}),
        texts_of({ev::MouseDown{0, kAX, kAY}, ev::MouseMove{kBX, kBY}, ev::KeyDown{"SPACE", 0, 0},
                  ev::KeyUp{"SPACE", 0, 0}, ev::KeyDown{"Z", 0, 0}}));
    // A touch is a pointer of its own: lifting it leaves the mouse's B held.
    EXPECT_EQ(
        turn({in::TouchStart{kAX, kAY, 5}, in::TouchEnd{kAX, kAY, 5}}),
        texts_of({ev::MouseMove{kAX, kAY}, ev::MouseDown{0, kAX, kAY}, ev::MouseUp{0, kAX, kAY},
                  ev::KeyDown{"SPACE", 0, 0}, ev::KeyUp{"SPACE", 0, 0}}));
    EXPECT_TRUE(engine->virtual_gamepad().is_pressed("B"));
    // The mouse slid onto B two turns earlier and has held it since, so letting go now releases Z.
    EXPECT_EQ(turn({in::MouseUp{0, kBX, kBY}}),
              texts_of({ev::MouseUp{0, kBX, kBY}, ev::KeyUp{"Z", 0, 0}}));
}

// A line input that takes printable keys, ends with Enter and gives up with Escape.
class FakeLineInput final : public LineInputKeys {
  public:
    bool active = true;
    std::string buffer;
    std::optional<std::string> completed;

    // The outcome tells the engine what to do with the key: not_active leaves it to normal
    // handling, consumed swallows it, and the other two end the line.
    LineKeyOutcome offer_key(std::string_view key) override {
        if (!active) return LineKeyOutcome::not_active;
        // The line goes inactive at once, so the "\r" that arrives as text after Enter is not
        // added. Moving the buffer out leaves it empty for another line.
        if (key == "Enter") {
            active = false;
            completed = std::exchange(buffer, {});
            return LineKeyOutcome::submitted;
        }
        // Nothing is put in completed here, so a cancelled line has no text to hand over.
        if (key == "Escape") {
            active = false;
            return LineKeyOutcome::cancelled;
        }
        return LineKeyOutcome::consumed;
    }
    void type_text(std::string_view text) override {
        if (active) buffer += text;
    }
    // Hands the finished line over once: the exchange leaves the optional empty, and a second call
    // returns nothing.
    std::optional<std::string> take_completed() override { return std::exchange(completed, {}); }
};

class LineInputTest : public PadScreenTest {
  protected:
    // The engine takes ownership; the raw pointer is saved before the move so that the tests can
    // still reach the fake, and it is valid as long as the engine keeps it.
    LineInputTest() {
        auto owned = std::make_unique<FakeLineInput>();
        line = owned.get();
        engine->set_line_input(std::move(owned));
    }
    FakeLineInput* line = nullptr;
};

TEST_F(LineInputTest, SubmittedLineComesAfterTheTurnsOtherEvents) {
    // The release of "a" gives no event, because the line consumed its press.
    EXPECT_EQ(turn({in::KeyDown{"a", 4, 0}, in::TextInput{"a"}, in::KeyDown{"b", 5, 0},
                    in::TextInput{"b"}, in::MouseMove{3, 4}, in::KeyDown{"Enter", 40, 0},
                    in::TextInput{"\r"}, in::KeyUp{"a", 4, 0}}),
              texts_of({ev::MouseMove{3, 4}, ev::LineInputComplete{"ab"}}));
    // Finishing the line switches the window's text input off, and that is the turn's one renderer
    // call.
    EXPECT_EQ(renderer->calls(), std::vector<std::string>{"disable_text_input()"});
    // The keys the line took were never held.
    EXPECT_TRUE(engine->window_input().held_keys.empty());
}

TEST_F(LineInputTest, EscapeCancelsWithoutAKeyDown) {
    EXPECT_EQ(turn({in::KeyDown{"Escape", 41, 0}}), texts_of({ev::LineInputCancelled{}}));
    EXPECT_EQ(renderer->calls(), std::vector<std::string>{"disable_text_input()"});
    // With the line gone, keys are keys again.
    EXPECT_EQ(turn({in::KeyDown{"Escape", 41, 0}}), texts_of({ev::KeyDown{"Escape", 41, 0}}));
}

TEST_F(LineInputTest, KeyHeldBeforeTheLineStillReleases) {
    // With the line inactive, "Left" is handled as a normal key and becomes held.
    line->active = false;
    EXPECT_EQ(turn({in::KeyDown{"Left", 80, 0}}), texts_of({ev::KeyDown{"Left", 80, 0}}));
    line->active = true;
    // The release gets through although the line is active again, because "Left" was already held.
    // Without this the program would see the key as down for good. The press of "x" goes to the
    // line.
    EXPECT_EQ(turn({in::KeyDown{"x", 27, 0}, in::KeyUp{"Left", 80, 0}}),
              texts_of({ev::KeyUp{"Left", 80, 0}}));
    line->active = false;
    // Pressed during the line, released after it: neither event.
    EXPECT_EQ(turn({in::KeyUp{"x", 27, 0}}), texts_of({}));
}

}  // namespace
}  // namespace velto::gfx::test
