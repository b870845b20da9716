// Constant evaluation with WGSL's rules for overflow, division and conversion.
#include "veltogfx/wgsl/constant.hpp"

#include <cmath>
#include <limits>

namespace velto::gfx::wgsl {

namespace {

// The switch gives the smallest integer of each kind as int64. Kinds without their own case take
// the full 64-bit range. checked_int, int_op and convert all take their limits from here, so this
// must stay paired with max_of.
std::int64_t min_of(ScalarKind kind) {
    switch (kind) {
        case ScalarKind::i32:
            return std::numeric_limits<std::int32_t>::min();
        case ScalarKind::u32:
            return 0;
        case ScalarKind::boolean:
            return 0;
        default:
            return std::numeric_limits<std::int64_t>::min();
    }
}

// Every limit fits in int64, including 4294967295 for u32, so signed and unsigned kinds can share
// one range check.
std::int64_t max_of(ScalarKind kind) {
    switch (kind) {
        case ScalarKind::i32:
            return std::numeric_limits<std::int32_t>::max();
        case ScalarKind::u32:
            return std::numeric_limits<std::uint32_t>::max();
        case ScalarKind::boolean:
            return 1;
        default:
            return std::numeric_limits<std::int64_t>::max();
    }
}

std::string kind_name(ScalarKind kind) {
    return TypeTable{}.name(Type::of_scalar(kind));
}

// An empty value marks failure, and the text beside it is the message. Callers test the value
// before reading it and pass a failed result on unchanged.
ConstResult out_of_range(ScalarKind kind) {
    return ConstResult{std::nullopt, "the value is out of the range of " + kind_name(kind)};
}

// f32 results are rounded to f32 at every step, as the GPU would.
double round_to(ScalarKind kind, double value) {
    return kind == ScalarKind::f32 ? static_cast<double>(static_cast<float>(value)) : value;
}

bool is_comparison(BinaryOp op) {
    return op == BinaryOp::equal || op == BinaryOp::not_equal || op == BinaryOp::less ||
           op == BinaryOp::less_equal || op == BinaryOp::greater || op == BinaryOp::greater_equal;
}

// The default branch stands for greater_equal, so an op must pass is_comparison before it gets
// here.
template <typename T>
bool compare(BinaryOp op, T a, T b) {
    switch (op) {
        case BinaryOp::equal:
            return a == b;
        case BinaryOp::not_equal:
            return a != b;
        case BinaryOp::less:
            return a < b;
        case BinaryOp::less_equal:
            return a <= b;
        case BinaryOp::greater:
            return a > b;
        default:
            return a >= b;
    }
}

// Both operands are rounded before the arithmetic and the result once more in checked_float.
// Division by zero needs no test of its own: 1.0 / 0.0 gives infinity, which checked_float
// rejects.
ConstResult float_op(BinaryOp op, ScalarKind kind, double a, double b) {
    a = round_to(kind, a);
    b = round_to(kind, b);
    double result = 0.0;
    switch (op) {
        case BinaryOp::add:
            result = a + b;
            break;
        case BinaryOp::subtract:
            result = a - b;
            break;
        case BinaryOp::multiply:
            result = a * b;
            break;
        case BinaryOp::divide:
            result = a / b;
            break;
        case BinaryOp::remainder: {
            // The quotient is truncated towards zero, so the remainder takes the sign of a: for
            // -5.5 and 2.0 the quotient is -2.75, truncated to -2, and the result is -5.5 + 4.0 =
            // -1.5.
            const double quotient = round_to(kind, a / b);
            result = a - b * std::trunc(quotient);
            break;
        }
        default:
            result = 0.0;
    }
    return checked_float(kind, result);
}

ConstResult int_op(BinaryOp op, ScalarKind kind, std::int64_t a, std::int64_t b) {
    // Sums and products are formed in floating point, because overflowing a signed int64 is
    // undefined in C++. For i32, 2147483647 + 1 arrives at checked_int as 2147483648 and is
    // rejected rather than wrapped.
    long double result = 0;
    switch (op) {
        case BinaryOp::add:
            result = static_cast<long double>(a) + b;
            break;
        case BinaryOp::subtract:
            result = static_cast<long double>(a) - b;
            break;
        case BinaryOp::multiply:
            result = static_cast<long double>(a) * b;
            break;
        case BinaryOp::divide:
        case BinaryOp::remainder:
            if (b == 0) return ConstResult{std::nullopt, "integer division by zero"};
            // For i32, -2147483648 / -1 would be 2147483648, one past the maximum. The remainder
            // must be caught here too, since its result of 0 would pass the range check below.
            if (a == min_of(kind) && b == -1) return out_of_range(kind);
            // C++ integer division truncates towards zero, so -7 / 2 is -3 and -7 % 2 is -1.
            result = op == BinaryOp::divide ? a / b : a % b;
            break;
        case BinaryOp::bit_and:
            // No range check is needed: the bitwise and of two values within the kind's range
            // stays within it.
            return ConstResult{make_int(kind, a & b), {}};
        default:
            break;
    }
    return checked_int(kind, result);
}

}  // namespace

ConstValue make_bool(bool value) {
    ConstValue result;
    result.type = Type::of_scalar(ScalarKind::boolean);
    result.i[0] = value ? 1 : 0;
    return result;
}

// The value is stored as given. Code that cannot vouch for the range goes through checked_int
// instead.
ConstValue make_int(ScalarKind kind, std::int64_t value) {
    ConstValue result;
    result.type = Type::of_scalar(kind);
    result.i[0] = value;
    return result;
}

ConstValue make_float(ScalarKind kind, double value) {
    ConstValue result;
    result.type = Type::of_scalar(kind);
    result.f[0] = value;
    return result;
}

ConstValue zero_value(Type type) {
    ConstValue result;
    result.type = type;
    return result;
}

// Component 0 comes with the copy, so the loop starts at 1. Both arrays are filled, which spares
// the caller from knowing which one the kind uses.
ConstValue splat(const ConstValue& scalar, std::uint8_t width) {
    ConstValue result = scalar;
    result.type = Type::of_shape(scalar.type.scalar, width);
    for (int c = 1; c < width; ++c) {
        result.f[c] = scalar.f[0];
        result.i[c] = scalar.i[0];
    }
    return result;
}

// The index is not checked here, so the caller must keep it below the vector's width.
ConstValue component(const ConstValue& vector, int index) {
    ConstValue result;
    result.type = vector.type.element();
    result.f[0] = vector.f[index];
    result.i[0] = vector.i[index];
    return result;
}

ConstResult checked_float(ScalarKind kind, double value) {
    const double rounded = round_to(kind, value);
    // The test follows the rounding because 1e39 is finite as a double but becomes infinity as an
    // f32.
    if (!std::isfinite(rounded)) return out_of_range(kind);
    return ConstResult{make_float(kind, rounded), {}};
}

ConstResult checked_int(ScalarKind kind, long double value) {
    // The range is tested before the cast, since casting a floating value that does not fit in
    // int64 is undefined.
    if (value < static_cast<long double>(min_of(kind)) ||
        value > static_cast<long double>(max_of(kind))) {
        return out_of_range(kind);
    }
    return ConstResult{make_int(kind, static_cast<std::int64_t>(value)), {}};
}

// Components are converted one at a time, and the first that fails makes the whole conversion
// fail. The explicit flag matters only when the target is an integer: it permits saturation and
// bit reinterpretation, where an implicit conversion reports a range error.
ConstResult convert(const ConstValue& value, ScalarKind to, bool explicit_conversion) {
    ConstValue result;
    result.type = value.type.with_scalar(to);
    const ScalarKind from = value.type.scalar;
    for (int c = 0; c < value.type.width; ++c) {
        if (to == ScalarKind::boolean) {
            result.i[c] = value.as_double(c) != 0.0 ? 1 : 0;
        } else if (is_float(to)) {
            const ConstResult converted = checked_float(to, value.as_double(c));
            if (!converted.value) return converted;
            result.f[c] = converted.value->f[0];
        } else if (is_float(from)) {
            // Float to integer: towards zero, saturated at the ends of the range (WGSL's
            // conversion, also what the emitted GLSL does at run time).
            const double truncated = std::trunc(value.f[c]);
            const double low = static_cast<double>(min_of(to));
            const double high = static_cast<double>(max_of(to));
            if (!explicit_conversion && (truncated < low || truncated > high))
                return out_of_range(to);
            // The ends are compared before the cast, so the cast only sees values strictly inside
            // the range. An explicit conversion of 3e9 to i32 gives 2147483647, and -1.5 to u32
            // gives 0.
            result.i[c] = truncated <= low    ? min_of(to)
                          : truncated >= high ? max_of(to)
                                              : static_cast<std::int64_t>(truncated);
        } else if (explicit_conversion && from != ScalarKind::abstract_int &&
                   from != ScalarKind::boolean) {
            // Between i32 and u32 the bits are kept.
            const auto bits = static_cast<std::uint32_t>(value.i[c]);
            // An i32 of -1 becomes 4294967295 as u32, and converting that back gives -1.
            result.i[c] = to == ScalarKind::i32 ? static_cast<std::int32_t>(bits)
                                                : static_cast<std::int64_t>(bits);
        } else {
            // Abstract integers and booleans are checked by value even when the conversion is
            // explicit, so an abstract -1 does not become a u32.
            const ConstResult converted = checked_int(to, value.i[c]);
            if (!converted.value) return converted;
            result.i[c] = converted.value->i[0];
        }
    }
    return ConstResult{result, {}};
}

ConstResult evaluate_unary(UnaryOp op, const ConstValue& operand) {
    ConstValue result = operand;
    for (int c = 0; c < operand.type.width; ++c) {
        if (op == UnaryOp::logical_not) {
            result.i[c] = operand.i[c] == 0 ? 1 : 0;
        } else if (operand.uses_float()) {
            result.f[c] = -operand.f[c];
        } else {
            // Negating in floating point keeps the i32 minimum representable: -2147483648 becomes
            // 2147483648, which checked_int then rejects.
            const ConstResult negated =
                checked_int(operand.type.scalar, -static_cast<long double>(operand.i[c]));
            if (!negated.value) return negated;
            result.i[c] = negated.value->i[0];
        }
    }
    return ConstResult{result, {}};
}

// Both operands must already have the same scalar kind, because the kind and the choice of array
// are read from the left one alone. Widths must match unless one side is a scalar, which is
// splatted to the other's width.
ConstResult evaluate_binary(BinaryOp op, const ConstValue& lhs, const ConstValue& rhs) {
    if (op == BinaryOp::logical_and)
        return ConstResult{make_bool(lhs.i[0] != 0 && rhs.i[0] != 0), {}};
    if (op == BinaryOp::logical_or)
        return ConstResult{make_bool(lhs.i[0] != 0 || rhs.i[0] != 0), {}};
    const std::uint8_t width = std::max(lhs.type.width, rhs.type.width);
    const ConstValue a = lhs.type.width == width ? lhs : splat(lhs, width);
    const ConstValue b = rhs.type.width == width ? rhs : splat(rhs, width);
    const ScalarKind kind = a.type.scalar;
    ConstValue result;
    // A comparison keeps the width but yields booleans, so two three-component vectors give three
    // results.
    result.type = Type::of_shape(is_comparison(op) ? ScalarKind::boolean : kind, width);
    for (int c = 0; c < width; ++c) {
        if (is_comparison(op)) {
            result.i[c] =
                (a.uses_float() ? compare(op, a.f[c], b.f[c]) : compare(op, a.i[c], b.i[c])) ? 1
                                                                                             : 0;
            continue;
        }
        const ConstResult part =
            a.uses_float() ? float_op(op, kind, a.f[c], b.f[c]) : int_op(op, kind, a.i[c], b.i[c]);
        // One failing component fails the whole operation: adding 1 to the i32 pair (1,
        // 2147483647) returns the error from the second component.
        if (!part.value) return part;
        result.f[c] = part.value->f[0];
        result.i[c] = part.value->i[0];
    }
    return ConstResult{result, {}};
}

}  // namespace velto::gfx::wgsl
