// GfxEngine: the graphics engine the player runs on the main thread. It owns one Renderer and
// every piece of drawing state (layers, images, frames, the profiler), executes the graphics
// commands the host loop drains (commands.hpp), answers blocking requests, keeps the events it
// produces until the host takes them, and composes each frame for the renderer. It never blocks
// the host turn (except in its modal dialogs) and starts no thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx/engine/controller_library.hpp"
#include "veltogfx/engine/drawing.hpp"
#include "veltogfx/engine/event_handler.hpp"
#include "veltogfx/engine/frame_renderer.hpp"
#include "veltogfx/engine/image_decode.hpp"
#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/palette.hpp"
#include "veltogfx/engine/physical_gamepad.hpp"
#include "veltogfx/engine/sprite_table.hpp"
#include "veltogfx/engine/text_renderer/deferred_text.hpp"
#include "veltogfx/engine/text_renderer/dialogs.hpp"
#include "veltogfx/engine/text_renderer/glyph_atlas.hpp"
#include "veltogfx/engine/text_renderer/log_line_stream.hpp"
#include "veltogfx/engine/text_renderer/text_batch.hpp"
#include "veltogfx/engine/text_renderer/text_renderer.hpp"
#include "veltogfx/engine/text_renderer/text_state.hpp"
#include "veltogfx/engine/texture_store.hpp"
#include "veltogfx/engine/transitions.hpp"
#include "veltogfx/engine/typewriter/text_typing.hpp"
#include "veltogfx/engine/virtual_gamepad.hpp"
#include "veltogfx/graphics_engine.hpp"
#include "veltogfx/profiler.hpp"
#include "veltogfx/renderer/renderer.hpp"

namespace velto::gfx {

// The one way a failure becomes an Error event: the message, its friendly text, the operation
// (a command kind name, or "ReadPixels") and an optional hint.
[[nodiscard]] GfxEvent graphics_error_event(std::string_view operation, std::string_view message,
                                            std::optional<std::string_view> hint = std::nullopt);

inline constexpr std::string_view kDefaultFontName = "IBM EGA 8x8";
inline constexpr float kDefaultFontSize = 8.0f;

// A pixel set while a frame is open; its colour is looked up when the batch is drawn.
struct PixelWrite {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t color = 0;  // palette index
    LayerId layer = 0;
};

// Which shader a layer has bound and for how many frames.
struct LayerShaderBinding {
    std::optional<std::string> shader;
    std::uint32_t tick = 0;
};

class GfxEngine final : public GraphicsEngine {
  public:
    // Without a decoder every image upload fails to decode. `controllers` is the
    // game-controller library of the physical gamepad; without one, enabling controllers logs
    // that none could start. Without a font facility the engine has no fonts: text draws
    // nothing and every font fails to load.
    explicit GfxEngine(std::unique_ptr<Renderer> renderer, ImageDecoder decoder = nullptr,
                       std::unique_ptr<ControllerLibrary> controllers = nullptr,
                       FontBackend fonts = {});
    GfxEngine(std::unique_ptr<Renderer> renderer, std::unique_ptr<ControllerLibrary> controllers)
        : GfxEngine(std::move(renderer), nullptr, std::move(controllers)) {}

    // --- The host loop's turn ---
    std::vector<GfxEvent> poll_events() override;
    Outcome handle_command(GfxCommand command) override;
    void render_frame() override;
    [[nodiscard]] std::uint32_t frame_depth() const override { return frame_depth_; }
    void present() override { renderer_->present(); }
    void collect_pixel_reads() override;
    std::vector<GfxEvent> take_pending_events() override;
    bool confirm_exit_dialog() override;
    std::optional<LoginCredentials> show_login_dialog() override;
    bool show_error_screen(std::string_view text) override;
    void profiler_begin_frame() override;
    void profiler_end_frame() override;
    std::string take_profile_report() override;

