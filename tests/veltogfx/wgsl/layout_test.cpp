// What the renderer needs of a user shader beyond valid WGSL: sources that validate but would
// fail when their pipelines are made are refused by check_layout at once, with the validation
// message.
#include <gtest/gtest.h>

#include "shader_fixtures.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::gfx::wgsl {
namespace {

// Builds the SHADER frame around `lines` and swaps the first occurrence of `from` for `to`; later
// occurrences stay. Each case built this way is thus the accepted frame with one edit, so a
// refusal can be put down to that edit.
std::string frame_replacing(const std::string& from, const std::string& to,
                            std::vector<std::string> lines = {}) {
    std::string source = test_support::frame_with(std::move(lines));
    const std::size_t at = source.find(from);
    // Since the function returns a string, it can't use ASSERT, which needs a void function. A
    // `from` that has vanished from the frame is recorded as a failure naming the text, and the
    // guard below keeps replace() from throwing on npos.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) source.replace(at, from.size(), to);
    return source;
}

// A vertex stage that writes the position and no @location output. Cases append their own fs_main
// to it, so such a fs_main can take @builtin inputs but has no user-defined input to read.
const char* const kVertexStage = R"(
@vertex
fn vs_main(@location(0) pos: vec2<f32>) -> @builtin(position) vec4<f32> {
    return vec4<f32>(pos, 0.0, 1.0);
}
)";

struct LayoutCase {
    const char* what;
    // Must be WGSL that parses and validates by itself, since the loop asserts both before the
    // layout is looked at.
    std::string source;
    std::string message;  // empty: the layout fits
};

// Only resources that an entry point uses count: the texture at binding 12 is declared but never
// sampled and passes, while the one at binding 9 is sampled in the fragment stage and is refused.
TEST(LayoutTest, UserShadersMustFitTheRendererLayout) {
    const LayoutCase cases[] = {
        {"the SHADER frame", test_support::frame_with({}), ""},
        {"an unused resource outside the layout",
         frame_replacing("struct VertexOutput",
                         "@group(0) @binding(12) var spare: texture_2d<f32>;\nstruct VertexOutput"),
         ""},
        {"no vs_main", frame_replacing("fn vs_main", "fn vertex_main"),
         "the shader has no vertex entry point 'vs_main'"},
        {"fs_main is a vertex entry point",
         std::string(kVertexStage) +
             "@vertex fn fs_main() -> @builtin(position) vec4<f32> { return vec4<f32>(0.0); }",
         "the shader has no fragment entry point 'fs_main'"},
        {"a third vertex input",
         frame_replacing("@location(1) uv: vec2<f32>) ->",
                         "@location(1) uv: vec2<f32>, @location(2) w: f32) ->"),
         "the vertex entry point 'vs_main' reads @location(2), which the vertex buffer does not "
         "provide"},
        {"a colour of three components",
         std::string(kVertexStage) +
             "@fragment fn fs_main() -> @location(0) vec3<f32> { return vec3<f32>(1.0); }",
         "the fragment entry point 'fs_main' must return one vec4<f32> at @location(0)"},
        {"a colour at location 1",
         std::string(kVertexStage) +
             "@fragment fn fs_main() -> @location(1) vec4<f32> { return vec4<f32>(1.0); }",
         "the fragment entry point 'fs_main' must return one vec4<f32> at @location(0)"},
        {"no colour", std::string(kVertexStage) + "@fragment fn fs_main() { discard; }",
         "the fragment entry point 'fs_main' must return one vec4<f32> at @location(0)"},
        {"a fragment input the vertex stage does not write",
         frame_replacing("fn fs_main(in: VertexOutput)",
                         "fn fs_main(in: VertexOutput, @location(1) more: vec2<f32>)"),
         "the fragment entry point 'fs_main' reads @location(1), which 'vs_main' does not write"},
        {"a fragment input of another type",
         "struct VOut { @builtin(position) position: vec4<f32>, @location(0) uv: vec2<f32>, }\n"
         "@vertex fn vs_main(@location(0) pos: vec2<f32>) -> VOut { return VOut(vec4<f32>(pos, "
         "0.0, 1.0), pos); }\n"
         "@fragment fn fs_main(@location(0) uv: vec4<f32>) -> @location(0) vec4<f32> { return uv; "
         "}",
         "the fragment entry point 'fs_main' reads @location(0) as vec4<f32>, but 'vs_main' writes "
         "vec2<f32>"},
        {"the vertex stage reads the uniforms",
         frame_replacing("vec4<f32>(pos, 0.0, 1.0)", "vec4<f32>(pos, uniforms.time, 1.0)"),
         "the vertex entry point 'vs_main' uses 'uniforms'; the bindings of a user shader are "
         "visible to the "
         "fragment stage only"},
        {"a texture at binding 9",
         frame_replacing("struct VertexOutput",
                         "@group(0) @binding(9) var extra: texture_2d<f32>;\nstruct VertexOutput",
                         {"var e = textureSample(extra, sprite_sampler, uv);"}),
         "the resource 'extra' at @binding(9) is outside the user shader layout"},
        {"a sampler at an image binding",
         frame_replacing("var user_image_0: texture_2d<f32>", "var other: sampler",
                         {"var e = textureSample(sprite_texture, other, uv);"}),
         "the resource 'other' at @binding(4) must be a texture_2d<f32>"},
        {"a texture at the sampler binding",
         std::string(kVertexStage) +
             "@group(0) @binding(2) var t: texture_2d<f32>;\n@group(0) @binding(1) var s: "
             "sampler;\n"
             "@fragment fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {\n"
             "    return textureSample(t, s, p.xy);\n}\n",
         "the resource 't' at @binding(2) must be a sampler"},
        {"uniforms with fewer parameters",
         frame_replacing("params: array<vec4<f32>, 16>", "params: array<vec4<f32>, 8>"),
         "the resource 'uniforms' at @binding(0) must be the uniform buffer of struct Uniforms"},
    };
    for (const LayoutCase& c : cases) {
        // The cases share the assertions below, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.what);
        Result<Module> parsed = parse({"user", c.source});
        // ASSERT leaves the whole test, so the cases after a source that doesn't parse or validate
        // are not run.
        ASSERT_TRUE(parsed) << parsed.error();
        Result<CheckedModule> checked = validate(std::move(parsed).value());
        ASSERT_TRUE(checked) << checked.error();
        const Status layout = check_layout(checked.value());
        if (c.message.empty()) {
            EXPECT_TRUE(layout) << layout.error();
            // Sources that fit are done here: the comparison with translate_user_shader below
            // covers refused sources only.
            continue;
        }
        ASSERT_FALSE(layout);
        // rfind with position 0 can match only at the start, so this is a prefix test: the error
        // must begin with the header, the shader name given to parse() and the message, while more
        // text may follow.
        EXPECT_EQ(layout.error().rfind("WGSL validation failed for shader 'user': " + c.message, 0),
                  0u)
            << layout.error();
        // The same source through the path of create_shader.
        const Result<gpu::TranslatedModule> translated = translate_user_shader({"user", c.source});
        // Both routes have to refuse the source with the identical text, so a change of wording or
        // of the order of checks in one of them shows up here.
        ASSERT_FALSE(translated);
        EXPECT_EQ(translated.error(), layout.error());
    }
}

}  // namespace
}  // namespace velto::gfx::wgsl
