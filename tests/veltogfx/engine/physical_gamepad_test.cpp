// Game controllers: mapped buttons, releases on disconnection, the left stick's directions,
// the axis events of each poll, the library that cannot start, and SDL's library with no
// controller attached.
#include <gtest/gtest.h>

#include <SDL.h>

#include <deque>

#include "engine/input_fixture.hpp"
#include "veltobase/log.hpp"
#include "veltogfx/engine/physical_gamepad.hpp"
#include "veltogfx/gamepad_sdl/sdl_controller_library.hpp"

namespace velto::gfx::test {
namespace {

using Kind = ControllerEvent::Kind;

// A controller library whose controllers, events and sticks the test sets.
struct FakeControllers {
    std::optional<std::string> start_error;
    // Counts every create_context call, failed ones included, because the increment comes before
    // the error check. That lets a test tell a retried start from a reused context.
    int starts = 0;
    std::vector<ControllerInfo> controllers;
    // Handed out front to back, one per next_event call. Whatever is left after a poll shows that
    // the pad did not read it.
    std::deque<ControllerEvent> events;
    std::map<std::uint32_t, StickAxes> axes;
};

// The pad owns this library, so the tests reach it only through the shared FakeControllers. A
// change made there is seen by the next call.
class FakeLibrary final : public ControllerLibrary {
  public:
    explicit FakeLibrary(FakeControllers& state) : state_(state) {}
    std::string_view name() const override { return "FakePads"; }
    // Fails on every call for as long as start_error is set; a test resets it to let a later start
    // succeed.
    Status create_context() override {
        ++state_.starts;
        if (state_.start_error) return make_error(*state_.start_error);
        return ok_status();
    }
    std::vector<ControllerInfo> controllers() override { return state_.controllers; }
    // An empty queue gives nullopt, which tells the caller to stop reading. The front event is
    // copied before pop_front, which destroys the original.
    std::optional<ControllerEvent> next_event() override {
        if (state_.events.empty()) return std::nullopt;
        ControllerEvent event = state_.events.front();
        state_.events.pop_front();
        return event;
    }
    // operator[] adds a value-initialised entry for an id it does not know, so a controller whose
    // sticks no test has set reads as centred.
    StickAxes axes(std::uint32_t id) override { return state_.axes[id]; }

  private:
    FakeControllers& state_;
};

PadKeyEvent down(std::string key) {
    return {std::move(key), true};
}
PadKeyEvent up(std::string key) {
    return {std::move(key), false};
}

class PhysicalGamepadTest : public ::testing::Test {
  protected:
    // Controller 3 is connected from the start, and the pad stays disabled until a test enables
    // it. "X" and "LEFT" get no key here, and two tests rely on that: the west button and the
    // stick pushed left must stay silent.
    PhysicalGamepadTest() : pad(std::make_unique<FakeLibrary>(state)) {
        state.controllers = {{3, "Pad Three", true}};
        for (const char* button : {"A", "B", "START", "UP", "RIGHT", "DOWN", "LB"})
            pad.map_button(button, std::string("K_") + button);
    }
    // Polls and takes in one step, so a result holds only the keys queued since the previous take.
    std::vector<PadKeyEvent> poll() {
        pad.poll();
        return pad.take_key_events();
    }
    // Queues an event in the fake only; the pad learns of it at the next poll.
    void button(Kind kind, ControllerButton which, std::uint32_t id = 3) {
        state.events.push_back({id, kind, which});
    }

