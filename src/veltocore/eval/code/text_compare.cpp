// Slices of a text variable read in place for a comparison (see text_compare.hpp).
#include "veltocore/eval/code/text_compare.hpp"

#include <cstdint>

#include "veltocore/builtins/text_slices.hpp"

namespace velto::core {

bool slice_in_place(const ast::Call& call, Interpreter& interpreter, std::string_view& out) {
    const std::span<const ast::Expr> args = call.args;
    if ((args.size() != 2 && args.size() != 3) ||
        ast::expr_kind(args[0].node) != ast::ExprKind::Variable || interpreter.has_namespace())
        return false;
    const Callable* routine = nullptr;
    if (!interpreter.cached_routine(call.name, routine))
        routine = interpreter.find_routine(call.name);
    if (!routine || !routine->is_builtin || routine->params.size() != args.size()) return false;
    const TextSlice slice = text_slice_of(routine->direct);
    if (!slice) return false;
    // Nothing here has an effect, so the text may be read after its numbers.
    std::int64_t numbers[2];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const numbers::Number number = effect_free_number(args[i], interpreter);
        if (!number.valid()) return false;
        numbers[i - 1] = number.as_i64();
    }
    const Value* source =
        interpreter.peek_variable(std::get_if<ast::Variable>(&args[0].node)->name);
    if (!source || !source->is_string()) return false;
    out = slice(source->as_text(), source->text_is_ascii(), numbers);
    return true;
}

}  // namespace velto::core
