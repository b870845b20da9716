// GPU start-up: instance, surface, adapter and device, the surface configuration, the built-in
// pipelines a first frame needs with one warm-up draw each (the others follow that frame), and
// the progress bar shown meanwhile. Every step prints
// a "[gpu-init]" line with its time.
#include <array>
#include <charconv>
#include <cmath>

#include "veltobase/log.hpp"
#include "veltogfx/gpu_backend.hpp"
#include "veltogfx/gpu_renderer/backend_choice.hpp"
#include "veltogfx/gpu_renderer/builtin_pipelines.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/profiler.hpp"

namespace velto::gfx {
namespace {

using Clock = std::chrono::steady_clock;

// How long the start-up progress bar stays as it is before a later step redraws it.
constexpr std::chrono::milliseconds kProgressInterval{100};

// "[gpu-init]" lines go to standard output, except the two that name the shader compiler and
// the adapter.
void init_line(const std::string& text) {
    log::console("[gpu-init] " + text + "\n");
}

void init_line_on_stderr(const std::string& text) {
    log::raw("[gpu-init] " + text + "\n");
}

std::string since(Clock::time_point start) {
    return duration_text(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start));
}

// Gives the shortest text that reads back as the same double, such as 1.25 or 2, and 32 characters
// hold any such result. to_chars writes no terminator, so the length comes from the returned
// pointer.
std::string shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Takes the first format, in the order offered, that is not sRGB, because with an sRGB format the
// GPU would convert colours once more as it stores them. If all are sRGB the first is used. The
// list must not be empty, which init_gpu checks before calling.
gpu::TextureFormat choose_format(const std::vector<gpu::TextureFormat>& formats) {
    for (gpu::TextureFormat format : formats) {
        if (!gpu::is_srgb(format)) return format;
    }
    return formats.front();
}

template <typename T>
gpu::Bytes bytes_of(const T& values) {
    return std::as_bytes(std::span(values));
}

}  // namespace

namespace gpu_renderer {

// The mask holds exactly one backend, so an instance made from it has no other to fall back on. No
// choice means OpenGL, and a name other than the three compared here selects DirectX 12.
gpu::Backends backend_mask(const std::optional<std::string>& choice) {
    if (!choice || *choice == "gl") return gpu::backend_bit(gpu::Backend::gl);
    if (*choice == "metal") return gpu::backend_bit(gpu::Backend::metal);
    if (*choice == "vulkan") return gpu::backend_bit(gpu::Backend::vulkan);
    return gpu::backend_bit(gpu::Backend::dx12);
}

}  // namespace gpu_renderer

