// `P$ = MID$(S$, I, 8)`, `LEFT$` and `RIGHT$` of a text variable assigned to a variable: the part
// taken straight from the source's text and written into the target's own buffer when nothing
// else holds it, with the number arguments computed as numbers. Gives what the call and the
// assignment give the general way, or declines before anything has happened.
#pragma once

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/interpreter.hpp"

namespace velto::core {

// NAME = SLICE(SOURCE, numbers ...) for a call of the shape has_slice_shape gives. False, with
// nothing evaluated or changed, when the name is not one of those builtins (a program's own
// routine of the name wins), the argument count is wrong, an argument is more than plain
// arithmetic or reports an error, SOURCE holds no text, or a namespace is in force: the
// general way then does it all and reports what it has to.
bool assign_text_slice(const ast::Name& target, const ast::Call& call, Interpreter& interpreter);

// A call of two or three arguments whose first is a plain variable, told from the tree alone.
[[nodiscard, gnu::always_inline]] inline bool has_slice_shape(const ast::Call& call) noexcept {
    const std::size_t count = call.args.size();
    return (count == 2 || count == 3) &&
           ast::expr_kind(call.args[0].node) == ast::ExprKind::Variable;
}

// The assignment through assign_text_slice when it has the shape; false otherwise.
[[nodiscard, gnu::always_inline]] inline bool assign_text_call(const ast::Assignment& assignment,
                                                               Interpreter& interpreter) {
    const auto* call = std::get_if<ast::Call>(&assignment.value.node);
    if (!call || !has_slice_shape(*call)) return false;
    const auto* variable = std::get_if<ast::LValue::Variable>(&assignment.target.node);
    return variable && assign_text_slice(variable->name, *call, interpreter);
}

}  // namespace velto::core
