// The tree walker: expression evaluation, the call statements and calls in expressions, assignment
// targets, and statement execution with its budget, flags, trace and dispatch over the 170
// statement kinds; and the entries that run a program, a routine body or a block.
//
// A run lowers its bodies and blocks (eval/code) and runs them on the executor, which hands the
// statements it does not lower to the walker's dispatch; a run made with Execution::TreeWalker
// walks the tree for everything, as the reference the lowered code must agree with.
//
// The dispatch in execute.cpp calls each kind's handler, an `execute` overload declared in
// statements/handlers.hpp and defined in the family's file under statements/. A handler
// evaluates operands with `evaluate_expression`, runs bodies with `execute_nested_block`, and
// reports failures through `Interpreter::report_runtime_error`.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/code/call.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// ---- expressions
// Never fails towards the caller: an error is reported and a substitute value (Integer 0,
// Float 0.0 for "/") is returned.
[[nodiscard]] Value evaluate_expression(const ast::Expr& expression, Interpreter& interpreter);

// ---- routines
// The single call protocol: a routine, else an element of an array or a member of an object
// named like it. `name` is upper-case.
[[nodiscard]] Value call_routine(std::string_view name, std::span<const ast::Expr> args,
                                 Interpreter& interpreter);
// The same for a name of the program tree (found through its number, without hashing).
[[nodiscard]] Value call_routine(const ast::Name& name, std::span<const ast::Expr> args,
                                 Interpreter& interpreter);
using code::enter_routine_namespace;
using code::lookup_routine;
void define_sub(const ast::SubDef& definition, const ast::SourcePosition& position,
                Interpreter& interpreter);
void define_function(const ast::FunctionDef& definition, const ast::SourcePosition& position,
                     Interpreter& interpreter);
void execute_return(const ast::Return& statement, Interpreter& interpreter);

// ---- assignment
void assign_lvalue(const ast::LValue& target, Value value, Interpreter& interpreter);
[[nodiscard]] Value read_lvalue(const ast::LValue& target, Interpreter& interpreter);
void exec_dim(const std::vector<ast::DimDecl>& decls, Interpreter& interpreter);
void exec_const(const ast::Const& statement, Interpreter& interpreter);
void exec_erase(const ast::Erase& statement, Interpreter& interpreter);
void exec_swap(const ast::Swap& statement, Interpreter& interpreter);
void exec_push(const ast::Name& array, const ast::Expr& value, Interpreter& interpreter);

// ---- statements
void run_program(const ast::Program& program, Interpreter& interpreter);
// A routine body: an unknown GOTO label is reported here.
void execute_block(const ast::Block& block, Interpreter& interpreter);
// A routine body run by a procedure thread: as execute_block, and it also ends before any
// statement of its own list once `stop` is set.
void execute_routine_body(const ast::Block& block, Interpreter& interpreter, const StopFlag* stop);
// A compound statement's body: an unknown GOTO label stays pending for the enclosing block.
void execute_nested_block(const ast::Block& block, Interpreter& interpreter);
// One statement with its start (position, debugger, stop, budget, trace).
void execute_statement(const ast::Statement& statement, Interpreter& interpreter);
// A statement after its start: its handler, with a value limit or a failed allocation
// reported.
void execute_statement_body(const ast::Statement& statement, Interpreter& interpreter);

// The start of every statement: its position recorded for errors and listings.
[[gnu::always_inline]] inline void record_position(const ast::Statement& statement,
                                                   Interpreter& interpreter) {
    const ast::SourcePosition& position = statement.position;
    interpreter.set_position(position.line, position.column);
    if (position.file && position.file.get() != interpreter.recorded_file) [[unlikely]]
        interpreter.set_current_file(position.file);
}

// ---- trace
// The variable names an expression or a target reads, in walking order.
void collect_expression_names(const ast::Expr& expression, std::vector<std::string>& names);
void collect_target_names(const ast::LValue& target, std::vector<std::string>& names);
void trace_statement(Interpreter& interpreter, const ast::Statement& statement,
                     const std::optional<std::string>& source_text);

}  // namespace velto::core
