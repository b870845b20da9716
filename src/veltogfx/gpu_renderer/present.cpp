// Presentation: the queue operations that fill the present list, `present` itself (the frame
// clock, acquisition outcomes, conversion, upload, passes, capture and the deferred releases),
// the cursor image, and the window input pump with its refit on resize.
#include <cmath>

#include "veltobase/log.hpp"
#include "veltogfx/gpu_renderer/builtin_pipelines.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/gpu_renderer/pixel_rows.hpp"
#include "veltogfx/renderer/renderer_errors.hpp"
#include "veltogfx/renderer/window_fit.hpp"

namespace velto::gfx {
namespace {

using namespace gpu_renderer;

constexpr std::string_view kLogTarget = "veltogfx::gpu_renderer";
// Each `present` call counts as exactly this much time, however long it really took, so 60 calls
// advance `frame_time_total_` by one second.
constexpr float kFrameSeconds = 1.0f / 60.0f;

// Merges the call operators of several lambdas into one visitor for `std::visit`. A variant
// alternative that no lambda accepts fails to compile, so a new kind of draw cannot be forgotten
// in a visit.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// The bytes are a view of the container's own storage, not a copy, so the container must outlive
// the view and must not grow while it is in use.
template <typename T>
gpu::Bytes bytes_of(const T& values) {
    return std::as_bytes(std::span(values));
}

}  // namespace

// --- The present list ---------------------------------------------------------------------------

void GpuRenderer::queue_clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                              std::uint8_t alpha) {
    // Dividing by 255.0f maps 0 to 0.0 and 255 to exactly 1.0; 51 becomes 0.2.
    present_list_.emplace_back(
        present_item::Clear{{red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f}});
}

// The current layer and sprite are copied into the item, so a later `set_current_layer` or
// `set_current_sprite` does not touch what is already queued. The handle is not looked up here, so
// the status is ok even for a texture the table does not know.
Status GpuRenderer::queue_draw_texture(TextureHandle texture, std::optional<TextureRegion> source,
                                       DestRect destination) {
    present_list_.emplace_back(
        present_item::Texture{current_layer_, current_sprite_, source, texture, destination});
    return ok_status();
}

// The item carries the sprite but no layer, so a region drawn this way never takes a layer's
// shader.
Status GpuRenderer::queue_draw_texture_region(TextureHandle texture,
                                              std::optional<TextureRegion> source,
                                              const Corners& corners,
                                              const Corners& texture_coords) {
    present_list_.emplace_back(
        present_item::TextureQuad{current_sprite_, source, texture, corners, texture_coords});
    return ok_status();
}

// The parameters, with the animation table, are packed at once; the item keeps nothing that points
// into `draw`, so the caller may change or drop its animation data before `present`.
Status GpuRenderer::queue_draw_tilemap(const TileMapDraw& draw) {
    present_list_.emplace_back(present_item::TileMap{current_layer_, draw.tileset, draw.map,
                                                     draw.destination, tilemap_params(draw)});
    return ok_status();
}

Status GpuRenderer::queue_draw_layer_wrap(const LayerWrapDraw& draw) {
    present_list_.emplace_back(
        present_item::LayerWrap{draw.wrap_x, draw.wrap_y, current_layer_, draw.texture_width,
                                draw.texture_height, draw.scroll_x, draw.scroll_y,
                                draw.destination_width, draw.destination_height, draw.texture});
    return ok_status();
}

void GpuRenderer::set_current_sprite(std::optional<std::uint16_t> sprite) {
    current_sprite_ = sprite;
}

void GpuRenderer::set_current_layer(std::optional<std::uint8_t> layer) {
    current_layer_ = layer;
}

// --- present ------------------------------------------------------------------------------------

