// The shader language's functions as WGSL: one row per function with the text it becomes, the
// number of arguments that text uses, and what a call with fewer arguments gives.
#pragma once

#include <cstdint>
#include <string_view>

#include "veltocore/ast/media_records.hpp"

namespace velto::core {

enum class ShortCall : std::uint8_t {
    Whole,      // the fallback text stands for the whole call
    PadEach,    // each missing argument is the fallback text
    FirstOnly,  // the first argument alone; the fallback text without any
    Random,     // RND: a one-argument form, the fallback text without any
};

struct ShaderFunctionForm {
    ast::ShaderFunc func;
    std::string_view wgsl;  // "{}" for each argument used, in order
    std::uint8_t arguments;
    ShortCall short_call;
    std::string_view fallback;
    // The arguments stand as operands of * or / in the text, so a sum needs its parentheses.
    bool factors = false;
};

// The row of a function; every function of ast::ShaderFunc has one.
[[nodiscard]] const ShaderFunctionForm& shader_function_form(ast::ShaderFunc func);

// RND with one argument.
inline constexpr std::string_view kRandomOneArgument = "fract(sin({} * 78.233) * 43758.5453)";

}  // namespace velto::core
