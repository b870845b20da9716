#include "veltogfx/engine/gfx_engine.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "veltobase/log.hpp"
#include "veltoerror/friendly_texts.hpp"
#include "veltogfx/engine/commands.hpp"
#include "veltogfx/engine/event_handler.hpp"
#include "veltogfx/engine/text_renderer/text_draw.hpp"

namespace velto::gfx {

namespace ev = gfxproto::event;

GfxEvent graphics_error_event(std::string_view operation, std::string_view message,
                              std::optional<std::string_view> hint) {
    return ev::Error{std::string(message), error::friendly_graphics_message(operation, message),
                     std::string(operation),
                     hint ? std::optional<std::string>(std::string(*hint)) : std::nullopt};
}

GfxEngine::GfxEngine(std::unique_ptr<Renderer> renderer, ImageDecoder decoder,
                     std::unique_ptr<ControllerLibrary> controllers, FontBackend fonts)
    : renderer_(std::move(renderer)),
      image_decoder_(decoder),
      text_(text_renderer_for(fonts, *font_log_)),
      physical_gamepad_(std::move(controllers)) {}

// ---- the turn

std::vector<GfxEvent> GfxEngine::poll_events() {
    handle_window_event(*this);
    poll_virtual_gamepad();
    poll_physical_gamepad();
    collect_pixel_reads();
    return take_pending_events();
}

GraphicsEngine::Outcome GfxEngine::handle_command(GfxCommand command) {
    std::optional<GfxEvent> reply = execute_command(*this, std::move(command));
    return Outcome{take_pending_events(), std::move(reply)};
}

// Everything that moves by itself advances, in this order, then the frame is composed: screen
// transitions (queuing TransitionFinished), layer animations, the typewriter and the line-input
// line, the per-frame refresh of shader instances, composition.
void GfxEngine::render_frame() {
    flush_all_text();
    for (const LayerId layer : update_transitions(*this))
        queue_event(ev::TransitionFinished{layer});
    layers_.tick_animations(*renderer_, LayerManager::Clock::now());
    typing_.step_typewriter();
    typing_.step_line_input();
    tick_shaders();
    frame_renderer_.compose_frame(*this);
}

void GfxEngine::collect_pixel_reads() {
    for (FinishedPixelRead& read : renderer_->poll_async_pixel_reads()) {
        if (auto* pixels = std::get_if<Pixels>(&read.outcome)) {
            queue_event(
                ev::PixelsReady{read.request_id, read.width, read.height, std::move(*pixels)});
            continue;
        }
        const std::string& message = std::get<std::string>(read.outcome);
        log::error("veltogfx::engine",
                   "Async pixel read " + std::to_string(read.request_id) + " failed: " + message);
        queue_event(graphics_error_event("ReadPixels", message));
    }
}

std::vector<GfxEvent> GfxEngine::take_pending_events() {
    if (pending_events_.empty()) return {};
    return std::exchange(pending_events_, {});
}

// The dialogs draw with the default font straight from the registry, over the prints that
// were waiting.
DialogContext GfxEngine::open_dialog() {
    flush_all_text();
    return {*renderer_,     text_.font(kDefaultFontName),
            image_decoder_, screen_width_,
            screen_height_, dialog_clock_};
}

bool GfxEngine::confirm_exit_dialog() {
    return run_exit_dialog(open_dialog());
}

std::optional<LoginCredentials> GfxEngine::show_login_dialog() {
    return run_login_dialog(open_dialog());
}

bool GfxEngine::show_error_screen(std::string_view text) {
    return run_error_screen(open_dialog(), text);
}

void GfxEngine::profiler_begin_frame() {
    profiler_.begin_frame();
    frame_start_draws_ = renderer_->draw_counts();
}

void GfxEngine::profiler_end_frame() {
    const DrawCounts now = renderer_->draw_counts();
    profiler_.add_draws(now.draw_calls - frame_start_draws_.draw_calls,
                        now.batched - frame_start_draws_.batched);
    (void)profiler_.end_frame();
}

std::string GfxEngine::take_profile_report() {
    return profiler_.take_report();
}

// ---- window and frames

GfxEvent GfxEngine::create_window(std::uint32_t width, std::uint32_t height, float scale_x,
                                  float scale_y, std::string_view title, bool fullscreen) {
    const Profiler::Clock::time_point start = Profiler::Clock::now();
    Result<WindowMetrics> window =
        renderer_->create_window(width, height, scale_x, scale_y, title, fullscreen);
    if (window && !window_made_) {
        // The renderer may have recorded the parts of the first window's making before it.
        record_startup_phase("window_create", milliseconds_between(start, Profiler::Clock::now()));
        window_made_ = true;
    }
    if (!window) {
        return graphics_error_event("CreateWindow", window.error(),
                                    "Check that your graphics drivers are up to date");
    }
    screen_width_ = width;
    screen_height_ = height;
    drop_text();
    layers_.reset(*renderer_, width, height);
    return ev::Ready{width, height, false, std::nullopt};
}

void GfxEngine::begin_frame() {
    const bool outermost = frame_depth_ == 0;
    if (frame_depth_ < ~std::uint32_t{0}) ++frame_depth_;
    // Only the outermost frame starts afresh; a nested one keeps what the open frame drew.
    if (outermost) {
        pixel_batch_.clear();
        deferred_.clear();
        layers_.begin_frame(*renderer_);
        // Text printed before the frame goes on top of the copies the frame starts from, and
        // shows with what the frame draws.
        flush_all_text();
    }
}

// Every EndFrame, nested or not, first draws the pixel batch and then the deferred drawings.
void GfxEngine::end_frame() {
    flush_pixel_batch();
    flush_deferred_draws();
    const std::uint32_t old = frame_depth_;
    frame_depth_ = old == 0 ? 0 : old - 1;
    if (old <= 1) {
        layers_.set_frame_open(false);
        layers_.swap_and_prepare(*renderer_);
    }
}

// ---- layers

void GfxEngine::reset_layers() {
    drop_text();
    layers_.reset(*renderer_, screen_width_, screen_height_);
    reset_text_states();
    transitions_.drop_all(*renderer_);
    layer_shaders_.fill({});
    sprites_.switch_off_off_layer_zero();
}

void GfxEngine::free_layer(LayerId id) {
    layers_.free_layer(id);
    if (id < layer_shaders_.size()) layer_shaders_[id] = {};
    sprites_.switch_off_on_layer(id);
}

// The window, fonts, glyphs, palette, sprites and gamepads stay.
void GfxEngine::shutdown() {
    drop_text();
    layers_.reset(*renderer_, screen_width_, screen_height_);
    reset_text_states();
    // What the old program still had to type would otherwise go on over the next one's screen.
    typing_.typewriter().clear();
    for (const std::string& name : textures_.image_names()) textures_.free(*renderer_, name);
    set_current_font(std::string(kDefaultFontName), kDefaultFontSize);
}

TextState& GfxEngine::text_state(LayerId id) {
    std::optional<TextState>& state = text_states_[id];
    if (!state) state.emplace();
    return *state;
}

void GfxEngine::reset_text_states() {
    for (std::optional<TextState>& state : text_states_) state.reset();
}

void GfxEngine::set_current_font(std::string name, float size) {
    current_font_name_ = std::move(name);
    current_font_size_ = size;
}

std::optional<TextureHandle> GfxEngine::draw_target_for(LayerId id) {
    // Whatever draws on the layer or reads it comes after the text printed on it before.
    if (text_batch_.pending(id)) flush_text(id);
    // A freed layer keeps its textures but is shown again only once drawing makes it anew.
    if (layers_.was_freed(id)) layers_.ensure_layer(*renderer_, id, screen_width_, screen_height_);
    if (const auto target = layers_.draw_target(id)) return target;
    if (id >= 100) {
        if (const std::string* name = textures_.slot_name(id)) {
            if (const auto target = textures_.ensure_render_target(*renderer_, *name)) {
                // Sprites showing the image take the drawn content when next they need it.
                textures_.drop_sprite_texture(*renderer_, *name);
                return target;
            }
        }
    }
    layers_.ensure_layer(*renderer_, id, screen_width_, screen_height_);
    return layers_.draw_target(id);
}

void GfxEngine::flush_text(LayerId id) {
    if (!text_batch_.pending(id)) return;
    const bool timed = Profiler::enabled();
    const Profiler::Clock::time_point start =
        timed ? Profiler::Clock::now() : Profiler::Clock::time_point{};
    // Taken out first: the drawing's own look at the layer finds nothing waiting.
    text_batch_.take(id, flushing_text_);
    draw_on_layer(id, [&](Canvas& canvas) { flushing_text_.draw(canvas); });
    bool freed = false;
    for (const GlyphQuad& quad : flushing_text_.quads) {
        if (!quad.emoji) continue;
        renderer_->free_texture(quad.texture);
        freed = true;
    }
    if (freed) renderer_->flush_freed_textures();
    flushing_text_.clear();
    if (timed) {
        const double ms = milliseconds_between(start, Profiler::Clock::now());
        text_flush_ms_ += ms;
        profiler_.record_text_drawing(ms);
    }
}

void GfxEngine::flush_all_text() {
    text_batch_.for_each_pending([&](LayerId id) { flush_text(id); });
}

// The layers go, and the text printed on them with them.
void GfxEngine::drop_text() {
    std::vector<TextureHandle> emoji;
    text_batch_.drop_all(emoji);
    for (const TextureHandle texture : emoji) renderer_->free_texture(texture);
    if (!emoji.empty()) renderer_->flush_freed_textures();
}

void GfxEngine::draw_on_layer(LayerId id, DrawingRoutine routine) {
    const std::optional<TextureHandle> target = draw_target_for(id);
    if (!target) return;
    (void)renderer_->draw_to_texture(*target, routine);
    if (id <= 99 && !layers_.frame_open()) layers_.present_layer(*renderer_, id);
}

}  // namespace velto::gfx

