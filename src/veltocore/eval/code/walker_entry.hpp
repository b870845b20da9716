// The tree walker as the compiled code sees it: the few entries it falls back on for what it
// does not cover (an expression or a statement it has no instruction for, the general call, the
// rest of a block handed over). They are defined in eval/walker/; declaring them here keeps the
// compiled code from including the walker's headers, so the dependencies run one way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// ---- expressions
// Never fails towards the caller: an error is reported and a substitute value (Integer 0,
// Float 0.0 for "/") is returned.
[[nodiscard]] Value evaluate_expression(const ast::Expr& expression, Interpreter& interpreter);
// A Binary node the general way, for a caller that has just tried its compiled form.
[[nodiscard]] Value evaluate_binary_uncompiled(const ast::Binary& node, Interpreter& interpreter);

// A binary operator on two evaluated operands, as a Binary node gives it (errors reported).
[[nodiscard]] Value combine_values(ast::BinaryOp op, const Value& left, const Value& right,
                                   Interpreter& interpreter);

// to_i64 of the expression's value; a pure number is computed without building a Value.
[[nodiscard]] std::int64_t evaluate_integer(const ast::Expr& expression, Interpreter& interpreter);

// The cell of array(args...) read in place (see Value::peek_element), when every index is a
// number computed without side effects; null otherwise, and the caller reads the ordinary way.
// The array must be an Array.
[[nodiscard]] const Value* peek_array_cell(const Value& array, std::span<const ast::Expr> args,
                                           Interpreter& interpreter);

// ---- routines
// The single call protocol: a routine, else an element of an array or a member of an object
// named like it. `name` is upper-case.
[[nodiscard]] Value call_routine(std::string_view name, std::span<const ast::Expr> args,
                                 Interpreter& interpreter);
// The same for a name of the program tree (found through its number, without hashing).
[[nodiscard]] Value call_routine(const ast::Name& name, std::span<const ast::Expr> args,
                                 Interpreter& interpreter);
// A call whose arguments the caller has evaluated already, in its own scope and left to right;
// `args` are their expressions (a BYREF parameter given a plain variable aliases it). The
// argument count is checked here; the values are moved from.
[[nodiscard]] Value call_with_arguments(const Callable& routine, std::span<const ast::Expr> args,
                                        std::span<Value> values, Interpreter& interpreter);
// The routine under the current namespace first, then under the name as given.
[[nodiscard]] const Callable* lookup_routine(std::string_view name, Interpreter& interpreter);
[[nodiscard]] const Callable* lookup_routine(const ast::Name& name, Interpreter& interpreter);

// ---- assignment
void assign_lvalue(const ast::LValue& target, Value value, Interpreter& interpreter);

// ---- statements
// A routine body: an unknown GOTO label is reported here.
void execute_block(const ast::Block& block, Interpreter& interpreter);
// A compound statement's body: an unknown GOTO label stays pending for the enclosing block.
void execute_nested_block(const ast::Block& block, Interpreter& interpreter);
// execute_nested_block from the statement at `first` on.
void execute_nested_block_from(const ast::Block& block, Interpreter& interpreter,
                               std::size_t first);
// The rest of a block after the statement before `next` (or at the label of a pending GOTO):
// for register code that hands a block over to the tree walker. `outermost` for a routine's own
// body, where an unknown label is reported.
void resume_block(const ast::Block& block, Interpreter& interpreter, std::size_t next,
                  bool outermost);
// A statement after its start (see statement_start.hpp; also the debugger and trace): its
// handler, with a value limit or a failed allocation reported.
void execute_statement_body(const ast::Statement& statement, Interpreter& interpreter);
// A value too large to make, or memory run out, while a statement ran: reported as the
// statement executor reports it.
[[gnu::cold, gnu::noinline]] void report_value_limit(Interpreter& interpreter,
                                                     std::string_view message);

}  // namespace velto::core
