// Pumps deliver raw events in order; touch and mouse stay apart; windows report their sizes.
#include <SDL.h>
#include <gtest/gtest.h>

#include "../display_required.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::window {
namespace {

// Gives each test a fresh loop and a hidden 40 by 30 window whose start-up events have already
// been taken, so that a test sees only the events it causes.
class EventLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VELTO_REQUIRE_DISPLAY();
        auto loop = EventLoop::create();
        ASSERT_TRUE(loop.ok()) << loop.error();
        loop_.emplace(std::move(loop).value());
        auto window =
            Window::create(*loop_, {.title = "events", .width = 40, .height = 30, .hidden = true});
        ASSERT_TRUE(window.ok()) << window.error();
        window_ = *window;
        // Without this, events from creating the window would mix with the pushed ones and break
        // the exact lists and counts below.
        drain();
    }

    // Takes what the window system sent on its own until it goes quiet.
    void drain() {
        // The list is cleared before each pump, so an empty list speaks for that pump alone. The
        // loop gives up quietly after 50 pumps if events keep coming.
        std::vector<RawEvent> events;
        for (int i = 0; i < 50; ++i) {
            events.clear();
            loop_->pump(std::chrono::milliseconds(10), events);
            if (events.empty()) return;
        }
    }

    // Declared before window_ so that it is destroyed after it, as members go in reverse order.
    // The optional lets a test drop the loop early.
    std::optional<EventLoop> loop_;
    std::shared_ptr<Window> window_;
};

// Takes a copy because SDL_PushEvent wants a pointer to a mutable event. SDL returns 1 when the
// event was queued and 0 when a filter dropped it. A failed assertion leaves only this helper, not
// the calling test.
void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

SDL_Event key(Uint32 type, SDL_Keycode code, SDL_Scancode scancode, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// Pushes eleven events and expects nine: the mouse move marked as coming from touch and the finger
// marked as coming from the mouse must vanish, the rest keep their order.
TEST_F(EventLoopTest, DeliversRawEventsInOrder) {
    push(key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // A two-byte UTF-8 character, which must come through byte for byte.
    std::strcpy(text.text.text, "\xC3\xA9");
    push(text);
    push(key(SDL_KEYUP, SDLK_F13, SDL_SCANCODE_F13, true));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 5;
    motion.motion.y = 6;
    push(motion);
    SDL_Event fake_motion = motion;  // a touch turned into a mouse move
    fake_motion.motion.which = SDL_TOUCH_MOUSEID;
    push(fake_motion);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    push(button);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    push(finger);
    SDL_Event fake_finger = finger;  // a mouse click turned into a touch
    fake_finger.tfinger.touchId = SDL_MOUSE_TOUCHID;
    push(fake_finger);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // With the flipped direction the sign is reversed, so -0.5 is expected back as 0.5. The
    // whole-number wheel fields stay zero, so the value has to come from preciseY.
    wheel.wheel.preciseY = -0.5f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(wheel);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    push(close);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);

    std::vector<RawEvent> events;
    // No waiting is needed, as the events are already queued.
    loop_->pump(std::chrono::milliseconds(0), events);
    std::vector<RawEventKind> kinds;
    for (const RawEvent& event : events) kinds.push_back(event.kind);
    // Fatal, because the checks below use fixed positions. These count the dropped events out: the
    // finger is at 5, not 6.
    ASSERT_EQ(kinds, (std::vector<RawEventKind>{
                         RawEventKind::key_down, RawEventKind::text_input, RawEventKind::key_up,
                         RawEventKind::mouse_motion, RawEventKind::mouse_button_down,
                         RawEventKind::finger_down, RawEventKind::mouse_wheel,
                         RawEventKind::window_close, RawEventKind::quit}));
    EXPECT_EQ(events[0].key_class, KeyClass::named);
    EXPECT_EQ(events[0].key_name, "Enter");
    EXPECT_EQ(events[0].scancode, static_cast<std::uint32_t>(SDL_SCANCODE_RETURN));
    EXPECT_EQ(events[1].text, "\xC3\xA9");
    EXPECT_EQ(events[2].key_class, KeyClass::unnamed);
    EXPECT_TRUE(events[2].repeat);
    EXPECT_EQ(events[3].x, 5.0);
    EXPECT_EQ(events[3].y, 6.0);
    EXPECT_EQ(events[4].button, MouseButton::right);
    EXPECT_EQ(events[5].finger_id, 7u);
    EXPECT_FLOAT_EQ(static_cast<float>(events[5].x), 0.25f);
    EXPECT_FLOAT_EQ(events[6].wheel_y, 0.5f);
}

// A quiet loop returns nothing once its time is up. Two quit events must then both arrive: they
// are not merged, and the pump does not stop at the first.
TEST_F(EventLoopTest, PumpWithATimeoutReturnsWhatArrived) {
    std::vector<RawEvent> events;
    loop_->pump(std::chrono::milliseconds(10), events);
    EXPECT_TRUE(events.empty());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    push(quit);
    loop_->pump(std::chrono::milliseconds(10), events);
    EXPECT_EQ(events.size(), 2u);
}

// Expects a display at scale 1, where logical and drawable sizes are equal.
TEST_F(EventLoopTest, WindowsReportLogicalAndDrawableSizes) {
    EXPECT_EQ(window_->size(), (PixelSize{40, 30}));
    EXPECT_EQ(window_->drawable_size(), (PixelSize{40, 30}));
    EXPECT_DOUBLE_EQ(window_->scale_factor(), 1.0);
    window_->set_size(50, 20);
    // Lets the window system act on the new size before it is read back.
    drain();
    EXPECT_EQ(window_->drawable_size(), (PixelSize{50, 20}));
    window_->set_title("retitled");
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(window_->id())), "retitled");
    // At 0 these hints stop SDL from making mouse events out of touches and touches out of mouse
    // events.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
}

TEST_F(EventLoopTest, FullscreenFillsTheDisplayAndLeavingItKeepsTheWindow) {
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
    // Fullscreen is tried on a window that is not hidden; it replaces the fixture's window in
    // window_.
    auto visible = Window::create(*loop_, {.title = "fullscreen", .width = 40, .height = 30});
    ASSERT_TRUE(visible.ok()) << visible.error();
    window_ = *visible;
    drain();
    window_->set_fullscreen(true);
    drain();
    // The desktop flag includes SDL's plain fullscreen bit, so a nonzero result shows only that
    // some fullscreen mode is on. The size check that follows shows that the window fills the
    // display.
    EXPECT_NE(
        SDL_GetWindowFlags(SDL_GetWindowFromID(window_->id())) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_EQ(window_->size(), (PixelSize{static_cast<std::uint32_t>(display.w),
                                          static_cast<std::uint32_t>(display.h)}));
    window_->set_fullscreen(false);
    // Asks for the old size outright instead of relying on the window system to restore it.
    window_->set_size(40, 30);
    drain();
    EXPECT_EQ(
        SDL_GetWindowFlags(SDL_GetWindowFromID(window_->id())) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_EQ(window_->size(), (PixelSize{40, 30}));
}

TEST_F(EventLoopTest, ALoopCanBeMadeAgainAfterItWasDropped) {
    // The window goes first, while its loop still exists, and the old loop is gone before the new
    // one is made.
    window_.reset();
    loop_.reset();
    auto again = EventLoop::create();
    ASSERT_TRUE(again.ok()) << again.error();
    auto window =
        Window::create(*again, {.title = "again", .width = 20, .height = 20, .hidden = true});
    EXPECT_TRUE(window.ok()) << window.error();
}

}  // namespace
}  // namespace velto::gfx::window
