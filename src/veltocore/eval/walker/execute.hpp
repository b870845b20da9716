// Running the program tree: expression evaluation, the call protocol, assignment targets, and
// statement execution with its budget, flags, trace and dispatch over the 170 statement kinds.
//
// The dispatch in execute.cpp calls each kind's handler, an `execute` overload declared in
// statements/handlers.hpp and defined in the family's file under statements/. A handler
// evaluates operands with `evaluate_expression`, runs bodies with `execute_nested_block`, and
// reports failures through `Interpreter::report_runtime_error`.
#pragma once

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/code/routine_body.hpp"
#include "veltocore/eval/code/statement_start.hpp"
#include "veltocore/eval/code/walker_entry.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// The entries the compiled code falls back on (evaluate_expression, call_routine, assign_lvalue,
// execute_nested_block ...) are declared in eval/code/walker_entry.hpp and defined here.

// ---- routines
// The body of a routine that assigns_result_only, run as run_routine_body runs it, on the call's
// own scope (parameters bound). True with the assigned value in `result` when the assignment would
// have made a local of the routine's name in that scope, which the call would read back as its
// implicit result and then drop: the value is handed over instead. False when the body ran the
// general way, and the caller reads the result as after run_routine_body.
[[nodiscard]] bool run_result_assignment(const Callable& routine, Interpreter& interpreter,
                                         Value& result);
// Off (a run option, see CodePaths), such routines run their body as any other: for comparing
// the two.
[[nodiscard]] inline bool result_hand_over_enabled(Interpreter& interpreter) noexcept {
    return interpreter.shared().code_paths.result_hand_over;
}
// Switches to the namespace of a dotted routine name; returns the namespace current before.
std::optional<std::string> enter_routine_namespace(Interpreter& interpreter,
                                                   std::string_view routine_name);
void define_sub(const ast::SubDef& definition, const ast::SourcePosition& position,
                Interpreter& interpreter);
void define_function(const ast::FunctionDef& definition, const ast::SourcePosition& position,
                     Interpreter& interpreter);
void execute_return(const ast::Return& statement, Interpreter& interpreter);

// ---- assignment
// `NAME = NAME + X` (or `NAME + X + Y ...`) with NAME holding a String: the texts of X, Y ...
// appended to the variable's text where it is when nothing else shares that text, else the
// assignment as the general way makes it. False, with nothing evaluated, for any other shape or
// when NAME holds no String or needs more than a plain read.
bool append_to_text_variable(const ast::Name& target, const ast::Binary& value,
                             Interpreter& interpreter);
// The shape append_to_text_variable takes (NAME + X, NAME + X + Y ..., four pieces at most),
// told from the tree alone: every other assignment that did not compile pays a few
// comparisons for the look, not a call.
[[nodiscard, gnu::always_inline]] inline bool has_append_shape(const ast::Name& target,
                                                               const ast::Binary& value) noexcept {
    const ast::Binary* node = &value;
    for (int pieces = 0; pieces < 4; ++pieces) {
        if (node->op != ast::BinaryOp::Add) return false;
        if (const auto* left = std::get_if<ast::Variable>(&node->left->node))
            return left->name == target;
        node = std::get_if<ast::Binary>(&node->left->node);
        if (!node) return false;
    }
    return false;
}
[[nodiscard]] Value read_lvalue(const ast::LValue& target, Interpreter& interpreter);
void exec_dim(const std::vector<ast::DimDecl>& decls, Interpreter& interpreter);
void exec_const(const ast::Const& statement, Interpreter& interpreter);
void exec_erase(const ast::Erase& statement, Interpreter& interpreter);
void exec_swap(const ast::Swap& statement, Interpreter& interpreter);
void exec_push(const ast::Name& array, const ast::Expr& value, Interpreter& interpreter);

// ---- statements
void run_program(const ast::Program& program, Interpreter& interpreter);
// A routine body run by a procedure thread: as execute_block, and it also ends before any
// statement once `stop` is set.
void execute_routine_body(const ast::Block& block, Interpreter& interpreter, const StopFlag* stop);
// The passes of a FOR loop whose variable is the calling thread's local `binding` (the
// innermost binding of its name for the whole loop): from `value`, stepping by `step`, until
// it passes `end`, the body ends the loop, or the run stops. The body runs in place, so that a
// short body does not pay a call per pass, and from its register code when it has one.
void run_for_passes(const ast::For& loop, Interpreter& interpreter, std::int32_t binding,
                    double value, double end, double step);
void execute_statement(const ast::Statement& statement, Interpreter& interpreter);

// ---- trace
// The variable names an expression or a target reads, in walking order.
void collect_expression_names(const ast::Expr& expression, std::vector<std::string>& names);
void collect_target_names(const ast::LValue& target, std::vector<std::string>& names);
void trace_statement(Interpreter& interpreter, const ast::Statement& statement,
                     const std::optional<std::string>& source_text);

}  // namespace velto::core
