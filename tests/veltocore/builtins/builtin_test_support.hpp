// Helpers for the builtin tests: value constructors and a call of a builtin's body as the call
// path makes it, on a real interpreter.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "veltocore/builtins/builtin_table.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core::testing {

inline Value I(std::int64_t v) {
    return Value::from_int(v);
}
inline Value F(double v) {
    return Value::from_float(v);
}
inline Value S(std::string_view v) {
    return Value::from_text(v);
}
inline Value C(std::vector<double> v) {
    return Value::from_coordinate(Coordinate{std::move(v)});
}
inline Value A(std::vector<Value> v) {
    return Value::from_array(ArrayRef::make(Array::from_values(std::move(v))));
}

// "INTEGER 3", "FLOAT 2.5", "STRING a b": kind and display text, so a table states both.
inline std::string shown(const Value& v) {
    return std::string(v.type_name()) + " " + v.display();
}

inline Interpreter& test_interpreter() {
    static std::shared_ptr<Interpreter> interpreter = Interpreter::create({});
    return *interpreter;
}

// The body run directly; the tests pass the registered number of arguments.
inline Value call(std::string_view name, std::vector<Value> args) {
    for (auto family : {ai_builtin_bodies(), audio_builtin_bodies(), fileio_builtin_bodies(),
                        input_builtin_bodies(), math_builtin_bodies(), sprite_builtin_bodies(),
                        string_builtin_bodies()})
        for (const BuiltinBinding& builtin : family)
            if (builtin.name == name) return builtin.body(test_interpreter(), std::move(args));
    ADD_FAILURE() << "no builtin " << name;
    return Value();
}

}  // namespace velto::core::testing
