// User shaders: compiling under a name, refusing sources the renderer cannot draw with, and the
// sprite and layer instances with their parameters, defaults and uniform blocks.
#include <gmock/gmock.h>

#include "../wgsl/shader_fixtures.hpp"
#include "renderer_fixture.hpp"

namespace velto::gfx::test {
namespace {

using ::testing::StartsWith;
using wgsl::test_support::frame_with;

// A missing `from` fails the test through EXPECT but lets it run on with the source unchanged. A
// fixture whose text has moved on is therefore reported with the text looked for, and does not
// just turn up as a shader that compiles unexpectedly.
std::string replaced(std::string source, const std::string& from, const std::string& to) {
    const std::size_t at = source.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) source.replace(at, from.size(), to);
    return source;
}

class Shaders : public GpuRendererTest {
  protected:
    void SetUp() override {
        GpuRendererTest::SetUp();
        // The tests below compare log records, so the level has to let them through. It is set by
        // a free function and not on the fixture, which is why TearDown lowers it to warn for
        // whatever test runs next.
        log::set_max_level(log::MaxLevel::trace);
    }
    void TearDown() override {
        log::set_max_level(log::MaxLevel::warn);
        GpuRendererTest::TearDown();
    }
    // Each shader made here has the same plain source, so tests vary only slots, defaults and
    // images. Mind the order: this helper takes defaults before images, while create_shader takes
    // images before defaults.
    Status create(const std::string& name, const ParamSlots& slots = {},
                  const ParamDefaults& defaults = {}, const ImageBindings& images = {}) {
        return renderer_->create_shader(name, frame_with({}), slots, images, defaults);
    }
    // The records written under the renderer's target since the last call.
    std::vector<std::string> records() {
        std::vector<std::string> out;
        // take() hands over the lines and empties the log, so tests also call records() just to
        // discard what came before the step they check.
        for (const auto& line : log_->take()) {
            const std::string tag = "[veltogfx::gpu_renderer] ";
            // rfind with position 0 can match only at the start, which makes this a prefix test;
            // lines of other targets are skipped.
            if (line.text.rfind(tag, 0) == 0) {
                // Cuts the tag off the front and one character, the line's end, off the back, so
                // that expected texts can be written without either.
                out.push_back(line.text.substr(tag.size(), line.text.size() - tag.size() - 1));
            }
        }
        return out;
    }
};
VELTO_ON_EACH_GPU_BACKEND(Shaders);

TEST_P(Shaders, CreatedShadersLogTheirParameterCount) {
    records();
    ASSERT_TRUE(create("glow", {{"speed", 0}, {"tint", 4}}).ok());
    ASSERT_TRUE(create("plain").ok());
    ASSERT_TRUE(create("glow", {{"speed", 0}}).ok());  // a second definition replaces the first
    // The number is that of the slots passed: 2, 0, then 1 for the redefinition. The wording stays
    // plural for 1.
    EXPECT_EQ(records(), (std::vector<std::string>{"Created shader 'glow' with 2 parameters",
                                                   "Created shader 'plain' with 0 parameters",
                                                   "Created shader 'glow' with 1 parameters"}));
}

TEST_P(Shaders, SourcesTheRendererCannotDrawWithAreRefusedAndNotStored) {
    struct Case {
        const char* name;
        std::string source;
        std::string prefix;
    };
    // The first two sources fail in the compiler, whose message starts on a new line after the
    // prefix. The other two are well-formed WGSL that does not fit the renderer: one has no entry
    // point called vs_main, the other samples a texture at group 0, binding 9. Those are reported
    // as validation failures, on the same line.
    const Case cases[] = {
        {"syntax", "fn {", "WGSL compile failed for shader 'syntax':\n"},
        {"undeclared", frame_with({"var x = missing;"}),
         "WGSL compile failed for shader 'undeclared':\n"},
        {"no_vertex", replaced(frame_with({}), "fn vs_main", "fn vertex_main"),
         "WGSL validation failed for shader 'no_vertex': "},
        {"far_binding",
         replaced(frame_with({"var x = textureSample(far, sprite_sampler, uv);"}),
                  "struct VertexOutput",
                  "@group(0) @binding(9) var far: texture_2d<f32>;\nstruct VertexOutput"),
         "WGSL validation failed for shader 'far_binding': "},
    };
    for (const Case& c : cases) {
        const Status created = renderer_->create_shader(c.name, c.source, {}, {}, {});
        ASSERT_FALSE(created.ok()) << c.name;
        // Only the prefix is compared, so the detail that follows it may change; the full error is
        // printed on a mismatch.
        EXPECT_THAT(created.error(), StartsWith(c.prefix)) << created.error();
        // Attaching by name is how the test sees that nothing was stored: a shader kept despite
        // its error would be found here.
        EXPECT_EQ(renderer_->set_sprite_shader(1, c.name, {}, {}).error(),
                  "Shader '" + std::string(c.name) + "' not found");
    }
}

TEST_P(Shaders, RefusedCallsSayWhy) {
    ASSERT_TRUE(create("glow").ok());
    ASSERT_TRUE(renderer_->set_sprite_shader(1, "glow", {}, {}).ok());
    records();
    struct Refusal {
        const char* what;
        Status status;
        std::string expected;
    };
    // The calls run while this array is being filled, from top to bottom, so they are all done
    // before the loop looks at the first status. Sprite 1 already has "glow" when "nope" is tried
    // on it.
    const Refusal refusals[] = {
        {"unknown sprite shader", renderer_->set_sprite_shader(1, "nope", {}, {}),
         "Shader 'nope' not found"},
        {"unknown layer shader", renderer_->set_layer_shader(2, "nope", {}, {}),
         "Shader 'nope' not found"},
        {"sprite without shader", renderer_->update_sprite_shader_params(3, {}, 0),
         "Sprite 3 has no shader"},
        {"layer without shader", renderer_->update_layer_shader_params(4, {}, 0),
         "Layer 4 has no shader"},
        {"target of a layer without shader",
         renderer_->set_layer_shader_target_texture(9, TextureHandle{1}), "Layer 9 has no shader"},
        {"copy to screen", renderer_->copy_to_screen_with_shader(),
         "copy_to_screen_with_shader not supported - use SET LAYER SHADER"},
    };
    for (const Refusal& refusal : refusals) {
        ASSERT_FALSE(refusal.status.ok()) << refusal.what;
        EXPECT_EQ(refusal.status.error(), refusal.expected) << refusal.what;
    }
    // A refused attachment keeps the shader the sprite had.
    ASSERT_NE(renderer_->sprite_shader_instance(1), nullptr);
    EXPECT_EQ(renderer_->sprite_shader_instance(1)->shader, "glow");
    // Contains rather than equality, since this test is about one record only: the layer refusal
    // is logged as well as returned.
    EXPECT_THAT(records(),
                ::testing::Contains("Error: [set_layer_shader] Shader 'nope' not found!"));
}

// Built directly, with no fixture and no backend. Creating a shader is refused for want of a GPU,
// but attaching one gets as far as the name lookup and fails there, and taking a shader off a
// layer that has none succeeds.
TEST(ShadersWithoutWindow, NeedTheGpu) {
    GpuRenderer renderer;
    EXPECT_EQ(renderer.create_shader("glow", frame_with({}), {}, {}, {}).error(),
              "GPU not initialized");
    EXPECT_EQ(renderer.set_sprite_shader(1, "glow", {}, {}).error(), "Shader 'glow' not found");
    EXPECT_TRUE(renderer.set_layer_shader(1, std::nullopt, {}, {}).ok());
    EXPECT_FALSE(renderer.has_sprite_shader(1));
}

TEST_P(Shaders, InstancesTakeDefaultsThenParametersWithinSixtyFourSlots) {
    // Slot 63 is the last of the 64 and slot 64 the first beyond them. "tex" shares slot 0 with
    // "a" but is given no number, so the default of "a" stands; as an image it goes to binding 4.
    ASSERT_TRUE(create("glow", {{"a", 0}, {"b", 5}, {"c", 63}, {"big", 64}, {"tex", 0}},
                       {{"a", 1.5f}, {"big", 7.0f}, {"no_slot", 9.0f}}, {{"tex", 4}})
                    .ok());
    renderer_->add_frame_time(2.0f);
    const TextureHandle image{42};
    // Names without a slot, slots beyond the end and images without a binding are dropped without
    // failing the call. Of the three numbers only "b" lands, in slot 5; of the two images only
    // "tex".
    ASSERT_TRUE(renderer_
                    ->set_sprite_shader(7, "glow", {{"b", 2.0f}, {"unknown", 3.0f}, {"big", 4.0f}},
                                        {{"tex", image}, {"other", TextureHandle{43}}})
                    .ok());
    const auto* sprite = renderer_->sprite_shader_instance(7);
    ASSERT_NE(sprite, nullptr);
    gpu_renderer::ParamArray expected{};
    expected[0] = 1.5f;
    expected[5] = 2.0f;
    EXPECT_EQ(sprite->params, expected);
    EXPECT_EQ(sprite->images, (std::unordered_map<std::uint32_t, TextureHandle>{{4, image}}));
    // time, tick, the logical screen, balpha and three pads, then the parameters.
    const std::array<float, 8> header = {2.0f, 0.0f, 64.0f, 48.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), sprite->written.begin()));
    // The header is 8 floats long, so slot n of the parameters is float 8 + n of the block.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sprite->written.begin() + 8));

    // Updates change the named slots only, and keep the sprite's alpha in the block.
    renderer_->set_sprite_shader_alpha(7, 0.5f);
    EXPECT_EQ(sprite->written[4], 0.5f);
    // `sprite` was fetched before this call and is read after it, so an update has to change the
    // instance in place. The 99 is the tick passed in, which must not appear in the block.
    ASSERT_TRUE(renderer_->update_sprite_shader_params(7, {{"c", 8.0f}}, 99).ok());
    expected[63] = 8.0f;
    EXPECT_EQ(sprite->params, expected);
    EXPECT_EQ(sprite->written[4], 0.5f);
    EXPECT_EQ(sprite->written[1], 0.0f);  // the instance's own tick, not the engine's

    // Attaching again starts a fresh instance.
    ASSERT_TRUE(renderer_->set_sprite_shader(7, "glow", {}, {}).ok());
    // Fetched anew, because attaching replaced the instance that `sprite` pointed to. Alpha is
    // back from 0.5 to 1, and slot 5 from 2 to 0, as "b" has no default.
    EXPECT_EQ(renderer_->sprite_shader_instance(7)->alpha, 1.0f);
    EXPECT_EQ(renderer_->sprite_shader_instance(7)->params[5], 0.0f);
    ASSERT_TRUE(renderer_->set_sprite_shader(7, std::nullopt, {}, {}).ok());
    EXPECT_FALSE(renderer_->has_sprite_shader(7));
    renderer_->set_sprite_shader_alpha(7, 0.25f);  // without a shader: nothing, no error

    // Layers always draw with balpha 1.
    ASSERT_TRUE(renderer_->set_layer_shader(3, "glow", {{"a", 6.0f}}, {}).ok());
    // An update that names nothing leaves the 6 given on attaching, which had itself taken the
    // place of the default 1.5.
    ASSERT_TRUE(renderer_->update_layer_shader_params(3, {}, 0).ok());
    EXPECT_EQ(renderer_->layer_shader_instance(3)->written[4], 1.0f);
    EXPECT_EQ(renderer_->layer_shader_instance(3)->params[0], 6.0f);
}

