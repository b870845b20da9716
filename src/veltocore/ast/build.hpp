// Entry points that turn a parse of the `program` rule into the program tree. The player's runs
// and the debug adapter call build_program_with_line_map after preprocessing; the embedded splash
// program, which has no line map, calls build_program. A tree that cannot be built comes back as
// an error value: a statement the builders refuse (such as a file handle above 255, reported with
// its place), or an internal error whose text begins "internal error: entered unreachable code".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "veltobase/result.hpp"
#include "veltocore/ast/program.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltocore/preprocess/line_map.hpp"

namespace velto::ast {

// `tree` must come from parse(Rule::program, ...); its first pair is the program pair. Every
// statement gets the line and column of its first character in the parsed text and no file.
[[nodiscard]] velto::Result<Program> build_program(const core::ParseTree& tree);

// The same, then every statement, at any depth, takes its file and line from `line_map`; a
// statement whose line the map does not hold keeps its position.
[[nodiscard]] velto::Result<Program> build_program_with_line_map(const core::ParseTree& tree,
                                                                 const core::LineMap& line_map);

// A tree that cannot be built: the message, and the place of the statement it is about (file and
// line through the line map when it holds the line; line 0 for an internal error).
struct BuildRefusal {
    std::string message;
    std::optional<std::string> file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// build_program_with_line_map with the place apart from the message (which then names none).
[[nodiscard]] std::variant<Program, BuildRefusal> build_program_placed(
    const core::ParseTree& tree, const core::LineMap& line_map);

// Gives `statement` and every statement nested in it the file and line of its line-map entry.
void apply_line_map(Statement& statement, const core::LineMap& line_map);

}  // namespace velto::ast
