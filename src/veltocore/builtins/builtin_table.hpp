// The builtin function library's registration frame: the list of all 134 builtins (name, family,
// parameter names, variadic flag) in registration order, the seven family registrars and the
// bodies each family provides.
//
// Each family provides its bodies as a list of (name, body) bindings from its own file, by
// defining the matching `*_builtin_bodies()` below. A listed builtin without a body would still be
// registered, so calls count their arguments and the name stays reserved; calling it reports that
// it is not available.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "veltocore/eval/state/function_table.hpp"

namespace velto::core {

class Interpreter;

enum class BuiltinFamily : std::uint8_t { AI, Audio, FileIo, Input, Math, Sprite, Strings };

struct BuiltinSpec {
    BuiltinFamily family;
    std::string_view name;
    std::array<std::string_view, 4> params;  // the first `param_count()` are used
    bool variadic = false;

    [[nodiscard]] std::size_t param_count() const {
        std::size_t n = 0;
        while (n < params.size() && !params[n].empty()) ++n;
        return n;
    }
};

// All builtins, in registration order.
[[nodiscard]] std::span<const BuiltinSpec> builtin_specs();

struct BuiltinBinding {
    std::string_view name;
    BuiltinBody body;
    BuiltinArgsBody direct = nullptr;
    bool value_only = false;  // see Callable::value_only
};

// A body written over an argument array, as both forms: calls give it their own array, every
// other caller a list.
template <BuiltinArgsBody body>
Value with_list(Interpreter& interpreter, std::vector<Value>&& args) {
    return body(interpreter, std::span<Value>(args));
}
template <BuiltinArgsBody body>
[[nodiscard]] constexpr BuiltinBinding direct_binding(std::string_view name) {
    return BuiltinBinding{name, with_list<body>, body};
}
// The same for a body whose result depends on its argument values alone and which changes
// nothing else (Callable::value_only).
template <BuiltinArgsBody body>
[[nodiscard]] constexpr BuiltinBinding value_binding(std::string_view name) {
    return BuiltinBinding{name, with_list<body>, body, true};
}

// The bodies of each family, by builtin name (any order).
std::span<const BuiltinBinding> ai_builtin_bodies();
std::span<const BuiltinBinding> audio_builtin_bodies();
std::span<const BuiltinBinding> fileio_builtin_bodies();
std::span<const BuiltinBinding> input_builtin_bodies();
std::span<const BuiltinBinding> math_builtin_bodies();
std::span<const BuiltinBinding> sprite_builtin_bodies();
std::span<const BuiltinBinding> string_builtin_bodies();

// Each registrar inserts its family's descriptors into the interpreter's function table, in
// table order.
void register_ai_builtins(Interpreter& interpreter);
void register_audio_builtins(Interpreter& interpreter);
void register_fileio_builtins(Interpreter& interpreter);
void register_input_builtins(Interpreter& interpreter);
void register_math_builtins(Interpreter& interpreter);
void register_sprite_builtins(Interpreter& interpreter);
void register_string_builtins(Interpreter& interpreter);

}  // namespace velto::core
