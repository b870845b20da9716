// LEN and ASC as the plain functions of a text they are, so that arithmetic can apply them to a
// text variable in place, without an argument list or a copy of the text.
#pragma once

#include <cstdint>
#include <string_view>

#include "veltocore/eval/state/function_table.hpp"

namespace velto::core {

// The measure behind a builtin body (TextMeasure, in the routine table's header), or null when
// the body is not one of those builtins; a Callable keeps its own as text_measure.
[[nodiscard]] TextMeasure text_measure_of(BuiltinBody body) noexcept;

// INSTR of two Strings: where `needle` first lies in `haystack`, counted in bytes from 1; 0
// where it does not.
using TextSearch = std::int64_t (*)(std::string_view haystack, std::string_view needle) noexcept;

// The search behind a builtin body, or null when the body is not INSTR's of two arguments.
[[nodiscard]] TextSearch text_search_of(BuiltinArgsBody body) noexcept;

}  // namespace velto::core
