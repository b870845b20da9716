// Shader modules written by hand as the translator would write them (clip y negated in the
// vertex shader), for the GPU tests and the GPU benchmark.
#pragma once

#include "veltogfx/gpu/translated_module.hpp"

namespace velto::gfx::gpu::test {

namespace reference_detail {

inline constexpr const char* kColoredVertex = R"(#version 330 core
in vec2 a_pos;
void main() { gl_Position = vec4(a_pos.x, -a_pos.y, 0.0, 1.0); }
)";

inline constexpr const char* kColoredFragment = R"(#version 330 core
layout(std140) uniform ColorBlock { vec4 color; } u_color;
out vec4 frag;
void main() { frag = u_color.color; }
)";

inline constexpr const char* kTexturedVertex = R"(#version 330 core
in vec2 a_pos;
in vec2 a_uv;
out vec2 v_uv;
void main() {
    gl_Position = vec4(a_pos.x, -a_pos.y, 0.0, 1.0);
    v_uv = a_uv;
}
)";

inline constexpr const char* kTexturedFragment = R"(#version 330 core
layout(std140) uniform AlphaBlock { vec4 alpha; } u_alpha;
uniform sampler2D u_texture;
in vec2 v_uv;
out vec4 frag;
void main() {
    vec4 c = texture(u_texture, v_uv);
    frag = vec4(c.rgb, c.a * u_alpha.alpha.x);
}
)";

inline constexpr const char* kParamsFragment = R"(#version 330 core
layout(std140) uniform Uniforms {
    float time; float tick; float screen_width; float screen_height;
    float balpha; float pad_a; float pad_b; float pad_c;
    vec4 params[16];
} u;
out vec4 frag;
void main() { frag = vec4(u.params[2].y, 0.0, 0.0, 1.0); }
)";

inline TranslatedModule module_of(const char* vertex, const char* fragment) {
    TranslatedModule module;
    module.entry_points = {{ShaderStage::vertex, "vs_main", vertex},
                           {ShaderStage::fragment, "fs_main", fragment}};
    module.vertex_inputs = {{0, "a_pos"}};
    return module;
}

}  // namespace reference_detail

// Binding 0: vec4 colour; vertex input 0: position.
inline TranslatedModule colored_module() {
    TranslatedModule module = reference_detail::module_of(reference_detail::kColoredVertex,
                                                          reference_detail::kColoredFragment);
    module.uniform_blocks = {{"ColorBlock", 0, 16}};
    return module;
}

// Binding 0: vec4 (alpha, ...); 1 texture, 2 sampler; vertex inputs 0 (position), 1 (uv).
inline TranslatedModule textured_module() {
    TranslatedModule module = reference_detail::module_of(reference_detail::kTexturedVertex,
                                                          reference_detail::kTexturedFragment);
    module.uniform_blocks = {{"AlphaBlock", 0, 16}};
    module.sampled_textures = {{"u_texture", 1, 2}};
    module.vertex_inputs = {{0, "a_pos"}, {1, "a_uv"}};
    return module;
}

// Binding 0: the 288-byte Uniforms block; outputs params[2].y in red.
inline TranslatedModule params_module() {
    TranslatedModule module = reference_detail::module_of(reference_detail::kColoredVertex,
                                                          reference_detail::kParamsFragment);
    module.uniform_blocks = {{"Uniforms", 0, 288}};
    return module;
}

}  // namespace velto::gfx::gpu::test
