// The input family over the process-wide input state, fed with engine events as the host loop
// feeds it.
#include <limits>

#include "../files/temp_folder.hpp"
#include "builtin_test_support.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::core::testing {
namespace {

namespace ev = gfxproto::event;

// The input state belongs to the process, not to an interpreter, so it is cleared before and after
// each test. Otherwise held keys or a screen size would leak into whichever test runs next.
class InputBuiltins : public ::testing::Test {
  protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        // The reset leaves screen size and frame rate alone, so the next two lines zero them by
        // hand.
        reset_input_state();
        input_state().set_screen_size(0, 0);
        input_state().set_fps_gauge(0);
    }

    // Events are applied in the order given, and later ones build on or replace the effect of
    // earlier ones.
    static void feed(std::initializer_list<gfxproto::GfxEvent> events) {
        for (const gfxproto::GfxEvent& e : events) input_state().apply_input_event(e);
    }
    // Goes through the interpreter shared by the tests of this program, so a test that changes it,
    // such as its drawing layer, has to restore it.
    std::string ask(std::string_view name, std::vector<Value> args = {}) {
        return shown(call(name, std::move(args)));
    }
};

TEST_F(InputBuiltins, KeysAreHeldByTheirUpperCasedNames) {
    // Four events but three keys: a and A are the same key once upper-cased, and so are the
    // accented letter and its capital, which is outside ASCII.
    feed({ev::KeyDown{"a"}, ev::KeyDown{"A"}, ev::KeyDown{"Space"}, ev::KeyDown{"\xC3\xA9"}});
    EXPECT_EQ(input_state().held_key_count(), 3u);
    // The last key keeps the text of the event, here the small accented letter, while the held
    // keys are stored upper-cased.
    EXPECT_EQ(input_state().last_key(), "\xC3\xA9");
    for (std::string_view key : {"a", "A", "space", "SPACE", "\xC3\x89"})
        EXPECT_EQ(ask("KEYDOWN", {S(key)}), "INTEGER 1") << key;
    EXPECT_EQ(ask("KEYDOWN", {S("LEFT")}), "INTEGER 0");

    // Releasing a key that is not held changes nothing but still empties the last key.
    feed({ev::KeyUp{"Right"}});
    EXPECT_EQ(input_state().held_key_count(), 3u);
    EXPECT_EQ(input_state().last_key(), "");
    // A release matches whatever the case of the name: SPACE lifts the key that went down as
    // Space.
    feed({ev::KeyUp{"SPACE"}});
    EXPECT_EQ(ask("KEYDOWN", {S("Space")}), "INTEGER 0");
    EXPECT_EQ(input_state().held_key_count(), 2u);
}

TEST_F(InputBuiltins, AContextOfAPlayerSlotReadsThatSlotsKeysAndTheWindowsOwn) {
    auto networked = Interpreter::create_networked(nullptr, 2, {});
    // Three sources of keys: x belongs to slot 2, z to slot 3, and Y comes from the window as an
    // ordinary key event.
    input_state().set_player_key(2, "x", true);
    input_state().set_player_key(3, "z", true);
    feed({ev::KeyDown{"Y"}});
    // The body is called directly because the shared helper would use an interpreter without a
    // player slot. KEYDOWN is taken by position, so the name check guards against a reordered
    // table.
    const BuiltinBinding* keydown = &input_builtin_bodies()[0];
    ASSERT_EQ(keydown->name, "KEYDOWN");
    // The slot's context sees its own x and the window's y, but not the z of slot 3.
    EXPECT_EQ(keydown->body(*networked, {S("X")}).display(), "1");
    EXPECT_EQ(keydown->body(*networked, {S("y")}).display(), "1");
    EXPECT_EQ(keydown->body(*networked, {S("z")}).display(), "0");
    // An ordinary context reads the window's keys alone, so the x of slot 2 is not held for it.
    EXPECT_EQ(ask("KEYDOWN", {S("x")}), "INTEGER 0");
    EXPECT_EQ(ask("KEYDOWN", {S("y")}), "INTEGER 1");
    input_state().set_player_key(2, "X", false);
    EXPECT_EQ(keydown->body(*networked, {S("x")}).display(), "0");
}

