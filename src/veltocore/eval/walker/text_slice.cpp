// Slices of a text variable assigned in place (see text_slice.hpp).
#include "veltocore/eval/walker/text_slice.hpp"

#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/code/fast_eval.hpp"
#include "veltocore/eval/code/number_program.hpp"

namespace velto::core {

namespace {

using numbers::Number;

// The part a slice builtin takes from its source variable's text.
struct SlicedText {
    const Value* source;
    std::string_view part;
    bool ascii;

    // As the builtin gives it: the whole text is shared, as the builtin hands its argument back.
    [[nodiscard]] Value value() const {
        return part.size() == source->as_text().size() ? *source : Value::from_text(part);
    }
};

// False, with nothing evaluated, when an argument is more than plain arithmetic or the source
// holds no text (see sliced_variable).
[[gnu::always_inline]] inline bool slice_of(TextSlice slice, std::span<const ast::Expr> args,
                                            Interpreter& interpreter, SlicedText& out) {
    const Value* source = nullptr;
    std::string_view part;
    if (!sliced_variable(slice, args, interpreter, source, part)) return false;
    out = SlicedText{source, part, source->text_is_ascii() || is_ascii_text(part)};
    return true;
}

}  // namespace

bool assign_text_slice(const ast::Name& target, const ast::Call& call, Interpreter& interpreter) {
    if (interpreter.has_namespace()) return false;
    const Callable* routine = nullptr;
    if (!interpreter.cached_routine(call.name, routine))
        routine = interpreter.find_routine(call.name);
    return routine && routine->is_builtin &&
           assign_builtin_slice(*routine, target, call, interpreter);
}

bool assign_builtin_slice(const Callable& routine, const ast::Name& target, const ast::Call& call,
                          Interpreter& interpreter) {
    const TextSlice slice = routine.text_slice;
    if (!slice || call.args.size() != routine.params.size()) return false;
    SlicedText sliced;
    if (!slice_of(slice, call.args, interpreter, sliced)) return false;
    if (Value* slot = interpreter.store_slot(target))
        if (slot->replace_unshared(sliced.part, sliced.ascii)) return true;
    interpreter.assign_variable_byref(target, sliced.value());
    return true;
}

bool evaluate_text_slice(const Callable& routine, std::span<const ast::Expr> args,
                         Interpreter& interpreter, Value& out) {
    const TextSlice slice = routine.text_slice;
    SlicedText sliced;
    if (!slice || !slice_of(slice, args, interpreter, sliced)) return false;
    out = sliced.value();
    return true;
}

}  // namespace velto::core
