// Parser switches that only tests use: the plain backtracking parse without the memo and the
// first-byte fast failures, against which the normal parse must give identical results.
#pragma once

#include "veltocore/grammar/parser.hpp"

namespace velto::core {

struct ParseOptions {
    bool memo = true;
    bool fast_fail = true;
};

ParseResult parse_with_options(Rule start, std::string_view text, const ParseOptions& options);

}  // namespace velto::core
