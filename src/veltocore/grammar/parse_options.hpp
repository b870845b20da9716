// Parser switches that only tests use: the plain backtracking parse without the memo, against
// which the memoised parse must give identical trees and errors.
#pragma once

#include "veltocore/grammar/parser.hpp"

namespace velto::core {

struct ParseOptions {
    bool memo = true;
};

ParseResult parse_with_options(Rule start, std::string_view text, const ParseOptions& options);

}  // namespace velto::core
