// Slices, measures and searches of texts read in place (see text_compare.hpp).
#include "veltocore/eval/code/text_compare.hpp"

#include <cstdint>

#include "veltocore/builtins/text_measures.hpp"
#include "veltocore/builtins/text_slices.hpp"

namespace velto::core {

namespace {

// The builtin a call's name finds outside a namespace, or null.
[[gnu::always_inline]] inline const Callable* builtin_called(const ast::Call& call,
                                                             Interpreter& interpreter) {
    if (interpreter.has_namespace()) return nullptr;
    const Callable* routine = nullptr;
    // The name is looked up only when the cache gives no answer. Either way `routine` may end up
    // null, and the return below treats that as no builtin.
    if (!interpreter.cached_routine(call.name, routine))
        routine = interpreter.find_routine(call.name);
    return routine && routine->is_builtin ? routine : nullptr;
}

}  // namespace

numbers::Number text_search_in_place(const Callable& routine, std::span<const ast::Expr> args,
                                     Interpreter& interpreter) {
    const TextSearch search = text_search_of(routine.direct);
    std::string_view haystack;
    std::string_view needle;
    // `search` is tested first, then the argument count, so neither args[0] nor args[1] is touched
    // for a call of another shape. INSTR(S$, " ") searches args[0] for args[1]; a failure on
    // either side gives the empty Number, which callers see through valid().
    if (!search || args.size() != 2 || routine.params.size() != 2 || !routine.is_builtin ||
        !text_in_place(args[0], interpreter, haystack) ||
        !text_in_place(args[1], interpreter, needle))
        return {};
    return numbers::Number::integer(search(haystack, needle));
}

numbers::Number text_number_of(const Callable& routine, std::span<const ast::Expr> args,
                               Interpreter& interpreter) {
    if (args.size() == 2) return text_search_in_place(routine, args, interpreter);
    // Two arguments went to the search above, so what is left here is a measure of exactly one
    // plain variable.
    if (args.size() != 1 || !routine.is_builtin || routine.variadic || routine.params.size() != 1)
        return {};
    const TextMeasure measure = routine.text_measure;
    const auto* variable = std::get_if<ast::Variable>(&args[0].node);
    if (!measure || !variable) return {};
    const Value* text = interpreter.peek_variable(variable->name);
    if (!text || !text->is_string()) return {};
    return numbers::Number::integer(measure(text->as_text(), text->text_is_ascii()));
}

numbers::Number text_number_in_place(const ast::Call& call, Interpreter& interpreter) {
    const Callable* routine = builtin_called(call, interpreter);
    return routine ? text_number_of(*routine, call.args, interpreter) : numbers::Number{};
}

bool slice_in_place(const ast::Call& call, Interpreter& interpreter, std::string_view& out) {
    const std::span<const ast::Expr> args = call.args;
    // The kind is checked here because sliced_variable dereferences args[0] as a Variable without
    // asking. The count matters there too: with at most three arguments, the one or two numbers
    // after the text fit its array of two.
    if ((args.size() != 2 && args.size() != 3) ||
        ast::expr_kind(args[0].node) != ast::ExprKind::Variable)
        return false;
    const Callable* routine = builtin_called(call, interpreter);
    // The call must give as many arguments as the routine declares, so a shorter form is left to
    // the general call.
    if (!routine || routine->params.size() != args.size()) return false;
    const TextSlice slice = routine->text_slice;
    const Value* source = nullptr;
    return slice && sliced_variable(slice, args, interpreter, source, out);
}

}  // namespace velto::core
