// Helpers for the builtin tests: value constructors, a context with a scripted generator, and a
// call of a builtin's body through its family list.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/builtins/family_builtin.hpp"
#include "veltocore/eval/interpreter_context.hpp"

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

class ScriptedContext : public InterpreterContext {
  public:
    GraphicsBus& graphics_bus() override { std::abort(); }
    bool state_handler_current() override { return true; }
    double random_f64() override { return next_random += 0.125; }
    std::int32_t read_purchase_cursor() override { return -1; }

    double next_random = 0.0;
};

inline BuiltinFn find_body(std::string_view name) {
    for (auto family : {math_family(), string_family()})
        for (const FamilyBuiltin& builtin : family)
            if (builtin.name == name) return builtin.body;
    return nullptr;
}

// The body run directly; the tests pass the registered number of arguments.
inline Value call(std::string_view name, std::vector<Value> args) {
    static ScriptedContext context;
    const BuiltinFn body = find_body(name);
    if (!body) {
        ADD_FAILURE() << "no builtin " << name;
        return Value();
    }
    return body(context, args);
}

}  // namespace velto::core::testing