// The instance, surface, adapter and device are built in locals and moved into the members only
// once all can be had, so an error return leaves the renderer's members for them unset. The window
// is needed from the surface step on.
Status GpuRenderer::init_gpu(const std::shared_ptr<window::Window>& window) {
    const Clock::time_point start = Clock::now();
    gpu::InstanceDescriptor description;
    description.backends = gpu_renderer::backend_mask(gpu_backend());
    description.dx12_shader_compiler = gpu::Dx12Compiler::static_dxc;
    init_line_on_stderr("DX12 shader compiler: " +
                        std::string(gpu::debug_name(description.dx12_shader_compiler)));

    Clock::time_point step = Clock::now();
    const gpu::Instance instance(description);
    init_line("Instance: " + since(step));

    step = Clock::now();
    auto surface = instance.create_surface(window);
    if (!surface.ok()) return make_error("Failed to create the window surface: " + surface.error());
    init_line("Surface: " + since(step));

    step = Clock::now();
    // Passing the surface restricts the search to adapters that can present to this window.
    auto adapter = instance.request_adapter(
        {gpu::PowerPreference::none, /*force_fallback_adapter=*/false, &surface.value()});
    if (!adapter.ok())
        return make_error("Failed to find a suitable GPU adapter: " + adapter.error());
    init_line("Adapter: " + since(step));
    const gpu::AdapterInfo& info = adapter->info();
    init_line_on_stderr("Selected: " + info.name + " (" +
                        std::string(gpu::debug_name(info.backend)) + ", " +
                        std::string(gpu::debug_name(info.device_type)) + ")");

    step = Clock::now();
    // Asking for the low WebGL2-level limits holds the renderer to what modest hardware offers,
    // whichever adapter is found. Only the 2D texture size is raised to the adapter's own maximum.
    // Code that needs more of another limit must raise it here too, or validation rejects it even
    // on a strong GPU.
    gpu::Limits limits = gpu::Limits::downlevel_webgl2_defaults();
    limits.max_texture_dimension_2d = adapter->limits().max_texture_dimension_2d;
    auto device = adapter->request_device({"veltogfx", limits});
    if (!device.ok()) return make_error("Failed to create the GPU device: " + device.error());
    init_line("Device: " + since(step));
    const Clock::time_point device_ready = Clock::now();

    const window::PixelSize inner = window->drawable_size();
    const gpu::SurfaceCapabilities capabilities = surface->get_capabilities(*adapter);
    // Without this check choose_format would take the front of an empty list.
    if (capabilities.formats.empty()) {
        return make_error("Failed to configure the window surface: it offers no texture format");
    }
    const gpu::TextureFormat format = choose_format(capabilities.formats);
    gpu::TextureUsages usage = gpu::texture_usage::render_attachment;
    // Reading the surface back needs copy_src, which not every surface offers. Asking for it
    // regardless would make the configuration invalid, so it is added only when it is listed.
    if ((capabilities.usages & gpu::texture_usage::copy_src) != 0) {
        usage |= gpu::texture_usage::copy_src;
    } else {
        init_line("Note: COPY_SRC not supported by this adapter — screen capture disabled");
    }
    init_line("Window inner_size: " + std::to_string(inner.width) + "x" +
              std::to_string(inner.height) + ", scale_factor: " + shortest(window->scale_factor()));
    gpu::SurfaceConfiguration configuration;
    configuration.usage = usage;
    configuration.format = format;
    // A minimised window can report a size of 0, and a surface cannot be configured with a zero
    // side.
    configuration.width = std::max(inner.width, 1u);
    configuration.height = std::max(inner.height, 1u);
    configuration.present_mode = gpu::PresentMode::auto_vsync;
    configuration.desired_maximum_frame_latency = 2;
    // The first mode offered is taken, and the automatic one only when the surface lists none.
    configuration.alpha_mode = capabilities.alpha_modes.empty() ? gpu::CompositeAlphaMode::auto_mode
                                                                : capabilities.alpha_modes.front();
    surface->configure(*device, configuration);
    init_line("Surface config: " + since(device_ready));
    const Clock::time_point configured = Clock::now();
    // This phase runs from the start of the function to the configured surface; the "pipelines"
    // phase below begins at that same moment, so the two neither overlap nor leave a gap.
    record_startup_phase("gpu_device", milliseconds_between(start, configured), PhaseKind::part);

    max_texture_size_ = device->limits().max_texture_dimension_2d;
    init_line("Max texture size: " + std::to_string(max_texture_size_));

    // Both callbacks hold this renderer's address, so it must not move while the device can still
    // call them. They are set before any pipeline is built, so that errors from building them are
    // reported as well.
    device->set_uncaptured_error_callback(
        [this](const gpu::GpuError& error) { on_uncaptured_gpu_error(error); });
    device->set_device_lost_callback([this](gpu::DeviceLostReason reason, std::string_view text) {
        on_gpu_device_lost(reason, text);
    });

    // From here on start-up always succeeds: GPU errors are reported, not returned.
    device_.emplace(std::move(device).value());
    queue_.emplace(device_->queue());
    surface_.emplace(std::move(surface).value());
    surface_config_ = configuration;
    surface_format_ = format;
    gpu_renderer::BuiltinFactory factory(*device_, format);
    // What a frame of a clear and the screen's layers needs; the rest follows the first frame.
    later_pipeline_step_ = 0;
    // The layouts and the sampler made here are used by the pipelines, the bind groups and the
    // progress bar, so this comes first.
    factory.make_shared_objects(builtins_);
    // The bar itself is drawn with this pipeline, so it is built ahead of the others and the first
    // step follows at once.
    factory.make_colored_pipeline(builtins_, /*blend=*/false);
    start_step(0.3f);
    factory.make_textured_pipelines(builtins_);
    start_step(0.55f);
    factory.make_screen_blend_pipeline(builtins_);
    start_step(0.75f);
    ensure_fullscreen_quad();
    ensure_viewport_quad();
    if (auto error = last_gpu_error()) {
        init_line("  *** GPU ERROR during pipeline init: " + *error);
    }
    start_step(0.88f);
    // Each pipeline is paired with the binding kind whose layout it expects. A pipeline added to
    // the start-up set above belongs in this list too, or its first real draw pays for whatever
    // work the driver put off.
    const WarmDraw first_frame[] = {
        {builtins_.colored_pipeline, WarmBinding::colored},
        {builtins_.textured_pipeline, WarmBinding::textured},
        {builtins_.textured_pipeline_noblend, WarmBinding::textured},
        {builtins_.screen_blend_pipeline, WarmBinding::textured},
    };
    warm_up(first_frame);
    if (auto error = last_gpu_error()) init_line("  *** GPU ERROR during warm-up: " + *error);
    init_line("Pipelines + warmup: " + since(configured));
    record_startup_phase("pipelines", milliseconds_between(configured, Clock::now()),
                         PhaseKind::part);
    init_line("Total: " + since(start));
    return ok_status();
}

