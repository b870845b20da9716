/*
 * Runs the numeric, array and random builtins by name and compares each result as text holding
 * both kind and value, so an Integer that turns into a Float fails just like a wrong number. Most
 * checks are rows in a table that one helper walks; what such text may not settle, such as the
 * sign of a zero, is read from the returned value instead. The array and random tests depend on
 * the order of their calls, because POP and DEQUEUE shrink an array that the test still holds and
 * each RND moves the generator on.
 */
#include <cmath>
#include <limits>

#include "builtin_test_support.hpp"
#include "veltocore/eval/state/random.hpp"

namespace velto::core::testing {
namespace {

// The magnitude of this value is one more than kMax, so 64 bits have no positive counterpart, and
// the ABS row expects it back unchanged.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One table row: the expected text is the kind, a space and the displayed value, as in "INTEGER
// -3".
struct Case {
    std::string_view name;
    std::vector<Value> args;
    std::string expected;
};

void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string args;
        // Several rows share one builtin, so a failure also prints the arguments to tell which row
        // it was.
        for (const Value& a : c.args) args += shown(a) + "; ";
        EXPECT_EQ(shown(call(c.name, c.args)), c.expected) << c.name << "(" << args << ")";
    }
}

// The value -2.5 separates the modes: INT and FLOOR go down to -3, FIX and CEIL go up to -2, and
// ROUND takes halves away from zero, giving -3 here and 3 for 2.5. Results beyond 64 bits stop at
// the nearest limit, NaN becomes 0, and the coordinate (3, 4) counts as its length 5.
TEST(MathBuiltins, RoundingGivesIntegersInEachMode) {
    check_cases({
        {"INT", {F(-2.5)}, "INTEGER -3"},
        {"FIX", {F(-2.5)}, "INTEGER -2"},
        {"FLOOR", {F(-2.5)}, "INTEGER -3"},
        {"CEIL", {F(-2.5)}, "INTEGER -2"},
        {"ROUND", {F(-2.5)}, "INTEGER -3"},
        {"ROUND", {F(2.5)}, "INTEGER 3"},
        {"ROUND", {F(0.5)}, "INTEGER 1"},
        {"ROUND", {F(2.4999)}, "INTEGER 2"},
        {"CEIL", {F(2.0000001)}, "INTEGER 3"},
        {"INT", {S("3.7")}, "INTEGER 3"},
        {"INT", {S("")}, "INTEGER 0"},
        {"INT", {F(kNaN)}, "INTEGER 0"},
        {"INT", {F(1e300)}, "INTEGER 9223372036854775807"},
        {"CEIL", {F(-1e300)}, "INTEGER -9223372036854775808"},
        {"ROUND", {F(kInf)}, "INTEGER 9223372036854775807"},
        {"FIX", {C({3, 4})}, "INTEGER 5"},
    });
}

// ABS keeps Integer and Float as they come but turns the String "-4" into a Float, while SGN gives
// an Integer for both number kinds.
TEST(MathBuiltins, AbsAndSgnKeepOrChooseTheKind) {
    check_cases({
        {"ABS", {I(kMin)}, "INTEGER -9223372036854775808"},
        {"ABS", {I(-3)}, "INTEGER 3"},
        {"ABS", {F(-3.5)}, "FLOAT 3.5"},
        {"ABS", {F(-3)}, "FLOAT 3"},
        {"ABS", {S("-4")}, "FLOAT 4"},
        {"SGN", {I(0)}, "INTEGER 0"},
        {"SGN", {F(-0.0)}, "INTEGER 0"},
        {"SGN", {F(kNaN)}, "INTEGER 0"},
        {"SGN", {F(-7)}, "INTEGER -1"},
        {"SGN", {I(kMax)}, "INTEGER 1"},
    });
    // Negative zero compares equal to zero, so only the sign bit shows whether ABS cleared it.
    const Value negative_zero = call("ABS", {F(-0.0)});
    EXPECT_FALSE(std::signbit(negative_zero.as_float()));
    // NaN is unequal even to itself, so this needs isnan rather than a comparison.
    EXPECT_TRUE(std::isnan(call("ABS", {F(-kNaN)}).as_float()));
}

// Arguments outside a function's domain give NaN or an infinity as the result. POW of -8 and 1/3
// is NaN, not -2, because a negative base with a fractional exponent has no real result in pow.
TEST(MathBuiltins, FloatFunctionsFollowTheCLibrary) {
    check_cases({
        {"SQR", {I(16)}, "FLOAT 4"},
        {"SQR", {F(-1)}, "FLOAT NaN"},
        {"LOG", {F(0)}, "FLOAT -inf"},
        {"LOG", {F(-1)}, "FLOAT NaN"},
        {"LOG10", {I(1000)}, "FLOAT 3"},
        {"EXP", {I(0)}, "FLOAT 1"},
        {"ASIN", {F(2)}, "FLOAT NaN"},
        {"ACOS", {F(1)}, "FLOAT 0"},
        {"POW", {F(0), F(0)}, "FLOAT 1"},
        {"POW", {F(-8), F(1.0 / 3)}, "FLOAT NaN"},
        {"POW", {I(2), I(10)}, "FLOAT 1024"},
        {"ATN2", {F(1), F(0)}, "FLOAT " + float_text(std::atan2(1.0, 0.0))},
        {"ATN2", {F(0), F(-1)}, "FLOAT " + float_text(std::acos(-1.0))},
        {"SIN", {S("x")}, "FLOAT 0"},
    });
}

