// Values of constant expressions. Abstract literals are evaluated here, so that `7 / 2` used as
// an f32 is 3.0 as WGSL says, and constants reach the GLSL text already folded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "veltogfx/wgsl/syntax_tree.hpp"
#include "veltogfx/wgsl/types.hpp"

namespace velto::gfx::wgsl {

// A scalar or vector value. Float kinds use `f`, the others `i` (bool as 0 or 1).
struct ConstValue {
    Type type;
    std::array<double, 4> f{};
    std::array<std::int64_t, 4> i{};

    [[nodiscard]] bool uses_float() const { return is_float(type.scalar); }
    [[nodiscard]] double as_double(int component) const {
        return uses_float() ? f[component] : static_cast<double>(i[component]);
    }
};

[[nodiscard]] ConstValue make_bool(bool value);
[[nodiscard]] ConstValue make_int(ScalarKind kind, std::int64_t value);
[[nodiscard]] ConstValue make_float(ScalarKind kind, double value);
// The zero value of a scalar or vector type.
[[nodiscard]] ConstValue zero_value(Type type);
[[nodiscard]] ConstValue splat(const ConstValue& scalar, std::uint8_t width);
[[nodiscard]] ConstValue component(const ConstValue& vector, int index);

// Each of these returns the error text when WGSL makes the evaluation a compile error (an
// overflow, a division by zero, a value out of the target's range), else the value.
struct ConstResult {
    std::optional<ConstValue> value;
    std::string error;
};

// An abstract value used as a concrete type of the same shape (or an explicit conversion when
// `explicit_conversion`: float to integer truncates and saturates, anything to bool tests 0).
[[nodiscard]] ConstResult convert(const ConstValue& value, ScalarKind to, bool explicit_conversion);
[[nodiscard]] ConstResult evaluate_unary(UnaryOp op, const ConstValue& operand);
// Operands already have one element type; a scalar meets a vector component-wise.
[[nodiscard]] ConstResult evaluate_binary(BinaryOp op, const ConstValue& lhs,
                                          const ConstValue& rhs);
// A float or integer result checked for the range of its kind.
[[nodiscard]] ConstResult checked_float(ScalarKind kind, double value);
[[nodiscard]] ConstResult checked_int(ScalarKind kind, long double value);

}  // namespace velto::gfx::wgsl