TEST_P(Shaders, LayerShadersLogWhatTheyDo) {
    ASSERT_TRUE(create("wave").ok());
    records();
    ASSERT_TRUE(renderer_->set_layer_shader(2, "wave", {}, {}).ok());
    ASSERT_TRUE(renderer_->set_layer_shader_target_texture(2, TextureHandle{5}).ok());
    ASSERT_TRUE(renderer_->set_layer_shader(2, std::nullopt, {}, {}).ok());
    // Both calls to set_layer_shader log the request and the list of shaders, but only the
    // attaching one adds a success line; removal ends after the list.
    EXPECT_EQ(records(),
              (std::vector<std::string>{
                  "[set_layer_shader] layer=2, shader=Some(\"wave\")",
                  "[set_layer_shader] Available shaders: [\"wave\"]",
                  "[set_layer_shader] Successfully set shader 'wave' on layer 2",
                  "set_layer_shader_target_texture: layer 2, texture Some(TextureHandle(5))",
                  "[set_layer_shader] layer=2, shader=None",
                  "[set_layer_shader] Available shaders: [\"wave\"]",
              }));
    EXPECT_EQ(renderer_->layer_shader_instance(2), nullptr);
}

TEST_P(Shaders, UniformWritesAreOneBlockOrFourBytes) {
    ASSERT_TRUE(create("glow").ok());
    ASSERT_TRUE(renderer_->set_sprite_shader(1, "glow", {}, {}).ok());
    // Tracing starts after the attachment, so the writes that set up the block are not counted.
    gpu::testing::start_trace();
    renderer_->set_sprite_shader_alpha(1, 0.5f);
    ASSERT_TRUE(renderer_->update_sprite_shader_params(1, {}, 0).ok());
    // Alpha is float 4 of the block, hence offset 16 and 4 bytes. An update rewrites the whole
    // block even when it names no parameter: 8 header floats and 64 slots are 72 floats, or 288
    // bytes.
    EXPECT_EQ(
        trace_lines({gpu::testing::TraceOp::write_buffer}),
        (std::vector<std::string>{"write_buffer shader_uniforms_sprite_1 offset=16 bytes=4",
                                  "write_buffer shader_uniforms_sprite_1 offset=0 bytes=288"}));
}

}  // namespace
}  // namespace velto::gfx::test
