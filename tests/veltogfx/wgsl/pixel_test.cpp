// Translated shaders run on the OpenGL device and are read back pixel by pixel: the module of a
// SHADER block with its built-in names and parameters, the helpers for WGSL's remainders, GLSL
// words as user names, clip space and the fragment position, and the engine's effects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "../gpu/gpu_fixture.hpp"
#include "effect_shaders.hpp"
#include "shader_fixtures.hpp"
#include "veltogfx/renderer/builtin_shaders.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::gfx::wgsl {
namespace {

using gpu::test::Pixels;

// The 288-byte uniform block of user shaders: time, tick, screen size, balpha and three pads,
// then 64 parameters.
struct UniformValues {
    float time = 0.0f;
    float tick = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float balpha = 1.0f;
    // Flat storage for 16 vec4<f32>: index n here is component n % 4 of uniforms.params[n / 4] in
    // WGSL, so params[12] is uniforms.params[3].x. The size must stay 64 for the block to keep its
    // 288 bytes.
    std::vector<float> params = std::vector<float>(64, 0.0f);

    [[nodiscard]] std::vector<float> floats() const {
        // The three zeros fill the first 8 floats up to 32 bytes, since an array of vec4<f32> has
        // to start at a multiple of 16. 8 + 64 floats of 4 bytes make the 288.
        std::vector<float> out = {time, tick, width, height, balpha, 0.0f, 0.0f, 0.0f};
        out.insert(out.end(), params.begin(), params.end());
        return out;
    }
};

// A quad in clip space from (left, top) to (right, bottom), texture coordinates 0 to 1 with
// (0, 0) at the top left, as two triangles of (x, y, u, v).
std::vector<float> quad(float left, float top, float right, float bottom) {
    // Clip space has y pointing up while v runs down, so the `top` vertices carry v = 0. Six
    // vertices of four floats give 24 values, from which draw() works out the vertex count.
    return {left,  top, 0, 0, right, top,    1, 0, left, bottom, 0, 1,
            right, top, 1, 0, right, bottom, 1, 1, left, bottom, 0, 1};
}

// draw() takes WGSL the whole way: translation, shader module, layouts, pipeline, one draw call
// and the read back. The tests set up uniforms and a sprite, then compare single pixels through
// pixel() and NearColour. The device, the resource helpers and the error list come from GpuTest.
class TranslatedShaderPixelTest : public gpu::test::GpuTest {
  protected:
    // Sprite and target share this size, so with the default quad each target pixel lies over one
    // texel, and pixel centres fall at 0.5, 1.5 up to 7.5.
    static constexpr std::uint32_t kSize = 8;