TEST_F(InputBuiltins, ButtonsPressesAndGestures) {
    input_state().set_screen_size(640, 480);
    EXPECT_EQ(ask("TOUCHX"), "INTEGER -1");
    // Button 1 is held: no press begins, but TOUCHX follows the pointer.
    feed({ev::MouseMove{30, 40}, ev::MouseDown{1, 30, 40}});
    EXPECT_EQ(ask("MOUSEDOWN"), "INTEGER 0");
    // The button number is reduced: 9 shares its low three bits with 1 and finds the held button
    // 1. Without an argument button 0 is asked about.
    EXPECT_EQ(ask("MOUSEDOWN", {I(9)}), "INTEGER 1");
    EXPECT_EQ(ask("TOUCHX"), "INTEGER 30");
    EXPECT_EQ(ask("TOUCHY"), "INTEGER 40");
    EXPECT_EQ(ask("DRAGX"), "FLOAT 0");
    // Button 1 is let go before the next press, so what follows depends on button 0 alone.
    feed({ev::MouseUp{1, 30, 40}});

    feed({ev::MouseDown{0, 100, 50}, ev::MouseMove{104, 55}});
    EXPECT_EQ(ask("MOUSEDOWN"), "INTEGER 1");
    // Arguments after the first have no effect: button 0 is the one asked about.
    EXPECT_EQ(ask("MOUSEDOWN", {I(0), I(5), I(6)}), "INTEGER 1");
    // From (100, 50) to (104, 55) is 4 across and 5 down and still a tap. The next move, 6 across
    // and 0 down, is not, although the distance of 6 is shorter than the 6.4 before. So the limit
    // is on each axis, not on the distance.
    EXPECT_EQ(ask("TAP"), "INTEGER 1");
    feed({ev::MouseMove{106, 50}});
    EXPECT_EQ(ask("TAP"), "INTEGER 0");
    feed({ev::MouseMove{420, 50}});
    // A drag is the way from the press point as a share of the screen: (420 - 100) / 640 = 0.5,
    // and no change in y gives 0.
    EXPECT_EQ(ask("DRAGX"), "FLOAT 0.5");
    EXPECT_EQ(ask("DRAGY"), "FLOAT 0");
    feed({ev::MouseMove{900, -1000}});
    // Drags are limited to -1 and 1: 800 / 640 = 1.25 becomes 1, and -1050 / 480 becomes -1. The
    // pointer position itself is not limited, as MOUSEX and MOUSEY show.
    EXPECT_EQ(ask("DRAGX"), "FLOAT 1");
    EXPECT_EQ(ask("DRAGY"), "FLOAT -1");
    EXPECT_EQ(ask("MOUSEX"), "INTEGER 900");
    EXPECT_EQ(ask("MOUSEY"), "INTEGER -1000");
    // With a width of 0 there is no share to work out, so the drag is 0 instead of a division by
    // zero.
    input_state().set_screen_size(0, 480);
    EXPECT_EQ(ask("DRAGX"), "FLOAT 0");
    feed({ev::MouseUp{0, 900, 50}});
    // The real size is put back before asking again, so the zero drag that follows comes from the
    // release and not from the missing width.
    input_state().set_screen_size(640, 480);
    EXPECT_EQ(ask("DRAGX"), "FLOAT 0");
    EXPECT_EQ(ask("TOUCHX"), "INTEGER -1");
}

TEST_F(InputBuiltins, GamepadAxesAndButtonsKeepTheirLowBits) {
    // Button 33 is stored under its low five bits, as button 1, and the query reduces its argument
    // in the same way.
    feed({ev::GamepadConnected{3}, ev::GamepadAxis{3, 1, 0.25f}, ev::GamepadAxis{3, 4, 0.9f},
          ev::GamepadButton{0, 33, true}});
    EXPECT_EQ(ask("JOYCONNECTED"), "INTEGER 1");
    EXPECT_EQ(ask("JOYAXIS", {I(1)}), "FLOAT 0.25");
    // Axis numbers keep eight bits: 257 is axis 1, and -1 becomes 255, which reads 0. Axis 4 reads
    // 0 too, although 0.9 was fed for it.
    EXPECT_EQ(ask("JOYAXIS", {I(257)}), "FLOAT 0.25");
    EXPECT_EQ(ask("JOYAXIS", {I(4)}), "FLOAT 0");
    EXPECT_EQ(ask("JOYAXIS", {I(-1)}), "FLOAT 0");
    EXPECT_EQ(ask("JOYBUTTON", {I(1)}), "INTEGER 1");
    EXPECT_EQ(ask("JOYBUTTON", {I(33)}), "INTEGER 1");
    EXPECT_EQ(ask("JOYBUTTON", {I(0)}), "INTEGER 0");
    // The release of button 1 also clears what button 33 set, as both name the same bit. The pad
    // numbers are not matched: pad 7 going away ends the connection that pad 3 announced.
    feed({ev::GamepadButton{0, 1, false}, ev::GamepadDisconnected{7}});
    EXPECT_EQ(ask("JOYBUTTON", {I(33)}), "INTEGER 0");
    EXPECT_EQ(ask("JOYCONNECTED"), "INTEGER 0");
}