    // --- What the commands do ---
    // Opens or re-creates the window for a logical screen of width x height: Ready with that
    // size, or the Error of the failure (the screen size and the layers then stay).
    GfxEvent create_window(std::uint32_t width, std::uint32_t height, float scale_x, float scale_y,
                           std::string_view title, bool fullscreen);
    void begin_frame();
    void end_frame();
    // The layers back to layer 0 alone, at the screen size.
    void reset_layers();
    // The layer stops being shown; the next drawing on it makes it again at the screen size.
    void free_layer(LayerId id);
    // Between the splash and the game: layers, images and the font back to their start.
    void shutdown();
    // The texture that drawing on layer `id` writes: the layer's, else the image bound to the
    // slot, else the layer made at the screen size.
    [[nodiscard]] std::optional<TextureHandle> draw_target_for(LayerId id);
    // Draws into the layer; a layer below 100 shows the drawing at once while no frame is open.
    void draw_on_layer(LayerId id, DrawingRoutine routine);
    // One pixel: batched while a frame is open, else drawn (blending) and shown at once.
    void set_pixel(std::int32_t x, std::int32_t y, std::int32_t color, LayerId layer);
    // Draws the pixel writes batched in the open frame, in order; each replaces its pixel. The
    // shapes queued before them are drawn first.
    void flush_pixel_batch();
    // Draws everything the open frame has queued, in the order it came: before drawing that
    // happens at once (a clear, an image), so that the picture keeps the program's order.
    void flush_frame_queues();
    // One replacing pixel write (a transparent colour erases): batched while a frame is open.
    void put_pixel(std::int32_t x, std::int32_t y, std::int32_t color, LayerId layer);
    // The pixels that drawing on the layer can reach: its drawing target's, none without one.
    [[nodiscard]] ClipArea draw_area(LayerId id);
    void queue_deferred(DeferredDraw item) { deferred_.push_back(std::move(item)); }
    // Text printed outside a frame waits in the batch until its layer is next drawn, read or
    // composed; these draw it into its layer, one drawing per layer.
    [[nodiscard]] TextBatch& text_batch() { return text_batch_; }
    void flush_text(LayerId id);
    void flush_all_text();
    // Milliseconds spent drawing batched text since the engine was made (the profiler's figure).
    [[nodiscard]] double text_flush_milliseconds() const { return text_flush_ms_; }
    // Draws the shapes queued in the open frame, one canvas per layer, layers in the order of
    // their first shape.
    void flush_deferred_draws();
    // Clears the enabled and visible flags of every sprite that shows the image.
    void disable_sprites_showing(std::string_view image) { sprites_.switch_off_showing(image); }
    // Layers 0 to 99 keep a binding record; others are not recorded.
    void bind_layer_shader(LayerId id, std::optional<std::string> shader);
    // One frame more for every bound sprite, then every bound layer, told to the renderer.
    void tick_shaders();
    [[nodiscard]] const LayerShaderBinding* layer_shader(LayerId id) const {
        return id < layer_shaders_.size() ? &layer_shaders_[id] : nullptr;
    }
    void queue_event(GfxEvent event) { pending_events_.push_back(std::move(event)); }
    // The pads' key changes, and the physical sticks, become events (gamepad_poll.cpp).
    void poll_virtual_gamepad();
    void poll_physical_gamepad();