    // Draws `vertices` through the shader into a kSize x kSize target cleared to opaque black,
    // with `sprite` at bindings 1 and 3 to 7, and reads the target back.
    Pixels draw(const std::string& source, const UniformValues& uniforms, const Pixels& sprite,
                const std::vector<float>& vertices = quad(-1, 1, 1, -1)) {
        const Result<gpu::TranslatedModule> translated = translate_user_shader({"pixels", source});
        if (!translated) {
            // A helper that returns a value can't stop the test, so it records the failure and
            // returns no pixels; pixel() turns those into -1.
            ADD_FAILURE() << translated.error();
            return {};
        }
        const gpu::ShaderModule module =
            device_->create_shader_module("shader_pixels", *translated);
        // All eight bindings are listed even for shaders that use fewer, and for the fragment
        // stage only, which is why check_layout refuses a vs_main that reads the uniforms.
        std::vector<gpu::BindGroupLayoutEntry> entries = {
            {0, gpu::shader_stages::fragment, gpu::BindingType::uniform_buffer},
            {1, gpu::shader_stages::fragment, gpu::BindingType::texture},
            {2, gpu::shader_stages::fragment, gpu::BindingType::sampler}};
        for (std::uint32_t binding = 3; binding <= 7; ++binding) {
            entries.push_back({binding, gpu::shader_stages::fragment, gpu::BindingType::texture});
        }
        const gpu::BindGroupLayout layout =
            device_->create_bind_group_layout({.label = "shader_bgl_pixels", .entries = entries});
        const gpu::PipelineLayout pipeline_layout = device_->create_pipeline_layout(
            {.label = "shader_layout_pixels", .bind_group_layouts = {layout}});
        // A vertex is 16 bytes, position at offset 0 and texture coordinates at offset 8, as
        // quad() lays them out. The missing blend state makes the target hold just what fs_main
        // returned, alpha included; with blending, an alpha of 0.5 would mix the colour with the
        // black behind it.
        const gpu::RenderPipeline pipeline = device_->create_render_pipeline(
            {.label = "shader_pipeline_noblend_pixels",
             .layout = pipeline_layout,
             .vertex = {module,
                        "vs_main",
                        {{16,
                          {{gpu::VertexFormat::float32x2, 0, 0},
                           {gpu::VertexFormat::float32x2, 8, 1}}}}},
             .fragment = {module, "fs_main", {{gpu::TextureFormat::rgba8unorm, std::nullopt}}}});
        // `sprite` has to hold kSize x kSize RGBA texels, 256 bytes.
        const gpu::Texture sprite_texture = make_texture(kSize, kSize, sprite);
        const gpu::TextureView view = device_->create_view(sprite_texture);
        std::vector<gpu::BindGroupEntry> group_entries = {
            {0, gpu::BufferBinding{uniform_buffer(uniforms.floats())}}, {1, view}, {2, sampler_}};
        // The image bindings show the same view as the sprite, so every texture in the layout has
        // something bound.
        for (std::uint32_t binding = 3; binding <= 7; ++binding)
            group_entries.push_back({binding, view});
        const gpu::BindGroup group = device_->create_bind_group(
            {.label = "shader_bg_pixels", .layout = layout, .entries = group_entries});
        const gpu::Texture target = make_target(kSize, kSize);
        // Pixels outside the quad keep this colour, which is what
        // ParamsAndClipSpacePositionsAreRight checks.
        clear(target, {0, 0, 0, 1});
        // Four floats per vertex: the 24 of a quad make 6 vertices.
        draw_once(target, pipeline, group, vertex_buffer(vertices),
                  static_cast<std::uint32_t>(vertices.size() / 4));
        // Device errors are collected rather than seen in the pixels, so the list is checked after
        // the draw; a failure here still lets the pixels be compared.
        EXPECT_EQ(error_count(), 0u) << errors_text();
        return read_back(target, kSize, kSize);
    }

    static Pixels solid(std::array<std::uint8_t, 4> colour) {
        Pixels pixels;
        for (std::uint32_t i = 0; i < kSize * kSize; ++i)
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        return pixels;
    }

