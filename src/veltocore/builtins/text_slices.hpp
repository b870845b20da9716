// LEFT$, RIGHT$ and MID$ as the plain functions of a text they are: the part of the text each
// takes, so that an assignment can copy that part into its target's own buffer without an
// argument list or a new text in between.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "veltocore/eval/state/function_table.hpp"

namespace velto::core {

// The slice behind a builtin body (TextSlice, in the routine table's header), or null when the
// body is not one of those builtins; a Callable keeps its own as text_slice.
[[nodiscard]] TextSlice text_slice_of(BuiltinArgsBody body) noexcept;

// UCASE$ and LCASE$ of a String: the text in the other letters.
using TextCasing = std::string (*)(std::string_view text);

// The casing behind a builtin body, or null when the body is not one of those builtins.
[[nodiscard]] TextCasing text_casing_of(BuiltinArgsBody body) noexcept;

}  // namespace velto::core
