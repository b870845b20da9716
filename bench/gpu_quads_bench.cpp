// One 640 x 480 frame of 2,000 textured 32 x 32 quads in 50 ranges (one texture each), drawn the
// way the renderer draws a frame: one vertex and one index upload, one pass, one indexed draw
// per range. Needs a display (Xvfb will do); llvmpipe should reach 60 frames per second.
#include <benchmark/benchmark.h>

#include <random>

#include "gpu/reference_modules.hpp"
#include "veltogfx/gpu/device.hpp"
#include "veltogfx/gpu/testing.hpp"
#include "veltogfx/window/window.hpp"

namespace {

using namespace velto::gfx;
using namespace velto::gfx::gpu;

// The target, the window and the scale from pixels to clip space all use this one size.
constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
constexpr int kQuads = 2000;
constexpr int kRanges = 50;
// Integer division: 2000 / 50 gives 40. Keep kQuads a multiple of kRanges, because draw_frame
// draws kRanges * kQuadsPerRange quads and a remainder would be uploaded but not drawn.
constexpr int kQuadsPerRange = kQuads / kRanges;

// A clock under which presents never wait, so the frame rate is the device's own.
class UnpacedClock final : public testing::PresentClock {
  public:
    // Each reading is one hour after the last, so a deadline less than an hour past one reading is
    // already over at the next.
    std::chrono::steady_clock::time_point now() override { return now_ += std::chrono::hours(1); }
    void sleep_until(std::chrono::steady_clock::time_point) override {}

