// Comparisons of two texts read in place: `P$ < "M"`, `A$ = B$`. A text literal or a plain
// variable holding a text is compared where its bytes are, without a Value made for either side
// or for the truth; any other operand leaves the comparison to the general way.
#pragma once

#include <string_view>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/ops/kernels.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// The text of a literal, or of a plain variable that holds one and needs nothing more than a
// plain read; false, with nothing read, for anything else (a number, a call, a pseudo-variable).
[[nodiscard, gnu::always_inline]] inline bool text_in_place(const ast::Expr& expression,
                                                            Interpreter& interpreter,
                                                            std::string_view& out) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::String:
            out = std::get_if<ast::String>(&node)->text;
            return true;
        case ast::ExprKind::Variable: {
            const Value* value = interpreter.peek_variable(std::get_if<ast::Variable>(&node)->name);
            if (!value || !value->is_string()) return false;
            out = value->as_text();
            return true;
        }
        default:
            return false;
    }
}

// The comparison `node` of two texts read in place, as the general comparison of two Strings
// gives it (bytes compared unsigned); false, with nothing evaluated, when it is no comparison or
// an operand is not such a text. Reads have no effect, so their order does not matter.
[[nodiscard, gnu::always_inline]] inline bool compare_texts_in_place(const ast::Binary& node,
                                                                     Interpreter& interpreter,
                                                                     bool& out) {
    using Op = ast::BinaryOp;
    const Op op = node.op;
    if (op < Op::Eq || op > Op::Ge) return false;  // the comparisons are Eq ... Ge
    std::string_view left;
    std::string_view right;
    if (!text_in_place(*node.left, interpreter, left) ||
        !text_in_place(*node.right, interpreter, right))
        return false;
    switch (op) {
        case Op::Eq:
            out = ops::eq(left, right);
            break;
        case Op::Ne:
            out = ops::ne(left, right);
            break;
        case Op::Lt:
            out = ops::lt(left, right);
            break;
        case Op::Le:
            out = ops::le(left, right);
            break;
        case Op::Gt:
            out = ops::gt(left, right);
            break;
        default:
            out = ops::ge(left, right);
            break;
    }
    return true;
}

}  // namespace velto::core
