// Numbers as the evaluator's fast paths compute them: an Integer, a Float or None (not a number,
// or an operation that must go the ordinary way, which reports what has to be reported), and
// the binary operators on them by the kernels of kernels.hpp. `combine` gives exactly what the
// ordinary binary operators give on two numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "veltocore/ast/expr.hpp"
#include "veltocore/eval/ops/kernels.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core::ops {

// The family of each binary operator, by ast::BinaryOp; the operator list and the tree's
// enumeration must name the operators in one order.
inline constexpr ast::BinaryOp kBinaryOrder[] = {
#define VELTO_OPERATOR_NAME(name, family) ast::BinaryOp::name,
    VELTO_BINARY_OPERATORS(VELTO_OPERATOR_NAME)
#undef VELTO_OPERATOR_NAME
};
inline constexpr Family kFamilies[] = {
#define VELTO_OPERATOR_FAMILY(name, family) Family::family,
    VELTO_BINARY_OPERATORS(VELTO_OPERATOR_FAMILY)
#undef VELTO_OPERATOR_FAMILY
};
constexpr bool binary_order_matches() {
    for (std::size_t i = 0; i < std::size(kBinaryOrder); ++i)
        if (static_cast<std::size_t>(kBinaryOrder[i]) != i) return false;
    return true;
}
static_assert(binary_order_matches(), "VELTO_BINARY_OPERATORS and ast::BinaryOp differ");
static_assert(static_cast<std::size_t>(ast::UnaryOp::Neg) == 0 &&
              static_cast<std::size_t>(ast::UnaryOp::Not) == 1);

[[nodiscard]] constexpr Family family(ast::BinaryOp op) noexcept {
    return kFamilies[static_cast<std::size_t>(op)];
}

// A comparison or logic operator on two doubles, as a truth.
[[nodiscard, gnu::always_inline]] constexpr bool test(ast::BinaryOp op, double x,
                                                      double y) noexcept {
    switch (op) {
        case ast::BinaryOp::Eq:
            return eq(x, y);
        case ast::BinaryOp::Ne:
            return ne(x, y);
        case ast::BinaryOp::Lt:
            return lt(x, y);
        case ast::BinaryOp::Le:
            return le(x, y);
        case ast::BinaryOp::Gt:
            return gt(x, y);
        case ast::BinaryOp::Ge:
            return ge(x, y);
        case ast::BinaryOp::And:
            return both(truthy(x), truthy(y));
        case ast::BinaryOp::Or:
            return either(truthy(x), truthy(y));
        default:
            return false;
    }
}
// The same on two Integers.
[[nodiscard, gnu::always_inline]] constexpr bool test(ast::BinaryOp op, std::int64_t a,
                                                      std::int64_t b) noexcept {
    switch (op) {
        case ast::BinaryOp::Eq:
            return eq(a, b);
        case ast::BinaryOp::Ne:
            return ne(a, b);
        case ast::BinaryOp::Lt:
            return lt(a, b);
        case ast::BinaryOp::Le:
            return le(a, b);
        case ast::BinaryOp::Gt:
            return gt(a, b);
        case ast::BinaryOp::Ge:
            return ge(a, b);
        case ast::BinaryOp::And:
            return both(truthy(a), truthy(b));
        case ast::BinaryOp::Or:
            return either(truthy(a), truthy(b));
        default:
            return false;
    }
}

}  // namespace velto::core::ops

namespace velto::core::numbers {

enum class NumberKind : std::uint8_t { None, Integer, Float };

struct Number {
    NumberKind kind = NumberKind::None;
    union {
        std::int64_t i = 0;
        double f;
    };

