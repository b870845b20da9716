// The Velto BASIC parser: runs the generated grammar over a whole source text from a start rule
// and hands back either the tree of token pairs or the farthest failure with its six-line text.
// The game start, --validate, the debug adapter and the program-tree builders call `parse`;
// it keeps no global state and may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltocore/grammar/rule.hpp"  // generated: enum class Rule, rule_name(), rule_kind()

namespace velto::core {

// One token pair of the parse tree: a rule, its byte span [start, end) in the parsed text, and
// the pairs of the rules matched inside it, in text order.
struct Pair {
    Rule rule;
    std::uint32_t start;
    std::uint32_t end;
    std::vector<Pair> inner;
};

// Both counted from 1; the column counts characters (Unicode scalar values), not bytes.
struct LineCol {
    std::size_t line;
    std::size_t column;
};

// A successful parse: the top-level pairs and the text they point into.
class ParseTree {
  public:
    ParseTree(std::shared_ptr<const std::string> source, std::vector<Pair> pairs);

    [[nodiscard]] const std::vector<Pair>& pairs() const { return pairs_; }
    [[nodiscard]] std::string_view text(const Pair& pair) const;
    // Line and column of a byte offset; LF, CR LF and a lone CR each end a line.
    [[nodiscard]] LineCol line_col(std::uint32_t byte) const;
    [[nodiscard]] const std::shared_ptr<const std::string>& source() const { return source_; }

  private:
    std::shared_ptr<const std::string> source_;
    std::vector<Pair> pairs_;
    std::vector<std::uint32_t> line_starts_;  // byte offset of the first byte of every line
};

// A failed parse, positioned at the farthest point any rule reached.
struct ParseError {
    std::uint32_t pos = 0;
    std::size_t line = 1;
    std::size_t column = 1;
    // The line holding the position as the display shows it: line breaks removed, or shown as
    // "␍" and "␊" when the position stands on one.
    std::string line_text;
    std::vector<Rule> expected;    // sorted by rule number, no repeats
    std::vector<Rule> unexpected;  // sorted by rule number, no repeats
    std::string message;           // "expected ...", "unexpected ...; expected ...", ...

    // The six lines (" --> L:C", " |", "L | text", " | ^---", " |", " = message"), joined by
    // line feeds, without a final one.
    [[nodiscard]] std::string display() const;
};

using ParseResult = std::variant<ParseTree, ParseError>;

// Parses the whole text from `start`. With a normal or atomic start rule the tree holds exactly
// one top-level pair; with a silent one it holds that rule's inner pairs. Invalid UTF-8, input
// too large for 32-bit offsets and nesting beyond the depth limit come back as a ParseError.
[[nodiscard]] ParseResult parse(Rule start, std::string_view text);

}  // namespace velto::core
