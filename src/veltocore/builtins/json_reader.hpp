// Strict reading of JSON text into values, for DESERIALIZE$ and LOADJSON: exactly one RFC 8259
// document, no comments, trailing commas or raw control characters, numbers that overflow a
// double refused, nesting limited to 127 levels, the last of repeated member names kept.
#pragma once

#include <cstddef>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core {

// Arrays and objects nested this deep or deeper are refused.
inline constexpr std::size_t kJsonNestingLimit = 128;

// The value of a JSON document (null and false give Integer 0, true Integer 1, integers that fit
// 64 bits Integers, other numbers Floats, arrays one-dimensional Arrays, objects Objects with
// upper-cased member names inserted in ascending byte order of the names as written). The error
// text names the fault with its line and column.
[[nodiscard]] Result<Value> json_to_value_of_string(std::string_view text);

}  // namespace velto::core
