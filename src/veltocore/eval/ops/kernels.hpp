// The operators of the language on numbers, each defined here once: the tree walker, the
// Value operations and every compiled form of an expression compute `+`, `MOD`, `<` ... by
// calling these, so changing what an operator means is one edit in this file.
//
// Integers wrap around in two's complement; `/` always gives a Float; `\` and MOD work on whole
// numbers; comparisons and AND/OR give 1 or 0; NaN compares unordered (every ordering is false)
// and counts as true. An operator that cannot give a result (a zero divisor, the one quotient
// that does not fit) says so through its `*_defined` test, and the caller reports it with the
// texts below. This header depends on nothing, so that the value model can use it too.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace velto::core::ops {

// Every binary operator, in the order of ast::BinaryOp, with the family that says which
// kernels it has: X(Name, family).
#define VELTO_BINARY_OPERATORS(X) \
    X(Add, Arithmetic)            \
    X(Sub, Arithmetic)            \
    X(Mul, Arithmetic)            \
    X(Div, Division)              \
    X(IntDiv, WholeDivision)      \
    X(Mod, WholeDivision)         \
    X(Eq, Comparison)             \
    X(Ne, Comparison)             \
    X(Lt, Comparison)             \
    X(Le, Comparison)             \
    X(Gt, Comparison)             \
    X(Ge, Comparison)             \
    X(And, Logic)                 \
    X(Or, Logic)

// Every unary operator, in the order of ast::UnaryOp.
#define VELTO_UNARY_OPERATORS(X) \
    X(Neg)                       \
    X(Not)

// Arithmetic: an Integer result for two Integers, else a Float. Division: always a Float.
// WholeDivision: both operands as whole numbers, an Integer result. Comparison and Logic: 1 or 0.
enum class Family : std::uint8_t { Arithmetic, Division, WholeDivision, Comparison, Logic };

[[nodiscard, gnu::always_inline]] constexpr std::int64_t wrap(std::uint64_t v) noexcept {
    return static_cast<std::int64_t>(v);
}
[[nodiscard, gnu::always_inline]] constexpr std::uint64_t bits(std::int64_t v) noexcept {
    return static_cast<std::uint64_t>(v);
}

// ---- arithmetic
[[nodiscard, gnu::always_inline]] constexpr std::int64_t add(std::int64_t a,
                                                             std::int64_t b) noexcept {
    return wrap(bits(a) + bits(b));
}
[[nodiscard, gnu::always_inline]] constexpr double add(double x, double y) noexcept {
    return x + y;
}
[[nodiscard, gnu::always_inline]] constexpr std::int64_t sub(std::int64_t a,
                                                             std::int64_t b) noexcept {
    return wrap(bits(a) - bits(b));
}
[[nodiscard, gnu::always_inline]] constexpr double sub(double x, double y) noexcept {
    return x - y;
}
[[nodiscard, gnu::always_inline]] constexpr std::int64_t mul(std::int64_t a,
                                                             std::int64_t b) noexcept {
    return wrap(bits(a) * bits(b));
}
[[nodiscard, gnu::always_inline]] constexpr double mul(double x, double y) noexcept {
    return x * y;
}
[[nodiscard, gnu::always_inline]] constexpr std::int64_t neg(std::int64_t a) noexcept {
    return wrap(0 - bits(a));
}
[[nodiscard, gnu::always_inline]] constexpr double neg(double x) noexcept {
    return -x;
}

// ---- division: `/` is defined for every divisor but zero
[[nodiscard, gnu::always_inline]] constexpr bool div_defined(double divisor) noexcept {
    return divisor != 0.0;
}
[[nodiscard, gnu::always_inline]] constexpr double div(double x, double y) noexcept {
    return x / y;
}

// ---- `\` and MOD on whole numbers: undefined for a zero divisor, and `\` for the one quotient
// that does not fit (its remainder is 0)
[[nodiscard, gnu::always_inline]] constexpr bool int_div_defined(std::int64_t a,
                                                                 std::int64_t b) noexcept {
    return b != 0 && !(b == -1 && a == std::numeric_limits<std::int64_t>::min());
}
[[nodiscard, gnu::always_inline]] constexpr bool mod_defined(std::int64_t b) noexcept {
    return b != 0;
}
[[nodiscard, gnu::always_inline]] constexpr std::int64_t int_div(std::int64_t a,
                                                                 std::int64_t b) noexcept {
    return b == -1 ? neg(a) : a / b;
}
[[nodiscard, gnu::always_inline]] constexpr std::int64_t mod(std::int64_t a,
                                                             std::int64_t b) noexcept {
    return b == -1 ? 0 : a % b;
}

