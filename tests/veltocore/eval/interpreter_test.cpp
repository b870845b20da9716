/*
 * Calls an Interpreter directly from C++, with no program text, and checks what it leaves in its
 * variables, its reports and its shared state. Variables go in through the assign calls and come
 * back through get_variable or the registry, while errors come out as reports that a recording
 * sink collects. Several tests build on order: a namespace, scope or position set earlier decides
 * what the later calls do. The fork and random number tests add a second interpreter to tell
 * shared state from state held per context.
 */
#include "veltocore/eval/state/interpreter.hpp"

#include <gtest/gtest.h>

#include "veltocore/builtins/builtin_table.hpp"

namespace velto::core {
namespace {

class InterpreterTest : public ::testing::Test {
  protected:
    // The sink is a member with its own initializer, so it exists before this body runs. The
    // fixture keeps its pointer after handing a copy to the options, which lets a test read what
    // the interpreter sent.
    InterpreterTest() {
        InterpreterOptions options;
        options.system = sink;
        interpreter = Interpreter::create(std::move(options));
    }

    std::vector<ErrorReport> reports() const { return sink->reports(); }

    std::shared_ptr<RecordingSystemSink> sink = std::make_shared<RecordingSystemSink>();
    std::shared_ptr<Interpreter> interpreter;
};

TEST_F(InterpreterTest, NamespaceQualifiesReadsAndWrites) {
    Interpreter& in = *interpreter;
    in.assign_variable("LIVES", Value::from_int(3));  // a global before the namespace
    in.set_namespace("GAME");
    in.assign_variable("SCORE", Value::from_int(10));  // no such variable: GAME.SCORE
    in.assign_variable("LIVES", Value::from_int(4));   // the existing global
    EXPECT_EQ(in.get_variable("SCORE").display(), "10");
    EXPECT_TRUE(in.registry().exists("GAME.SCORE"));
    EXPECT_FALSE(in.registry().exists("SCORE"));
    // A name that already has a dot is left as it is; GAME is still the namespace here, yet the
    // result is not GAME.A.SCORE.
    EXPECT_EQ(in.qualify_name("A.SCORE"), "A.SCORE");
    in.set_namespace(std::nullopt);
    EXPECT_EQ(in.get_variable("LIVES").display(), "4");
    // With the namespace gone, SCORE no longer leads to GAME.SCORE, and a variable that does not
    // exist reads as an Integer zero.
    EXPECT_TRUE(in.get_variable("SCORE").is_integer_zero());
    EXPECT_EQ(in.get_variable("GAME.SCORE").display(), "10");
}

TEST_F(InterpreterTest, ConstantAssignmentReportsTheQualifiedNameAndKeepsTheValue) {
    Interpreter& in = *interpreter;
    in.set_namespace("CFG");
    in.declare_const("MAX", Value::from_int(5));
    in.assign_variable("MAX", Value::from_int(6));
    EXPECT_EQ(in.get_variable("MAX").display(), "5");
    const auto all = reports();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].keyword, "CONST");
    EXPECT_EQ(all[0].message, "Cannot assign to constant 'CFG.MAX'");
    EXPECT_EQ(all[0].hint,
              "Constants are set in stone! If you need a value that changes, use a "
              "regular variable instead.");
    EXPECT_TRUE(in.stop_requested());
    EXPECT_TRUE(in.ended());
    // Every report is followed by an exit with code 1.
    const auto commands = sink->commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(std::get<system::Exit>(commands[1]).code, 1);
}

TEST_F(InterpreterTest, ByrefAssignmentWritesTheCallersVariableAndTheLocalCopy) {
    Interpreter& in = *interpreter;
    in.assign_variable("X", Value::from_int(1));
    in.registry().push_scope();
    in.push_byref_frame();
    // From here N stands for X as well as for the local declared next, so one assignment has two
    // places to write.
    in.add_byref_alias("N", "X");
    in.registry().declare_local("N", Value::from_int(1));
    in.assign_variable_byref("N", Value::from_int(7));
    EXPECT_EQ(in.get_variable("N").display(), "7");
    // Read under its own name, to show that the write reached X and not just the local N.
    EXPECT_EQ(in.registry().lookup_for_debugger("X").display(), "7");
    in.assign_variable_byref("OTHER", Value::from_int(2));  // no alias: a plain local
    EXPECT_TRUE(in.registry().exists("OTHER"));
    (void)in.pop_byref_frame();
    in.pop_scope();
    EXPECT_FALSE(in.registry().exists("OTHER"));
}

TEST_F(InterpreterTest, ErrorReportsCarryPositionAndExactTexts) {
    Interpreter& in = *interpreter;
    EXPECT_FALSE(in.current_location().has_value());
    in.report_undefined_routine("FOO");
    in.set_position(12, 3);
    in.set_current_file(std::make_shared<const std::string>("main.velto"));
    const std::int64_t indices[] = {12, -1};
    // The message gives the highest valid index per dimension, not the size: 10 becomes 9. A size
    // of 0 is shown as 0, where an unsigned 0 - 1 would wrap to a huge number.
    in.report_array_bounds("A", indices, std::vector<std::uint64_t>{10, 0});
    const Parameter params[] = {{"N", false}};
    in.report_argument_count_error("ABS", 1, 0, {params, params + 1});
    in.report_argument_count_error("RND", 0, 1, {});
    const auto all = reports();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].line, 0u);
    EXPECT_EQ(all[0].message, "Undefined function or subroutine: 'FOO'");
    EXPECT_EQ(all[0].keyword, "FUNCTION");
    EXPECT_EQ(all[1].message, "Array index out of bounds: A(12, -1) - valid bounds are (9, 0)");
    EXPECT_FALSE(all[1].keyword.has_value());
    EXPECT_EQ(all[1].file, "main.velto");
    EXPECT_EQ(all[1].line, 12u);
    EXPECT_EQ(all[1].column, 3u);
    EXPECT_EQ(
        all[2].message,
        "Wrong number of arguments for 'ABS': expected 1, got 0\n  Expected signature: ABS(N)");
    EXPECT_EQ(all[2].hint,
              "Check the function signature above - it shows exactly what 1 argument is needed!");
    EXPECT_EQ(
        all[3].message,
        "Wrong number of arguments for 'RND': expected 0, got 1\n  Expected signature: RND()");
    EXPECT_EQ(all[3].hint,
              "Check the function signature above - it shows exactly what 0 arguments are needed!");
    EXPECT_NE(all[1].friendly_message->find("**Location:** line 12, column 3"), std::string::npos);
}