void GpuRenderer::present() {
    // The clock and the shader ticks move before anything can return early, so they advance on
    // every call, even without a surface or when no frame can be acquired.
    frame_time_total_ += kFrameSeconds;
    for (auto& [_, instance] : sprite_shaders_) ++instance.tick;
    for (auto& [_, instance] : layer_shaders_) ++instance.tick;
    ensure_fullscreen_quad();
    ensure_viewport_quad();
    if (!surface_) return;
    // Straight into the window when no capture reads the frame afterwards, no user shader is
    // about (one may read its fragment's position, which the window counts from its other edge),
    // and the frame covers the whole window first (a back buffer's contents do not outlive the
    // swap).
    const bool into_window = into_window_ && !capture_requested_ && sprite_shaders_.empty() &&
                             layer_shaders_.empty() && !present_list_.empty() &&
                             std::holds_alternative<present_item::Clear>(present_list_.front());
    gpu::SurfaceTexture frame = surface_->get_current_texture(into_window);
    switch (frame.status()) {
        case gpu::SurfaceStatus::success:
        case gpu::SurfaceStatus::suboptimal:
            break;
        case gpu::SurfaceStatus::outdated:
        case gpu::SurfaceStatus::lost:
            // The frame that could not be shown is dropped. Left in the list, its items would be
            // drawn ahead of those queued for the next frame.
            present_list_.clear();
            if (log::enabled(log::Level::warn)) {
                log::warn(kLogTarget, "Surface lost/outdated, reconfiguring");
            }
            if (device_ && surface_config_) surface_->configure(*device_, *surface_config_);
            return;
        default:
            present_list_.clear();
            if (log::enabled(log::Level::error)) {
                log::error(kLogTarget, "Failed to get surface texture: " +
                                           std::string(gpu::debug_name(frame.status())));
            }
            return;
    }
    // Clearing before the swap leaves `present_list_` empty but with the storage of an earlier
    // frame, so the two vectors trade their capacity back and forth instead of allocating every
    // frame.
    frame_items_.clear();
    std::swap(frame_items_, present_list_);
    if (frame_items_.empty()) {
        if (log::enabled(log::Level::trace)) {
            log::trace(kLogTarget, "[veltogfx] present: skipping empty frame");
        }
        // An empty frame still has to flush, or releases would wait until something is drawn
        // again.
        flush_freed_textures();
        return;  // the surface texture goes back unshown
    }
    last_frame_in_window_ = frame.in_window();
    // Counts queued items before merging: ten draws of one texture add ten, though they may end up
    // as a single range.
    batched_ops_ += frame_items_.size();
    draw_frame(frame);
    // Must follow `draw_frame`, because the items just drawn may name textures whose release was
    // put off until now.
    flush_freed_textures();
    // Once a frame is shown, the start's remaining pipelines, one a frame.
    (void)make_later_pipeline();
}

