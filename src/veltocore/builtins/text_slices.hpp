// LEFT$, RIGHT$ and MID$ as the plain functions of a text they are: the part of the text each
// takes, so that an assignment can copy that part into its target's own buffer without an
// argument list or a new text in between.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "veltocore/eval/state/function_table.hpp"

namespace velto::core {

// The part of `text` a builtin takes, given its number arguments after the text (each as
// Value::to_i64 gives it, in call order); `ascii` says the text has no byte above 127. The
// part lies inside `text`.
using TextSlice = std::string_view (*)(std::string_view text, bool ascii,
                                       const std::int64_t* numbers) noexcept;

// The slice behind a builtin body, or null when the body is not one of those builtins.
[[nodiscard]] TextSlice text_slice_of(BuiltinArgsBody body) noexcept;

// UCASE$ and LCASE$ of a String: the text in the other letters.
using TextCasing = std::string (*)(std::string_view text);

// The casing behind a builtin body, or null when the body is not one of those builtins.
[[nodiscard]] TextCasing text_casing_of(BuiltinArgsBody body) noexcept;

}  // namespace velto::core