TEST_F(InterpreterTest, ImageTargetsCooldownsAndRandomSeeds) {
    Interpreter& in = *interpreter;
    EXPECT_EQ(in.image_target_layer("A"), 100);
    EXPECT_EQ(in.image_target_layer("B"), 101);
    EXPECT_EQ(in.image_target_layer("A"), 100);
    // A and B hold 100 and 101, and these 154 new names take the rest up to 255. The next new name
    // gets no layer, while a name seen before gets its old one back, as A did.
    for (int i = 2; i < 156; ++i) ASSERT_TRUE(in.image_target_layer("I" + std::to_string(i)));
    EXPECT_FALSE(in.image_target_layer("ONE TOO MANY").has_value());

    // A reference, so the assignments below move the clock that the interpreter itself reads.
    auto& tick = in.shared().patterns->global_tick;
    // A call that answers true also starts the wait, so the same question on the same tick is then
    // refused. A wait of 0 is ready each time.
    EXPECT_TRUE(in.cooldown_ready(3, 1, 5));
    EXPECT_FALSE(in.cooldown_ready(3, 1, 5));
    EXPECT_TRUE(in.cooldown_ready(3, 2, 0));
    EXPECT_TRUE(in.cooldown_ready(3, 2, 0));
    tick = 5;
    EXPECT_TRUE(in.cooldown_ready(3, 1, 5));
    EXPECT_TRUE(in.cooldown_ready(4, 1, UINT64_MAX));
    tick = UINT64_MAX - 1;
    // The wait began at tick 5, so UINT64_MAX - 6 ticks have passed, fewer than asked for. Adding
    // 5 to UINT64_MAX would wrap to 4 and make the wait look long over.
    EXPECT_FALSE(in.cooldown_ready(4, 1, UINT64_MAX));

    auto other = Interpreter::create({});
    in.seed_random(7);
    other->seed_random(7);
    for (int i = 0; i < 10; ++i) {
        const double x = in.random_f64();
        EXPECT_EQ(x, other->random_f64());
        EXPECT_LT(x, 1.0);
    }
}

TEST_F(InterpreterTest, ForkSharesComponentsAndCopiesOnlyDrawingState) {
    Interpreter& in = *interpreter;
    in.set_namespace("GAME");
    in.push_call_frame("MAIN");
    // Set, like the namespace and the call frame, so that the fork can be seen to start without
    // them.
    in.request_loop_exit();
    in.drawing().set_current_layer(3);
    in.drawing().set_font("Other", 12.0f);
    in.drawing().update_text_states([](TextStateMap& states) { states[0].cursor_x = 40; });
    auto fork = in.fork_context();
    EXPECT_EQ(&fork->registry(), &in.registry());
    EXPECT_FALSE(fork->current_namespace().has_value());
    EXPECT_TRUE(fork->call_stack().empty());
    EXPECT_FALSE(fork->any_exit_requested());
    EXPECT_EQ(fork->drawing().current_layer(), 3);
    EXPECT_EQ(fork->drawing().current_font_name(), "Other");
    // Writes the fork's own text states: the first interpreter's cursor must stay at 40.
    fork->drawing().update_text_states([](TextStateMap& states) { states[0].cursor_x = 0; });
    EXPECT_EQ(in.drawing().text_states()[0].cursor_x, 40);
    // One statement budget and one stop flag for all contexts.
    fork->count_statement();
    EXPECT_EQ(in.statements_since_yield(), 1u);
    fork->set_ended();
    // Ending belongs to one context, unlike the stop request below, which reaches the interpreter
    // that was forked.
    EXPECT_FALSE(in.ended());
    fork->request_stop();
    EXPECT_TRUE(in.should_stop_block());
}

TEST_F(InterpreterTest, BuiltinsAreRegisteredInTableOrderWithTheirSignatures) {
    const auto specs = builtin_specs();
    // This count and the variadic one below are exact, so adding or removing a builtin means
    // changing them too.
    ASSERT_EQ(specs.size(), 134u);
    std::size_t variadic = 0;
    for (const BuiltinSpec& spec : specs) {
        const Callable* routine = interpreter->functions().find(spec.name);
        ASSERT_NE(routine, nullptr) << spec.name;
        EXPECT_TRUE(routine->is_builtin);
        EXPECT_EQ(routine->variadic, spec.variadic);
        // Adds 1 for each variadic spec, as the flag converts to 0 or 1.
        variadic += spec.variadic;
    }
    EXPECT_EQ(variadic, 20u);
    const Callable* floodfill = interpreter->functions().find("FLOODFILL");
    ASSERT_EQ(floodfill->params.size(), 3u);
    EXPECT_EQ(floodfill->params[2].name, "FILLVALUE");
    EXPECT_EQ(interpreter->functions().find("MAPWIDTH")->params[0].name, "SCREEN_LAYER");
    EXPECT_TRUE(interpreter->functions().find("RND")->params.empty());
}

}  // namespace
}  // namespace velto::core