    // --- Components ---
    [[nodiscard]] Renderer& renderer() { return *renderer_; }
    [[nodiscard]] LayerManager& layers() { return layers_; }
    [[nodiscard]] const LayerManager& layers() const { return layers_; }
    [[nodiscard]] TextureStore& textures() { return textures_; }
    [[nodiscard]] Profiler& profiler() { return profiler_; }
    [[nodiscard]] VirtualGamepad& virtual_gamepad() { return virtual_gamepad_; }
    [[nodiscard]] PhysicalGamepad& physical_gamepad() { return physical_gamepad_; }
    [[nodiscard]] WindowInputState& window_input() { return window_input_; }
    // The line input that keys and typed text go to: the engine's own, unless one was set.
    [[nodiscard]] LineInputKeys* line_input() {
        return line_input_ ? line_input_.get() : &typing_.line_input();
    }
    void set_line_input(std::unique_ptr<LineInputKeys> line_input) {
        line_input_ = std::move(line_input);
    }
    // The typewriter and the line input, with their clock.
    [[nodiscard]] TextTyping& typing() { return typing_; }
    [[nodiscard]] ImageDecoder image_decoder() const { return image_decoder_; }
    [[nodiscard]] EnginePalette& palette() { return palette_; }
    [[nodiscard]] SpriteTable& sprites() { return sprites_; }
    [[nodiscard]] Transitions& transitions() { return transitions_; }
    [[nodiscard]] std::uint32_t screen_width() const { return screen_width_; }
    [[nodiscard]] std::uint32_t screen_height() const { return screen_height_; }
    [[nodiscard]] TextRenderer& text() { return text_; }
    [[nodiscard]] GlyphAtlas& atlas() { return atlas_; }
    // The layer's text state, made with the defaults on first use.
    [[nodiscard]] TextState& text_state(LayerId id);
    [[nodiscard]] const TextState* find_text_state(LayerId id) const {
        return text_states_[id] ? &*text_states_[id] : nullptr;
    }
    void reset_text_states();
    [[nodiscard]] const std::string& current_font_name() const { return current_font_name_; }
    [[nodiscard]] float current_font_size() const { return current_font_size_; }
    void set_current_font(std::string name, float size);
    // The clock of the modal dialogs' passes (tests drive the dialogs with their own).
    void set_dialog_clock(DialogClock clock) { dialog_clock_ = std::move(clock); }
    // Scratch storage that commands reuse, so that steady traffic allocates nothing.
    [[nodiscard]] Pixels& scratch_pixels() { return scratch_pixels_; }
    [[nodiscard]] std::vector<GlyphQuad>& scratch_quads() { return scratch_quads_; }

  private:
    // Waiting prints drawn, then what a dialog draws with.
    DialogContext open_dialog();
    void drop_text();
    void write_pixel_run(TextureHandle target, std::span<const PixelWrite> run);

    std::unique_ptr<Renderer> renderer_;
    LayerManager layers_;
    TextureStore textures_;
    ImageDecoder image_decoder_;
    EnginePalette palette_;
    SpriteTable sprites_;
    Transitions transitions_;
    std::array<LayerShaderBinding, 100> layer_shaders_{};
    std::uint32_t screen_width_ = 800;
    std::uint32_t screen_height_ = 600;
    std::uint32_t frame_depth_ = 0;
    // Declared before the text renderer, which writes to it.
    std::unique_ptr<LogLineStream> font_log_ = std::make_unique<LogLineStream>();
    TextRenderer text_;
    GlyphAtlas atlas_;
    std::array<std::optional<TextState>, 256> text_states_{};
    std::string current_font_name_{kDefaultFontName};
    float current_font_size_ = kDefaultFontSize;
    std::vector<GfxEvent> pending_events_;
    Profiler profiler_;
    DrawCounts frame_start_draws_;  // the renderer's counts when the profiled frame began
    bool window_made_ = false;
    Pixels scratch_pixels_;
    std::vector<GlyphQuad> scratch_quads_;
    VirtualGamepad virtual_gamepad_;
    PhysicalGamepad physical_gamepad_;
    WindowInputState window_input_;
    std::unique_ptr<LineInputKeys> line_input_;
    TextTyping typing_{*this};
    DialogClock dialog_clock_ = system_dialog_clock();
    FrameRenderer frame_renderer_;
    std::vector<PixelWrite> pixel_batch_;
    std::vector<PixelWrite> flushing_;  // the batch being drawn, kept for its capacity
    std::vector<DeferredDraw> deferred_;
    TextBatch text_batch_;
    LayerText flushing_text_;  // the batch being drawn, kept for its storage
    double text_flush_ms_ = 0;
    Pixels region_bytes_;  // one row of batched pixels on its way to the texture
};

}  // namespace velto::gfx
