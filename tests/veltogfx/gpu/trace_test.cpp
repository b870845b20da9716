// The test trace: what a renderer test reads to check passes, pipelines and index ranges, and
// that no GL object is bound twice in a row.
#include <gtest/gtest.h>

#include <algorithm>

#include "gpu_fixture.hpp"

namespace velto::gfx::gpu::test {
namespace {

using testing::TraceEntry;
using testing::TraceOp;

// Records one frame of two passes with tracing on and compares it with an exact list of lines, on
// each back end. The trace is read as two lists: calls made through the device, which must be the
// same on both back ends, and GL binds, which only OpenGL may produce. Tracing starts after the
// textures, pipeline and buffers are made and stops after the submit. A second test draws without
// starting a trace and expects an empty one.
std::vector<std::string> described(const std::vector<TraceEntry>& trace, bool gl_binds) {
    std::vector<std::string> lines;
    for (const TraceEntry& entry : trace) {
        const bool is_gl = entry.op == TraceOp::gl_use_program ||
                           entry.op == TraceOp::gl_bind_vertex_array ||
                           entry.op == TraceOp::gl_bind_texture;
        if (is_gl == gl_binds) lines.push_back(testing::describe(entry));
    }
    return lines;
}

class TraceTest : public GpuTest {};
VELTO_ON_EACH_GPU_BACKEND(TraceTest);

TEST_P(TraceTest, RecordsPassesPipelinesAndRanges) {
    const Texture target = make_target(8, 8);
    const Texture texture = make_texture(2, 2, Pixels(16, 255));
    const RenderPipeline pipeline = textured_pipeline(BlendState::alpha_blending());
    const BindGroup group = textured_group(texture);
    const Buffer vb = vertex_buffer(std::vector<float>(16 * 4, 0.0f));
    // Two quads of six indices each over vertices 0 to 3 and 4 to 7. The second quad starts at
    // index 6, which is the first index given to the later draw.
    const Buffer ib = index_buffer({0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7});
    const TextureView view = device_->create_view(target);

    testing::start_trace();
    CommandEncoder encoder = device_->create_command_encoder("frame");
    // Begun and ended without a draw: the clear comes from the load operation alone. The next pass
    // names no load operation and must be traced as "load", so it keeps what this one wrote.
    encoder.begin_render_pass({.label = "clear_pass", .color_attachment = {view, LoadOp::clear}})
        .end();
    {
        // No end() call here. Leaving the block ends the pass, which puts its end_pass line before
        // the submit.
        RenderPass pass =
            encoder.begin_render_pass({.label = "dtt_draws", .color_attachment = {view}});
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, group);
        pass.set_vertex_buffer(0, {vb});
        pass.set_index_buffer({ib}, IndexFormat::uint16);
        pass.set_viewport(0, 0, 8, 8, 0, 1);
        pass.draw_indexed(6, 1, 0);
        // The repeat is deliberate. The trace must show both calls again, while the GL bind counts
        // below must not grow.
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, group);
        pass.draw_indexed(6, 1, 6);
    }
    const CommandBuffer commands = encoder.finish();
    device_->queue().submit(std::span(&commands, 1));
    const std::vector<TraceEntry> trace = testing::stop_trace();

    EXPECT_EQ(described(trace, false), (std::vector<std::string>{
                                           "begin_pass clear_pass target=target clear",
                                           "end_pass clear_pass",
                                           "begin_pass dtt_draws target=target load",
                                           "set_pipeline textured_pipeline",
                                           "set_bind_group textured_bg",
                                           "set_vertex_buffer vertices",
                                           "set_index_buffer indices bits=16",
                                           "set_viewport x=0 y=0 w=8 h=8",
                                           "draw_indexed first=0 count=6",
                                           "set_pipeline textured_pipeline",
                                           "set_bind_group textured_bg",
                                           "draw_indexed first=6 count=6",
                                           "end_pass dtt_draws",
                                           "submit",
                                       }));
    EXPECT_EQ(error_count(), 0u) << errors_text();
    // Setting the same pipeline and group again binds nothing new in GL. (Making the pipeline
    // may have bound its program already.)
    const std::vector<std::string> binds = described(trace, true);
    // Vulkan must leave no GL entries at all, so the counts below would have nothing to look at.
    if (on_vulkan()) {
        EXPECT_TRUE(binds.empty());
        return;
    }
    EXPECT_LE(
        std::count_if(binds.begin(), binds.end(),
                      [](const std::string& line) { return line.starts_with("gl_use_program"); }),
        1);
    // One vertex array bind serves both draws, since the buffers are set only once.
    EXPECT_EQ(std::count_if(
                  binds.begin(), binds.end(),
                  [](const std::string& line) { return line.starts_with("gl_bind_vertex_array"); }),
              1);
    EXPECT_EQ(std::count(binds.begin(), binds.end(), "gl_bind_texture pixels unit=0"), 1);
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

TEST_P(TraceTest, RecordsNothingWhenNotStarted) {
    // Real work on the device, so an empty trace shows that recording is off and not that nothing
    // happened.
    clear(make_target(2, 2), {1, 1, 1, 1});
    EXPECT_TRUE(testing::take_trace().empty());
}

}  // namespace
}  // namespace velto::gfx::gpu::test
