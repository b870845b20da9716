// The operator kernels on the numbers where they are easy to get wrong, and `combine`, which
// every compiled form uses, against the kernels on Integers, Floats and mixed operands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "veltocore/eval/ops/numbers.hpp"

namespace velto::core {
namespace {

using numbers::Number;
using numbers::NumberKind;
using Op = ast::BinaryOp;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Results that leave the 64-bit range wrap modulo 2^64 instead of saturating, while whole division
// has to be asked about first through the `_defined` predicates.
TEST(OperatorKernels, IntegersWrapAndWholeDivisionHasItsTwoHoles) {
    EXPECT_EQ(ops::add(kMax, std::int64_t{1}), kMin);
    EXPECT_EQ(ops::sub(kMin, std::int64_t{1}), kMax);
    // Twice kMax is 2^64 - 2, which wraps to -2.
    EXPECT_EQ(ops::mul(kMax, std::int64_t{2}), std::int64_t{-2});
    EXPECT_EQ(ops::neg(kMin), kMin);
    EXPECT_FALSE(ops::int_div_defined(5, 0));
    // The quotient would be 2^63, one more than kMax, so this pair is refused although the divisor
    // is not zero.
    EXPECT_FALSE(ops::int_div_defined(kMin, -1));
    EXPECT_TRUE(ops::int_div_defined(kMin, 1));
    EXPECT_EQ(ops::int_div(-7, 2), -3);  // toward zero
    EXPECT_EQ(ops::int_div(7, -1), -7);
    EXPECT_FALSE(ops::mod_defined(0));
    // Unlike the quotient, the remainder of this pair fits. A bare C++ `%` is undefined here, so
    // the kernel must not rely on it.
    EXPECT_EQ(ops::mod(kMin, -1), 0);
    EXPECT_EQ(ops::mod(-7, 3), -1);  // takes the dividend's sign
    EXPECT_FALSE(ops::div_defined(0.0));
    // Negative zero compares equal to zero, so the divisor's sign does not matter.
    EXPECT_FALSE(ops::div_defined(-0.0));
}

TEST(OperatorKernels, NaNIsTrueAndUnordered) {
    EXPECT_TRUE(ops::truthy(kNaN));
    EXPECT_FALSE(ops::truthy(0.0));
    EXPECT_FALSE(ops::truthy(-0.0));
    // Ne is left out because it is the one comparison that holds for NaN, as checked below.
    for (const Op op : {Op::Eq, Op::Lt, Op::Le, Op::Gt, Op::Ge})
        EXPECT_FALSE(ops::test(op, kNaN, 1.0)) << static_cast<int>(op);
    EXPECT_TRUE(ops::test(Op::Ne, kNaN, kNaN));
    EXPECT_TRUE(ops::test(Op::And, kNaN, 2.0));
    EXPECT_FALSE(ops::test(Op::Or, 0.0, -0.0));
}

// `expected` is a double even for Integer results, and is ignored when `kind` is None.
struct CombineCase {
    Op op;
    Number a, b;
    NumberKind kind;  // None: the operator must be left to the general way
    double expected;
};

TEST(OperatorKernels, CombineGivesTheKindAndValueOfTheGeneralOperators) {
    const Number i7 = Number::integer(7), i2 = Number::integer(2), i0 = Number::integer(0);
    // f7 holds 7.5, not 7, so Sub with i2 gives 5.5.
    const Number f7 = Number::floating(7.5), f2 = Number::floating(2.0), f9 = Number::floating(9);
    // The kind follows the operator as well as the operands: Div of Integers 7 and 2 gives Float
    // 3.5, while IntDiv of Floats 9 and 2 gives Integer 4.
    const CombineCase cases[] = {
        {Op::Add, i7, i2, NumberKind::Integer, 9},    {Op::Add, i7, f2, NumberKind::Float, 9},
        {Op::Sub, f7, i2, NumberKind::Float, 5.5},    {Op::Mul, i7, i2, NumberKind::Integer, 14},
        {Op::Div, i7, i2, NumberKind::Float, 3.5},    {Op::Div, i7, i0, NumberKind::None, 0},
        {Op::IntDiv, f9, f2, NumberKind::Integer, 4}, {Op::IntDiv, f9, i0, NumberKind::None, 0},
        {Op::Mod, f9, i2, NumberKind::Integer, 1},    {Op::Mod, i7, i0, NumberKind::None, 0},
        {Op::Lt, i2, f7, NumberKind::Integer, 1},     {Op::Ge, i2, f7, NumberKind::Integer, 0},
        {Op::Eq, f2, i2, NumberKind::Integer, 1},     {Op::Ne, i7, i7, NumberKind::Integer, 0},
        {Op::And, i7, i0, NumberKind::Integer, 0},    {Op::Or, i0, f2, NumberKind::Integer, 1},
    };
    for (const CombineCase& c : cases) {
        const Number result = numbers::combine(c.op, c.a, c.b);
        SCOPED_TRACE(static_cast<int>(c.op));
        // A wrong kind ends the test here, before its value is compared.
        ASSERT_EQ(result.kind, c.kind);
        if (c.kind != NumberKind::None) EXPECT_EQ(result.as_f64(), c.expected);
    }
}

// Mod is grouped apart from Div, matching the separate checks for a zero divisor above.
TEST(OperatorKernels, EveryOperatorHasAFamily) {
    EXPECT_EQ(ops::family(Op::Add), ops::Family::Arithmetic);
    EXPECT_EQ(ops::family(Op::Div), ops::Family::Division);
    EXPECT_EQ(ops::family(Op::Mod), ops::Family::WholeDivision);
    EXPECT_EQ(ops::family(Op::Ge), ops::Family::Comparison);
    EXPECT_EQ(ops::family(Op::Or), ops::Family::Logic);
}

}  // namespace
}  // namespace velto::core