// Records the whole frame into one encoder and submits it once. The order matters: bind groups,
// geometry, pipelines and buffer uploads must be ready before the passes that use them are
// recorded, and the capture must read the surface texture before `frame.present()` gives it up.
// `device_` is dereferenced unchecked, so callers must have one.
void GpuRenderer::draw_frame(gpu::SurfaceTexture& frame) {
    const gpu::Device& device = *device_;
    // A split texture has its bind groups on its pieces, not on the handle that was queued, so
    // each piece is prepared by its own id.
    auto ensure_groups = [&](TextureHandle texture) {
        if (const SplitTextureRecord* split = table_.split(texture)) {
            for (const TexturePiece& piece : split->pieces) ensure_tex_screen_bind_groups(piece.id);
        } else {
            ensure_tex_screen_bind_groups(texture);
        }
    };
    for (const PresentItem& item : frame_items_) {
        if (const auto* texture = std::get_if<present_item::Texture>(&item)) {
            ensure_groups(texture->texture);
        } else if (const auto* quad = std::get_if<present_item::TextureQuad>(&item)) {
            ensure_groups(quad->texture);
        }
    }
    if (cursor_) ensure_groups(*cursor_);
    const gpu::TextureView surface = device.create_view(frame.texture());

    // Shader instances are looked up at conversion time, not when the item was queued. An item
    // whose sprite or layer has no instance by now is drawn as a plain one.
    const ShaderKeys keys{[this](std::uint16_t sprite) { return sprite_shaders_.contains(sprite); },
                          [this](std::uint8_t layer) { return layer_shaders_.contains(layer); }};
    // The result refers to storage inside `screen_builder_` and is overwritten by the next
    // `build`, so nothing may call it again before this frame is recorded.
    const ScreenFrame& screen =
        screen_builder_.build(frame_items_, logical_size_, table_, keys, whole_pixel_scale());
    ensure_screen_pipelines(screen);
    if (!screen.vertices.empty()) {
        constexpr gpu::BufferUsages kVertex =
            gpu::buffer_usage::vertex | gpu::buffer_usage::copy_dst;
        constexpr gpu::BufferUsages kIndex = gpu::buffer_usage::index | gpu::buffer_usage::copy_dst;
        // A vertex takes 16 bytes and an index 4, so one quad needs 4 x 16 + 6 x 4 = 88 bytes. The
        // sizes here must keep up with the element types, since the writes below upload the full
        // vectors.
        ensure_buffer(screen_vb_, "screen_vb", screen.vertices.size() * 16, 4096, kVertex);
        ensure_buffer(screen_ib_, "screen_ib", screen.indices.size() * 4, 2048, kIndex);
        queue_->write_buffer(screen_vb_.buffer, 0, bytes_of(screen.vertices));
        queue_->write_buffer(screen_ib_.buffer, 0, bytes_of(screen.indices));
    }

    gpu::CommandEncoder encoder = device.create_command_encoder("present_encoder");
    const ColorF* cleared = nullptr;  // the clear just drawn, while nothing lies over it
    for (const ScreenDraw& draw : screen.draws) {
        // The exchange offers a clear to the very next draw only. In clear, map, map the first map
        // gets the color in `under` and the second gets null, because the first one now covers the
        // screen.
        const ColorF* under = std::exchange(cleared, nullptr);
        std::visit(
            Overloaded{
                [&](const present_item::Clear& clear) {
                    cleared = &clear.color;
                    // The pass draws nothing; its load operation does the clearing. The target's
                    // alpha is set to 1.0 whatever alpha was queued.
                    gpu::RenderPass pass = encoder.begin_render_pass(
                        {"clear_screen",
                         {surface,
                          gpu::LoadOp::clear,
                          {clear.color[0], clear.color[1], clear.color[2], 1.0}}});
                    set_screen_viewport(pass);
                    pass.end();
                },
                [&](const screen_draw::Batch& batch) { draw_batch(encoder, surface, batch); },
                [&](const present_item::TileMap& map) {
                    draw_tilemap(encoder, surface, map, under);
                },
                [&](const present_item::LayerWrap& wrap) {
                    draw_layer_wrap(encoder, surface, wrap);
                },
            },
            draw);
        // A batch that covers nothing (blank layers) leaves the clear showing for what follows.
        const auto* batch = std::get_if<screen_draw::Batch>(&draw);
        if (under && batch && batch_draws_nothing(screen, *batch)) cleared = under;
    }
    // Recorded last so that the cursor lies over everything else in the frame.
    draw_cursor(encoder, surface);
    const gpu::CommandBuffer commands = encoder.finish();
    queue_->submit(std::span(&commands, 1));
    // These objects are used by the commands recorded above, so they are released only after the
    // submit. The exchange also leaves both lists empty for the next frame.
    for (gpu::BindGroup group : std::exchange(frame_bind_groups_, {})) device.release(group);
    for (gpu::Buffer buffer : std::exchange(frame_buffers_, {})) device.release(buffer);
    if (capture_requested_) {
        // Reset before the attempt, so one request leads to one try, even if the copy fails.
        capture_requested_ = false;
        capture_frame(frame.texture());
    }
    frame.present();
    device.poll(gpu::Maintain::poll);
    device.release(surface);
}

// True when every logical pixel covers the same whole number of window pixels and the picture
// starts on a pixel edge. A 320 x 240 screen in a 960 x 720 viewport has scale 3 and passes if the
// offsets are whole; at 800 x 600 the scale is 2.5 and it fails. The zero check comes first
// because the width is a divisor.
bool GpuRenderer::whole_pixel_scale() const {
    if (logical_size_.width == 0 || logical_size_.height == 0) return false;
    const auto whole = [](float value) { return value == std::floor(value); };
    const float scale = viewport_width_ / static_cast<float>(logical_size_.width);
    return scale >= 1.0f && whole(scale) &&
           viewport_height_ == scale * static_cast<float>(logical_size_.height) &&
           whole(viewport_x_) && whole(viewport_y_);
}

// Builds tile-map and layer-wrap pipelines the first time a frame contains such a draw, so
// programs that use neither do not pay for them. It has to run before the passes are recorded.
void GpuRenderer::ensure_screen_pipelines(const ScreenFrame& frame) {
    if (!device_ || !surface_format_) return;
    bool maps = false, wraps = false;
    for (const ScreenDraw& draw : frame.draws) {
        maps = maps || std::holds_alternative<present_item::TileMap>(draw);
        wraps = wraps || std::holds_alternative<present_item::LayerWrap>(draw);
    }
    const BuiltinFactory factory(*device_, *surface_format_);
    if (maps && !builtins_.tilemap_pipeline) factory.make_tilemap_pipeline(builtins_);
    if (wraps && !builtins_.layer_wrap_pipeline) factory.make_layer_wrap_pipeline(builtins_);
    if (!maps) return;
    for (std::size_t i = 0; i < frame.draws.size(); ++i) {
        const auto* map = std::get_if<present_item::TileMap>(&frame.draws[i]);
        if (map == nullptr) continue;
        // The ordinary variant is requested for every map. One that directly follows a clear and
        // is not animated also gets the `over_clear` variant: in clear, map, map that applies to
        // the first map only.
        TilemapVariant variant = tilemap_variant_of(map->params);
        factory.make_fixed_tilemap_pipeline(builtins_, variant);
        if (i > 0 && std::holds_alternative<present_item::Clear>(frame.draws[i - 1]) &&
            !variant.animated) {
            variant.over_clear = true;
            factory.make_fixed_tilemap_pipeline(builtins_, variant);
        }
    }
}

