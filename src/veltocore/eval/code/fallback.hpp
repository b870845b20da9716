// The one way from lowered code into the tree walker: what the lowering pass leaves to it,
// decided when a body is lowered, never while a statement runs. The walker (eval/walker)
// defines these; the code only declares them, so that it includes nothing of the walker.
//
// - a statement kind that is not lowered: its own work (the statement start is the code's);
// - an expression of a kind that is not lowered, evaluated whole;
// - an assignment target nested deeper than a variable's cell or member, given its value;
// - the trace line of a statement;
// - a block on the walker alone, for runs that ask for it.
#pragma once

#include <optional>
#include <string>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core::code {

void walk_statement(const ast::Statement& statement, Interpreter& interpreter);
[[nodiscard]] Value walk_expression(const ast::Expr& expression, Interpreter& interpreter);
void walk_store(const ast::LValue& target, Value value, Interpreter& interpreter);
void walk_trace(const ast::Statement& statement, Interpreter& interpreter);
void walk_block(const ast::Block& block, Interpreter& interpreter);

}  // namespace velto::core::code
