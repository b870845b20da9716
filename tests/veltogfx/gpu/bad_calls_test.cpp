// Bad calls reach the error callback with a text and change nothing.
#include <gtest/gtest.h>

#include <functional>

#include "gpu_fixture.hpp"

namespace velto::gfx::gpu::test {
namespace {

// Gives the bad calls a target and a texture with known contents, so that any change they make
// shows in a read-back. The drawing helper is public because the table's lambdas reach it through
// a BadCallsTest reference, where protected access would not compile.
class BadCallsTest : public GpuTest {
  public:
    // A 4 x 4 target cleared to opaque blue, read back before and after each bad call.
    void SetUp() override {
        GpuTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before anything is made on the device.
        if (IsSkipped() || HasFatalFailure()) return;
        target_ = make_target(4, 4);
        clear(target_, {0, 0, 1, 1});
        // 4 x 4 texels of 4 bytes are 64 bytes, all 200, which differs from the 9s that the bad
        // writes carry.
        texture_ = make_texture(4, 4, Pixels(64, 200));
    }

    // Draws the fixture's textured quad with `group` into `target`.
    void textured_draw(Texture target, BindGroup group, RenderPipeline pipeline) {
        // Three vertices of position and texture coordinate, 16 bytes each. The triangle reaches
        // out to 3 on both axes, so it covers the whole target, and a draw that got through would
        // touch all its pixels.
        const Buffer vertices = vertex_buffer({-1, -1, 0, 1, 3, -1, 2, 1, -1, 3, 0, -1});
        // Loading instead of clearing keeps the blue, so the pass by itself changes nothing and a
        // difference can only come from the draw.
        draw_once(target, pipeline, group, vertices, 3, LoadOp::load);
    }

