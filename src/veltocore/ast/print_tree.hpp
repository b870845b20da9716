// A compact, one-line-per-statement text form of the program tree, for test fixtures, traces
// and debugging. Records print as Kind{field=value, ...}, leaving out absent operands, false
// flags and empty lists; expressions print in fully parenthesised infix form.
//
//   FOR i = 1 TO 10: PRINT i: NEXT   ->  For{variable=I, start=1, end=10, body=[Print{items=[I]}]}
//   x = -a.b(1) + "q"                 ->  Assignment{target=Variable{name=X}, value=((-a.b[1]) +
//   "q")}
#pragma once

#include <string>

#include "veltocore/ast/program.hpp"

namespace velto::ast {

struct PrintOptions {
    // Prefix every statement with "line:column " (and "file:" once the line map named it).
    bool positions = false;
};

// One line per top-level statement, each ended by a line feed.
[[nodiscard]] std::string print_program(const Program& program, PrintOptions options = {});
[[nodiscard]] std::string print_statement(const Statement& statement, PrintOptions options = {});
[[nodiscard]] std::string print_block(const Block& block, PrintOptions options = {});
[[nodiscard]] std::string print_expr(const Expr& expr);

}  // namespace velto::ast
