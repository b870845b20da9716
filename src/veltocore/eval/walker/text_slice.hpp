// `P$ = MID$(S$, I, 8)`, `LEFT$` and `RIGHT$` of a text variable: the part taken straight from
// the source's text, with the number arguments computed as numbers, and when assigned to a
// variable written into the target's own buffer while nothing else holds it. Gives what the call
// and the assignment give the general way, or declines before anything has happened.
#pragma once

#include <span>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// NAME = SLICE(SOURCE, numbers ...) for a call of the shape has_slice_shape gives. False, with
// nothing evaluated or changed, when the name is not one of those builtins (a program's own
// routine of the name wins), the argument count is wrong, an argument is more than plain
// arithmetic or reports an error, SOURCE holds no text, or a namespace is in force: the
// general way then does it all and reports what it has to.
bool assign_text_slice(const ast::Name& target, const ast::Call& call, Interpreter& interpreter);
// assign_text_slice for a call whose name gave the builtin `routine`, outside a namespace.
bool assign_builtin_slice(const Callable& routine, const ast::Name& target, const ast::Call& call,
                          Interpreter& interpreter);

// SLICE(SOURCE, numbers ...) as a value, for a call of the builtin `routine` with arguments of
// the shape has_slice_shape gives, their count checked: the part as a new text (or SOURCE's own
// when it is the whole), the numbers computed as numbers. False, with nothing evaluated, when
// `routine` is no slice or the general way must evaluate the arguments.
bool evaluate_text_slice(const Callable& routine, std::span<const ast::Expr> args,
                         Interpreter& interpreter, Value& out);

// Two or three arguments, the first a plain variable, told from the tree alone.
[[nodiscard, gnu::always_inline]] inline bool has_slice_shape(
    std::span<const ast::Expr> args) noexcept {
    return (args.size() == 2 || args.size() == 3) &&
           ast::expr_kind(args[0].node) == ast::ExprKind::Variable;
}

// The assignment through assign_text_slice when it has the shape; false otherwise.
[[nodiscard, gnu::always_inline]] inline bool assign_text_call(const ast::Assignment& assignment,
                                                               Interpreter& interpreter) {
    const auto* call = std::get_if<ast::Call>(&assignment.value.node);
    if (!call || !has_slice_shape(call->args)) return false;
    const auto* variable = std::get_if<ast::LValue::Variable>(&assignment.target.node);
    return variable && assign_text_slice(variable->name, *call, interpreter);
}

}  // namespace velto::core