  private:
    std::chrono::steady_clock::time_point now_{};
};

// Everything a frame needs, kept for the whole benchmark. Members are destroyed in reverse order,
// so the device goes before the surface, the window and the event loop it was built on; keep that
// order when adding fields.
struct Scene {
    std::optional<window::EventLoop> loop;
    std::shared_ptr<window::Window> window;
    std::optional<Surface> surface;
    std::optional<Device> device;
    Texture target;
    TextureView target_view;
    RenderPipeline pipeline;
    // One group per range, in range order: draw_frame picks groups[r] for range r.
    std::vector<BindGroup> groups;
    Buffer vertex_buffer;
    Buffer index_buffer;
    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    // Empty while all is well. It holds either the reason make_scene stopped early or the latest
    // uncaptured device error, which overwrites an earlier one.
    std::string error;
};

// Never returns null. On an early exit `error` is set and later members, such as the device, may
// be unset, so callers check `error` before drawing.
std::unique_ptr<Scene> make_scene() {
    auto scene = std::make_unique<Scene>();
    if (!window::display_available()) {
        scene->error = "no display";
        return scene;
    }
    auto loop = window::EventLoop::create();
    if (!loop) {
        scene->error = loop.error();
        return scene;
    }
    scene->loop.emplace(std::move(loop).value());
    auto window = window::Window::create(
        *scene->loop,
        {.title = "gpu_quads_bench", .width = kWidth, .height = kHeight, .hidden = true});
    if (!window) {
        scene->error = window.error();
        return scene;
    }
    scene->window = *window;
    Instance instance;
    scene->surface.emplace(*instance.create_surface(scene->window));
    auto adapter = instance.request_adapter({.compatible_surface = &*scene->surface});
    if (!adapter) {
        scene->error = adapter.error();
        return scene;
    }
    Limits limits = Limits::downlevel_webgl2_defaults();
    // The other limits stay at the WebGL2 defaults; only the texture size is raised to what the
    // adapter offers.
    limits.max_texture_dimension_2d = adapter->limits().max_texture_dimension_2d;
    scene->device.emplace(*adapter->request_device({.label = "bench", .required_limits = limits}));
    Device& device = *scene->device;
    // Installed before any resource is created, so errors from the steps below are recorded too.
    // The callback keeps a raw pointer to the scene, which therefore lives on the heap and must
    // not be moved to another address.
    device.set_uncaptured_error_callback(
        [s = scene.get()](const GpuError& e) { s->error = e.message; });
    scene->surface->configure(
        device, {.usage = texture_usage::render_attachment, .width = kWidth, .height = kHeight});

    scene->target = device.create_texture(
        {.label = "render_target",
         .size = {kWidth, kHeight, 1},
         .usage = texture_usage::render_attachment | texture_usage::texture_binding});
    scene->target_view = device.create_view(scene->target);
    // Bindings 0, 1 and 2 must match the entries of the bind groups made below. As all groups
    // share this layout, they can be swapped under a single pipeline.
    const BindGroupLayout layout = device.create_bind_group_layout(
        {.label = "textured_bgl",
         .entries = {{0, shader_stages::fragment, BindingType::uniform_buffer},
                     {1, shader_stages::fragment, BindingType::texture},
                     {2, shader_stages::fragment, BindingType::sampler}}});
    const ShaderModule module =
        device.create_shader_module("textured_shader", test::textured_module());
    // A vertex is 16 bytes: two position floats at offset 0 and two texture coordinates at offset
    // 8, the order in which the vertices are filled in below.
    scene->pipeline = device.create_render_pipeline(
        {.label = "screen_blend_pipeline",
         .layout = device.create_pipeline_layout(
             {.label = "textured_layout", .bind_group_layouts = {layout}}),
         .vertex = {module,
                    "vs_main",
                    {{16, {{VertexFormat::float32x2, 0, 0}, {VertexFormat::float32x2, 8, 1}}}}},
         .fragment = {
             module, "fs_main", {{TextureFormat::rgba8unorm, BlendState::alpha_blending()}}}});
    const Sampler sampler = device.create_sampler({.label = "veltogfx_sampler"});
    const std::vector<float> alpha{1, 0, 0, 0};
    const Buffer alpha_buffer =
        device.create_buffer_init({.label = "tex_screen_uniform",
                                   .contents = std::as_bytes(std::span(alpha)),
                                   .usage = buffer_usage::uniform});
    // The fixed seed gives the same texture bytes on every run, so timings can be compared.
    std::mt19937 random(7);
    for (int r = 0; r < kRanges; ++r) {
        std::vector<std::uint8_t> pixels(32 * 32 * 4);
        for (auto& byte : pixels) byte = static_cast<std::uint8_t>(random());
        const Texture texture = device.create_texture_with_data(
            {.label = "sprite",
             .size = {32, 32, 1},
             .usage = texture_usage::texture_binding | texture_usage::copy_dst},
            std::as_bytes(std::span(pixels)));
        scene->groups.push_back(
            device.create_bind_group({.label = "tex_screen_bg_blend",
                                      .layout = layout,
                                      .entries = {{0, BufferBinding{alpha_buffer}},
                                                  {1, device.create_view(texture)},
                                                  {2, sampler}}}));
    }
    std::uniform_real_distribution<float> x(0.0f, kWidth - 32.0f);
    std::uniform_real_distribution<float> y(0.0f, kHeight - 32.0f);
    for (int q = 0; q < kQuads; ++q) {
        // Pixels become clip space, which is 2 units wide with y pointing up. A quad at x = 320, y
        // = 240 gets left 0 and top 0; its 32 pixels span 64 / 640 = 0.1 across and 64 / 480,
        // about 0.133, down. The distributions stop 32 pixels short of the far edges, so quads
        // stay inside the target.
        const float left = x(random) / kWidth * 2 - 1;
        const float top = 1 - y(random) / kHeight * 2;
        const float right = left + 64.0f / kWidth;
        const float bottom = top - 64.0f / kHeight;
        scene->vertices.insert(scene->vertices.end(), {left, top, 0, 0, right, top, 1, 0, left,
                                                       bottom, 0, 1, right, bottom, 1, 1});
        // Four vertices per quad: the last quad starts at 7996 and ends at 7999, which fits 16
        // bits. From 16,384 quads on, this cast would wrap.
        const auto n = static_cast<std::uint16_t>(q * 4);
        // Corners are stored top left, top right, bottom left, bottom right. Quad 1 has n = 4 and
        // yields the triangles 4, 6, 5 and 5, 6, 7, which share the diagonal and have the same
        // winding.
        scene->indices.insert(scene->indices.end(),
                              {n, std::uint16_t(n + 2), std::uint16_t(n + 1), std::uint16_t(n + 1),
                               std::uint16_t(n + 2), std::uint16_t(n + 3)});
    }
    // 2000 quads of 16 floats make 128,000 bytes. The buffer starts without the data; draw_frame
    // writes it, hence copy_dst.
    scene->vertex_buffer =
        device.create_buffer({.label = "screen_vb",
                              .size = scene->vertices.size() * 4,
                              .usage = buffer_usage::vertex | buffer_usage::copy_dst});
    scene->index_buffer =
        device.create_buffer({.label = "screen_ib",
                              .size = scene->indices.size() * 2,
                              .usage = buffer_usage::index | buffer_usage::copy_dst});
    return scene;
}

void draw_frame(Scene& scene, TextureView target) {
    Device& device = *scene.device;
    const Queue queue = device.queue();
    // The geometry never changes, yet it is written again each frame so that the upload is part of
    // the measured time.
    queue.write_buffer(scene.vertex_buffer, 0, std::as_bytes(std::span(scene.vertices)));
    queue.write_buffer(scene.index_buffer, 0, std::as_bytes(std::span(scene.indices)));
    CommandEncoder encoder = device.create_command_encoder("present");
    {
        // The block ends the pass before encoder.finish(), as an encoder cannot be finished with a
        // pass still open.
        RenderPass pass = encoder.begin_render_pass(
            {.label = "present_draws", .color_attachment = {target, LoadOp::clear, {0, 0, 0, 1}}});
        pass.set_viewport(0, 0, kWidth, kHeight, 0, 1);
        // Pipeline and buffers are set once, outside the loop, and only the bind group changes per
        // range; check_binds relies on this.
        pass.set_pipeline(scene.pipeline);
        pass.set_vertex_buffer(0, {scene.vertex_buffer});
        pass.set_index_buffer({scene.index_buffer}, IndexFormat::uint16);
        for (int r = 0; r < kRanges; ++r) {
            pass.set_bind_group(0, scene.groups[static_cast<std::size_t>(r)]);
            // The last argument is the first index: range 1 starts at 240, and range 49 at 11,760,
            // ending at 12,000.
            pass.draw_indexed(kQuadsPerRange * 6, 1,
                              static_cast<std::uint32_t>(r * kQuadsPerRange * 6));
        }
    }
    const CommandBuffer commands = encoder.finish();
    queue.submit(std::span(&commands, 1));
}

// The GL binds of one frame: one program, one vertex array, one texture per range at most.
std::string check_binds(Scene& scene) {
    // Traces exactly one frame. Each comparison below adds 0 or 1, and an empty result means the
    // counts are within bounds.
    testing::start_trace();
    draw_frame(scene, scene.target_view);
    int programs = 0;
    int vertex_arrays = 0;
    int textures = 0;
    for (const testing::TraceEntry& entry : testing::stop_trace()) {
        programs += entry.op == testing::TraceOp::gl_use_program;
        vertex_arrays += entry.op == testing::TraceOp::gl_bind_vertex_array;
        textures += entry.op == testing::TraceOp::gl_bind_texture;
    }
    if (programs > 1 || vertex_arrays > 1 || textures > kRanges) {
        return "redundant binds: " + std::to_string(programs) + " programs, " +
               std::to_string(vertex_arrays) + " vertex arrays, " + std::to_string(textures) +
               " textures";
    }
    return {};
}

void BM_TexturedQuadsIntoTarget(benchmark::State& state) {
    auto scene = make_scene();
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    draw_frame(*scene, scene->target_view);  // warm-up: vertex arrays and first uploads
    if (const std::string binds = check_binds(*scene); !binds.empty())
        return state.SkipWithError(binds.c_str());
    for (auto _ : state) {
        draw_frame(*scene, scene->target_view);
        // Waits for the submitted work, so an iteration covers the drawing itself and frames do
        // not pile up.
        scene->device->poll(Maintain::wait);
    }
    // Device errors arrive through the callback, so they are looked at again before a rate is
    // reported.
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time, because waiting for the device costs this thread little CPU time.
BENCHMARK(BM_TexturedQuadsIntoTarget)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TexturedQuadsPresented(benchmark::State& state) {
    auto scene = make_scene();
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    UnpacedClock clock;
    // Only a pointer to the local clock is handed over, so it is withdrawn after the loop, ahead
    // of either return.
    testing::set_present_clock(&clock);
    for (auto _ : state) {
        SurfaceTexture frame = scene->surface->get_current_texture();
        const TextureView view = scene->device->create_view(frame.texture());
        draw_frame(*scene, view);
        frame.present();
        // Each iteration makes a new view of the frame's texture; releasing it after the present
        // keeps views from accumulating.
        scene->device->release(view);
        scene->device->poll(Maintain::wait);
    }
    testing::set_present_clock(nullptr);
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TexturedQuadsPresented)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