    // Rows follow each other from the top, 4 bytes per pixel: (3, 5) starts at byte (5 * 8 + 3) *
    // 4 = 172. Too little data gives -1 in each component. NearColour lets -1 pass for an expected
    // 0, so it is the alpha that fails the match, and expected colours need an alpha above 0.
    static std::array<int, 4> pixel(const Pixels& pixels, std::uint32_t x, std::uint32_t y) {
        const std::size_t at = (std::size_t{y} * kSize + x) * 4;
        if (pixels.size() < at + 4) return {-1, -1, -1, -1};
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
};
VELTO_ON_EACH_GPU_BACKEND(TranslatedShaderPixelTest);

// Float to 8-bit unorm may round either way at .5.
MATCHER_P(NearColour, expected, "") {
    // Allows each of the four components to be off by one, alpha too.
    for (int c = 0; c < 4; ++c) {
        if (std::abs(arg[c] - expected[c]) > 1) return false;
    }
    return true;
}

using Colour = std::array<int, 4>;

// The sprite is opaque, so alpha is 0.5 * 255 = 127.5, which may be stored as 127 or 128. Colour
// must stay as it was: multiplying it by balpha as well would give 100 for the red 200.
TEST_P(TranslatedShaderPixelTest, PassThroughFrameMultipliesAlphaByBalpha) {
    UniformValues uniforms;
    uniforms.balpha = 0.5f;
    const Pixels pixels = draw(test_support::frame_with({}), uniforms, solid({200, 100, 50, 255}));
    EXPECT_THAT(pixel(pixels, 0, 0), NearColour(Colour{200, 100, 50, 128}));
    EXPECT_THAT(pixel(pixels, 7, 7), NearColour(Colour{200, 100, 50, 128}));
}

// The results are negative or zero, and an unorm target would clamp negatives to 0, so the colour
// expression flips and scales them: 1.5 / 2 = 0.75 gives 191, 1 / 4 gives 64, 7 / 8 gives 223, and
// 1 - 0 gives 255. A remainder that rounded down would be 0.5 instead of -1.5 and clamp red to 0.
TEST_P(TranslatedShaderPixelTest, RemaindersTruncateAndIntegerDivisionByZeroIsDefined) {
    UniformValues uniforms;
    uniforms.params[0] = -5.5f;
    uniforms.params[1] = 2.0f;
    uniforms.params[2] = -7.0f;
    uniforms.params[3] = 3.0f;
    // Parameters are read at run time, so nothing here is folded by the translator.
    const std::string source = test_support::frame_with(
        {"let p = uniforms.params[0];", "let fr = p.x % p.y;", "let ir = i32(p.z) % i32(p.w);",
         "let zero = i32(p.y) - 2;", "let idiv = i32(p.z) / zero;", "let irem = i32(p.z) % zero;"},
        "vec4<f32>(-fr / 2.0, f32(-ir) / 4.0, f32(-idiv) / 8.0, 1.0 - f32(irem))");
    const Pixels pixels = draw(source, uniforms, solid({0, 0, 0, 255}));
    // -5.5 % 2.0 = -1.5, -7 % 3 = -1, -7 / 0 = -7, -7 % 0 = 0.
    EXPECT_THAT(pixel(pixels, 3, 3), NearColour(Colour{191, 64, 223, 255}));
}

// Each texel of the sprite is (30 x, 30 y, 0, 255); a load past an edge reads the edge.
TEST_P(TranslatedShaderPixelTest, TextureLoadReadsOneTexelAndClampsOutsideTheTexture) {
    Pixels sprite;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            // The largest value is 30 * 7 = 210, so nothing overflows a byte, and neighbouring
            // texels differ by 30, far more than the tolerance of NearColour.
            const std::array<std::uint8_t, 4> texel = {static_cast<std::uint8_t>(30 * x),
                                                       static_cast<std::uint8_t>(30 * y), 0, 255};
            sprite.insert(sprite.end(), texel.begin(), texel.end());
        }
    }
    const std::string source = test_support::frame_with(
        {"let at = vec2<i32>(i32(uniforms.params[0].x), i32(uniforms.params[0].y));",
         "let t = textureLoad(sprite_texture, at, 0);"},
        "t");
    struct Case {
        float x, y;
        Colour expected;
    };
    // The last two cases lie outside: (-2, 9) is clamped to texel (0, 7), which holds (0, 210),
    // and (20, 4) to (7, 4), which holds (210, 120).
    for (const Case& c : {Case{3, 5, {90, 150, 0, 255}}, Case{0, 0, {0, 0, 0, 255}},
                          Case{-2, 9, {0, 210, 0, 255}}, Case{20, 4, {210, 120, 0, 255}}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        UniformValues uniforms;
        uniforms.params[0] = c.x;
        uniforms.params[1] = c.y;
        const Pixels pixels = draw(source, uniforms, sprite);
        // The coordinates come from the uniforms, so the whole target has one colour and any pixel
        // would do.
        EXPECT_THAT(pixel(pixels, 2, 6), NearColour(c.expected));
    }
}

// The first pixel has its centre at 0.5, and 0.5 / 8 * 255 is about 16; the last has 7.5 / 8 *
// 255, about 239. Green comes from SCREEN.y and blue from UV.y, so a vertical flip of just one of
// them would make the two differ at the top and bottom rows.
TEST_P(TranslatedShaderPixelTest, ScreenIsTheFragmentPositionFromTheTopLeft) {
    const Pixels pixels =
        draw(test_support::frame_with({}, "vec4<f32>(SCREEN.x / 8.0, SCREEN.y / 8.0, UV.y, 1.0)"),
             {}, solid({0, 0, 0, 255}));
    // (0.5, 0.5) at the top-left pixel, and texture coordinates run top-first too.
    EXPECT_THAT(pixel(pixels, 0, 0), NearColour(Colour{16, 16, 16, 255}));
    EXPECT_THAT(pixel(pixels, 7, 0), NearColour(Colour{239, 16, 16, 255}));
    EXPECT_THAT(pixel(pixels, 0, 7), NearColour(Colour{16, 239, 239, 255}));
}

TEST_P(TranslatedShaderPixelTest, GlslWordsWorkAsUserNames) {
    const std::string source =
        test_support::frame_with({"var sample = 0.25;", "var input = sample * 2.0;",
                                  "var out = 1.0;", "var texture = input + sample;"},
                                 "vec4<f32>(sample, input, texture, out)");
    const Pixels pixels = draw(source, {}, solid({0, 0, 0, 255}));
    EXPECT_THAT(pixel(pixels, 4, 4), NearColour(Colour{64, 128, 191, 255}));
}

TEST_P(TranslatedShaderPixelTest, ParamsAndClipSpacePositionsAreRight) {
    UniformValues uniforms;
    // These four are uniforms.params[3], the vec4 that the shader returns. All other parameters
    // stay 0, so a wrong offset or array stride would not give 51, 102, 153, 204, which are 0.2 to
    // 0.8 times 255.
    uniforms.params[12] = 0.2f;
    uniforms.params[13] = 0.4f;
    uniforms.params[14] = 0.6f;
    uniforms.params[15] = 0.8f;
    // vs_main writes vec4<f32>(pos, 0.0, 1.0): a quad over the left half and the top half of
    // clip space covers the top-left quarter of the target.
    const Pixels pixels = draw(test_support::frame_with({}, "uniforms.params[3]"), uniforms,
                               solid({0, 0, 0, 255}), quad(-1, 1, 0, 0));
    EXPECT_THAT(pixel(pixels, 0, 0), NearColour(Colour{51, 102, 153, 204}));
    // The quad spans pixels 0 to 3 both ways, so (3, 3) is the last one inside, and the two checks
    // after it are its neighbours to the right and below, still in the clear colour. An
    // upside-down clip space would move the quad to the lower left.
    EXPECT_THAT(pixel(pixels, 3, 3), NearColour(Colour{51, 102, 153, 204}));
    EXPECT_THAT(pixel(pixels, 4, 3), NearColour(Colour{0, 0, 0, 255}));
    EXPECT_THAT(pixel(pixels, 3, 4), NearColour(Colour{0, 0, 0, 255}));
}

// Each effect is drawn twice with the same layer: params[0] at 0 must give the red layer, and at 1
// the blue target colour.
TEST_P(TranslatedShaderPixelTest, EffectsShowTheLayerAtTheStartAndTheColourAtTheEnd) {
    const Pixels layer = solid({200, 0, 0, 255});
    for (const auto& effect : test_support::effect_shaders()) {
        SCOPED_TRACE(effect.name);
        UniformValues uniforms;
        // The sizes match the target, for effects that work in pixels.
        uniforms.width = kSize;
        uniforms.height = kSize;
        // Indices 4 to 7 are uniforms.params[1] in the shader; index 5, the green, keeps its
        // initial 0.
        uniforms.params[4] = 0.0f;  // target colour (0, 0, 1, 1)
        uniforms.params[6] = 1.0f;
        uniforms.params[7] = 1.0f;
        // Indices 9 and 10 are the y and z of uniforms.params[2].
        uniforms.params[9] = 1.0f;  // target UV scale
        uniforms.params[10] = 1.0f;
        uniforms.params[0] = 0.0f;
        EXPECT_THAT(pixel(draw(effect.source, uniforms, layer), 2, 5),
                    NearColour(Colour{200, 0, 0, 255}));
        if (effect.name == "_cls_melt") continue;  // at the end, lower rows still show the layer
        uniforms.params[0] = 1.0f;
        EXPECT_THAT(pixel(draw(effect.source, uniforms, layer), 2, 5),
                    NearColour(Colour{0, 0, 255, 255}));
        // draw() expects an error count of 0, so errors left from one effect would also be blamed
        // on the next.
        forget_errors();
    }
}

// Nothing is drawn here: each built-in shader is translated and made into a pipeline with its bind
// group and vertex layouts. They go through translate, not translate_user_shader, because their
// bindings need not fit the user layout; two kinds below show the uniform buffer to the vertex
// stage too.
TEST_P(TranslatedShaderPixelTest, RendererBuiltInsLinkWithTheirLayouts) {
    using gpu::BindingType;
    constexpr gpu::ShaderStages fragment = gpu::shader_stages::fragment;
    constexpr gpu::ShaderStages both = gpu::shader_stages::vertex | gpu::shader_stages::fragment;
    // The stride is 8 because these vertices have no texture coordinates.
    const std::vector<gpu::VertexBufferLayout> position_only = {
        {8, {{gpu::VertexFormat::float32x2, 0, 0}}}};
    const std::vector<gpu::VertexBufferLayout> position_and_uv = {
        {16, {{gpu::VertexFormat::float32x2, 0, 0}, {gpu::VertexFormat::float32x2, 8, 1}}}};
    const std::vector<gpu::BindGroupLayoutEntry> textured = {
        {0, fragment, BindingType::uniform_buffer},
        {1, fragment, BindingType::texture},
        {2, fragment, BindingType::sampler}};
    // A case keeps a reference to its source, not a copy, so this string is held in a local that
    // lives as long as the cases.
    const std::string fixed_wrap = fixed_tilemap_shader_source({.animated = true, .wrap_x = true});
    // Differs from `textured` in two ways: the uniforms are visible to both stages, and there is a
    // second texture at binding 3.
    const std::vector<gpu::BindGroupLayoutEntry> tilemap = {{0, both, BindingType::uniform_buffer},
                                                            {1, fragment, BindingType::texture},
                                                            {2, fragment, BindingType::sampler},
                                                            {3, fragment, BindingType::texture}};
    const struct {
        const char* file;
        const std::string& source;
        std::vector<gpu::BindGroupLayoutEntry> entries;
        // A reference as well; the two layout lists above must outlive the array.
        const std::vector<gpu::VertexBufferLayout>& buffers;
    } cases[] = {
        {"colored",
         colored_shader_source(),
         {{0, fragment, BindingType::uniform_buffer}},
         position_only},
        {"textured", textured_shader_source(), textured, position_and_uv},
        {"tinted_text", tinted_text_shader_source(), textured, position_and_uv},
        {"tilemap", tilemap_shader_source(), tilemap, position_and_uv},
        {"tilemap_fixed_wrap", fixed_wrap, tilemap, position_and_uv},
        {"layer_wrap",
         layer_wrap_shader_source(),
         {{0, both, BindingType::uniform_buffer},
          {1, fragment, BindingType::texture},
          {2, fragment, BindingType::sampler}},
         position_and_uv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Result<gpu::TranslatedModule> translated = translate({c.file, c.source});
        ASSERT_TRUE(translated) << translated.error();
        const gpu::ShaderModule module = device_->create_shader_module(c.file, *translated);
        const gpu::BindGroupLayout layout =
            device_->create_bind_group_layout({.label = c.file, .entries = c.entries});
        const gpu::PipelineLayout pipeline_layout =
            device_->create_pipeline_layout({.label = c.file, .bind_group_layouts = {layout}});
        // Unlike the pipeline in draw(), this one blends, which changes nothing for the check
        // since no pixels are read.
        const gpu::RenderPipeline pipeline = device_->create_render_pipeline(
            {.label = c.file,
             .layout = pipeline_layout,
             .vertex = {module, "vs_main", c.buffers},
             .fragment = {module,
                          "fs_main",
                          {{gpu::TextureFormat::rgba8unorm, gpu::BlendState::alpha_blending()}}}});
        // A shader whose stages, bindings or vertex inputs don't fit the layouts has to show up
        // here, as an invalid pipeline or as a recorded device error.
        EXPECT_TRUE(device_->is_valid(pipeline));
        EXPECT_EQ(error_count(), 0u) << errors_text();
        forget_errors();
    }
}

}  // namespace
}  // namespace velto::gfx::wgsl
