// Shader modules written by hand as the translator would write them (clip y negated in the
// vertex shader), in GLSL 330 for OpenGL and GLSL 450 for Vulkan, for the GPU tests and the GPU
// benchmark.
#pragma once

#include <string>

#include "veltogfx/gpu/translated_module.hpp"

namespace velto::gfx::gpu::test {

namespace reference_detail {

// Pairs OpenGL and Vulkan sources of small shaders with the binding data that describes them, and
// returns them as modules ready for the device. module_of fills in the two entry points and a
// position input; the functions after it add uniform blocks, textures and further inputs. Names,
// bindings and sizes given there repeat what the GLSL strings declare, so both must change
// together.
inline constexpr const char* kColoredVertex = R"(#version 330 core
in vec2 a_pos;
void main() { gl_Position = vec4(a_pos.x, -a_pos.y, 0.0, 1.0); }
)";

// GLSL 330 has no binding qualifier for blocks, so the source gives only the name ColorBlock; the
// module's uniform_blocks entry links that name to binding 0.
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

// Scales alpha alone and leaves the colour as sampled, so the output is not premultiplied.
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

// In std140 the eight floats take 32 bytes and the sixteen vec4 take 256, which makes 288. The
// value shown, params[2].y, lies at byte 32 + 2 * 16 + 4 = 68, so a wrong offset or array stride
// changes the red channel.
inline constexpr const char* kParamsFragment = R"(#version 330 core
layout(std140) uniform Uniforms {
    float time; float tick; float screen_width; float screen_height;
    float balpha; float pad_a; float pad_b; float pad_c;
    vec4 params[16];
} u;
out vec4 frag;
void main() { frag = vec4(u.params[2].y, 0.0, 0.0, 1.0); }
)";

inline constexpr const char* kVulkanColoredVertex = R"(#version 450
layout(location = 0) in vec2 a_pos;
void main() { gl_Position = vec4(a_pos.x, -a_pos.y, 0.0, 1.0); }
)";

inline constexpr const char* kVulkanColoredFragment = R"(#version 450
layout(std140, set = 0, binding = 0) uniform ColorBlock { vec4 color; } u_color;
layout(location = 0) out vec4 frag;
void main() { frag = u_color.color; }
)";

inline constexpr const char* kVulkanTexturedVertex = R"(#version 450
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 0) out vec2 v_uv;
void main() {
    gl_Position = vec4(a_pos.x, -a_pos.y, 0.0, 1.0);
    v_uv = a_uv;
}
)";

// Texture and sampler are separate bindings here and are joined at the sampling call, while the
// OpenGL source has one combined sampler2D.
inline constexpr const char* kVulkanTexturedFragment = R"(#version 450
layout(std140, set = 0, binding = 0) uniform AlphaBlock { vec4 alpha; } u_alpha;
layout(set = 0, binding = 1) uniform texture2D u_texture;
layout(set = 0, binding = 2) uniform sampler u_sampler;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 frag;
void main() {
    vec4 c = texture(sampler2D(u_texture, u_sampler), v_uv);
    frag = vec4(c.rgb, c.a * u_alpha.alpha.x);
}
)";

inline constexpr const char* kVulkanParamsFragment = R"(#version 450
layout(std140, set = 0, binding = 0) uniform Uniforms {
    float time; float tick; float screen_width; float screen_height;
    float balpha; float pad_a; float pad_b; float pad_c;
    vec4 params[16];
} u;
layout(location = 0) out vec4 frag;
void main() { frag = vec4(u.params[2].y, 0.0, 0.0, 1.0); }
)";

// Puts the vertex stage at index 0 and the fragment stage at index 1, an order
// set_colored_fragment depends on. The entry names are the ones the fixture's pipelines ask for,
// although the GLSL functions are called main.
inline TranslatedModule module_of(const char* vertex, const char* fragment,
                                  const char* vulkan_vertex, const char* vulkan_fragment) {
    TranslatedModule module;
    module.entry_points = {{ShaderStage::vertex, "vs_main", vertex, vulkan_vertex},
                           {ShaderStage::fragment, "fs_main", fragment, vulkan_fragment}};
    module.vertex_inputs = {{0, "a_pos"}};
    return module;
}

inline constexpr std::uint8_t kFragment = stage_bit(ShaderStage::fragment);

}  // namespace reference_detail

// Replaces the fragment shader of a module in both dialects: `body` is the GLSL of `main` and
// what it needs, after the declarations of the colour block `u_color` and the output `frag`.
inline void set_colored_fragment(TranslatedModule& module, const std::string& body) {
    // The whole source is replaced, so the declarations are repeated before the body. The same
    // body is used for both dialects and must be valid in GLSL 330 and 450 alike.
    module.entry_points[1].glsl_source =
        "#version 330 core\nlayout(std140) uniform ColorBlock { vec4 color; } u_color;\n"
        "out vec4 frag;\n" +
        body;
    module.entry_points[1].vulkan_source =
        "#version 450\nlayout(std140, set = 0, binding = 0) uniform ColorBlock { vec4 color; } "
        "u_color;\nlayout(location = 0) out vec4 frag;\n" +
        body;
}

// Binding 0: vec4 colour; vertex input 0: position.
inline TranslatedModule colored_module() {
    using namespace reference_detail;
    TranslatedModule module =
        module_of(kColoredVertex, kColoredFragment, kVulkanColoredVertex, kVulkanColoredFragment);
    // The block is 16 bytes, one vec4, at binding 0 and seen by the fragment stage only.
    module.uniform_blocks = {{"ColorBlock", 0, 16, kFragment}};
    return module;
}

// Binding 0: vec4 (alpha, ...); 1 texture, 2 sampler; vertex inputs 0 (position), 1 (uv).
inline TranslatedModule textured_module() {
    using namespace reference_detail;
    TranslatedModule module = module_of(kTexturedVertex, kTexturedFragment, kVulkanTexturedVertex,
                                        kVulkanTexturedFragment);
    module.uniform_blocks = {{"AlphaBlock", 0, 16, kFragment}};
    // One entry names both bindings, texture 1 and sampler 2, for the single u_texture of the
    // OpenGL source.
    module.sampled_textures = {{"u_texture", 1, 2, kFragment}};
    // Replaces the position-only list from module_of, since this vertex shader also reads a_uv at
    // location 1.
    module.vertex_inputs = {{0, "a_pos"}, {1, "a_uv"}};
    return module;
}

// Binding 0: the 288-byte Uniforms block; outputs params[2].y in red.
inline TranslatedModule params_module() {
    using namespace reference_detail;
    // The coloured vertex shader serves here too, because the fragment shader takes no inputs from
    // it.
    TranslatedModule module =
        module_of(kColoredVertex, kParamsFragment, kVulkanColoredVertex, kVulkanParamsFragment);
    module.uniform_blocks = {{"Uniforms", 0, 288, kFragment}};
    return module;
}

}  // namespace velto::gfx::gpu::test
