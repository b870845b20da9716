// The one-argument float builtins (SQR, SIN, COS, TAN, ATN, ASIN, ACOS, EXP, LOG, LOG10, ABS) as
// the plain functions of a double they are on a Float, so that compiled arithmetic can call them
// directly; and the rounding builtins (INT, FIX, FLOOR, CEIL, ROUND), whose Integer is the
// whole double such a function gives, where that double is exact.
#pragma once

#include "veltocore/eval/state/function_table.hpp"

namespace velto::core {

using FloatFunction = double (*)(double);

// The function behind a builtin body, or null when the body is not one of those builtins.
[[nodiscard]] FloatFunction float_function_of(BuiltinBody body) noexcept;
// The function behind a rounding builtin's body, or null.
[[nodiscard]] FloatFunction rounding_function_of(BuiltinBody body) noexcept;
// SQR's function, which compiled code may compute in place.
[[nodiscard]] FloatFunction square_root_function() noexcept;
// ABS's function: ABS keeps an Integer argument an Integer, where the others give a Float; on
// the exact double of an Integer it gives the exact double of the Integer's ABS, so compiled
// code may take it over Integers that stay below 2^53.
[[nodiscard]] FloatFunction absolute_function() noexcept;

// The NumberFunction of a builtin body (a Callable keeps its own as number_function).
[[nodiscard]] inline NumberFunction number_function_of(BuiltinBody body) noexcept {
    if (const FloatFunction function = float_function_of(body))
        return {function, function == absolute_function(), false};
    return {rounding_function_of(body), false, true};
}

}  // namespace velto::core