// Maps clip space onto the fitted picture rather than the whole window, so passes can work in
// logical coordinates without knowing the offsets of the borders.
void GpuRenderer::set_screen_viewport(gpu::RenderPass& pass) const {
    pass.set_viewport(viewport_x_, viewport_y_, viewport_width_, viewport_height_, 0.0f, 1.0f);
}

// Relies on `draw_frame` having prepared the cursor's bind groups earlier in the same frame. A
// cursor without a plain record or a blend bind group is skipped for this frame.
void GpuRenderer::draw_cursor(gpu::CommandEncoder& encoder, gpu::TextureView surface) {
    if (!cursor_) return;
    const TextureRecord* record = table_.plain(*cursor_);
    if (record == nullptr || !record->blend_bind_group || !builtins_.viewport_quad_vb) return;
    const MousePosition mouse = input_.last_mouse_position;
    // The hotspot is the point of the image that sits on the mouse position: with the mouse at
    // (100, 50) and a hotspot of (4, 4), the image starts at (96, 46).
    const auto left = static_cast<float>(mouse.x - cursor_hotspot_x_);
    const auto top = static_cast<float>(mouse.y - cursor_hotspot_y_);
    const float right = left + static_cast<float>(record->width);
    const float bottom = top + static_cast<float>(record->height);
    const auto w = static_cast<float>(logical_size_.width);
    const auto h = static_cast<float>(logical_size_.height);
    // Logical pixels become clip coordinates. On a screen 320 wide, x = 0, 160 and 320 give -1, 0
    // and 1; y is flipped because clip space points up while rows count down.
    auto cx = [&](float x) { return x / w * 2.0f - 1.0f; };
    auto cy = [&](float y) { return 1.0f - y / h * 2.0f; };
    // Four vertices of x, y, u, v, going round from the top left through top right and bottom
    // right to bottom left. The indices in `viewport_quad_ib` depend on this order, which differs
    // from that of the batched quads.
    update_viewport_quad({cx(left), cy(top), 0, 0, cx(right), cy(top), 1, 0, cx(right), cy(bottom),
                          1, 1, cx(left), cy(bottom), 0, 1});
    gpu::RenderPass pass = encoder.begin_render_pass({"cursor_pass", {surface, gpu::LoadOp::load}});
    set_screen_viewport(pass);
    pass.set_pipeline(builtins_.screen_blend_pipeline);
    pass.set_bind_group(0, *record->blend_bind_group);
    pass.set_vertex_buffer(0, {builtins_.viewport_quad_vb});
    pass.set_index_buffer({builtins_.viewport_quad_ib}, gpu::IndexFormat::uint16);
    pass.draw_indexed(6);
    pass.end();
}

// Copies the surface texture into a mappable buffer and blocks until the GPU is done, so a
// captured frame costs a full wait. On any early return `captured_frame_` stays as it was.
void GpuRenderer::capture_frame(gpu::Texture surface_texture) {
    const std::uint32_t w = physical_size_.width;
    const std::uint32_t h = physical_size_.height;
    if (!device_ || !queue_ || !surface_format_ || w == 0 || h == 0) return;
    const gpu::Device& device = *device_;
    // Rows in the buffer are padded: a width of 100 gives 400 bytes of pixels but a pitch of 512.
    // The copy and `unpack_rows` must use the same value.
    const std::uint32_t pitch = padded_row_bytes(w);
    // The staging buffer is kept between captures and replaced only when the window size has
    // changed.
    if (!capture_staging_.buffer || capture_staging_.width != w || capture_staging_.height != h) {
        if (capture_staging_.buffer) device.release(capture_staging_.buffer);
        capture_staging_ = {
            device.create_buffer({"capture_staging", std::uint64_t{pitch} * h,
                                  gpu::buffer_usage::map_read | gpu::buffer_usage::copy_dst}),
            w, h};
    }
    gpu::CommandEncoder encoder = device.create_command_encoder("capture_encoder");
    encoder.copy_texture_to_buffer({surface_texture, {0, 0, 0}},
                                   {capture_staging_.buffer, {0, pitch, h}}, {w, h, 1});
    const gpu::CommandBuffer commands = encoder.finish();
    queue_->submit(std::span(&commands, 1));
    // The callback writes to this local through a reference, so the waiting poll must come before
    // the flag is read and before the function returns.
    bool mapped = false;
    device.map_async({capture_staging_.buffer}, gpu::MapMode::read,
                     [&mapped](const Status& status) { mapped = status.ok(); });
    device.poll(gpu::Maintain::wait);
    if (!mapped) {
        if (log::enabled(log::Level::error)) {
            log::error(kLogTarget, "Failed to map capture staging buffer");
        }
        return;
    }
    // The pixels have to be copied out before `unmap`, after which the mapped bytes may no longer
    // be read.
    captured_frame_ =
        unpack_rows(device.mapped_range({capture_staging_.buffer}), pitch, w, h, *surface_format_);
    device.unmap(capture_staging_.buffer);
}

