// The builtin families as programs reach them: registered through the frame under the
// listed names, called through the call path with its argument-count check.
#include <set>

#include "../eval/tree_fixture.hpp"
#include "veltocore/builtins/builtin_table.hpp"

namespace velto::core::test {
namespace {

class BuiltinCallTest : public TreeTest {};

TEST_F(BuiltinCallTest, EveryListedBuiltinHasItsBody) {
    // The count is written by hand beside the two tables, so a builtin dropped from both of them
    // at once still fails the test.
    struct Family {
        BuiltinFamily family;
        std::span<const BuiltinBinding> bodies;
        std::size_t count;
    };
    // The counts add up to the 134 checked below: 11 + 4 + 8 + 20 + 31 + 35 + 25. A new builtin
    // needs its family's count and that total raised together.
    const Family families[] = {{BuiltinFamily::AI, ai_builtin_bodies(), 11},
                               {BuiltinFamily::Audio, audio_builtin_bodies(), 4},
                               {BuiltinFamily::FileIo, fileio_builtin_bodies(), 8},
                               {BuiltinFamily::Input, input_builtin_bodies(), 20},
                               {BuiltinFamily::Math, math_builtin_bodies(), 31},
                               {BuiltinFamily::Sprite, sprite_builtin_bodies(), 35},
                               {BuiltinFamily::Strings, string_builtin_bodies(), 25}};
    std::size_t bound_total = 0;
    for (const Family& f : families) {
        // Sets make the comparison independent of table order. They also fold duplicate names,
        // which the size checks can then reveal.
        std::set<std::string_view> listed;
        for (const BuiltinSpec& spec : builtin_specs())
            if (spec.family == f.family) listed.insert(spec.name);
        std::set<std::string_view> bound;
        for (const BuiltinBinding& binding : f.bodies) {
            EXPECT_NE(binding.body, nullptr) << binding.name;
            bound.insert(binding.name);
        }
        // Equality works both ways: a listed name without a body fails, and so does a body whose
        // name is not listed for this family.
        EXPECT_EQ(bound, listed);
        EXPECT_EQ(bound.size(), f.count);
        bound_total += bound.size();
        for (std::string_view name : listed) {
            // Being in the tables is not enough, so the name is also looked up in the
            // interpreter's function table, where programs find it.
            const Callable* entry = in().functions().find(name);
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_TRUE(entry->is_builtin && entry->builtin != nullptr) << name;
        }
    }
    // The sum counts distinct names per family. It falls short of the list if a name is listed
    // twice in a family or belongs to a family missing from the table above.
    EXPECT_EQ(bound_total, builtin_specs().size());
    EXPECT_EQ(builtin_specs().size(), 134u);
    std::size_t variadic = 0;
    for (const BuiltinSpec& spec : builtin_specs()) {
        const Callable* entry = in().functions().find(spec.name);
        ASSERT_NE(entry, nullptr) << spec.name;
        // The registered entry must agree with the list on variadic and parameter count, because
        // the call path checks arguments against the registration.
        EXPECT_EQ(entry->variadic, spec.variadic) << spec.name;
        EXPECT_EQ(entry->params.size(), spec.param_count()) << spec.name;
        variadic += spec.variadic ? 1 : 0;
    }
    // A fixed total catches a builtin whose variadic flag changed in the list, which the
    // comparison with the entry would follow unnoticed.
    EXPECT_EQ(variadic, 20u);
}

TEST_F(BuiltinCallTest, WrongArgumentCountsReportTheRegisteredSignature) {
    struct Case {
        std::string name;
        std::size_t given;
        std::string message;
        std::string hint;
    };
    // The hint has a singular form for exactly one argument. The other counts take the plural,
    // zero included, as the RND row shows.
    const std::string singular =
        "Check the function signature above - it shows exactly what 1 argument is needed!";
    auto plural = [](int n) {
        return "Check the function signature above - it shows exactly what " + std::to_string(n) +
               " arguments are needed!";
    };
    // The rows cover too few and too many arguments for signatures of zero to three parameters.
    // The signature in the message uses the registered parameter names.
    const Case cases[] = {
        {"ABS", 0,
         "Wrong number of arguments for 'ABS': expected 1, got 0\n  Expected signature: ABS(N)",
         singular},
        {"ATN2", 1,
         "Wrong number of arguments for 'ATN2': expected 2, got 1\n  Expected signature: ATN2(Y, "
         "X)",
         plural(2)},
        {"RND", 1,
         "Wrong number of arguments for 'RND': expected 0, got 1\n  Expected signature: RND()",
         plural(0)},
        {"MIN", 3,
         "Wrong number of arguments for 'MIN': expected 2, got 3\n  Expected signature: MIN(A, B)",
         plural(2)},
        {"UBOUND", 2,
         "Wrong number of arguments for 'UBOUND': expected 1, got 2\n  Expected signature: "
         "UBOUND(ARR)",
         singular},
        {"MID$", 2,
         "Wrong number of arguments for 'MID$': expected 3, got 2\n  Expected signature: MID$(S, "
         "START, LEN)",
         plural(3)},
        {"CLAMP", 4,
         "Wrong number of arguments for 'CLAMP': expected 3, got 4\n  Expected signature: "
         "CLAMP(VALUE, MIN, MAX)",
         plural(3)},
        {"DESERIALIZE$", 0,
         "Wrong number of arguments for 'DESERIALIZE$': expected 1, got 0\n  Expected signature: "
         "DESERIALIZE$(JSON)",
         singular},
    };
    for (const Case& c : cases) {
        // A new sink and interpreter per row mean that exactly one report can be demanded, with no
        // offset from earlier rows.
        auto fresh = std::make_shared<RecordingSystemSink>();
        InterpreterOptions options;
        options.system = fresh;
        auto interpreter = Interpreter::create(std::move(options));
        std::vector<ast::Expr> args;
        // Number literals do for the string and array parameters too. UBOUND and MID$ still give a
        // single report about the count, so a wrong kind of argument adds no second one.
        for (std::size_t i = 0; i < c.given; ++i) args.push_back(num(1));
        const Value result = evaluate_expression(call(c.name, std::move(args)), *interpreter);
        // A rejected call still has a value, integer 0, so the expression around it can go on.
        EXPECT_TRUE(result.is_integer_zero()) << c.name;
        // A count error has no keyword, whereas failures inside a body are reported under the
        // builtin's name.
        const auto reports = fresh->reports();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_FALSE(reports[0].keyword.has_value()) << c.name;
        EXPECT_EQ(reports[0].message, c.message);
        EXPECT_EQ(reports[0].hint, c.hint) << c.name;
    }
}

TEST_F(BuiltinCallTest, CallsThroughTheInterpreter) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and the e
    // would become part of it. Upper-casing turns the one sharp s into two letters, so the text
    // grows by a letter.
    EXPECT_EQ(shown(call("UCASE$", {str("stra\xC3\x9F"
                                        "e")})),
              "STRING STRASSE");
    // Number literals are floats here and ABS keeps the kind it is given, so this gives FLOAT 3.
    // With INT around the argument the same call gives an integer.
    EXPECT_EQ(shown(call("ABS", {neg(num(3))})), "FLOAT 3");
    EXPECT_EQ(shown(call("ABS", {call("INT", {neg(num(3))})})), "INTEGER 3");
    // The remainder takes the sign of the dividend: -7 is -3 * 2 - 1, so the result is -1 and not
    // 1.
    EXPECT_EQ(shown(call("MOD", {call("INT", {neg(num(7))}), call("INT", {num(2)})})),
              "INTEGER -1");
    // Serializing drops the spaces of the source text and keeps 1 whole: [1,2.5] has 7 characters.
    EXPECT_EQ(shown(call("LEN", {call("SERIALIZE$", {call("DESERIALIZE$", {str(" [1, 2.5] ")})})})),
              "INTEGER 7");
    // RND() is the builtin, a bare RND the pseudo-variable; both draw from one generator.
    EXPECT_TRUE(eval(call("RND")).is_float());
    EXPECT_TRUE(eval(var("RND")).is_float());
    EXPECT_TRUE(messages().empty());

    // An array argument shares the caller's storage.
    in().assign_variable("A", Value::from_array(ArrayRef::make(Array::from_values(
                                  {Value::from_int(1), Value::from_int(2), Value::from_int(3)}))));
    // POP takes the last element off the array held by A itself, so the variable is shorter
    // afterwards without an assignment.
    EXPECT_EQ(shown(call("POP", {var("A")})), "INTEGER 3");
    EXPECT_EQ(global("A"), "[1, 2]");
    // DEQUEUE takes from the other end: of the remaining [1, 2] it returns 1 and leaves 2.
    EXPECT_EQ(shown(call("DEQUEUE", {var("A")})), "INTEGER 1");
    EXPECT_EQ(global("A"), "[2]");
}

}  // namespace
}  // namespace velto::core::test
