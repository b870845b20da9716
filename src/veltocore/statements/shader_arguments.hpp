// The "@name = value" list after a shader's name in SET SPRITE SHADER and SET LAYER SHADER, as
// the engine takes it: a text names an image; a coordinate or an array of numbers is a colour
// (red, green, blue, then alpha, which is 1 when only three are given) that reaches a COLOR
// parameter whole; any other value is a number. A later duplicate replaces an earlier one.
#pragma once

#include <span>

#include "veltocore/ast/param_records.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::core {

struct ShaderArguments {
    gfxproto::FloatParams numbers;
    gfxproto::ImageParams images;
};

[[nodiscard]] ShaderArguments evaluate_shader_arguments(
    std::span<const ast::ShaderParamValue> params, Interpreter& interpreter);

}  // namespace velto::core
