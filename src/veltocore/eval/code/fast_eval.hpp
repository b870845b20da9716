// Expression evaluation for the hottest statement operands (IF and loop conditions, RETURN values,
// routine arguments): a literal, a plain variable or compiled arithmetic straight away, without
// the general evaluator's entry; anything else through evaluate_expression. Each gives exactly
// what evaluate_expression gives for the same node.
#pragma once

#include "veltocore/eval/code/walker_entry.hpp"
#include "veltocore/eval/code/number_program.hpp"
#include "veltocore/eval/code/text_compare.hpp"

namespace velto::core {

[[nodiscard, gnu::always_inline]] inline Value evaluate_operand(const ast::Expr& expression,
                                                                Interpreter& interpreter) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
            return Value::from_float(std::get_if<ast::Number>(&node)->value);
        case ast::ExprKind::Variable:
            return interpreter.get_variable(std::get_if<ast::Variable>(&node)->name);
        case ast::ExprKind::Binary: {
            const auto& binary = *std::get_if<ast::Binary>(&node);
            if (const numbers::Number result = NumberProgram::evaluate(binary, interpreter);
                result.valid()) [[likely]]
                return result.value();
            return evaluate_binary_uncompiled(binary, interpreter);
        }
        default:
            return evaluate_expression(expression, interpreter);
    }
}

// The truth of a condition; a compiled comparison gives it without making a Value, and with
// `kTexts` (an IF's or ELSEIF's test) so does a comparison of two texts read in place. The
// loops' own tests keep the shorter form: a text test there is compared in place by the general
// node, which makes the truth a Value.
template <bool kTexts = false>
[[nodiscard, gnu::always_inline]] inline bool evaluate_condition(const ast::Expr& expression,
                                                                 Interpreter& interpreter) {
    if (const auto* binary = std::get_if<ast::Binary>(&expression.node)) {
        if (const numbers::Number result = NumberProgram::evaluate(*binary, interpreter);
            result.valid()) [[likely]]
            return result.truthy();
        if constexpr (kTexts) {
            if (bool truth; compare_texts_in_place(*binary, interpreter, truth)) return truth;
        }
        return evaluate_binary_uncompiled(*binary, interpreter).is_truthy();
    }
    return evaluate_expression(expression, interpreter).is_truthy();
}

}  // namespace velto::core