// The second argument wins unless the first compares strictly better. That explains the tie of 2
// and 2.0, which gives the Float, and the NaN rows: MAX(NaN, 5) is 5, but MAX(5, NaN) is NaN,
// since both comparisons are false.
TEST(MathBuiltins, MinAndMaxReturnTheChosenArgumentUnconverted) {
    check_cases({
        {"MIN", {I(2), F(3.5)}, "INTEGER 2"},
        {"MIN", {I(2), F(2.0)}, "FLOAT 2"},
        {"MIN", {S("7"), F(9)}, "STRING 7"},
        {"MAX", {F(kNaN), F(5)}, "FLOAT 5"},
        {"MAX", {F(5), F(kNaN)}, "FLOAT NaN"},
        {"MIN", {F(kNaN), F(5)}, "FLOAT 5"},
        {"MAX", {I(3), I(-1)}, "INTEGER 3"},
        {"MAX", {A({I(1), I(2), I(3)}), I(2)}, "ARRAY [1, 2, 3]"},
    });
}

// MOD takes the sign of the dividend, so -7 by 2 is -1. CLAMP applies the upper bound last: 5 with
// bounds 10 and 0 ends at 0. LERP does not limit its fraction, and a missing component counts as
// 0, so the third one goes from 0 to 30 and gives 15 halfway.
TEST(MathBuiltins, ModMagClampLerp) {
    check_cases({
        {"MOD", {I(-7), I(2)}, "INTEGER -1"},
        {"MOD", {F(-7), F(2)}, "FLOAT -1"},
        {"MOD", {F(7.5), F(2)}, "FLOAT 1.5"},
        {"MOD", {F(5), F(0)}, "FLOAT NaN"},
        {"MAG", {C({3, 4})}, "FLOAT 5"},
        {"MAG", {F(-2)}, "FLOAT 2"},
        {"MAG", {A({I(1), I(2), I(3)})}, "FLOAT 3"},
        {"CLAMP", {F(15), F(0), F(10)}, "FLOAT 10"},
        {"CLAMP", {F(-1), F(0), F(10)}, "FLOAT 0"},
        {"CLAMP", {I(5), F(0), F(10)}, "FLOAT 5"},
        {"CLAMP", {F(kNaN), F(0), F(10)}, "FLOAT NaN"},
        // Inverted or NaN bounds: still a Float, no undefined behaviour.
        {"CLAMP", {F(5), F(10), F(0)}, "FLOAT 0"},
        {"CLAMP", {F(5), F(kNaN), F(kNaN)}, "FLOAT 5"},
        {"LERP", {F(0), F(10), F(0.25)}, "FLOAT 2.5"},
        {"LERP", {F(0), F(10), F(1.5)}, "FLOAT 15"},
        {"LERP", {C({0, 0}), C({10, 20, 30}), F(0.5)}, "COORDINATE (5, 10, 15)"},
        {"LERP", {C({3, 4}), F(15), F(0.5)}, "FLOAT 10"},
    });
    // The sign bit is read directly because -0.0 and 0.0 compare equal.
    EXPECT_TRUE(std::signbit(call("MAG", {C({})}).as_float()));
}

TEST(MathBuiltins, ArrayBoundsAndEnds) {
    const Value a = A({I(10), I(20), I(30)});
    EXPECT_EQ(shown(call("UBOUND", {a})), "INTEGER 2");
    EXPECT_EQ(shown(call("LBOUND", {a})), "INTEGER 0");
    // UBOUND is the last index, so an empty array gives -1, the same answer as the non-array in
    // the next check.
    EXPECT_EQ(shown(call("UBOUND", {A({})})), "INTEGER -1");
    EXPECT_EQ(shown(call("UBOUND", {F(5)})), "INTEGER -1");
    EXPECT_EQ(shown(call("LBOUND", {S("x")})), "INTEGER 0");
    // With sizes 5 and 10 the bound is that of the first dimension, 5 - 1 = 4, not the last of all
    // 50 elements.
    const std::uint64_t grid_sizes[] = {5, 10};
    const Value grid = Value::from_array(ArrayRef::make(Array::make(grid_sizes, I(0))));
    EXPECT_EQ(shown(call("UBOUND", {grid})), "INTEGER 4");

    // The caller's array loses the element: storage is shared.
    const Value stack = A({I(1), S("two"), F(3.5)});
    EXPECT_EQ(shown(call("POP", {stack})), "FLOAT 3.5");
    EXPECT_EQ(stack.display(), "[1, two]");
    // DEQUEUE takes from the front and POP from the back, so after both only "two" is left for the
    // next POP.
    EXPECT_EQ(shown(call("DEQUEUE", {stack})), "INTEGER 1");
    EXPECT_EQ(shown(call("POP", {stack})), "STRING two");
    // An empty array yields Integer 0 from both ends, which a caller can't tell from a stored 0.
    EXPECT_EQ(shown(call("POP", {stack})), "INTEGER 0");
    EXPECT_EQ(shown(call("DEQUEUE", {stack})), "INTEGER 0");
    EXPECT_EQ(stack.display(), "[]");
    EXPECT_EQ(shown(call("POP", {S("abc")})), "INTEGER 0");
}

TEST(MathBuiltins, RndDrawsFromTheInterpreterGeneratorWhichRandomizeLeavesAlone) {
    test_interpreter().seed_random(42);
    // A second generator with the same seed predicts the draws, so the comparisons can be exact.
    ChaChaGenerator expected = ChaChaGenerator::from_seed(42);
    const double first = expected.next_f64();
    // RANDOMIZE runs between the seeding and the first RND. If it reseeded the generator or used
    // up a draw, the next read would no longer equal the first predicted number.
    EXPECT_EQ(shown(call("RANDOMIZE", {})), "INTEGER 0");
    EXPECT_EQ(call("RND", {}).as_float(), first);
    EXPECT_EQ(call("RND", {}).as_float(), expected.next_f64());
}

}  // namespace
}  // namespace velto::core::testing