    [[nodiscard]] bool valid() const noexcept { return kind != NumberKind::None; }
    [[nodiscard]] double as_f64() const noexcept {
        return kind == NumberKind::Integer ? static_cast<double>(i) : f;
    }
    [[nodiscard]] std::int64_t as_i64() const noexcept {
        return kind == NumberKind::Integer ? i : Value::from_float(f).to_i64();
    }
    [[nodiscard]] bool truthy() const noexcept {
        return kind == NumberKind::Integer ? ops::truthy(i) : ops::truthy(f);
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

// `to = from` field by field. A slot just written by an operation holds its kind and its value
// as two separate stores, and a copy of the whole 16 bytes in one load cannot be served from
// them until they have reached the cache (a stall of a dozen cycles on every such move, most of
// a Euclid loop's `A = B : B = T` after `T = A MOD B`); loads of the two fields are.
[[gnu::always_inline]] inline void copy_number(Number& to, const Number& from) noexcept {
    const NumberKind kind = from.kind;
    const std::int64_t bits = from.i;
    to.kind = kind;
    to.i = bits;
}

[[nodiscard]] inline Number number_in(const Value* value) noexcept {
    if (!value) return {};
    if (value->is_integer()) return Number::integer(value->as_int());
    if (value->is_float()) return Number::floating(value->as_float());
    return {};
}

// The operators of `binary` on two numbers; None where `binary` would report an error.
[[gnu::always_inline]] inline Number combine(ast::BinaryOp op, Number a, Number b) noexcept {
    using Op = ast::BinaryOp;
    if (a.kind == NumberKind::Integer && b.kind == NumberKind::Integer) {
        switch (op) {
            case Op::Add:
                return Number::integer(ops::add(a.i, b.i));
            case Op::Sub:
                return Number::integer(ops::sub(a.i, b.i));
            case Op::Mul:
                return Number::integer(ops::mul(a.i, b.i));
            case Op::Eq:
                return Number::boolean(ops::eq(a.i, b.i));
            case Op::Ne:
                return Number::boolean(ops::ne(a.i, b.i));
            case Op::Lt:
                return Number::boolean(ops::lt(a.i, b.i));
            case Op::Le:
                return Number::boolean(ops::le(a.i, b.i));
            case Op::Gt:
                return Number::boolean(ops::gt(a.i, b.i));
            case Op::Ge:
                return Number::boolean(ops::ge(a.i, b.i));
            default:
                break;
        }
    } else {
        const double x = a.as_f64();
        const double y = b.as_f64();
        switch (op) {
            case Op::Add:
                return Number::floating(ops::add(x, y));
            case Op::Sub:
                return Number::floating(ops::sub(x, y));
            case Op::Mul:
                return Number::floating(ops::mul(x, y));
            case Op::Eq:
                return Number::boolean(ops::eq(x, y));
            case Op::Ne:
                return Number::boolean(ops::ne(x, y));
            case Op::Lt:
                return Number::boolean(ops::lt(x, y));
            case Op::Le:
                return Number::boolean(ops::le(x, y));
            case Op::Gt:
                return Number::boolean(ops::gt(x, y));
            case Op::Ge:
                return Number::boolean(ops::ge(x, y));
            default:
                break;
        }
    }
    switch (op) {
        case Op::Div: {
            const double divisor = b.as_f64();
            if (!ops::div_defined(divisor)) return {};
            return Number::floating(ops::div(a.as_f64(), divisor));
        }
        case Op::IntDiv: {
            const std::int64_t x = a.as_i64();
            const std::int64_t y = b.as_i64();
            if (!ops::int_div_defined(x, y)) return {};
            return Number::integer(ops::int_div(x, y));
        }
        case Op::Mod: {
            const std::int64_t y = b.as_i64();
            if (!ops::mod_defined(y)) return {};
            return Number::integer(ops::mod(a.as_i64(), y));
        }
        case Op::And:
            return Number::boolean(ops::both(a.truthy(), b.truthy()));
        case Op::Or:
            return Number::boolean(ops::either(a.truthy(), b.truthy()));
        default:
            return {};
    }
}

// The value of a number literal or of a negated one (`-1`), as the walker would compute it;
// nothing for any other expression.
[[nodiscard]] inline std::optional<double> literal_of(const ast::Expr& expression) noexcept {
    if (const auto* number = std::get_if<ast::Number>(&expression.node)) return number->value;
    if (const auto* unary = std::get_if<ast::Unary>(&expression.node);
        unary && unary->op == ast::UnaryOp::Neg)
        if (const auto* number = std::get_if<ast::Number>(&unary->operand->node))
            return ops::neg(number->value);
    return std::nullopt;
}

// A math builtin of one number as its body computes it, `function` being the double function
// behind it: the Float of the function, ABS (`absolute`) of an Integer an Integer (the most
// negative one staying itself), a rounding (`rounding`) the Integer of the rounded double.
[[nodiscard]] inline Number apply_function(double (*function)(double), bool absolute,
                                           bool rounding, Number x) noexcept {
    if (rounding) return Number::integer(saturating_f64_to_i64(function(x.as_f64())));
    if (absolute && x.kind == NumberKind::Integer)
        return x.i >= 0 || x.i == std::numeric_limits<std::int64_t>::min()
                   ? x
                   : Number::integer(ops::neg(x.i));
    return Number::floating(function(x.as_f64()));
}

}  // namespace velto::core::numbers