// Draws one triangle with each pipeline into a 1x1 texture, so that work a driver delays until
// first use happens now. It blocks until the GPU has finished, and nothing made here outlives the
// call.
void GpuRenderer::warm_up(std::span<const WarmDraw> draws) {
    const gpu::Device& device = *device_;
    // The target has the surface's format because the pipelines were built for it, and a pass with
    // another format would not accept them.
    const gpu::Texture target = device.create_texture(
        {.label = "warmup_rt",
         .size = {1, 1, 1},
         .format = *surface_format_,
         .usage = gpu::texture_usage::render_attachment | gpu::texture_usage::texture_binding});
    const gpu::TextureView target_view = device.create_view(target);
    const gpu::Texture texture = device.create_texture(
        {.label = "warmup_tex",
         .size = {1, 1, 1},
         .usage = gpu::texture_usage::texture_binding | gpu::texture_usage::copy_dst});
    const gpu::TextureView view = device.create_view(texture);
    // One uniform buffer and one vertex buffer serve all binding kinds, so each must be large
    // enough for the most demanding pipeline: the uniform for the largest block, the vertices for
    // three of the widest vertex. Their contents are never written, as only the draw itself
    // matters.
    const gpu::Buffer uniform = device.create_buffer(
        {.label = "warmup_uniform", .size = 288, .usage = gpu::buffer_usage::uniform});
    const gpu::Buffer vertices = device.create_buffer(
        {.label = "warmup_vb", .size = 128, .usage = gpu::buffer_usage::vertex});
    std::vector<gpu::BindGroup> groups;
    // Builds a group to fit the layout: always the uniform at 0, with one texture also the view at
    // 1 and the sampler at 2, and with two textures the view again at 3. The coloured layout thus
    // gets one entry and the tilemap layout four. Any kind not named in the chain is treated as
    // layer_wrap.
    auto group = [&](WarmBinding binding) {
        struct Shape {
            std::string_view label;
            gpu::BindGroupLayout layout;
            std::uint32_t textures;
        };
        const Shape shape = binding == WarmBinding::colored
                                ? Shape{"warmup_colored_bg", builtins_.colored_bgl, 0}
                            : binding == WarmBinding::textured
                                ? Shape{"warmup_textured_bg", builtins_.textured_bgl, 1}
                            : binding == WarmBinding::tilemap
                                ? Shape{"warmup_tilemap_bg", builtins_.tilemap_bgl, 2}
                                : Shape{"warmup_wrap_bg", builtins_.layer_wrap_bgl, 1};
        std::vector<gpu::BindGroupEntry> entries{{0, gpu::BufferBinding{uniform}}};
        if (shape.textures > 0) entries.push_back({1, view});
        if (shape.textures > 0) entries.push_back({2, builtins_.sampler});
        if (shape.textures > 1) entries.push_back({3, view});
        groups.push_back(device.create_bind_group({shape.label, shape.layout, std::move(entries)}));
        return groups.back();
    };
    gpu::CommandEncoder encoder = device.create_command_encoder("warmup_encoder");
    for (const WarmDraw& draw : draws) {
        // A pipeline that does not exist is passed over, so a caller may list one that was not
        // made.
        if (!draw.pipeline) continue;
        const gpu::BindGroup bind_group = group(draw.binding);
        gpu::RenderPass pass =
            encoder.begin_render_pass({"warmup_pass", {target_view, gpu::LoadOp::load}});
        pass.set_pipeline(draw.pipeline);
        pass.set_bind_group(0, bind_group);
        pass.set_vertex_buffer(0, {vertices});
        pass.draw(3);
        pass.end();
    }
    const gpu::CommandBuffer commands = encoder.finish();
    queue_->submit(std::span(&commands, 1));
    // Waiting for the GPU comes before the releases below, so nothing is given up while the
    // submitted draws still use it.
    device.poll(gpu::Maintain::wait);
    for (gpu::BindGroup bind_group : groups) device.release(bind_group);
    device.release(vertices);
    device.release(uniform);
    device.release(view);
    device.release(texture);
    device.release(target_view);
    device.release(target);
}

