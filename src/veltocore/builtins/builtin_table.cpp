// The builtin list and the family registrars.
#include "veltocore/builtins/builtin_table.hpp"

#include "veltocore/builtins/float_functions.hpp"
#include "veltocore/builtins/text_measures.hpp"
#include "veltocore/builtins/text_slices.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

namespace {

// The order of the rows is the order of registration, within each family as well.
constexpr BuiltinSpec kBuiltins[] = {
#include "veltocore/builtins/table_rows.inc"
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(std::size(kBuiltins) == 134);

// Without a binding the body is null, yet the descriptor still carries the name and parameters.
Callable make_descriptor(const BuiltinSpec& spec, const BuiltinBinding* binding) {
    BuiltinBody body = binding ? binding->body : nullptr;
    Callable out = spec.variadic ? Callable::new_variadic_builtin(spec.name, body)
                                 : Callable::new_builtin(spec.name, {}, body);
    // The special forms are looked up by function pointer, so they follow the bound body and not
    // the name; the text slice goes by the direct form, which is null for plain bindings.
    if (binding) {
        out.direct = binding->direct;
        out.value_only = binding->value_only;
        out.number_function = number_function_of(binding->body);
        out.text_measure = text_measure_of(binding->body);
        out.text_slice = text_slice_of(binding->direct);
    }
    // A variadic builtin leaves without parameter names, as it has no fixed count to check.
    if (spec.variadic) return out;
    for (std::size_t i = 0; i < spec.param_count(); ++i)
        out.params.push_back(Parameter{upper_name(spec.params[i]), false});
    return out;
}

// Walks the table, not the bodies, so the order of the bindings does not matter. If two bindings
// share a name, the later one wins.
void register_family(Interpreter& interpreter, BuiltinFamily family,
                     std::span<const BuiltinBinding> bodies) {
    for (const BuiltinSpec& spec : kBuiltins) {
        if (spec.family != family) continue;
        const BuiltinBinding* found = nullptr;
        for (const BuiltinBinding& binding : bodies)
            if (binding.name == spec.name) found = &binding;
        interpreter.functions().insert(make_descriptor(spec, found));
    }
}

}  // namespace

std::span<const BuiltinSpec> builtin_specs() {
    return kBuiltins;
}

// The family and the list of bodies must belong together in each registrar: with another family's
// list the names would find no match and be registered without bodies.
void register_ai_builtins(Interpreter& i) {
    register_family(i, BuiltinFamily::AI, ai_builtin_bodies());
}
void register_audio_builtins(Interpreter& i) {
    register_family(i, BuiltinFamily::Audio, audio_builtin_bodies());
}
void register_fileio_builtins(Interpreter& i) {
    register_family(i, BuiltinFamily::FileIo, fileio_builtin_bodies());
}
void register_input_builtins(Interpreter& i) {
    register_family(i, BuiltinFamily::Input, input_builtin_bodies());
}
void register_math_builtins(Interpreter& i) {
    register_family(i, BuiltinFamily::Math, math_builtin_bodies());
}
void register_sprite_builtins(Interpreter& i) {
    register_family(i, BuiltinFamily::Sprite, sprite_builtin_bodies());
}
void register_string_builtins(Interpreter& i) {
    register_family(i, BuiltinFamily::Strings, string_builtin_bodies());
}

// Families are entered one after another in this order, whatever their order in the table.
void register_builtin_modules(Interpreter& interpreter) {
    register_ai_builtins(interpreter);
    register_audio_builtins(interpreter);
    register_fileio_builtins(interpreter);
    register_input_builtins(interpreter);
    register_math_builtins(interpreter);
    register_sprite_builtins(interpreter);
    register_string_builtins(interpreter);
}

}  // namespace velto::core
