/*
 * Keeps the WGSL text of the shader functions in a constant table and hands out its rows by
 * enumeration value. Compile-time checks hold the table and the enumeration together, so that a
 * lookup is a plain index without a search.
 */
#include "veltocore/eval/walker/shader/shader_functions.hpp"

#include <array>

namespace velto::core {
namespace {

using F = ast::ShaderFunc;
using S = ShortCall;

// Alpha is 1.0, so the fallback is opaque. RGB(r, g) lacks an argument and becomes this whole
// text, without r and g.
constexpr std::string_view kBlack = "vec4<f32>(0.0, 0.0, 0.0, 1.0)";
constexpr std::string_view kZero2 = "vec2<f32>(0.0, 0.0)";

// The number in a row must equal the count of "{}" in its text, since a call is judged short by
// it. PX sets `factors`, so PX(a + b, c) divides (a + b) by the width. NORMALIZE falls back to a
// vector of length 1 because a zero vector has no direction.
constexpr std::array kForms{
    ShaderFunctionForm{F::Rgba, "vec4<f32>({}, {}, {}, {})", 4, S::Whole, kBlack},
    ShaderFunctionForm{F::Rgb, "vec4<f32>({}, {}, {}, 1.0)", 3, S::Whole, kBlack},
    ShaderFunctionForm{F::Sin, "sin({})", 1, S::PadEach, "0.0"},
    ShaderFunctionForm{F::Cos, "cos({})", 1, S::PadEach, "0.0"},
    ShaderFunctionForm{F::Abs, "abs({})", 1, S::PadEach, "0.0"},
    ShaderFunctionForm{F::Min, "min({}, {})", 2, S::FirstOnly, "0.0"},
    ShaderFunctionForm{F::Max, "max({}, {})", 2, S::FirstOnly, "0.0"},
    ShaderFunctionForm{F::Clamp, "clamp({}, {}, {})", 3, S::FirstOnly, "0.0"},
    ShaderFunctionForm{F::Floor, "floor({})", 1, S::PadEach, "0.0"},
    ShaderFunctionForm{F::Fract, "fract({})", 1, S::PadEach, "0.0"},
    ShaderFunctionForm{F::Mix, "mix({}, {}, {})", 3, S::FirstOnly, "0.0"},
    ShaderFunctionForm{F::Sample, "textureSample({}_texture, sprite_sampler, {})", 2, S::Whole,
                       "IMAGE"},
    ShaderFunctionForm{F::Px, "vec2<f32>({} / SCREEN_SIZE.x, {} / SCREEN_SIZE.y)", 2, S::Whole,
                       kZero2, true},
    ShaderFunctionForm{F::Vec2, "vec2<f32>({}, {})", 2, S::Whole, kZero2},
    ShaderFunctionForm{F::Vec3, "vec3<f32>({}, {}, {})", 3, S::Whole, "vec3<f32>(0.0, 0.0, 0.0)"},
    ShaderFunctionForm{F::Vec4, "vec4<f32>({}, {}, {}, {})", 4, S::Whole, kBlack},
    ShaderFunctionForm{F::Length, "length({})", 1, S::PadEach, "0.0"},
    ShaderFunctionForm{F::Normalize, "normalize({})", 1, S::PadEach, "vec2<f32>(1.0, 0.0)"},
    ShaderFunctionForm{F::Dot, "dot({}, {})", 2, S::Whole, "0.0"},
    ShaderFunctionForm{F::Pow, "pow({}, {})", 2, S::FirstOnly, "0.0"},
    ShaderFunctionForm{F::Sqrt, "sqrt({})", 1, S::PadEach, "0.0"},
    ShaderFunctionForm{F::Step, "step({}, {})", 2, S::Whole, "0.0"},
    ShaderFunctionForm{F::Smoothstep, "smoothstep({}, {}, {})", 3, S::Whole, "0.0"},
    ShaderFunctionForm{F::Owntexture, "textureSample(sprite_texture, sprite_sampler, {})", 1,
                       S::Whole, "IMAGE"},
    ShaderFunctionForm{F::Rnd, "fract(sin({} * 12.9898 + {} * 78.233) * 43758.5453)", 2, S::Random,
                       "0.0", true},
};

// The rows stand in the order of the enumeration, so a function is its own index.
constexpr bool rows_in_order() {
    for (std::size_t i = 0; i < kForms.size(); ++i)
        if (static_cast<std::size_t>(kForms[i].func) != i) return false;
    return true;
}
static_assert(rows_in_order());
// Together with the order check, this makes the build stop when a function is added before Rnd
// without a row at the same position.
static_assert(kForms.size() == static_cast<std::size_t>(F::Rnd) + 1);

}  // namespace

const ShaderFunctionForm& shader_function_form(ast::ShaderFunc func) {
    // The index is not range-checked, so `func` must be a real enumerator. The reference is into a
    // constant table and stays valid for the whole run.
    return kForms[static_cast<std::size_t>(func)];
}

}  // namespace velto::core
