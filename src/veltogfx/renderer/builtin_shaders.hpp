// The WGSL sources of the GPU renderer's own shaders: flat colour, textured with an alpha factor,
// tinted text, the per-pixel tile map and the wrapped layer. Each has `vs_main` and `fs_main`;
// positions arrive in clip space. Plain text, so that the translator's tests and benchmark read
// the very sources the renderer compiles.
#pragma once

#include <string>

namespace velto::gfx {

// Uniform block (16 bytes): color vec4.
[[nodiscard]] const std::string& colored_shader_source();
// Uniform block (16 bytes): alpha and three pads; binding 1 tex, 2 tex_sampler.
[[nodiscard]] const std::string& textured_shader_source();
// The textured shader with its colour premultiplied by the alpha, for the blended pipelines.
[[nodiscard]] const std::string& premultiplied_textured_shader_source();
// Uniform block (32 bytes): fg_color, bg_color; bindings as textured.
[[nodiscard]] const std::string& tinted_text_shader_source();
// The 288-byte Uniforms block; 1 tileset_texture, 2 tileset_sampler, 3 map_texture.
[[nodiscard]] const std::string& tilemap_shader_source();
// The tile map for maps without animations: the same picture without the animation step, which
// every fragment would otherwise run (software rasterisers mask branches rather than take them).
[[nodiscard]] const std::string& still_tilemap_shader_source();
// The tile map with its wrap settings fixed in the shader rather than read per fragment, with or
// without the animation step, blended over the target or over the clear colour.
struct TilemapVariant {
    bool animated = false;
    bool wrap_x = false;
    bool wrap_y = false;
    // Still maps drawn straight over the frame's clear colour (params[4]): blended in the shader,
    // for a pipeline without blending.
    bool over_clear = false;
};
[[nodiscard]] std::string fixed_tilemap_shader_source(const TilemapVariant& variant);
// The 288-byte Uniforms block; 1 layer_texture, 2 layer_sampler.
[[nodiscard]] const std::string& layer_wrap_shader_source();

}  // namespace velto::gfx