// ---- comparisons, on two Integers or two doubles
template <typename T>
[[nodiscard, gnu::always_inline]] constexpr bool eq(T a, T b) noexcept {
    return a == b;
}
template <typename T>
[[nodiscard, gnu::always_inline]] constexpr bool ne(T a, T b) noexcept {
    return a != b;
}
template <typename T>
[[nodiscard, gnu::always_inline]] constexpr bool lt(T a, T b) noexcept {
    return a < b;
}
template <typename T>
[[nodiscard, gnu::always_inline]] constexpr bool le(T a, T b) noexcept {
    return a <= b;
}
template <typename T>
[[nodiscard, gnu::always_inline]] constexpr bool gt(T a, T b) noexcept {
    return a > b;
}
template <typename T>
[[nodiscard, gnu::always_inline]] constexpr bool ge(T a, T b) noexcept {
    return a >= b;
}

// ---- SELECT CASE's tests of a number selector against numbers: a CASE value matches within
// the doubles' epsilon (a NaN matches nothing), a range takes both of its ends
[[nodiscard, gnu::always_inline]] constexpr bool case_equal(double x, double y) noexcept {
    return __builtin_fabs(x - y) < std::numeric_limits<double>::epsilon();
}
[[nodiscard, gnu::always_inline]] constexpr bool case_between(double x, double low,
                                                              double high) noexcept {
    return low <= x && x <= high;
}

// ---- Integers in doubles: the compiled code computes Integers in doubles while they stay
// below 2^53, the ones a double holds exactly, and gives the rest to the Integer operators
inline constexpr double kExactDouble = 9007199254740992.0;  // 2^53

// + - * of two Integers' doubles, exact while operands and result stay below 2^53 (a double
// past it may be a rounded Integer's).
[[nodiscard, gnu::always_inline]] constexpr bool exact(double x, double y, double result) noexcept {
    return __builtin_fabs(x) < kExactDouble && __builtin_fabs(y) < kExactDouble &&
           __builtin_fabs(result) < kExactDouble;
}

// The same for + and -, in one test: below 2^53 the sum of the magnitudes bounds both operands
// and the result (a rounded sum at 2^53 or more only sends the rare exact case the general way).
[[nodiscard, gnu::always_inline]] constexpr bool exact_sum(double x, double y) noexcept {
    return __builtin_fabs(x) + __builtin_fabs(y) < kExactDouble;
}

// A comparison of two operands' doubles, either of which may be an Integer's, gives what the
// comparison gives on the numbers themselves unless the doubles are equal at 2^53 or more
// (two Integers there may round to one double; doubles that differ keep the Integers' order).
[[nodiscard, gnu::always_inline]] constexpr bool compared_exactly(double x, double y) noexcept {
    return x != y || __builtin_fabs(x) < kExactDouble;
}

// `\` (mod false) or MOD of two operands' doubles, as the operators give it on them as whole
// numbers (each truncated toward zero): an Integer, which a double holds exactly. False where the
// doubles cannot say it exactly (an operand of 2^53 or more, NaN) or the operator must report (a
// zero divisor), for the general way to decide.
[[nodiscard, gnu::always_inline]] inline bool whole_division(bool mod, double x, double y,
                                                             double& out) noexcept {
    if (!(__builtin_fabs(x) < kExactDouble && __builtin_fabs(y) < kExactDouble)) [[unlikely]]
        return false;
    const auto a = static_cast<std::int64_t>(x);
    const auto b = static_cast<std::int64_t>(y);
    if (mod ? !mod_defined(b) : !int_div_defined(a, b)) [[unlikely]]
        return false;
    out = static_cast<double>(mod ? ops::mod(a, b) : int_div(a, b));
    return true;
}

// Whether a whole double (a rounding builtin's) is its Integer exactly: below 2^53, not a NaN
// or an infinity.
[[nodiscard, gnu::always_inline]] constexpr bool whole_exact(double whole) noexcept {
    return whole > -kExactDouble && whole < kExactDouble;
}

// ---- truth: zero is false, anything else (NaN too) is true
[[nodiscard, gnu::always_inline]] constexpr bool truthy(double x) noexcept {
    return x != 0.0;  // NaN differs from 0 too
}
[[nodiscard, gnu::always_inline]] constexpr bool truthy(std::int64_t a) noexcept {
    return a != 0;
}
[[nodiscard, gnu::always_inline]] constexpr bool both(bool a, bool b) noexcept {
    return a && b;
}
[[nodiscard, gnu::always_inline]] constexpr bool either(bool a, bool b) noexcept {
    return a || b;
}
// A truth as the Float code keeps it.
[[nodiscard, gnu::always_inline]] constexpr double as_double(bool truth) noexcept {
    return truth ? 1.0 : 0.0;
}

// ---- what the operators report when they cannot give a result
inline constexpr std::string_view kDivisionByZero = "Division by zero";
inline constexpr std::string_view kDivisionHint =
    "Try checking first: `IF divisor <> 0 THEN result = value / divisor`";
inline constexpr std::string_view kQuotientOverflow =
    "Integer overflow: -9223372036854775808 \\ -1 does not fit in an Integer";
inline constexpr std::string_view kQuotientOverflowHint = "Divide with / for a Float result";

}  // namespace velto::core::ops