// Makes and warms up at most one step's pipelines per call, so that a caller can spread the cost
// over several frames. Returns true if it made something, and false when nothing is left or there
// is no device yet.
bool GpuRenderer::make_later_pipeline() {
    if (!device_ || !surface_format_) return false;
    const gpu_renderer::BuiltinFactory factory(*device_, *surface_format_);
    // A step whose pipeline a drawing has already made passes on to the next.
    for (;;) {
        // Each case advances the counter before it does its work, so a step is never tried twice,
        // even if its pipeline fails. The continue statements restart the outer loop: at step 0
        // with the blending pipeline present, the call moves on to step 1, makes the tinted
        // pipeline, leaves the counter at 2 and returns true.
        switch (later_pipeline_step_) {
            case 0:
                ++later_pipeline_step_;
                if (builtins_.colored_pipeline_blend) continue;
                factory.make_colored_pipeline(builtins_, /*blend=*/true);
                warm_up(
                    std::array{WarmDraw{builtins_.colored_pipeline_blend, WarmBinding::colored}});
                return true;
            case 1:
                ++later_pipeline_step_;
                if (builtins_.tinted_text_pipeline) continue;
                factory.make_tinted_text_pipeline(builtins_);
                warm_up(
                    std::array{WarmDraw{builtins_.tinted_text_pipeline, WarmBinding::textured}});
                return true;
            case 2:
                ++later_pipeline_step_;
                // Only the first of the two tilemap pipelines is tested; both are warmed up after
                // the single factory call.
                if (builtins_.tilemap_pipeline) continue;
                factory.make_tilemap_pipeline(builtins_);
                warm_up(
                    std::array{WarmDraw{builtins_.tilemap_pipeline, WarmBinding::tilemap},
                               WarmDraw{builtins_.still_tilemap_pipeline, WarmBinding::tilemap}});
                return true;
            case 3:
                ++later_pipeline_step_;
                if (builtins_.layer_wrap_pipeline) continue;
                factory.make_layer_wrap_pipeline(builtins_);
                warm_up(
                    std::array{WarmDraw{builtins_.layer_wrap_pipeline, WarmBinding::layer_wrap}});
                return true;
            // The counter stays past the last case, so later calls return false at once.
            default:
                return false;
        }
    }
}

