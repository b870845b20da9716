// The GPU test fixture and its hand-written shader modules.
#include "gpu_fixture.hpp"

#include <unistd.h>

#include <cstring>

namespace velto::gfx::gpu::test {

// Builds a fresh window, surface, adapter and device for each test, and supplies helpers that
// create resources, draw, and read pixels back. SetUp works in dependency order: a failed
// assertion returns at once and leaves the later members empty. The drawing helpers stack:
// draw_colored and draw_textured build a pipeline, a bind group and vertices and hand them to
// draw_once, which records and submits one pass. Errors reported by the device collect in errors_,
// where tests look for them after the calls under test.
void GpuTest::SetUp() {
    VELTO_REQUIRE_DISPLAY();
    auto loop = window::EventLoop::create();
    ASSERT_TRUE(loop.ok()) << loop.error();
    loop_.emplace(std::move(loop).value());
    auto window = window::Window::create(*loop_, {.title = "gpu test " + std::to_string(::getpid()),
                                                  .width = window_size_.width,
                                                  .height = window_size_.height,
                                                  .hidden = hidden_window_,
                                                  .api = window_api(backend_bit(backend()))});
    ASSERT_TRUE(window.ok()) << window.error();
    window_ = *window;
    // The instance is a local that ends with SetUp, while the surface and adapter obtained from it
    // live on in the fixture.
    Instance instance({.backends = backend_bit(backend())});
    auto surface = instance.create_surface(window_);
    ASSERT_TRUE(surface.ok()) << surface.error();
    surface_.emplace(*surface);
    auto adapter = instance.request_adapter({.compatible_surface = &*surface_});
    ASSERT_TRUE(adapter.ok()) << adapter.error();
    adapter_.emplace(*adapter);
    // Tests run under the low WebGL2 limits even where the adapter allows more; only the 2D
    // texture size is raised to what the adapter has.
    Limits limits = Limits::downlevel_webgl2_defaults();
    limits.max_texture_dimension_2d = adapter_->limits().max_texture_dimension_2d;
    auto device = adapter_->request_device({.label = "test", .required_limits = limits});
    ASSERT_TRUE(device.ok()) << device.error();
    device_.emplace(*device);
    // The callback captures the fixture and appends to errors_. That member is declared after
    // device_, so plain member destruction would end it first; TearDown drops device_ while
    // errors_ still exists.
    device_->set_uncaptured_error_callback(
        [this](const GpuError& error) { errors_.push_back(error); });
    sampler_ = device_->create_sampler({.label = "test_sampler"});
}

// GoogleTest calls this even when SetUp stopped part way, and resetting an empty optional or
// pointer does nothing. The order reverses SetUp, so each object goes before the one it was made
// from.
void GpuTest::TearDown() {
    testing::reset();
    device_.reset();
    adapter_.reset();
    surface_.reset();
    window_.reset();
    loop_.reset();
}

// Joins the messages in the order they arrived, each followed by a newline, and gives an empty
// string when there were none. Tests search it for a fragment or print it when an expectation
// fails.
std::string GpuTest::errors_text() const {
    std::string text;
    for (const GpuError& error : errors_) text += error.message + "\n";
    return text;
}

Texture GpuTest::make_target(std::uint32_t width, std::uint32_t height, TextureFormat format,
                             TextureUsages usage) {
    return device_->create_texture(
        {.label = "target", .size = {width, height, 1}, .format = format, .usage = usage});
}

// Takes tightly packed RGBA bytes, so a 4 x 2 texture needs 4 * 2 * 4 = 32 of them. The usage
// includes copy_src, which read_back needs, but not render_attachment, so the result cannot serve
// as a target for clear or draw_once.
Texture GpuTest::make_texture(std::uint32_t width, std::uint32_t height, const Pixels& pixels) {
    return device_->create_texture_with_data(
        {.label = "pixels",
         .size = {width, height, 1},
         .format = TextureFormat::rgba8unorm,
         .usage =
             texture_usage::copy_src | texture_usage::copy_dst | texture_usage::texture_binding},
        bytes_of(pixels));
}

// Copies a region into a mappable buffer, blocks until the GPU is done and returns the rows
// without padding. It assumes four bytes per texel and a texture created with copy_src. If mapping
// fails the result has the full size but is all zeros, so a caller sees wrong pixels rather than a
// short vector.
Pixels GpuTest::read_back(Texture texture, std::uint32_t width, std::uint32_t height,
                          Origin3d origin) {
    // Buffer copies need rows that start at multiples of 256 bytes, so the row size is rounded up:
    // width 64 gives 256 and stays 256, width 65 gives 260 and becomes 512.
    const std::uint32_t pitch = (width * 4 + 255) / 256 * 256;
    const Buffer staging =
        device_->create_buffer({.label = "staging",
                                .size = std::uint64_t{pitch} * height,
                                .usage = buffer_usage::map_read | buffer_usage::copy_dst});
    CommandEncoder encoder = device_->create_command_encoder("read_back");
    encoder.copy_texture_to_buffer({texture, origin}, {staging, {0, pitch, height}},
                                   {width, height, 1});
    const CommandBuffer commands = encoder.finish();
    device_->queue().submit(std::span(&commands, 1));
    bool mapped = false;
    device_->map_async({staging}, MapMode::read,
                       [&](const Status& status) { mapped = status.ok(); });
    // The map callback writes to a local by reference, so it must run before this function
    // returns; the waiting poll gives it the chance, and mapped is read only afterwards.
    device_->poll(Maintain::wait);
    Pixels pixels(std::size_t{width} * height * 4);
    if (mapped) {
        const Bytes data = device_->mapped_range({staging});
        // Rows lie pitch bytes apart in the buffer but width * 4 apart in the result. At width 32,
        // row 1 is read from offset 256 and written to offset 128.
        for (std::uint32_t row = 0; row < height; ++row) {
            std::memcpy(pixels.data() + std::size_t{row} * width * 4,
                        data.data() + std::size_t{row} * pitch, std::size_t{width} * 4);
        }
        // The mapped bytes may not be touched after this, so the copy above has to be complete.
        device_->unmap(staging);
    }
    device_->release(staging);
    return pixels;
}

// Records a pass without draws; the clear load operation alone fills the target. The view is
// released only after the commands that use it are submitted.
void GpuTest::clear(Texture target, Color color) {
    const TextureView view = device_->create_view(target);
    CommandEncoder encoder = device_->create_command_encoder("clear");
    encoder
        .begin_render_pass(
            {.label = "clear_pass", .color_attachment = {view, LoadOp::clear, color}})
        .end();
    const CommandBuffer commands = encoder.finish();
    device_->queue().submit(std::span(&commands, 1));
    device_->release(view);
}

Buffer GpuTest::uniform_buffer(std::vector<float> values) {
    return device_->create_buffer_init({.label = "uniform",
                                        .contents = bytes_of(values),
                                        .usage = buffer_usage::uniform | buffer_usage::copy_dst});
}

Buffer GpuTest::vertex_buffer(std::vector<float> values) {
    return device_->create_buffer_init({.label = "vertices",
                                        .contents = bytes_of(values),
                                        .usage = buffer_usage::vertex | buffer_usage::copy_dst});
}

Buffer GpuTest::index_buffer(std::vector<std::uint16_t> values) {
    return device_->create_buffer_init({.label = "indices",
                                        .contents = bytes_of(values),
                                        .usage = buffer_usage::index | buffer_usage::copy_dst});
}

// Each call asks the device for a layout again, so a pipeline and its bind group match because the
// entries are equal, not because they share one handle.
BindGroupLayout GpuTest::colored_layout() {
    return device_->create_bind_group_layout(
        {.label = "colored_bgl",
         .entries = {{0, shader_stages::fragment, BindingType::uniform_buffer}}});
}

// The binding numbers must agree with textured_module: 0 for the alpha block, 1 for the texture, 2
// for the sampler.
BindGroupLayout GpuTest::textured_layout() {
    return device_->create_bind_group_layout(
        {.label = "textured_bgl",
         .entries = {{0, shader_stages::fragment, BindingType::uniform_buffer},
                     {1, shader_stages::fragment, BindingType::texture},
                     {2, shader_stages::fragment, BindingType::sampler}}});
}

RenderPipeline GpuTest::colored_pipeline(std::optional<BlendState> blend, TextureFormat format) {
    const ShaderModule module = device_->create_shader_module("colored_shader", colored_module());
    const PipelineLayout layout = device_->create_pipeline_layout(
        {.label = "colored_layout", .bind_group_layouts = {colored_layout()}});
    // Vertices are 8 bytes apart, one x, y float pair at shader location 0. An empty blend
    // overwrites the target, and the format must be that of the target drawn to.
    return device_->create_render_pipeline(
        {.label = blend ? "colored_pipeline_blend" : "colored_pipeline",
         .layout = layout,
         .vertex = {module, "vs_main", {{8, {{VertexFormat::float32x2, 0, 0}}}}},
         .fragment = {module, "fs_main", {{format, blend}}}});
}

RenderPipeline GpuTest::textured_pipeline(std::optional<BlendState> blend) {
    const ShaderModule module = device_->create_shader_module("textured_shader", textured_module());
    const PipelineLayout layout = device_->create_pipeline_layout(
        {.label = "textured_layout", .bind_group_layouts = {textured_layout()}});
    // Vertices are 16 bytes apart: position at offset 0 for location 0, texture coordinates at
    // offset 8 for location 1.
    return device_->create_render_pipeline(
        {.label = blend ? "textured_pipeline" : "textured_pipeline_noblend",
         .layout = layout,
         .vertex = {module,
                    "vs_main",
                    {{16, {{VertexFormat::float32x2, 0, 0}, {VertexFormat::float32x2, 8, 1}}}}},
         .fragment = {module, "fs_main", {{TextureFormat::rgba8unorm, blend}}}});
}

BindGroup GpuTest::colored_group(Buffer uniform) {
    return device_->create_bind_group({.label = "colored_bg",
                                       .layout = colored_layout(),
                                       .entries = {{0, BufferBinding{uniform}}}});
}

// Only the first float of the uniform is read by the shader; the other three fill the vec4 up to
// 16 bytes.
BindGroup GpuTest::textured_group(Texture texture, float alpha) {
    return device_->create_bind_group(
        {.label = "textured_bg",
         .layout = textured_layout(),
         .entries = {{0, BufferBinding{uniform_buffer({alpha, 0, 0, 0})}},
                     {1, device_->create_view(texture)},
                     {2, sampler_}}});
}

void GpuTest::draw_once(Texture target, RenderPipeline pipeline, BindGroup group, Buffer vertices,
                        std::uint32_t vertex_count, LoadOp load) {
    CommandEncoder encoder = device_->create_command_encoder("draw_once");
    {
        // Nothing ends this pass explicitly; the inner block makes it go out of scope before
        // finish is called on the encoder.
        RenderPass pass = encoder.begin_render_pass(
            {.label = "draw_once", .color_attachment = {device_->create_view(target), load}});
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, group);
        pass.set_vertex_buffer(0, {vertices});
        pass.draw(vertex_count);
    }
    const CommandBuffer commands = encoder.finish();
    device_->queue().submit(std::span(&commands, 1));
}

// Two floats make a vertex, so six floats draw one triangle. The pipeline uses the default format,
// so the target has to be rgba8unorm, and what it already holds is kept outside the triangles.
void GpuTest::draw_colored(Texture target, const std::vector<float>& vertices,
                           std::array<float, 4> color, std::optional<BlendState> blend) {
    const RenderPipeline pipeline = colored_pipeline(blend);
    const BindGroup group = colored_group(uniform_buffer({color[0], color[1], color[2], color[3]}));
    draw_once(target, pipeline, group, vertex_buffer(vertices),
              static_cast<std::uint32_t>(vertices.size() / 2));
}

void GpuTest::draw_textured(Texture target, Texture texture, std::optional<BlendState> blend) {
    const RenderPipeline pipeline = textured_pipeline(blend);
    const BindGroup group = textured_group(texture);
    // Two triangles over the whole target, texel (0, 0) of the texture at the top left.
    const Buffer buffer = vertex_buffer({-1, 1, 0, 0, 1, 1,  1, 0, -1, -1, 0, 1,  //
                                         1,  1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1});
    draw_once(target, pipeline, group, buffer, 6, LoadOp::load);
}

}  // namespace velto::gfx::gpu::test
