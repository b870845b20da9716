// Numbers as the evaluator's fast paths compute them: an Integer, a Float or None (not a number,
// or an operation that must go the ordinary way, which reports what has to be reported).
// `combine` gives exactly what the ordinary binary operators give on two numbers.
#pragma once

#include <cstdint>

#include "veltocore/ast/expr.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core::numbers {

// Computes binary operators on small tagged numbers instead of Values. number_in unpacks a Value,
// combine works on two Numbers, and Number::value packs the result again. None stands both for
// "not a number" and for "take the ordinary way", so valid() has to be checked before a result is
// used. Integer sums, differences and products are formed unsigned and brought back by wrap,
// because signed overflow is undefined: the largest Integer plus 1 gives the smallest.
[[nodiscard]] inline std::int64_t wrap(std::uint64_t v) {
    return static_cast<std::int64_t>(v);
}

enum class NumberKind : std::uint8_t { None, Integer, Float };

// kind says which union member is live. The factories set both together; the readers take anything
// that is not Integer as a Float, so they must not be called on None.
struct Number {
    NumberKind kind = NumberKind::None;
    union {
        std::int64_t i = 0;
        double f;
    };

    [[nodiscard]] bool valid() const noexcept { return kind != NumberKind::None; }
    [[nodiscard]] double as_f64() const noexcept {
        // Above 2^53 this can round: 9007199254740993 becomes 9007199254740992.
        return kind == NumberKind::Integer ? static_cast<double>(i) : f;
    }
    [[nodiscard]] std::int64_t as_i64() const noexcept {
        // Goes through Value so that a Float converts by the same rule as Value::to_i64.
        return kind == NumberKind::Integer ? i : Value::from_float(f).to_i64();
    }
    [[nodiscard]] bool truthy() const noexcept {
        // NaN counts as true.
        return kind == NumberKind::Integer ? i != 0 : (f != 0.0 || f != f);
    }
    [[nodiscard]] Value value() const noexcept {
        return kind == NumberKind::Integer ? Value::from_int(i) : Value::from_float(f);
    }
    static Number integer(std::int64_t v) noexcept {
        Number n;
        n.kind = NumberKind::Integer;
        n.i = v;
        return n;
    }
    static Number floating(double v) noexcept {
        Number n;
        n.kind = NumberKind::Float;
        n.f = v;
        return n;
    }
    static Number boolean(bool v) noexcept { return integer(v ? 1 : 0); }
};

[[nodiscard]] inline Number number_in(const Value* value) noexcept {
    // Null gives None, so a pointer from a failed peek can be passed in directly.
    if (!value) return {};
    if (value->is_integer()) return Number::integer(value->as_int());
    if (value->is_float()) return Number::floating(value->as_float());
    return {};
}

// The operators of `binary` on two numbers; None where `binary` would report an error.
[[gnu::always_inline]] inline Number combine(ast::BinaryOp op, Number a, Number b) noexcept {
    using Op = ast::BinaryOp;
    // Two Integers stay exact in 64 bits; a single Float turns both operands into doubles, so 1 +
    // 0.5 gives 1.5.
    if (a.kind == NumberKind::Integer && b.kind == NumberKind::Integer) {
        const auto ua = static_cast<std::uint64_t>(a.i);
        const auto ub = static_cast<std::uint64_t>(b.i);
        switch (op) {
            case Op::Add:
                return Number::integer(wrap(ua + ub));
            case Op::Sub:
                return Number::integer(wrap(ua - ub));
            case Op::Mul:
                return Number::integer(wrap(ua * ub));
            case Op::Eq:
                return Number::boolean(a.i == b.i);
            case Op::Ne:
                return Number::boolean(a.i != b.i);
            case Op::Lt:
                return Number::boolean(a.i < b.i);
            case Op::Le:
                return Number::boolean(a.i <= b.i);
            case Op::Gt:
                return Number::boolean(a.i > b.i);
            case Op::Ge:
                return Number::boolean(a.i >= b.i);
            // Division and logic leave here for the second switch, which serves both kinds of
            // pair.
            default:
                break;
        }
    } else {
        const double x = a.as_f64();
        const double y = b.as_f64();
        switch (op) {
            case Op::Add:
                return Number::floating(x + y);
            case Op::Sub:
                return Number::floating(x - y);
            case Op::Mul:
                return Number::floating(x * y);
            case Op::Eq:
                return Number::boolean(x == y);
            case Op::Ne:
                return Number::boolean(x != y);
            // NaN compares unordered: every ordering gives 0.
            case Op::Lt:
                return Number::boolean(x < y);
            case Op::Le:
                return Number::boolean(x <= y);
            case Op::Gt:
                return Number::boolean(x > y);
            case Op::Ge:
                return Number::boolean(x >= y);
            default:
                break;
        }
    }
    switch (op) {
        case Op::Div: {
            const double divisor = b.as_f64();
            // Also catches -0.0; a NaN divisor passes and gives NaN.
            if (divisor == 0.0) return {};
            // The result is a Float even for two Integers: 6 by 2 gives 3.0.
            return Number::floating(a.as_f64() / divisor);
        }
        case Op::IntDiv:
        case Op::Mod: {
            const std::int64_t x = a.as_i64();
            const std::int64_t y = b.as_i64();
            // The one quotient that does not fit is reported by the general evaluator; its
            // remainder is 0.
            if (y == 0 || (op == Op::IntDiv && y == -1 && x == INT64_MIN)) return {};
            // -1 is kept away from the operators below, since INT64_MIN % -1 is undefined in C++.
            // For IntDiv, 5 becomes -5.
            if (y == -1)
                return Number::integer(op == Op::Mod ? 0 : wrap(0 - static_cast<std::uint64_t>(x)));
            // C++ truncates towards zero and the remainder takes the dividend's sign: -7 by 2
            // gives -3 and -1.
            return Number::integer(op == Op::Mod ? x % y : x / y);
        }
        case Op::And:
            return Number::boolean(a.truthy() && b.truthy());
        case Op::Or:
            return Number::boolean(a.truthy() || b.truthy());
        default:
            return {};
    }
}

}  // namespace velto::core::numbers