TEST_F(InputBuiltins, TypingTransitionsScreenAndFrameRate) {
    // This Ready has a width but no height, so the screen size stays unset. The frame rate is kept
    // in whole tenths, cut and not rounded: 59.94 becomes 599.
    feed({ev::TypingStarted{}, ev::TransitionStarted{2, "fade"}, ev::Ready{320, std::nullopt},
          ev::FpsUpdate{59.94f}});
    EXPECT_EQ(ask("TYPING"), "INTEGER 1");
    EXPECT_EQ(input_state().screen_width(), 0u);
    EXPECT_EQ(input_state().fps_gauge(), 599u);
    EXPECT_EQ(ask("TRANSITION", {I(2)}), "STRING fade");
    // Layers keep eight bits as well: 258 is layer 2.
    EXPECT_EQ(ask("TRANSITION$", {I(258)}), "STRING fade");
    EXPECT_EQ(ask("TRANSITION$"), "STRING ");  // the drawing layer, 0
    // Without an argument the query follows the interpreter's drawing layer. That interpreter
    // outlives the test, hence the return to layer 0 below.
    test_interpreter().drawing().set_current_layer(2);
    EXPECT_EQ(ask("TRANSITION$"), "STRING fade");
    test_interpreter().drawing().set_current_layer(0);

    // With both sizes given the screen is taken over, and a negative frame rate is stored as 0.
    feed({ev::TypingFinished{}, ev::TransitionFinished{2}, ev::Ready{800, 600},
          ev::FpsUpdate{-3.0f}});
    EXPECT_EQ(ask("TYPING"), "INTEGER 0");
    EXPECT_EQ(ask("TRANSITION", {I(2)}), "STRING ");
    EXPECT_EQ(input_state().screen_width(), 800u);
    EXPECT_EQ(input_state().fps_gauge(), 0u);
    // NaN and huge rates need their own handling, since converting a float outside the range of an
    // unsigned integer is undefined in C++. NaN gives 0 and 1e30 gives the largest 32-bit value.
    feed({ev::FpsUpdate{std::numeric_limits<float>::quiet_NaN()}});
    EXPECT_EQ(input_state().fps_gauge(), 0u);
    feed({ev::FpsUpdate{1e30f}});
    EXPECT_EQ(input_state().fps_gauge(), 4294967295u);
}

TEST_F(InputBuiltins, ResetClearsWhatThePlayerDoesButKeepsTheScreen) {
    // Sets something of each kind first, so that a field the reset forgot shows up as a leftover
    // value.
    feed({ev::Ready{640, 480}, ev::FpsUpdate{30}, ev::KeyDown{"Q"}, ev::MouseMove{5, 6},
          ev::MouseDown{0, 5, 6}, ev::GamepadConnected{0}, ev::GamepadAxis{0, 0, 1},
          ev::TypingStarted{}, ev::TransitionStarted{0, "wipe"}});
    // Keys of player slots are set apart from the window's, so the reset has to clear them
    // separately.
    input_state().set_player_key(1, "z", true);
    reset_input_state();
    EXPECT_EQ(input_state().held_key_count(), 0u);
    EXPECT_EQ(ask("KEYDOWN", {S("q")}), "INTEGER 0");
    EXPECT_FALSE(input_state().player_key_down(1, "Z"));
    EXPECT_EQ(ask("MOUSEX"), "INTEGER 0");
    EXPECT_EQ(ask("MOUSEDOWN"), "INTEGER 0");
    EXPECT_FALSE(input_state().is_pressed());
    // The press point outlasts the reset, so it has a meaning only while is_pressed() is true.
    EXPECT_EQ(input_state().press_point().x, 5);
    EXPECT_EQ(ask("JOYCONNECTED"), "INTEGER 0");
    EXPECT_EQ(ask("JOYAXIS", {I(0)}), "FLOAT 0");
    EXPECT_EQ(ask("TYPING"), "INTEGER 0");
    EXPECT_EQ(ask("TRANSITION", {I(0)}), "STRING ");
    EXPECT_EQ(input_state().screen_width(), 640u);
    // The gauge still holds the 30 frames per second fed above, in tenths.
    EXPECT_EQ(input_state().fps_gauge(), 300u);
}