// The bound of 2 relies on the order of the cases in make_later_pipeline; a step placed before the
// blending or tinted one would need a higher bound. Once both are done the loop costs one
// comparison, and without a device it ends on the first false.
void GpuRenderer::make_later_pipelines_for_layers() {
    // Drawing into a layer may blend shapes and tint glyphs: the first two steps.
    while (later_pipeline_step_ < 2 && make_later_pipeline()) {
    }
}

// The bar shows at once and then only as often as a slow start needs: at every step a start
// that takes a fraction of a millisecond per pipeline would wait for a swap (for the display,
// with vsync), longer than the pipelines took.
void GpuRenderer::start_step(float fraction) {
    const Clock::time_point now = Clock::now();
    // With steps at 0, 40 and 130 ms, the first shows, the second is skipped and the third shows.
    // The time is taken before drawing, so a slow present counts towards the interval.
    if (progress_.shown && now - progress_.last_shown < kProgressInterval) return;
    progress_.shown = true;
    progress_.last_shown = now;
    init_progress(fraction);
}

void GpuRenderer::init_progress(float fraction) {
    // Any object still absent, or a surface without area, makes this return without drawing. The
    // height is also a divisor below, so zero must not get past this point.
    if (!device_ || !queue_ || !surface_ || !surface_config_ || !builtins_.colored_pipeline ||
        !builtins_.colored_bgl || surface_config_->width == 0 || surface_config_->height == 0) {
        return;
    }
    const gpu::Device& device = *device_;
    const std::uint32_t width = surface_config_->width;
    const std::uint32_t height = surface_config_->height;
    // The buffers and the group are made on the first draw and kept, because the quad spans the
    // full width and only the scissor changes from step to step.
    if (!progress_.vertices) {
        // Two triangles over the bottom 4 rows of the surface as it is now.
        const float top = -1.0f + 8.0f / static_cast<float>(height);
        const std::array<float, 12> corners = {-1, -1, 1, -1, 1, top, -1, -1, 1, top, -1, top};
        progress_.vertices = device.create_buffer_init(
            {"init_progress_vb", bytes_of(corners), gpu::buffer_usage::vertex});
        const std::array<float, 4> red = {1.0f, 0.0f, 0.0f, 1.0f};
        progress_.uniform = device.create_buffer_init(
            {"init_progress_uniform", bytes_of(red), gpu::buffer_usage::uniform});
        progress_.bind_group =
            device.create_bind_group({"init_progress_bg",
                                      builtins_.colored_bgl,
                                      {{0, gpu::BufferBinding{progress_.uniform}}}});
    }
    gpu::SurfaceTexture frame = surface_->get_current_texture();
    // A frame that cannot be had just drops this one redraw; start-up goes on without it.
    if (frame.status() != gpu::SurfaceStatus::success &&
        frame.status() != gpu::SurfaceStatus::suboptimal) {
        return;
    }
    // clamp would pass NaN through, and casting NaN to an integer is undefined, so it is turned
    // into 0 first.
    const float clamped = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    // Rounds down to whole pixels: a fraction of 0.75 on a surface 1000 wide gives a bar of 750.
    const auto bar = static_cast<std::uint32_t>(clamped * static_cast<float>(width));
    const gpu::TextureView view = device.create_view(frame.texture());
    {
        gpu::CommandEncoder encoder = device.create_command_encoder("init_progress");
        {
            gpu::RenderPass pass = encoder.begin_render_pass(
                {"init_progress_pass", {view, gpu::LoadOp::clear, {0.0, 0.0, 0.0, 1.0}}});
            if (bar > 0) {
                // A surface under 4 rows gets a bar as tall as it is.
                const std::uint32_t rows = std::min(height, 4u);
                // The scissor cuts the full-width quad down to the bar. Its rows count from the
                // top, so the bottom rows begin at height - rows, which is 0 when the surface has
                // 4 rows or fewer.
                pass.set_scissor_rect(0, height - rows, bar, rows);
                pass.set_pipeline(builtins_.colored_pipeline);
                pass.set_bind_group(0, progress_.bind_group);
                pass.set_vertex_buffer(0, {progress_.vertices});
                pass.draw(6);
            }
        }
        // The inner block has ended the pass by now, as the encoder needs before it can finish.
        // The commands must be submitted before the frame is presented.
        const gpu::CommandBuffer commands = encoder.finish();
        queue_->submit(std::span(&commands, 1));
    }
    device.release(view);
    frame.present(/*paced=*/false);
}

