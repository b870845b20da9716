// The built-in functions of the subset, as one table: their WGSL overloads (by shape and
// element types), their constant evaluation and how they are written in GLSL.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "veltogfx/wgsl/constant.hpp"

namespace velto::gfx::wgsl {

// How the argument types of an overload relate; T is a scalar or vector.
enum class BuiltinShape : std::uint8_t {
    same_1,          // f(T) -> T
    length,          // f(T) -> element of T
    vector_1,        // f(vecN) -> vecN
    same_2,          // f(T, T) -> T
    same_3,          // f(T, T, T) -> T
    mix,             // f(T, T, T) -> T, or f(vecN, vecN, element) -> vecN
    dot,             // f(vecN, vecN) -> element
    select,          // f(T, T, bool) -> T, or f(vecN, vecN, vecN<bool>) -> vecN
    texture_sample,  // f(texture_2d<f32>, sampler, vec2<f32>) -> vec4<f32>
    texture_load,    // f(texture_2d<f32>, vec2<i32 or u32>, i32 or u32) -> vec4<f32>
};

// Element types an overload accepts.
enum ElementSet : std::uint8_t {
    floats = 1,
    signed_ints = 2,
    unsigned_ints = 4,
    booleans = 8,
    numbers = floats | signed_ints | unsigned_ints,
    any_element = numbers | booleans,
};

// How the call is written in GLSL.
enum class GlslForm : std::uint8_t {
    same_name,    // glsl_name(args)
    abs,          // abs(x), and x itself for u32
    clamp,        // min(max(e, low), high): GLSL leaves clamp undefined for low > high
    helper,       // a helper function emitted with the shader (velto_<name>)
    texture,      // texture(sampler2D of the pair, coords)
    texel_fetch,  // texelFetch(sampler2D of the texture alone, coords clamped to it, level)
};

struct Builtin {
    std::string_view name;
    BuiltinShape shape;
    std::uint8_t elements;
    GlslForm form;
    // Constant evaluation over arguments of the resolved types; null when never constant.
    ConstResult (*evaluate)(std::span<const ConstValue> args);
};

// The built-in with that name, or null.
[[nodiscard]] const Builtin* find_builtin(std::string_view name);
[[nodiscard]] std::uint8_t argument_count(BuiltinShape shape);
// Whether WGSL has a built-in function of that name that the subset does not translate.
[[nodiscard]] bool is_unsupported_builtin(std::string_view name);

}  // namespace velto::gfx::wgsl
