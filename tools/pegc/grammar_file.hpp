// The grammar as velto_pegc reads it: rule definitions in PEG notation, parsed into expression
// trees, and the checks that the rule set matches the fixed list of rule names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velto::pegc {

enum class RuleKind { normal, silent, atomic, silent_atomic };

enum class NodeKind {
    choice,
    sequence,
    optional,
    star,
    plus,
    positive_lookahead,
    negative_lookahead,
    literal,              // exact bytes
    insensitive_literal,  // ASCII case-insensitive bytes
    range,                // one code point in [low, high]
    reference,            // another rule
    any,
    newline,
    start_of_input,
    end_of_input,  // only inside the definition of EOI itself
    placeholder,   // a rule whose family is not written yet: always fails
};

struct Node {
    NodeKind kind;
    std::vector<std::unique_ptr<Node>> children;
    std::string text;  // literal bytes or referenced rule name
    std::uint32_t low = 0, high = 0;
    int line = 0;  // source line, for messages
};

struct RuleDef {
    std::string name;
    RuleKind kind = RuleKind::normal;
    std::unique_ptr<Node> body;
    std::string file;
    int line = 0;
};

// Reads every definition of one grammar file and appends it to `rules`. Returns false and
// writes "file:line: message" lines to `errors` on a malformed file.
bool read_grammar_file(const std::string& path, std::vector<RuleDef>& rules,
                       std::vector<std::string>& errors);

struct CheckOptions {
    bool allow_placeholders = true;
};

// Checks the rule set against the ordered name list: same count, same names in the same order,
// every reference resolved, placeholders only where allowed.
bool check_grammar(const std::vector<RuleDef>& rules, const std::vector<std::string>& names,
                   const CheckOptions& options, std::vector<std::string>& errors);

}  // namespace velto::pegc
