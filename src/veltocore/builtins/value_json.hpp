// Values written as compact JSON text, for SERIALIZE$ and SAVEJSON. Texts are escaped so that
// the output always reads back (control characters as \u00XX, malformed UTF-8 as U+FFFD); NaN,
// ranges and mutations, which JSON cannot hold, are null; arrays of several dimensions are
// nested row arrays; a structure that contains itself, or nests deeper than the reader accepts,
// is cut off with null there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "veltocore/value/value.hpp"

namespace velto::core {

[[nodiscard]] std::string value_to_json(const Value& value);
void append_value_json(std::string& out, const Value& value);

// `"name":value` for one member, the name lower-cased; none when the object holds no such member.
[[nodiscard]] std::optional<std::string> format_json_member(const Object& object,
                                                            std::string_view name);

// A JSON string literal, quotes included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace velto::core