namespace velto::gfx {

void GfxEngine::set_pixel(std::int32_t x, std::int32_t y, std::int32_t color, LayerId layer) {
    if (frame_depth_ > 0) {
        pixel_batch_.push_back(PixelWrite{x, y, color, layer});
        return;
    }
    const std::uint32_t rgba = palette_.lookup(color);
    draw_on_layer(layer, [&](Canvas& canvas) {
        canvas.set_color(red_of(rgba), green_of(rgba), blue_of(rgba), alpha_of(rgba));
        canvas.pixel(x, y);
    });
}

void GfxEngine::flush_pixel_batch() {
    if (pixel_batch_.empty()) return;
    // Every shape queued in this frame came before these pixels (queuing one writes the batch
    // out), so the shapes go first: a star set over a queued sky stays on top of it.
    flush_deferred_draws();
    flushing_.swap(pixel_batch_);
    const bool direct = renderer_->supports_pixel_writes();
    // Runs of one layer resolve their drawing target once.
    for (std::size_t start = 0; start < flushing_.size();) {
        const LayerId layer = flushing_[start].layer;
        std::size_t end = start + 1;
        while (end < flushing_.size() && flushing_[end].layer == layer) ++end;
        const std::span<const PixelWrite> run(flushing_.data() + start, end - start);
        if (direct) {
            if (const auto target = draw_target_for(layer)) write_pixel_run(*target, run);
        } else {
            if (layer < 100) layers_.ensure_layer(*renderer_, layer, screen_width_, screen_height_);
            draw_on_layer(layer, [&](Canvas& canvas) {
                for (const PixelWrite& write : run) {
                    const std::uint32_t rgba = palette_.lookup(write.color);
                    canvas.set_color(red_of(rgba), green_of(rgba), blue_of(rgba), alpha_of(rgba));
                    canvas.pixel(write.x, write.y);
                }
            });
        }
        start = end;
    }
    flushing_.clear();
}

// Writes that continue a row left to right touch distinct pixels, so one region write of the
// part inside the texture does what their single writes would, with one upload instead of many.
// Short stretches are not worth gathering.
constexpr std::int64_t kMinRowWrite = 8;

void GfxEngine::write_pixel_run(TextureHandle target, std::span<const PixelWrite> run) {
    const std::optional<Size> size = renderer_->texture_info(target);
    for (std::size_t start = 0; start < run.size();) {
        std::size_t end = start + 1;
        while (end < run.size() && run[end].y == run[start].y &&
               std::int64_t{run[end].x} == std::int64_t{run[end - 1].x} + 1)
            ++end;
        const PixelWrite& first = run[start];
        const std::int64_t from = std::max<std::int64_t>(first.x, 0);
        const std::int64_t to =
            size ? std::min<std::int64_t>(run[end - 1].x, std::int64_t{size->width} - 1) : -1;
        const bool row_inside = size && first.y >= 0 && std::uint32_t(first.y) < size->height;
        if (row_inside && to - from + 1 >= kMinRowWrite) {
            region_bytes_.clear();
            for (std::int64_t x = from; x <= to; ++x) {
                const std::uint32_t rgba = palette_.lookup(run[start + (x - first.x)].color);
                region_bytes_.insert(region_bytes_.end(),
                                     {red_of(rgba), green_of(rgba), blue_of(rgba), alpha_of(rgba)});
            }
            (void)renderer_->write_texture_region(target, std::uint32_t(from),
                                                  std::uint32_t(first.y),
                                                  std::uint32_t(to - from + 1), 1, region_bytes_);
        } else {
            for (std::size_t i = start; i < end; ++i) {
                const std::uint32_t rgba = palette_.lookup(run[i].color);
                (void)renderer_->write_pixel(target, run[i].x, run[i].y, red_of(rgba),
                                             green_of(rgba), blue_of(rgba), alpha_of(rgba));
            }
        }
        start = end;
    }
}

void GfxEngine::put_pixel(std::int32_t x, std::int32_t y, std::int32_t color, LayerId layer) {
    if (frame_depth_ > 0) {
        pixel_batch_.push_back(PixelWrite{x, y, color, layer});
        return;
    }
    const std::optional<TextureHandle> target = draw_target_for(layer);
    if (!target) return;
    const std::uint32_t rgba = palette_.lookup(color);
    (void)renderer_->write_pixel(*target, x, y, red_of(rgba), green_of(rgba), blue_of(rgba),
                                 alpha_of(rgba));
}

void GfxEngine::bind_layer_shader(LayerId id, std::optional<std::string> shader) {
    if (id < layer_shaders_.size()) layer_shaders_[id] = {std::move(shader), 0};
}

void GfxEngine::tick_shaders() {
    sprites_.tick_shaders(*renderer_);
    for (std::size_t id = 0; id < layer_shaders_.size(); ++id) {
        LayerShaderBinding& binding = layer_shaders_[id];
        if (!binding.shader) continue;
        if (binding.tick < ~std::uint32_t{0}) ++binding.tick;
        (void)renderer_->update_layer_shader_params(static_cast<std::uint8_t>(id), {},
                                                    binding.tick);
    }
}

ClipArea GfxEngine::draw_area(LayerId id) {
    const std::optional<TextureHandle> target = draw_target_for(id);
    if (!target) return {};
    const std::optional<Size> size = renderer_->texture_info(*target);
    return size ? ClipArea{0, 0, size->width, size->height} : ClipArea{};
}

void GfxEngine::flush_frame_queues() {
    flush_deferred_draws();
    flush_pixel_batch();
}

void GfxEngine::flush_deferred_draws() {
    if (deferred_.empty()) return;
    std::vector<DeferredDraw> items = std::exchange(deferred_, {});
    std::vector<LayerId> order;
    for (const DeferredDraw& item : items)
        if (std::find(order.begin(), order.end(), item.layer) == order.end())
            order.push_back(item.layer);
    // Texts are placed before their layer's drawing starts, so that the atlas uploads their
    // glyphs outside it; their emoji textures live until every layer is drawn.
    std::vector<TextureHandle> emoji;
    for (const LayerId layer : order) {
        for (DeferredDraw& item : items)
            if (auto* text = std::get_if<DeferredText>(&item.shape); text && item.layer == layer)
                place_deferred_text(*this, *text, emoji);
        const ClipArea area = draw_area(layer);
        draw_on_layer(layer, [&](Canvas& canvas) {
            for (const DeferredDraw& item : items)
                if (item.layer == layer) draw_deferred(canvas, item, area);
        });
    }
    for (const TextureHandle texture : emoji) renderer_->free_texture(texture);
    if (!emoji.empty()) renderer_->flush_freed_textures();
}

}  // namespace velto::gfx
