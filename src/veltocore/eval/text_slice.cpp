// Slices of a text variable assigned in place (see text_slice.hpp).
#include "veltocore/eval/text_slice.hpp"

#include "veltocore/builtins/text_slices.hpp"
#include "veltocore/eval/execute.hpp"
#include "veltocore/eval/number_program.hpp"

namespace velto::core {

namespace {

using numbers::Number;

// A number argument computed without running anything: a literal, a variable holding a number
// or compiled arithmetic. None for anything else, or where the arithmetic would report.
Number plain_number(const ast::Expr& expression, Interpreter& interpreter) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
            return Number::floating(std::get_if<ast::Number>(&node)->value);
        case ast::ExprKind::Variable:
            return numbers::number_in(
                interpreter.peek_variable(std::get_if<ast::Variable>(&node)->name));
        case ast::ExprKind::Binary:
            return NumberProgram::evaluate(*std::get_if<ast::Binary>(&node), interpreter);
        default:
            return {};
    }
}

}  // namespace

bool assign_text_slice(const ast::Name& target, const ast::Call& call, Interpreter& interpreter) {
    if (interpreter.has_namespace()) return false;
    const Callable* routine = nullptr;
    if (!interpreter.cached_routine(call.name, routine))
        routine = interpreter.find_routine(call.name);
    if (!routine || !routine->is_builtin) return false;
    const TextSlice slice = text_slice_of(routine->direct);
    if (!slice || call.args.size() != routine->params.size()) return false;
    // Nothing below has an effect, so the text can be read after the numbers; the general way
    // reads it first.
    std::int64_t numbers[2];
    for (std::size_t i = 1; i < call.args.size(); ++i) {
        const Number number = plain_number(call.args[i], interpreter);
        if (!number.valid()) return false;
        numbers[i - 1] = number.as_i64();
    }
    const Value* source =
        interpreter.peek_variable(std::get_if<ast::Variable>(&call.args[0].node)->name);
    if (!source || !source->is_string()) return false;
    const std::string_view text = source->as_text();
    const bool ascii = source->text_is_ascii();
    const std::string_view part = slice(text, ascii, numbers);
    if (Value* slot = interpreter.store_slot(target))
        if (slot->replace_unshared(part, ascii || is_ascii_text(part))) return true;
    // The whole text is shared, as the builtin hands its argument back.
    interpreter.assign_variable_byref(
        target, part.size() == text.size() ? *source : Value::from_text(part));
    return true;
}

}  // namespace velto::core
