// Parser switches that only tests and benchmarks use: the plain backtracking parse without the
// memo and the first-byte fast failures, against which the normal parse must give identical
// results, and the counts of the work a parse did.
#pragma once

#include <cstdint>

#include "veltocore/grammar/parser.hpp"

namespace velto::core {

struct ParseStats {
    std::uint64_t rule_calls = 0;     // rule bodies entered (memo hits and fast failures excluded)
    std::uint32_t deepest = 0;        // the deepest nesting of rule calls
    std::uint64_t pairs_written = 0;  // pairs queued or copied into the memo
};

struct ParseOptions {
    bool memo = true;
    bool fast_fail = true;
    ParseStats* stats = nullptr;  // filled in when given
    // More rule calls than this end the parse with "work budget exceeded".
    std::uint64_t rule_call_budget = UINT64_MAX;
};

ParseResult parse_with_options(Rule start, std::string_view text, const ParseOptions& options);

}  // namespace velto::core
