// Whole shaders through the translator: the module of a SHADER block, the renderer's built-ins
// and the engine's effects translate, their GLSL compiles and links offline, and the binding
// table says what the device must bind.
#include <gtest/gtest.h>

#include <thread>

#include "effect_shaders.hpp"
#include "offline_glsl.hpp"
#include "shader_fixtures.hpp"
#include "veltogfx/renderer/builtin_shaders.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::gfx::wgsl {
namespace {

using test_support::offline_glsl_problems;

// Translates one shader and turns an error into a test failure that carries the shader's name. The
// failure does not stop the caller, which gets an empty module back, so callers assert the size of
// a list before they index into it.
gpu::TranslatedModule translated(const std::string& name, const std::string& source, bool user) {
    const ShaderSource shader{name, source};
    // The flag picks the entry point: SHADER blocks and effects take translate_user_shader, the
    // renderer's own shaders and the handwritten module below take translate.
    Result<gpu::TranslatedModule> result = user ? translate_user_shader(shader) : translate(shader);
    if (!result) {
        ADD_FAILURE() << name << ": " << result.error();
        return {};
    }
    return std::move(result).value();
}

// Uses the default colour IMAGE and no extra lines, so the module holds the bare frame and each
// expected binding can be read off shader_frame_head.
TEST(TranslateTest, PassThroughFrameGivesTwoStagesAndTheUserBindings) {
    test_support::FrameParts parts;
    parts.name = "__veltobasic_passthrough";
    const gpu::TranslatedModule module = translated(parts.name, shader_block_module(parts), true);
    EXPECT_EQ(offline_glsl_problems(module), "");

    // Fatal, because the checks below index both entries. The order is part of the expectation:
    // the vertex stage at 0, the fragment stage at 1, as in the source.
    ASSERT_EQ(module.entry_points.size(), 2u);
    EXPECT_EQ(module.entry_points[0].stage, gpu::ShaderStage::vertex);
    EXPECT_EQ(module.entry_points[0].name, "vs_main");
    EXPECT_EQ(module.entry_points[1].stage, gpu::ShaderStage::fragment);
    EXPECT_EQ(module.entry_points[1].name, "fs_main");

    ASSERT_EQ(module.uniform_blocks.size(), 1u);
    EXPECT_EQ(module.uniform_blocks[0].binding, 0u);
    // Eight f32 members give 32 bytes and params adds 16 * 16 = 256, so the device must supply a
    // 288-byte buffer.
    EXPECT_EQ(module.uniform_blocks[0].size, 288u);
    // vs_main reads no uniform, so the mask holds the fragment bit alone even though the block is
    // declared for the whole module.
    EXPECT_EQ(module.uniform_blocks[0].stage_mask, gpu::stage_bit(gpu::ShaderStage::fragment));
    // The image textures are declared but not sampled: only the sprite texture is bound.
    ASSERT_EQ(module.sampled_textures.size(), 1u);
    // WGSL declares texture and sampler separately; the table joins them into one entry that
    // records both binding numbers, here sprite_texture at 1 and sprite_sampler at 2.
    EXPECT_EQ(module.sampled_textures[0].texture_binding, 1u);
    EXPECT_EQ(module.sampled_textures[0].sampler_binding, 2u);
    EXPECT_EQ(module.sampled_textures[0].stage_mask, gpu::stage_bit(gpu::ShaderStage::fragment));
    // The two inputs are pos at location 0 and uv at location 1, the parameters of vs_main.
    ASSERT_EQ(module.vertex_inputs.size(), 2u);
    EXPECT_EQ(module.vertex_inputs[0].location, 0u);
    EXPECT_EQ(module.vertex_inputs[1].location, 1u);

    // Every name the device looks up is in the GLSL it compiles.
    const std::string& fragment = module.entry_points[1].glsl_source;
    // The generated names are taken from the table rather than spelled out, so the check is that
    // table and GLSL agree, whatever the names are.
    EXPECT_NE(fragment.find("uniform " + module.uniform_blocks[0].glsl_block_name + " {"),
              std::string::npos);
    EXPECT_NE(
        fragment.find("uniform sampler2D " + module.sampled_textures[0].glsl_sampler_name + ";"),
        std::string::npos);
    // Input 1 is uv, a vec2<f32>, which has to appear as a vec2 at the same location.
    const std::string& vertex = module.entry_points[0].glsl_source;
    EXPECT_NE(
        vertex.find("layout(location = 1) in vec2 " + module.vertex_inputs[1].glsl_name + ";"),
        std::string::npos);

    // The Vulkan twin keeps the WGSL bindings as set 0 bindings, the texture and the sampler
    // apart, and passes the stage values by location.
    const std::string& vulkan_fragment = module.entry_points[1].vulkan_source;
    for (const char* expected :
         {"#version 450\n", "layout(std140, set = 0, binding = 0) uniform velto_block_0 {",
          "layout(set = 0, binding = 1) uniform texture2D velto_texture_1;",
          "layout(set = 0, binding = 2) uniform sampler velto_sampler_2;",
          "texture(sampler2D(velto_texture_1, velto_sampler_2), ",
          "layout(location = 0) in vec2 vary_0;"}) {
        EXPECT_NE(vulkan_fragment.find(expected), std::string::npos) << expected;
    }
    // The output must match the fragment stage's vary_0 in location and type, since the two stages
    // are joined by location.
    const std::string& vulkan_vertex = module.entry_points[0].vulkan_source;
    EXPECT_NE(vulkan_vertex.find("layout(location = 0) out vec2 vary_0;"), std::string::npos);
    // Vulkan's clip depth is WebGPU's: only y turns over.
    EXPECT_NE(vulkan_vertex.find("gl_Position = vec4(velto_position.x, -velto_position.y, "
                                 "velto_position.z, velto_position.w);"),
              std::string::npos)
        << vulkan_vertex;
}

// Feeds one module with scalar and whole-vector parameters, reassignment, unary minus, swizzles,
// constructors, nested calls and a second texture, then leaves it to the offline GLSL check to say
// whether the result compiles.
TEST(TranslateTest, FrameWithParametersImagesAndEveryExpressionForm) {
    test_support::FrameParts parts;
    parts.name = "glow";
    parts.image_textures = {"noise_texture", "user_image_1", "user_image_2", "user_image_3"};
    parts.parameter_lines = {"let a = uniforms.params[0].x;", "let b = uniforms.params[0].y;",
                             "let c = uniforms.params[0];", "let d = uniforms.params[1].z;"};
    // The lines build on each other and cannot be reordered freely: w reads the parameter a, the
    // first m reads w, and the second m reads r, n, s and x.
    parts.statement_lines = {
        "var x = 1.000000;",
        "x = (x + 0.500000);",
        "var n = textureSample(noise_texture, sprite_sampler, vec2<f32>(UV.x / SCREEN_SIZE.x, UV.y "
        "/ "
        "SCREEN_SIZE.y));",
        "var r = fract(sin(UV.x * 12.9898 + UV.y * 78.233) * 43758.5453);",
        "var w = (-(sin((TIME * 2.000000)) * a));",
        "var m = mix(IMAGE, c, clamp(((w + b) * d), 0.0, 1.000000));",
        "var s = smoothstep(0.0, 1.000000, length((UV - vec2<f32>(0.500000, 0.500000))));",
        "m = vec4<f32>(((m.rgb * step(0.5, r)) + (n.rgb * s)), max(m.a, pow(abs(x), 2.000000)));",
        "var k = normalize(vec2<f32>(1.0, 0.0));",
        "var dd = dot(k, SCREEN) + floor(TICK) + cos(r) + sqrt(x) + min(a, b);",
    };
    // Together m and dd depend on every parameter and variable above, so each of those lines
    // contributes to the output colour.
    parts.colour = "vec4<f32>(m.rgb, (m.a * fract(dd)))";
    const gpu::TranslatedModule module = translated(parts.name, shader_block_module(parts), true);
    EXPECT_EQ(offline_glsl_problems(module), "");
    // Four image textures are declared but only noise_texture is sampled, which with the sprite
    // texture makes two entries. As the first image texture it has binding 4 + 0, and it shares
    // sampler binding 2 with the sprite.
    ASSERT_EQ(module.sampled_textures.size(), 2u);
    EXPECT_EQ(module.sampled_textures[1].texture_binding, 4u);
    EXPECT_EQ(module.sampled_textures[1].sampler_binding, 2u);
}

// These shaders skip the user path. The table pins what the renderer has to bind for each: the
// byte size of its one uniform block and the number of texture entries, which is 0 for the
// untextured shader.
TEST(TranslateTest, RendererBuiltInsTranslateCompileAndLink) {
    struct Case {
        const char* name;
        const std::string& source;
        std::size_t uniform_size;
        std::size_t sampled;
    };
    const Case cases[] = {
        {"colored", colored_shader_source(), 16, 0},
        {"textured", textured_shader_source(), 16, 1},
        {"textured_premultiplied", premultiplied_textured_shader_source(), 16, 1},
        {"tinted_text", tinted_text_shader_source(), 32, 1},
        {"tilemap", tilemap_shader_source(), 288, 2},
        {"layer_wrap", layer_wrap_shader_source(), 288, 1},
    };
    for (const Case& c : cases) {
        // Adds the shader's name to failures inside the loop, since the checks are the same for
        // each row.
        SCOPED_TRACE(c.name);
        const gpu::TranslatedModule module = translated(c.name, c.source, false);
        EXPECT_EQ(offline_glsl_problems(module), "");
        ASSERT_EQ(module.uniform_blocks.size(), 1u);
        EXPECT_EQ(module.uniform_blocks[0].size, c.uniform_size);
        EXPECT_EQ(module.sampled_textures.size(), c.sampled);
    }
}

// Effects are sent down the same path as user shaders, so they must also satisfy whatever that
// path demands beyond plain translation.
TEST(TranslateTest, EngineEffectsPassTheUserShaderPathCompileAndLink) {
    for (const auto& effect : test_support::effect_shaders()) {
        SCOPED_TRACE(effect.name);
        const gpu::TranslatedModule module = translated(effect.name, effect.source, true);
        EXPECT_EQ(offline_glsl_problems(module), "");
        // The layer texture and the target texture, both with the one sampler.
        EXPECT_EQ(module.sampled_textures.size(), 2u);
    }
}

// The frame's vertex stage never reads its uniforms, so a small handwritten module covers the
// shared case: vs_main adds shared.offset and fs_main multiplies by shared.tint.
TEST(TranslateTest, BindingsUsedByBothStagesCarryBothStageBits) {
    const std::string source = R"(
struct Shared { offset: vec4<f32>, tint: vec4<f32>, }
@group(0) @binding(0) var<uniform> shared: Shared;
@group(0) @binding(1) var t: texture_2d<f32>;
@group(0) @binding(2) var s: sampler;
@vertex
fn vs_main(@location(0) pos: vec2<f32>) -> @builtin(position) vec4<f32> {
    return vec4<f32>(pos, 0.0, 1.0) + shared.offset;
}
@fragment
fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {
    return textureSample(t, s, p.xy) * shared.tint;
}
)";
    const gpu::TranslatedModule module = translated("shared", source, false);
    EXPECT_EQ(offline_glsl_problems(module), "");
    ASSERT_EQ(module.uniform_blocks.size(), 1u);
    // Two vec4<f32> members of 16 bytes each.
    EXPECT_EQ(module.uniform_blocks[0].size, 32u);
    // The masks combine by bitwise or, one bit for each stage that reads the block. The texture
    // below is sampled in fs_main alone and so keeps a single bit.
    EXPECT_EQ(module.uniform_blocks[0].stage_mask, gpu::stage_bit(gpu::ShaderStage::vertex) |
                                                       gpu::stage_bit(gpu::ShaderStage::fragment));
    ASSERT_EQ(module.sampled_textures.size(), 1u);
    EXPECT_EQ(module.sampled_textures[0].stage_mask, gpu::stage_bit(gpu::ShaderStage::fragment));
    // Only pos counts: the fragment stage's position parameter is a builtin, not a vertex
    // attribute.
    ASSERT_EQ(module.vertex_inputs.size(), 1u);
}

// Four threads run 25 translations each and compare the fragment GLSL with a reference made
// beforehand on one thread, so state shared between translations would show up as a difference or
// an error.
TEST(TranslateTest, ThreadsTranslateAtOnceWithTheSameResult) {
    const std::string& source = tilemap_shader_source();
    const Result<gpu::TranslatedModule> reference = translate({"tilemap", source});
    ASSERT_TRUE(reference) << reference.error();
    // One counter for each thread. The vector is never resized and each thread writes only its own
    // element, so no lock is needed.
    std::vector<int> differences(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < differences.size(); ++t) {
        // The index t is captured by value because the loop changes it while the thread runs; the
        // rest is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const Result<gpu::TranslatedModule> module = translate({"tilemap", source});
                // An error counts as a difference, and testing it first keeps the comparison from
                // reading a module that is not there.
                if (!module ||
                    module->entry_points[1].glsl_source != reference->entry_points[1].glsl_source) {
                    ++differences[t];
                }
            }
        });
    }
    // The counters may be read only after the joins, which make the threads' writes visible here.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(differences, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace velto::gfx::wgsl
