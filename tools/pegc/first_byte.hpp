// First-byte analysis: for each rule and each possible next byte (or the end of the input),
// whether calling the rule there surely fails without consuming anything, and if so which
// error records it leaves and how deep its rule calls nest. The generated recognizers use it
// to fail at once with exactly the records the full evaluation would leave.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "grammar_file.hpp"

namespace velto::pegc {

constexpr int kEndOfInput = 256;  // the "byte" at the end of the text
constexpr int kByteCount = 257;

struct FailSignature {
    std::vector<int> records;  // rule numbers, in record order
    int depth = 0;             // deepest nesting of rule calls during the evaluation
    bool operator<(const FailSignature& o) const {
        return depth != o.depth ? depth < o.depth : records < o.records;
    }
    bool operator==(const FailSignature& o) const {
        return depth == o.depth && records == o.records;
    }
};

// For one rule: per byte, 0 for "evaluate normally", or 1 + an index into `signatures`.
struct RuleFastFail {
    std::vector<FailSignature> signatures;
    std::vector<int> by_byte;  // kByteCount entries
};

// Runs the analysis over the whole checked grammar; the result is indexed by rule number.
std::vector<RuleFastFail> analyse_first_bytes(const std::vector<RuleDef>& rules);

}  // namespace velto::pegc