// Does nothing once the quad exists or while there is no device. Each vertex is x, y, u, v,
// clockwise from the top left; v grows downwards while y points up, so (-1, 1) goes with (0, 0)
// and (1, -1) with (1, 1).
void GpuRenderer::ensure_fullscreen_quad() {
    if (builtins_.fullscreen_quad_vb || !device_) return;
    const std::array<float, 16> vertices = {-1, 1, 0, 0, 1, 1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1};
    const std::array<std::uint16_t, 6> indices = {0, 1, 2, 0, 2, 3};
    builtins_.fullscreen_quad_vb = device_->create_buffer_init(
        {"fullscreen_quad_vb", bytes_of(vertices), gpu::buffer_usage::vertex});
    builtins_.fullscreen_quad_ib = device_->create_buffer_init(
        {"fullscreen_quad_ib", bytes_of(indices), gpu::buffer_usage::index});
}

// The indices are fixed and use the same corner order as the full-screen quad. The vertices stay
// unset until update_viewport_quad writes them, which is why this buffer needs copy_dst and the
// full-screen one does not.
void GpuRenderer::ensure_viewport_quad() {
    if (builtins_.viewport_quad_vb || !device_) return;
    const std::array<std::uint16_t, 6> indices = {0, 1, 2, 0, 2, 3};
    builtins_.viewport_quad_vb = device_->create_buffer(
        {"viewport_quad_vb", 64, gpu::buffer_usage::vertex | gpu::buffer_usage::copy_dst});
    builtins_.viewport_quad_ib = device_->create_buffer_init(
        {"viewport_quad_ib", bytes_of(indices), gpu::buffer_usage::index});
}

// Replaces all four vertices, 16 floats filling the 64 bytes of the buffer. The write takes effect
// before the next submission, so draws within one submission cannot use two different viewports.
void GpuRenderer::update_viewport_quad(const std::array<float, 16>& vertices) {
    if (!builtins_.viewport_quad_vb || !queue_) return;
    queue_->write_buffer(builtins_.viewport_quad_vb, 0, bytes_of(vertices));
}

// Does nothing for an id without a plain record, such as a split texture, whose pieces are
// prepared one by one. A set alpha uniform marks a record as done, so repeated calls cost one
// lookup. Since the groups hold the record's view, code that replaces the view has to drop them
// and the uniform for them to be rebuilt.
void GpuRenderer::ensure_tex_screen_bind_groups(TextureHandle texture) {
    gpu_renderer::TextureRecord* record = table_.plain(texture);
    if (record == nullptr || record->alpha_uniform || !device_) return;
    // Scales alpha from 0..255 to 0..1, so 51 becomes 0.2. The three zeros fill the uniform up to
    // 16 bytes. With copy_dst the value can be rewritten later without making new groups.
    const std::array<float, 4> alpha = {static_cast<float>(record->alpha) / 255.0f, 0, 0, 0};
    const gpu::Buffer uniform =
        device_->create_buffer_init({"tex_screen_uniform", bytes_of(alpha),
                                     gpu::buffer_usage::uniform | gpu::buffer_usage::copy_dst});
    auto group = [&](std::string_view label) {
        return device_->create_bind_group(
            {label,
             builtins_.textured_bgl,
             {{0, gpu::BufferBinding{uniform}}, {1, record->view}, {2, builtins_.sampler}}});
    };
    // All three members are set together, so code that finds one of the groups may rely on the
    // uniform too, as encode_batch does when a texture is drawn into itself.
    record->alpha_uniform = uniform;
    record->blend_bind_group = group("tex_screen_bg_blend");
    record->noblend_bind_group = group("tex_screen_bg_noblend");
}

}  // namespace velto::gfx