  protected:
    Texture target_;
    Texture texture_;
};
VELTO_ON_EACH_GPU_BACKEND(BadCallsTest);

// One row of the table. The call gets the fixture for its helpers, the device, and the two
// textures that must come out unchanged.
struct BadCall {
    const char* name;
    const char* error_part;  // a piece of the error text
    std::function<void(BadCallsTest&, Device&, Texture target, Texture texture)> call;
};

TEST_P(BadCallsTest, ReachTheCallbackAndChangeNothing) {
    // Each row breaks one rule and keeps the rest of its call valid, so that the expected text
    // names that rule. The rows share one device and the same two textures, so a row must also
    // leave these usable for the next.
    const std::vector<BadCall> calls = {
        {"write_texture with data shorter than the rectangle", "too short",
         [](BadCallsTest&, Device& d, Texture, Texture texture) {
             // Two rows of 8 bytes need 16, and this is 15.
             const Pixels data(2 * 2 * 4 - 1, 9);
             d.queue().write_texture({texture}, bytes_of(data), {0, 8, 2}, {2, 2, 1});
         }},
        {"write_texture reaching outside the texture", "reaches outside",
         [](BadCallsTest&, Device& d, Texture, Texture texture) {
             const Pixels data(2 * 2 * 4, 9);
             // The origin is at 3 and the rectangle is 2 wide, so it would end at 5 in a texture
             // of 4. The data itself is long enough.
             d.queue().write_texture({texture, {3, 3, 0}}, bytes_of(data), {0, 8, 2}, {2, 2, 1});
         }},
        {"write_texture with rows shorter than the rectangle", "less than a row",
         [](BadCallsTest&, Device& d, Texture, Texture texture) {
             const Pixels data(64, 9);
             // Two texels need 8 bytes a row, but the layout says 4. The 64 bytes of data rule out
             // the "too short" error.
             d.queue().write_texture({texture}, bytes_of(data), {0, 4, 2}, {2, 2, 1});
         }},
        {"create_texture_with_data with too few bytes", "too short",
         [](BadCallsTest&, Device& d, Texture, Texture) {
             const Pixels data(10, 9);
             const Texture t = d.create_texture_with_data(
                 {.label = "short", .size = {2, 2, 1}, .usage = texture_usage::texture_binding},
                 bytes_of(data));
             // A failed creation still returns a handle, and is_valid tells that it stands for
             // nothing.
             EXPECT_FALSE(d.is_valid(t));
         }},
        {"copy from outside the source", "reaches outside",
         [](BadCallsTest&, Device& d, Texture target, Texture texture) {
             CommandEncoder e = d.create_command_encoder();
             // The copy starts at x = 2 and is 4 wide, so it would read up to 6 in a source of 4.
             e.copy_texture_to_texture({texture, {2, 0, 0}}, {target}, {4, 4, 1});
             const CommandBuffer c = e.finish();
             // The command buffer is submitted although its copy was refused, so the read-back
             // afterwards shows that the copy did not run.
             d.queue().submit(std::span(&c, 1));
         }},
        {"copy to outside the destination", "reaches outside",
         [](BadCallsTest&, Device& d, Texture target, Texture texture) {
             CommandEncoder e = d.create_command_encoder();
             // Here the source fits and the destination does not: 1 + 4 = 5 on both axes.
             e.copy_texture_to_texture({texture}, {target, {1, 1, 0}}, {4, 4, 1});
             (void)e.finish();
         }},
        {"copy between formats that differ", "cannot be copied",
         [](BadCallsTest& t, Device& d, Texture target, Texture) {
             // Same size as the target, so the format is all that stands in the way of the copy.
             const Texture bgra = t.make_target(4, 4, TextureFormat::bgra8unorm);
             CommandEncoder e = d.create_command_encoder();
             e.copy_texture_to_texture({bgra}, {target}, {4, 4, 1});
             (void)e.finish();
         }},
        {"read-back with rows not aligned to 256", "multiple of 256",
         [](BadCallsTest&, Device& d, Texture target, Texture) {
             const Buffer b =
                 d.create_buffer({.label = "rb",
                                  .size = 1024,
                                  .usage = buffer_usage::map_read | buffer_usage::copy_dst});
             CommandEncoder e = d.create_command_encoder();
             // 16 bytes would hold a row of four texels, but rows in a buffer copy must start at
             // multiples of 256. The 1024 bytes are enough for four such rows, so the size is not
             // at fault.
             e.copy_texture_to_buffer({target}, {b, {0, 16, 4}}, {4, 4, 1});
             (void)e.finish();
         }},
        {"read-back into a buffer too small", "too short",
         [](BadCallsTest&, Device& d, Texture target, Texture) {
             const Buffer b =
                 d.create_buffer({.label = "rb",
                                  .size = 256 * 3,
                                  .usage = buffer_usage::map_read | buffer_usage::copy_dst});
             CommandEncoder e = d.create_command_encoder();
             // The stride is right this time. The fourth row starts at byte 3 x 256 = 768, which
             // is exactly where the buffer ends.
             e.copy_texture_to_buffer({target}, {b, {0, 256, 4}}, {4, 4, 1});
             (void)e.finish();
         }},
        {"draw sampling its own colour attachment", "own colour attachment",
         [](BadCallsTest& t, Device&, Texture target, Texture) {
             // The target is bound as the texture to sample and is also what the pass draws into,
             // which a single pass may not do.
             t.textured_draw(target, t.textured_group(target), t.textured_pipeline(std::nullopt));
         }},
        {"bind group of another layout", "does not match the layout",
         [](BadCallsTest& t, Device& d, Texture target, Texture texture) {
             // Same bindings, but the texture is visible to the vertex stage too.
             const BindGroupLayout other = d.create_bind_group_layout(
                 {.label = "other_bgl",
                  .entries = {
                      {0, shader_stages::fragment, BindingType::uniform_buffer},
                      {1, shader_stages::fragment | shader_stages::vertex, BindingType::texture},
                      {2, shader_stages::fragment, BindingType::sampler}}});
             // The group is correct for its own layout, so making it is fine. The mismatch shows
             // when it is used with a pipeline built on the fixture's layout.
             const BindGroup group = d.create_bind_group(
                 {.label = "other_bg",
                  .layout = other,
                  .entries = {{0, BufferBinding{t.uniform_buffer({1, 0, 0, 0})}},
                              {1, d.create_view(texture)},
                              {2, t.sampler_}}});
             t.textured_draw(target, group, t.textured_pipeline(std::nullopt));
         }},
        {"bind group with a resource of the wrong kind", "must be a uniform buffer",
         [](BadCallsTest& t, Device& d, Texture, Texture) {
             // The layout wants a uniform buffer at binding 0 and gets a sampler, so the group is
             // already refused when it is created.
             const BindGroup group = d.create_bind_group({.label = "wrong_kind",
                                                          .layout = t.colored_layout(),
                                                          .entries = {{0, t.sampler_}}});
             EXPECT_FALSE(d.is_valid(group));
         }},
        {"pipeline whose layout lacks the shader's texture", "is not a texture in the layout",
         [](BadCallsTest& t, Device& d, Texture, Texture) {
             // The shader samples a texture, but the pipeline layout below has just the group
             // layout of the untextured shader.
             const ShaderModule module = d.create_shader_module("textured", textured_module());
             const RenderPipeline pipeline = d.create_render_pipeline(
                 {.label = "missing_texture",
                  .layout = d.create_pipeline_layout(
                      {.label = "colored_only", .bind_group_layouts = {t.colored_layout()}}),
                  .vertex =
                      {module,
                       "vs_main",
                       {{16, {{VertexFormat::float32x2, 0, 0}, {VertexFormat::float32x2, 8, 1}}}}},
                  .fragment = {module, "fs_main", {{TextureFormat::rgba8unorm, std::nullopt}}}});
             EXPECT_FALSE(d.is_valid(pipeline));
         }},
        {"uniform buffer smaller than the shader's block", "reads 288",
         [](BadCallsTest& t, Device& d, Texture target, Texture) {
             // The layout entry gives no size, so a buffer of any length can be bound to it. The
             // size needed is known from the shader.
             const BindGroupLayout layout = d.create_bind_group_layout(
                 {.label = "u_bgl",
                  .entries = {{0, shader_stages::fragment, BindingType::uniform_buffer}}});
             const ShaderModule module = d.create_shader_module("params", params_module());
             const RenderPipeline pipeline = d.create_render_pipeline(
                 {.label = "params",
                  .layout = d.create_pipeline_layout(
                      {.label = "u_layout", .bind_group_layouts = {layout}}),
                  .vertex = {module, "vs_main", {{8, {{VertexFormat::float32x2, 0, 0}}}}},
                  .fragment = {module, "fs_main", {{TextureFormat::rgba8unorm, std::nullopt}}}});
             // Four floats are 16 bytes, far below the 288 that the shader's block takes.
             const BindGroup group = d.create_bind_group(
                 {.label = "small",
                  .layout = layout,
                  .entries = {{0, BufferBinding{t.uniform_buffer({1, 1, 1, 1})}}}});
             const Buffer vertices = t.vertex_buffer({-1, -1, 3, -1, -1, 3});
             CommandEncoder e = d.create_command_encoder();
             RenderPass pass =
                 e.begin_render_pass({.label = "p", .color_attachment = {d.create_view(target)}});
             pass.set_pipeline(pipeline);
             pass.set_bind_group(0, group);
             pass.set_vertex_buffer(0, {vertices});
             pass.draw(3);
         }},
        {"draw past the end of the vertex buffer", "past the end of the vertex buffer",
         [](BadCallsTest& t, Device& d, Texture target, Texture) {
             // Six floats make three vertices of two floats each, 24 bytes in all.
             const Buffer vertices = t.vertex_buffer({-1, -1, 3, -1, -1, 3});
             CommandEncoder e = d.create_command_encoder();
             RenderPass pass =
                 e.begin_render_pass({.label = "p", .color_attachment = {d.create_view(target)}});
             pass.set_pipeline(t.colored_pipeline(std::nullopt));
             pass.set_bind_group(0, t.colored_group(t.uniform_buffer({1, 1, 1, 1})));
             pass.set_vertex_buffer(0, {vertices});
             // A fourth vertex would need bytes 24 to 32, which the buffer does not have.
             pass.draw(4);
         }},
        {"indexed draw past the end of the index buffer", "past the end of the index buffer",
         [](BadCallsTest& t, Device& d, Texture target, Texture) {
             CommandEncoder e = d.create_command_encoder();
             RenderPass pass =
                 e.begin_render_pass({.label = "p", .color_attachment = {d.create_view(target)}});
             pass.set_pipeline(t.colored_pipeline(std::nullopt));
             pass.set_bind_group(0, t.colored_group(t.uniform_buffer({1, 1, 1, 1})));
             pass.set_vertex_buffer(0, {t.vertex_buffer({-1, -1, 3, -1, -1, 3})});
             pass.set_index_buffer({t.index_buffer({0, 1, 2})}, IndexFormat::uint16);
             // Three indices from the third on need 5 x 2 = 10 bytes. Starting at the second would
             // end at byte 8 and could pass because of the padding, so the first index has to be
             // 2.
             pass.draw_indexed(3, 1, 2);  // 6 bytes of indices, padded to 8
         }},
        {"pipeline for another target format", "targets Rgba8Unorm",
         [](BadCallsTest& t, Device& d, Texture target, Texture) {
             CommandEncoder e = d.create_command_encoder();
             RenderPass pass =
                 e.begin_render_pass({.label = "p", .color_attachment = {d.create_view(target)}});
             // The pipeline is built for BGRA, while the pass draws into the RGBA target.
             // Everything else matches, so the format alone is refused.
             pass.set_pipeline(t.colored_pipeline(std::nullopt, TextureFormat::bgra8unorm));
             pass.set_bind_group(0, t.colored_group(t.uniform_buffer({1, 1, 1, 1})));
             pass.set_vertex_buffer(0, {t.vertex_buffer({-1, -1, 3, -1, -1, 3})});
             pass.draw(3);
         }},
        {"write_buffer past the end", "reaches past the end",
         [](BadCallsTest& t, Device& d, Texture, Texture) {
             // Five floats are 20 bytes, one float more than the 16-byte buffer holds.
             const std::vector<float> data(5, 1.0f);
             d.queue().write_buffer(t.uniform_buffer({0, 0, 0, 0}), 0, bytes_of(data));
         }},
        {"scissor outside the attachment", "reaches outside the attachment",
         [](BadCallsTest&, Device& d, Texture target, Texture) {
             CommandEncoder e = d.create_command_encoder();
             RenderPass pass =
                 e.begin_render_pass({.label = "p", .color_attachment = {d.create_view(target)}});
             // The rectangle starts at x = 2 and is 3 wide, so it ends at 5 on an attachment of 4.
             // Its height fits.
             pass.set_scissor_rect(2, 0, 3, 4);
         }},
        {"drawing into a texture without RENDER_ATTACHMENT", "lacks RENDER_ATTACHMENT",
         [](BadCallsTest&, Device& d, Texture, Texture texture) {
             CommandEncoder e = d.create_command_encoder();
             // The clear to white is there to be noticed: if the pass began in spite of the error,
             // the texture would no longer read back as 200s.
             RenderPass pass = e.begin_render_pass(
                 {.label = "p",
                  .color_attachment = {d.create_view(texture), LoadOp::clear, {1, 1, 1, 1}}});
         }},
        {"a second pass while one is open", "is still open",
         [](BadCallsTest&, Device& d, Texture target, Texture) {
             // Two encoders are used, so the rule is seen to hold across the device and not just
             // within one encoder.
             CommandEncoder a = d.create_command_encoder();
             CommandEncoder b = d.create_command_encoder();
             RenderPass first = a.begin_render_pass(
                 {.label = "first", .color_attachment = {d.create_view(target)}});
             // `first` is still alive and has not been ended here. The second pass would clear the
             // target to white, so the read-back shows whether it ran.
             RenderPass second = b.begin_render_pass(
                 {.label = "second",
                  .color_attachment = {d.create_view(target), LoadOp::clear, {1, 1, 1, 1}}});
         }},
        {"submitting a command buffer twice", "submitted already",
         [](BadCallsTest&, Device& d, Texture, Texture) {
             CommandEncoder e = d.create_command_encoder();
             const CommandBuffer c = e.finish();
             d.queue().submit(std::span(&c, 1));
             // The encoder recorded nothing, so the first submit is a valid one without effect,
             // and the error belongs to this second one.
             d.queue().submit(std::span(&c, 1));
         }},
        {"a buffer mapped for reading and drawn from", "MAP_READ may only be combined",
         [](BadCallsTest&, Device& d, Texture, Texture) {
             // A buffer for reading back may add copy_dst, as the rows above do, but not a use by
             // the GPU's drawing such as vertex.
             EXPECT_FALSE(d.is_valid(
                 d.create_buffer({.label = "odd",
                                  .size = 64,
                                  .usage = buffer_usage::map_read | buffer_usage::vertex})));
         }},
        {"a shader that does not compile", "does not compile",
         [](BadCallsTest&, Device& d, Texture, Texture) {
             TranslatedModule module = colored_module();
             // The module is the working one with just its fragment source replaced, so the error
             // has to come from compiling that source.
             set_colored_fragment(module, "void main() { frag = 1; }\n");
             EXPECT_FALSE(d.is_valid(d.create_shader_module("broken", module)));
         }},
        {"an entry point of the wrong stage", "is not a vertex entry point",
         [](BadCallsTest& t, Device& d, Texture, Texture) {
             // The module is valid and does have an entry point of that name. Using it for the
             // vertex stage as well is what fails.
             const ShaderModule module = d.create_shader_module("colored", colored_module());
             const RenderPipeline pipeline = d.create_render_pipeline(
                 {.label = "swapped",
                  .layout = d.create_pipeline_layout(
                      {.label = "l", .bind_group_layouts = {t.colored_layout()}}),
                  .vertex = {module, "fs_main", {{8, {{VertexFormat::float32x2, 0, 0}}}}},
                  .fragment = {module, "fs_main", {{TextureFormat::rgba8unorm, std::nullopt}}}});
             EXPECT_FALSE(d.is_valid(pipeline));
         }},
        {"a destroyed texture in a draw", "destroyed texture",
         [](BadCallsTest& t, Device& d, Texture target, Texture) {
             const Texture doomed = t.make_texture(1, 1, Pixels(4, 255));
             // The group is made while the texture still exists, so creating it succeeds.
             // Destroying the texture afterwards leaves the group pointing at it, and the draw has
             // to notice.
             const BindGroup group = t.textured_group(doomed);
             d.destroy(doomed);
             t.textured_draw(target, group, t.textured_pipeline(std::nullopt));
         }},
    };
    // Snapshots taken before the first bad call. Comparing with them, and not with computed
    // colours, keeps rounding on a backend out of the test.
    const Pixels target_before = read_back(target_, 4, 4);
    const Pixels texture_before = read_back(texture_, 4, 4);
    // The setup and both read-backs must be free of errors, or the first row could pass on an
    // error that it did not cause.
    ASSERT_EQ(error_count(), 0u) << errors_text();
    for (const BadCall& call : calls) {
        SCOPED_TRACE(call.name);
        forget_errors();
        call.call(*this, *device_, target_, texture_);
        // At least one, since a refused call can lead to further errors in the calls after it. A
        // row that reports nothing ends the whole test here, so the later rows are not run.
        ASSERT_GE(error_count(), 1u);
        EXPECT_NE(errors_text().find(call.error_part), std::string::npos) << errors_text();
        // Clears the expected errors before reading back, so that the count of 0 at the end of the
        // loop covers the read-backs alone and shows that the device still works.
        forget_errors();
        EXPECT_EQ(read_back(target_, 4, 4), target_before);
        EXPECT_EQ(read_back(texture_, 4, 4), texture_before);
        EXPECT_EQ(error_count(), 0u) << errors_text();
    }
}

// A map request answers through its callback during poll, not inside map_async, and this holds for
// a refused request as well as a good one.
TEST_P(BadCallsTest, MapRequestsAnswerInPoll) {
    const Buffer not_mappable = uniform_buffer({0, 0, 0, 0});
    std::optional<Status> result;
    // The callback keeps a reference to `result`, so that variable has to outlive the poll that
    // runs it.
    device_->map_async({not_mappable}, MapMode::read,
                       [&](const Status& status) { result = status; });
    EXPECT_FALSE(result.has_value());
    // The error callback does not wait: the text is there at once, while the request's own status
    // is still to come.
    EXPECT_NE(errors_text().find("lacks MAP_READ"), std::string::npos) << errors_text();
    device_->poll(Maintain::poll);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->ok());

    const Buffer readable =
        device_->create_buffer({.label = "readable",
                                .size = 256,
                                .usage = buffer_usage::map_read | buffer_usage::copy_dst});
    // Without the reset, the status left by the refused request would pass the has_value check
    // below even if the second callback did not run.
    result.reset();
    device_->map_async({readable}, MapMode::read, [&](const Status& status) { result = status; });
    EXPECT_TRUE(device_->mapped_range({readable}).empty());  // not before the poll
    device_->poll(Maintain::poll);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->ok());
    // The slice names no range, so the whole buffer is mapped, all 256 bytes.
    EXPECT_EQ(device_->mapped_range({readable}).size(), 256u);
    // Unmapping ends the access: the same buffer then gives an empty range, as it did before the
    // poll.
    device_->unmap(readable);
    EXPECT_TRUE(device_->mapped_range({readable}).empty());
}

}  // namespace
}  // namespace velto::gfx::gpu::test