    // Must stay declared before pad: members are destroyed in reverse order, and the library
    // inside pad keeps a reference to this state.
    FakeControllers state;
    PhysicalGamepad pad;
};

TEST_F(PhysicalGamepadTest, NamedButtonsQueueTheirKeysAndOthersNothing) {
    pad.set_enabled(true);
    button(Kind::button_pressed, ControllerButton::south);
    button(Kind::button_pressed, ControllerButton::other);
    button(Kind::button_pressed, ControllerButton::left_shoulder);
    button(Kind::button_pressed, ControllerButton::west);  // "X": not mapped
    // Four presses give two keys: "other" names no button and west has no mapping.
    EXPECT_EQ(poll(), (std::vector{down("K_A"), down("K_LB")}));
    EXPECT_TRUE(poll().empty());  // still held: no repeat
    button(Kind::button_released, ControllerButton::south);
    button(Kind::button_pressed, ControllerButton::start);
    // The release was queued before the press, yet the new key comes first: within one poll, downs
    // precede ups.
    EXPECT_EQ(poll(), (std::vector{down("K_START"), up("K_A")}));
}

TEST_F(PhysicalGamepadTest, ButtonsHeldAcrossControllersReleaseWhenTheLastLetsGo) {
    pad.set_enabled(true);
    button(Kind::button_pressed, ControllerButton::east, 3);
    button(Kind::button_pressed, ControllerButton::east, 4);
    EXPECT_EQ(poll(), std::vector{down("K_B")});
    button(Kind::button_released, ControllerButton::east, 3);
    // Controller 4 still holds east, so the release by controller 3 changes nothing. For the same
    // reason the two presses above gave a single down.
    EXPECT_TRUE(poll().empty());
    // A controller that disconnects with a button down releases it.
    button(Kind::disconnected, ControllerButton::other, 4);
    EXPECT_EQ(poll(), std::vector{up("K_B")});
}

TEST_F(PhysicalGamepadTest, LeftStickPressesDirectionsBeyondHalfWay) {
    pad.set_enabled(true);
    struct Case {
        StickAxes axes;
        std::vector<PadKeyEvent> keys;
    };
    // The cases run in order on one pad, so each list holds only the change from the case before.
    // In the third, x stays at 0.6 and K_RIGHT is already down, so only K_DOWN is new; the fourth
    // centres x and flips y, which releases both. Positive y is up.
    const std::vector<Case> cases = {
        {{0.5f, -0.5f, 0, 0}, {}},  // exactly half way is nothing
        {{0.6f, 0, 0, 0}, {down("K_RIGHT")}},
        {{0.6f, -0.7f, 0, 0}, {down("K_DOWN")}},
        {{0, 0.9f, 0.9f, 0.9f},
         {down("K_UP"), up("K_DOWN"), up("K_RIGHT")}},  // the right stick: no keys
        {{-0.9f, 0, 0, 0}, {up("K_UP")}},               // "LEFT" is not mapped
    };
    for (const Case& c : cases) {
        state.axes[3] = c.axes;
        EXPECT_EQ(poll(), c.keys) << c.axes[0] << ", " << c.axes[1];
        // The axes are reported exactly as the library gave them; the half-way threshold applies
        // to the keys alone.
        EXPECT_EQ(pad.axes(), c.axes);
    }
}

TEST_F(PhysicalGamepadTest, StickLeavesADirectionWhoseButtonIsDownToTheButton) {
    pad.set_enabled(true);
    button(Kind::button_pressed, ControllerButton::dpad_right);
    EXPECT_EQ(poll(), std::vector{down("K_RIGHT")});
    state.axes[3] = {0.8f, 0, 0, 0};
    // The stick is past half way to the right, but the button already holds K_RIGHT, so no second
    // down is sent.
    EXPECT_TRUE(poll().empty());
    state.axes[3] = {};
    // Centring the stick must not release the key either, since the button is still down.
    EXPECT_TRUE(poll().empty());
}

TEST_F(PhysicalGamepadTest, AxesComeFromTheFirstConnectedController) {
    state.controllers = {{1, "Gone", false}, {2, "Here", true}};
    state.axes[1] = {1, 1, 1, 1};
    state.axes[2] = {0.25f, -0.25f, 0.5f, -1};
    pad.set_enabled(true);
    (void)poll();
    EXPECT_EQ(pad.axes(), (StickAxes{0.25f, -0.25f, 0.5f, -1}));
    // The fake still has stick values for controller 2, so the zeros must come from the empty
    // controller list.
    state.controllers = {};
    (void)poll();
    EXPECT_EQ(pad.axes(), StickAxes{});
}

TEST_F(PhysicalGamepadTest, DisablingKeepsHeldButtonsAndPollsNothing) {
    pad.set_enabled(true);
    button(Kind::button_pressed, ControllerButton::south);
    (void)poll();
    pad.set_enabled(false);
    button(Kind::button_released, ControllerButton::south);
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(state.events.size(), 1u);  // not even read
    pad.set_enabled(true);
    // The release that waited in the library's queue is read now, which is how the held key
    // finally goes up.
    EXPECT_EQ(poll(), std::vector{up("K_A")});
    EXPECT_EQ(state.starts, 1);  // the context lives on
}

TEST_F(PhysicalGamepadTest, ResetMappingsSilencesHeldButtons) {
    pad.set_enabled(true);
    button(Kind::button_pressed, ControllerButton::south);
    (void)poll();
    // Neither the reset nor the later release sends an up for K_A, although its down was already
    // delivered.
    pad.reset_mappings();
    button(Kind::button_released, ControllerButton::south);
    EXPECT_TRUE(poll().empty());
}

TEST_F(PhysicalGamepadTest, StartFailureWarnsAndIsTriedAgain) {
    // The connection lines expected below carry no warning label, so the level is lowered to info
    // here and set to warn again at the end.
    log::set_max_level(log::MaxLevel::info);
    log::Capture capture;
    state.start_error = "no joystick subsystem";
    pad.set_enabled(true);
    EXPECT_EQ(capture.take(), (std::vector<log::CapturedLine>{
                                  {log::Stream::err,
                                   "[veltogfx::physical_gamepad] Warning: Failed to initialize "
                                   "FakePads: no joystick subsystem\n"}}));
    button(Kind::button_pressed, ControllerButton::south);
    // Without a started library the waiting press yields no key.
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(pad.axes(), StickAxes{});

    state.start_error.reset();
    state.controllers = {{3, "Pad Three", true}, {9, "Old Pad", false}};
    // Enabling again without disabling in between retries the start, because the first one failed.
    // After a success the context is reused, as the disabling test checks.
    pad.set_enabled(true);
    EXPECT_EQ(state.starts, 2);
    // Every listed controller is logged, connected or not, with its state in brackets.
    EXPECT_EQ(capture.take(),
              (std::vector<log::CapturedLine>{
                  {log::Stream::err,
                   "[veltogfx::physical_gamepad] Gamepad connected: Pad Three (connected)\n"},
                  {log::Stream::err,
                   "[veltogfx::physical_gamepad] Gamepad connected: Old Pad (disconnected)\n"}}));
    log::set_max_level(log::MaxLevel::warn);
}

// Through the engine: keys and four axis events at every poll while enabled, none when not.
TEST_F(PadScreenTest, EnginePollSendsFourAxesWhileEnabled) {
    (void)run(gfxproto::PhysicalGamepadEnabled{true});
    const std::vector<std::string> zero_axes =
        event_texts({ev::GamepadAxis{0, 0, 0}, ev::GamepadAxis{0, 1, 0}, ev::GamepadAxis{0, 2, 0},
                     ev::GamepadAxis{0, 3, 0}});
    EXPECT_EQ(event_texts(engine->poll_events()), zero_axes);
    // The second poll repeats the same four events, so unchanged values are sent too.
    EXPECT_EQ(event_texts(engine->poll_events()), zero_axes);
    (void)run(gfxproto::PhysicalGamepadEnabled{false});
    EXPECT_TRUE(engine->poll_events().empty());
}

TEST(SdlControllers, NoControllerGivesZeroAxesAndTheCommandsLogLine) {
    auto owned = std::make_unique<SoftwareRenderer>();
    GfxEngine engine(std::move(owned), make_sdl_controller_library());
    log::Capture capture;
    (void)engine.handle_command(gfxproto::PhysicalGamepadEnabled{true});
    const std::vector<log::CapturedLine> lines = capture.take();
    // Must be an ASSERT: front() on an empty vector is undefined. Only the first line is compared,
    // whatever else is logged after it.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().text,
              "[veltogfx] Received PhysicalGamepadEnabled command: enabled=true\n");
    const std::vector<GfxEvent> events = engine.poll_events();
    ASSERT_EQ(events.size(), 4u);
    for (std::size_t axis = 0; axis < 4; ++axis) {
        EXPECT_EQ(gfxproto::render_event(events[axis]),
                  gfxproto::render_event(ev::GamepadAxis{0, std::uint8_t(axis), 0}));
    }
}

TEST(SdlControllers, ButtonKindsAndAxisScale) {
    // SDL names the face buttons by letter and ControllerButton by position: A is south, B east, X
    // west and Y north. Stick clicks and the guide button fall under "other".
    const std::vector<std::pair<int, ControllerButton>> buttons = {
        {SDL_CONTROLLER_BUTTON_A, ControllerButton::south},
        {SDL_CONTROLLER_BUTTON_B, ControllerButton::east},
        {SDL_CONTROLLER_BUTTON_Y, ControllerButton::north},
        {SDL_CONTROLLER_BUTTON_X, ControllerButton::west},
        {SDL_CONTROLLER_BUTTON_BACK, ControllerButton::select},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ControllerButton::dpad_left},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, ControllerButton::other},
        {SDL_CONTROLLER_BUTTON_GUIDE, ControllerButton::other},
    };
    for (const auto& [sdl, kind] : buttons)
        EXPECT_EQ(sdl_controllers::button_kind(sdl), kind) << sdl;
    // The raw range is lopsided, yet both ends must give exactly one. Dividing by 32768 alone
    // would leave the positive end just short of 1.
    EXPECT_EQ(sdl_controllers::axis_value(32767, false), 1.0f);
    EXPECT_EQ(sdl_controllers::axis_value(-32768, false), -1.0f);
    // SDL counts Y downward; the pads count it upward.
    EXPECT_EQ(sdl_controllers::axis_value(32767, true), -1.0f);
    // A flipped zero may come out as -0.0f, which compares equal to 0.0f.
    EXPECT_EQ(sdl_controllers::axis_value(0, true), 0.0f);
}

}  // namespace
}  // namespace velto::gfx::test
