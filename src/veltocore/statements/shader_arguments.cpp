/*
 * Each parameter's expression is evaluated in list order and its value sorted by kind into one of
 * two maps. Text goes to the images under the plain name, a colour is spread over four entries in
 * the numbers, and a plain number takes one entry. Both maps are filled with insert_or_assign, so
 * list order matters.
 */
#include "veltocore/statements/shader_arguments.hpp"

#include <array>
#include <string>
#include <vector>

#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/shader/shader_compiler.hpp"

namespace velto::core {
namespace {

// The components of a colour or vector value; none for a value of another kind.
std::optional<std::vector<double>> components_of(const Value& value) {
    if (value.is_coordinate()) return value.as_coordinate().components;
    if (!value.is_array()) return std::nullopt;
    std::vector<double> components;
    for (const Value& element : value.as_array().to_values()) {
        // Elements past the fourth are dropped before they are converted: [1, 2, 3, 4, 5] gives 1,
        // 2, 3, 4.
        if (components.size() == 4) break;
        components.push_back(element.to_f64());
    }
    return components;
}

}  // namespace

ShaderArguments evaluate_shader_arguments(std::span<const ast::ShaderParamValue> params,
                                          Interpreter& interpreter) {
    ShaderArguments arguments;
    for (const ast::ShaderParamValue& param : params) {
        const std::string& name = param.name.text();
        const Value value = evaluate_expression(param.value, interpreter);
        if (value.is_string()) {
            arguments.images.insert_or_assign(name, std::string(value.as_text()));
            continue;
        }
        const std::optional<std::vector<double>> components = components_of(value);
        if (!components) {
            // A number: for a COLOR parameter its red alone, as an earlier colour's rest goes.
            for (std::size_t c = 1; c < 4; ++c)
                arguments.numbers.erase(shader_color_component(name, c));
            arguments.numbers.insert_or_assign(name, static_cast<float>(value.to_f64()));
            continue;
        }
        // A short colour is filled up from here: [0.5, 0.25] becomes 0.5, 0.25, 0, 1, and an empty
        // array 0, 0, 0, 1. All four entries are written, so nothing of an earlier colour of that
        // name is left.
        const std::array<double, 4> missing{0.0, 0.0, 0.0, 1.0};
        for (std::size_t c = 0; c < 4; ++c) {
            const double component = c < components->size() ? (*components)[c] : missing[c];
            arguments.numbers.insert_or_assign(shader_color_component(name, c),
                                               static_cast<float>(component));
        }
    }
    return arguments;
}

}  // namespace velto::core
