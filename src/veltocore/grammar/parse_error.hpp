// Building a ParseError: line, column and line text of a byte position, and the message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/grammar/parser.hpp"

namespace velto::core {

// "expected a, b, or c", "unexpected x; expected y", "unknown parsing error".
std::string attempts_message(const std::vector<Rule>& expected,
                             const std::vector<Rule>& unexpected);

// An error at `pos` of `text` with the given message; the lists are sorted and deduplicated.
// `text` may hold ill-formed UTF-8 after `pos`; the line text is then shown sanitised.
ParseError make_parse_error(std::string_view text, std::uint32_t pos, std::vector<Rule> expected,
                            std::vector<Rule> unexpected, std::string message);

}  // namespace velto::core
