// Texts read in place: comparisons of two texts (`P$ < "M"`, `A$ = B$`, `MID$(S$, I, 1) = " "`)
// and the numbers of a text (`LEN(S$)`, `INSTR(S$, " ")`). A text literal, a plain variable
// holding a text, or a LEFT$, RIGHT$ or MID$ of such a variable is read where its bytes are,
// without a Value made for it or for the result; any other operand leaves the work to the
// general way.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/code/number_program.hpp"
#include "veltocore/eval/ops/kernels.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// LEN or ASC of a plain variable holding a text, or INSTR of two texts read in place
// (text_in_place), as the builtin gives it; None, with nothing read, for any other call (a
// program's own routine of the name, another builtin, a number in a text's place, a namespace in
// force).
[[nodiscard]] numbers::Number text_number_in_place(const ast::Call& call, Interpreter& interpreter);
// The same for a call of `routine`, which its name found, with the arguments `args`.
[[nodiscard]] numbers::Number text_number_of(const Callable& routine,
                                             std::span<const ast::Expr> args,
                                             Interpreter& interpreter);
// The same for INSTR alone.
[[nodiscard]] numbers::Number text_search_in_place(const Callable& routine,
                                                   std::span<const ast::Expr> args,
                                                   Interpreter& interpreter);

// An operand as a number read without running anything (a literal, a variable holding a number,
// compiled arithmetic, a text's measure or search in place), as evaluate_operand would give it;
// None when it needs the general evaluation, or where the arithmetic would report.
[[nodiscard, gnu::always_inline]] inline numbers::Number effect_free_number(
    const ast::Expr& expression, Interpreter& interpreter) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
            return numbers::Number::floating(std::get_if<ast::Number>(&node)->value);
        case ast::ExprKind::Variable:
            return numbers::number_in(
                interpreter.peek_variable(std::get_if<ast::Variable>(&node)->name));
        case ast::ExprKind::Binary:
            return NumberProgram::evaluate(*std::get_if<ast::Binary>(&node), interpreter);
        case ast::ExprKind::Call:
            return text_number_in_place(*std::get_if<ast::Call>(&node), interpreter);
        default:
            return {};
    }
}

// The part `slice` (a LEFT$, RIGHT$ or MID$) takes of the plain text variable `args[0]`, its
// numbers the arguments after it read effect-free; false, with nothing read, when the variable
// holds no text or a number needs more than plain arithmetic. The source's Value in `source`.
[[nodiscard, gnu::always_inline]] inline bool sliced_variable(TextSlice slice,
                                                              std::span<const ast::Expr> args,
                                                              Interpreter& interpreter,
                                                              const Value*& source,
                                                              std::string_view& part) {
    source = interpreter.peek_variable(std::get_if<ast::Variable>(&args[0].node)->name);
    if (!source || !source->is_string()) return false;
    // Reading the numbers has no effect: the text stays where it was found.
    std::int64_t numbers[2];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const numbers::Number number = effect_free_number(args[i], interpreter);
        if (!number.valid()) return false;
        numbers[i - 1] = number.as_i64();
    }
    part = slice(source->as_text(), source->text_is_ascii(), numbers);
    return true;
}

// The part of a plain text variable that a LEFT$, RIGHT$ or MID$ call takes, as the builtin
// takes it, when its number arguments need nothing but plain arithmetic (effect_free_number);
// false, with nothing read, for any other call (a program's own routine of the name, another
// builtin, a wrong argument count, a namespace in force) or a variable holding no text.
[[nodiscard]] bool slice_in_place(const ast::Call& call, Interpreter& interpreter,
                                  std::string_view& out);

// The text of a literal, of a plain variable that holds one and needs nothing more than a plain
// read, or a slice of such a variable (slice_in_place); false, with nothing read, for anything
// else (a number, another call, a pseudo-variable).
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
        case ast::ExprKind::Call:
            return slice_in_place(*std::get_if<ast::Call>(&node), interpreter, out);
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