TEST_F(InputBuiltins, CollisionShapes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<Value> args;
        std::int64_t expected;
    };
    // Circles are x, y, radius twice; boxes x, y, width, height twice; a point is x, y and then a
    // box. Circles that touch do collide (centres 10 apart, radii 5 + 5), and 10.01 apart they do
    // not. Boxes that share just an edge do not collide, while a point on the edge of its box
    // does. NaN, missing arguments and unknown shapes give 0, and surplus arguments are ignored.
    const Case cases[] = {
        {{S("circle"), I(0), I(0), I(5), I(10), I(0), I(5)}, 1},
        {{S("CIRCLE"), I(0), I(0), I(5), F(10.01), I(0), I(5)}, 0},
        {{S("Circle"), I(0), I(0), I(5), I(3), I(4), I(0)}, 1},
        {{S("CIRCLE"), I(0), I(0), I(5), I(10), I(0)}, 0},
        {{S("BOX"), I(0), I(0), I(10), I(10), I(10), I(0), I(10), I(10)}, 0},
        {{S("BOX"), I(0), I(0), I(10), I(10), F(9.5), F(9.5), I(10), I(10)}, 1},
        {{S("box"), I(0), I(0), I(10), I(10), I(2), I(2), I(1), I(1), I(99)}, 1},
        {{S("BOX"), I(0), I(0), I(10), I(10)}, 0},
        {{S("POINT"), I(10), I(10), I(0), I(0), I(10), I(10)}, 1},
        {{S("POINT"), I(0), I(0), I(0), I(0), I(10), I(10)}, 1},
        {{S("POINT"), F(10.5), I(5), I(0), I(0), I(10), I(10)}, 0},
        {{S("POINT"), F(nan), I(5), I(0), I(0), I(10), I(10)}, 0},
        {{S("CIRCLE"), I(0), I(0), F(nan), I(1), I(0), I(5)}, 0},
        {{S("TRIANGLE"), I(0), I(0), I(1), I(1), I(1), I(1), I(1), I(1)}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        std::string text;
        // Spells out the arguments, so a failing row can be recognised in the output.
        for (const Value& a : c.args) text += a.display() + " ";
        EXPECT_EQ(ask("COLLISION", c.args), "INTEGER " + std::to_string(c.expected)) << text;
    }
}

TEST_F(InputBuiltins, DeviceResourcesFilesAndStates) {
    TempFolder game;
    write_file(game / "level1.json", "{}");
    InterpreterOptions options;
    options.game_directory = game.path().string();
    // This test marks the device as mobile, registers resources and changes the game state, so it
    // uses an interpreter of its own and leaves the shared one untouched.
    auto interpreter = Interpreter::create(std::move(options));
    auto run = [&](std::string_view name, std::vector<Value> args) {
        for (const BuiltinBinding& b : input_builtin_bodies())
            if (b.name == name) return shown(b.body(*interpreter, std::move(args)));
        return std::string("no builtin");
    };
    EXPECT_EQ(run("ISMOBILE", {}), "INTEGER 0");
    // ISMOBILE reads what the graphics bus was told, so the answer changes while the program runs.
    interpreter->graphics_bus().set_mobile(true);
    EXPECT_EQ(run("ISMOBILE", {}), "INTEGER 1");

    // A sprite the bus knows nothing about counts as a single frame. Once a count is set under
    // HERO, the query finds it as hero.
    EXPECT_EQ(run("FRAMECOUNT", {S("hero")}), "INTEGER 1");
    interpreter->graphics_bus().set_frame_count("HERO", 6);
    EXPECT_EQ(run("FRAMECOUNT", {S("hero")}), "INTEGER 6");

    EXPECT_EQ(run("EXISTS", {S("logo")}), "INTEGER 0");
    interpreter->graphics_bus().register_resource("LOGO");
    EXPECT_EQ(run("EXISTS", {S("logo")}), "INTEGER 1");
    // EXISTS covers two places: resources registered on the bus, whatever the case of the name,
    // and files of the game folder. level2.json is in neither and gives 0.
    EXPECT_EQ(run("EXISTS", {S("level1.json")}), "INTEGER 1");
    EXPECT_EQ(run("EXISTS", {S("level2.json")}), "INTEGER 0");

    EXPECT_EQ(run("INSTATE$", {S("")}), "INTEGER 1");
    EXPECT_EQ(run("INSTATE$", {S("menu")}), "INTEGER 0");
    interpreter->set_current_state("MENU");
    // The state name ignores case: menu matches the MENU just set.
    EXPECT_EQ(run("INSTATE$", {S("menu")}), "INTEGER 1");
    EXPECT_EQ(run("INSTATE$", {S("")}), "INTEGER 0");
    interpreter->set_current_state(
        "Stra\xC3\x9F"
        "e");
    // Both names are compared in upper case, where the sharp s becomes SS. A comparison letter by
    // letter would fail, since the two spellings differ in length.
    EXPECT_EQ(run("INSTATE$", {S("STRASSE")}), "INTEGER 1");
}

}  // namespace
}  // namespace velto::core::testing