// Returns the frame captured by an earlier `present` and asks the next one for another. The first
// call therefore fails and only places the request; call, present, call again yields pixels. The
// stored frame is moved out and reset, so it is never handed out twice.
Result<Pixels> GpuRenderer::take_captured_frame() {
    capture_requested_ = true;
    if (!captured_frame_) return make_error(std::string(errors::kNoCapturedFrame));
    Pixels frame = std::move(*captured_frame_);
    captured_frame_.reset();
    return frame;
}

// --- Cursor -------------------------------------------------------------------------------------

Status GpuRenderer::set_cursor_image(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                     std::uint32_t height, std::int32_t hotspot_x,
                                     std::int32_t hotspot_y) {
    // The new texture is made before the old one is freed, so on failure the previous cursor and
    // its hotspot remain in use.
    auto made = texture_from_pixels(width, height, pixels);
    if (!made.ok()) return std::move(made).take_error();
    if (cursor_) free_texture(*cursor_);
    cursor_ = made.value();
    cursor_hotspot_x_ = hotspot_x;
    cursor_hotspot_y_ = hotspot_y;
    // The system pointer is hidden because `draw_cursor` now paints the image; `reset_cursor`
    // shows it again.
    if (window_) window_->set_cursor_visible(false);
    return ok_status();
}

void GpuRenderer::reset_cursor() {
    if (cursor_) free_texture(*cursor_);
    cursor_.reset();
    if (window_) window_->set_cursor_visible(true);
}

// --- Window input -------------------------------------------------------------------------------

std::vector<WindowInputEvent> GpuRenderer::take_window_events() {
    if (!event_loop_) return {};
    raw_events_.clear();
    // A zero timeout takes what is already waiting and does not hold up the frame.
    event_loop_->pump(std::chrono::milliseconds(0), raw_events_);
    // The translation works on `input_`, so it must first be given the sizes and scale that are
    // valid now.
    input_.logical_size = logical_size_;
    input_.physical_size = physical_size_;
    input_.pixels_per_point = window_ ? window_->scale_factor() : 1.0;
    std::vector<WindowInputEvent> events = translate_window_events(raw_events_, input_);
    // The translation reports a resize by changing `input_.physical_size`. Comparing afterwards
    // means that several resizes in one pump cause a single refit, to the last size.
    if (input_.physical_size != physical_size_) {
        physical_size_ = input_.physical_size;
        refit_to_window();
    }
    return events;
}

// A resized window gets a surface of its new size and the logical screen fitted into it again,
// so that the picture and the pointer mapping agree.
void GpuRenderer::refit_to_window() {
    // A window without area, such as a minimized one, keeps its old surface configuration. The
    // size comparison avoids configuring the surface again for a size it already has.
    const bool has_area = physical_size_.width > 0 && physical_size_.height > 0;
    if (has_area && surface_ && surface_config_ && device_ &&
        (surface_config_->width != physical_size_.width ||
         surface_config_->height != physical_size_.height)) {
        surface_config_->width = physical_size_.width;
        surface_config_->height = physical_size_.height;
        surface_->configure(*device_, *surface_config_);
    }
    // Runs even when there is no surface to configure, so the viewport always follows the sizes
    // stored here.
    const ViewportFit fit = fit_viewport(logical_size_, physical_size_);
    viewport_x_ = fit.x_offset;
    viewport_y_ = fit.y_offset;
    viewport_width_ = fit.width;
    viewport_height_ = fit.height;
}

}  // namespace velto::gfx
