/*
 * Reads pseudo-variables by name through the interpreter and compares kind and value as text.
 * Their answers come from the shared input state, which the tests fill through its setters, or
 * from the interpreter's own screen, current state and generator. The input state outlives a
 * single interpreter, so the fixture clears it around each test. The clock helpers are checked on
 * fixed times, with only loose bounds on the real one.
 */
#include "veltocore/builtins/pseudo_variables.hpp"

#include "builtin_test_support.hpp"
#include "veltocore/builtins/local_clock.hpp"
#include "veltocore/eval/state/random.hpp"
#include "veltocore/input/input_state.hpp"

namespace velto::core::testing {
namespace {

class PseudoVariables : public ::testing::Test {
  protected:
    // Clearing before the test removes what earlier tests left behind, and clearing after it keeps
    // these values from reaching later ones.
    void SetUp() override { clear_input(); }
    void TearDown() override { clear_input(); }
    // The reset keeps the screen size and the frame rate, which these tests read too.
    static void clear_input() {
        reset_input_state();
        input_state().set_screen_size(0, 0);
        input_state().set_fps_gauge(0);
    }

    std::string read(std::string_view name) { return shown(interpreter->get_variable(name)); }

    // GoogleTest builds a new fixture object for each test, so the seed, the screen and the
    // running state don't carry over.
    std::shared_ptr<Interpreter> interpreter = Interpreter::create({});
};

TEST_F(PseudoVariables, AllSixteenAreRegisteredBeforePurchase) {
    const std::vector<std::string> expected = {"RND",    "PI",       "TRUE",        "FALSE",
                                               "TIME$",  "DATE$",    "TIMER",       "INKEY$",
                                               "MOUSEX", "MOUSEY",   "SCREENWIDTH", "SCREENHEIGHT",
                                               "TYPING", "INSTATE$", "FPS",         "VERSION$"};
    // Names live in two tables, depending on whether their reader needs the interpreter. The first
    // loop accepts either table, and the later ones pin the table for names where it matters.
    VariableRegistry& registry = interpreter->registry();
    for (const std::string& name : expected)
        EXPECT_TRUE(registry.has_pseudo_variable(name) ||
                    registry.has_context_pseudo_variable(name))
            << name;
    // The debugger sees only the context-free ones.
    for (std::string_view name : {"RND", "INKEY$", "MOUSEX", "MOUSEY", "TYPING", "INSTATE$"})
        EXPECT_TRUE(registry.has_context_pseudo_variable(name)) << name;
    for (std::string_view name : {"PI", "TIMER", "FPS", "SCREENWIDTH", "VERSION$"})
        EXPECT_TRUE(registry.has_pseudo_variable(name)) << name;
}

TEST_F(PseudoVariables, ConstantsAndTheInputState) {
    EXPECT_EQ(read("PI"), "FLOAT 3.141592653589793");
    EXPECT_EQ(read("TRUE"), "INTEGER 1");
    EXPECT_EQ(read("FALSE"), "INTEGER 0");
    // The text is fixed here, so this line has to change together with the version.
    EXPECT_EQ(read("VERSION$"), "STRING 1.26.1");
    EXPECT_EQ(read("FPS"), "FLOAT 0");
    EXPECT_EQ(read("SCREENWIDTH"), "INTEGER 0");

    InputState& input = input_state();
    // The gauge counts tenths of a frame, so 597 reads as 59.7.
    input.set_fps_gauge(597);
    // This width is above 2147483647, so passing it through a signed 32-bit integer anywhere on
    // the way would turn it negative.
    input.set_screen_size(4000000000u, 480);
    // A negative position must keep its sign.
    input.set_mouse_position(-12, 34);
    input.set_typing(true);
    EXPECT_EQ(read("FPS"), "FLOAT 59.7");
    EXPECT_EQ(read("SCREENWIDTH"), "INTEGER 4000000000");
    EXPECT_EQ(read("SCREENHEIGHT"), "INTEGER 480");
    EXPECT_EQ(read("MOUSEX"), "INTEGER -12");
    EXPECT_EQ(read("MOUSEY"), "INTEGER 34");
    EXPECT_EQ(read("TYPING"), "INTEGER 1");
}

TEST_F(PseudoVariables, InkeyNeedsAScreenAndDoesNotConsumeTheKey) {
    // The key is stored before any screen exists, which shows that the missing screen, and not a
    // missing key, keeps the first read from returning it.
    input_state().set_last_key("Space");
    EXPECT_EQ(read("INKEY$"), "STRING ");
    ASSERT_TRUE(interpreter->graphics_bus().init_default_screen().ok());
    EXPECT_EQ(read("INKEY$"), "STRING Space");
    // A second read gives the same key, since only clear_last_key removes it.
    EXPECT_EQ(read("INKEY$"), "STRING Space");
    input_state().clear_last_key();
    EXPECT_EQ(read("INKEY$"), "STRING ");
}

TEST_F(PseudoVariables, InstateFollowsTheStateHandlers) {
    // The answer is an Integer despite the $ in the name. It is 1 while the current state and the
    // running one agree, which includes the start, when neither is set. Setting A alone gives 0,
    // running A gives 1, and moving on to B while A still runs gives 0 again.
    EXPECT_EQ(read("INSTATE$"), "INTEGER 1");
    interpreter->set_current_state("A");
    EXPECT_EQ(read("INSTATE$"), "INTEGER 0");
    interpreter->push_running_state("A");
    EXPECT_EQ(read("INSTATE$"), "INTEGER 1");
    interpreter->set_current_state("B");
    EXPECT_EQ(read("INSTATE$"), "INTEGER 0");
}

TEST_F(PseudoVariables, RndReadsAreIndependentDrawsOfTheSeededGenerator) {
    interpreter->seed_random(42);
    ChaChaGenerator expected = ChaChaGenerator::from_seed(42);
    // Three reads in a row must match three successive draws, so a value cached between reads
    // would fail on the second pass.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(interpreter->get_variable("RND").as_float(), expected.next_f64());
}

TEST(LocalClock, TextForms) {
    // The fields run from year down to nanoseconds. Single digits here show the zero padding, and
    // the date text puts the month before the day.
    const LocalTime morning{2025, 3, 7, 9, 5, 3, 0};
    EXPECT_EQ(format_time_text(morning), "09:05:03");
    EXPECT_EQ(format_date_text(morning), "03-07-2025");
    // A year below 1000 is padded to four digits.
    EXPECT_EQ(format_date_text(LocalTime{987, 12, 31, 23, 59, 59, 0}), "12-31-0987");
    // The 500000000 nanoseconds add half a second to the one whole second.
    EXPECT_EQ(seconds_since_midnight(LocalTime{2025, 1, 1, 0, 0, 1, 500000000}), 1.5);
    // 23 * 3600 + 59 * 60 + 59 = 86399.
    EXPECT_EQ(seconds_since_midnight(LocalTime{2025, 1, 1, 23, 59, 59, 0}), 86399.0);

    // The real clock can't be compared with a fixed value, so only a lower bound for the year and
    // the length of a day are checked.
    const LocalTime now = local_time_now();
    EXPECT_GE(now.year, 2024);
    EXPECT_LT(seconds_since_midnight(now), 86400.0);
}

}  // namespace
}  // namespace velto::core::testing
