// The graphics bus: the interpreter's side of the graphics channel, one per interpreter, shared
// by every context. Every graphics statement reaches the engine through it. It keeps the frame
// nesting (only the outermost BeginFrame / EndFrame pair reaches the engine, and the host does
// not present while a frame is open), creates the window (SCREEN, SCREEN TEXT and the default
// screen), uploads assets and makes the other blocking requests, applies the palette file, and
// carries the tables that builtins read without asking the engine (GraphicsBusTables).
//
// Each field has its own lock and no operation holds two; a blocking request holds none while it
// waits for its one reply, so any interpreter thread may call any operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocache/asset_cache.hpp"
#include "veltocore/files/file_access.hpp"
#include "veltocore/graphics/bus_tables.hpp"
#include "veltocore/graphics/palette.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

using GraphicsChannelHandle = std::shared_ptr<gfxproto::GfxMessageChannel>;

// A SHADER block translated for the engine (eval/walker/shader/shader_compiler.hpp): the WGSL module,
// the uniform slot of each NUMBER and COLOR parameter, the texture binding of each IMAGE
// parameter, and the numeric defaults.
struct CompiledShader {
    std::string wgsl;
    std::map<std::string, std::uint32_t> param_slots;
    std::map<std::string, std::uint32_t> image_bindings;
    gfxproto::FloatParams defaults;
};

// A width and height in pixels: a screen's, or that of an image TEXTTOIMAGE made.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};
using ScreenSize = PixelSize;
using ImageSize = PixelSize;

class GraphicsBus : public GraphicsBusTables {
  public:
    // Without a channel no engine is attached: plain commands are dropped, blocking requests
    // fail, and the default screen counts as made, so that a run without a host goes on.
    GraphicsBus(GraphicsChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}

    // ---- the channel
    // A plain command: queued without waiting for the engine.
    Status send(gfxproto::GfxCommand command) {
        if (!channel_) [[unlikely]]
            return ok_status();
        return channel_->send(std::move(command));
    }
    // A blocking request: its one reply, or the channel's failure.
    Result<gfxproto::GfxEvent> send_and_wait(gfxproto::GfxCommand command);

    // ---- frames
    [[nodiscard]] bool in_frame() const { return frame_depth_.load() > 0; }
    // The first open frame sends BeginFrame; fails "Screen not initialized" before any screen.
    Status begin_frame();
    // Closing the last open frame sends EndFrame; fails "Not in a frame" at depth 0.
    Status end_frame();
    [[nodiscard]] int frame_depth() const { return frame_depth_.load(); }

    // ---- windows
    [[nodiscard]] bool is_screen_initialized() const { return screen_.load(); }
    void mark_screen_initialized() { screen_.store(true); }
    // The 640 x 480 screen of a program without SCREEN; the reply is not judged, so a run without
    // a window goes on. Gives the screen's size (the reply's when it carries one), recorded in
    // the input state too; nothing when a screen existed already. Fails only when the channel
    // does.
    Result<std::optional<ScreenSize>> init_default_screen();
    // SCREEN: asks the engine for the window and waits; the engine's size goes to the input
    // state.
    Status create_window(std::uint32_t width, std::uint32_t height, float scale_x, float scale_y,
                         std::string title, bool native);
    // SCREEN TEXT.
    Status create_text_window(std::uint32_t columns, std::uint32_t rows, float scale_x,
                              float scale_y, bool modern);
    // The title of the windows the bus asks for: the game's name once the run has set it,
    // "VeltoBASIC" before.
    [[nodiscard]] std::string window_title() const;
    void set_window_title(std::string title);

    // ---- uploads and blocking requests (graphics_requests.cpp). Images and fonts travel as
    // Base64; when the engine's manifest lists their content key, only the key is sent first.
    // The upload slot is copied into every upload (a networked run's player slot).
    void set_upload_slot(std::optional<std::uint8_t> slot) { upload_slot_ = slot; }
    [[nodiscard]] cache::AssetCache& asset_cache() noexcept { return asset_cache_; }
    Status load_texture(std::string name, std::string data);
    Status load_font(std::string name, std::string data);
    // `key`: the content key when the caller knows it; else the data's own.
    Status load_sprite_sheet(std::string name, std::string data, std::uint32_t frame_width,
                             std::uint32_t frame_height, std::optional<std::string> key);
    // A dimension the reply leaves out is the font size.
    Result<ImageSize> text_to_image(std::string text, std::string name, std::uint32_t font_size,
                                    std::optional<std::string> font_name);
    // The sheet's size as the reply gives it (0 for a dimension it leaves out).
    Result<ImageSize> to_sprite_sheet(std::string output_name,
                                      std::vector<std::string> source_images);
    Status create_shader(std::string name, std::string wgsl,
                         std::map<std::string, std::uint32_t> param_slots,
                         std::map<std::string, std::uint32_t> image_bindings,
                         gfxproto::FloatParams defaults);
    // No shader name takes the shader off.
    Status set_layer_shader(std::uint8_t id, std::optional<std::string> shader,
                            gfxproto::FloatParams params = {},
                            gfxproto::ImageParams image_params = {});
    Status set_sprite_shader(std::uint16_t id, std::optional<std::string> shader,
                             gfxproto::FloatParams params = {},
                             gfxproto::ImageParams image_params = {});

    Status create_shader(std::string name, CompiledShader shader) {
        return create_shader(std::move(name), std::move(shader.wgsl), std::move(shader.param_slots),
                             std::move(shader.image_bindings), std::move(shader.defaults));
    }
    // Whether an engine answered the default screen with a window (a terminal run has none).
    [[nodiscard]] bool has_engine() const { return engine_ready_.load(); }

    // ---- tile maps (graphics_maps.cpp)
    // CREATE MAP: reads and parses the map file, preloads its tileset as a sprite sheet (a
    // failure there is only a warning), stores the map under the render layer for the queries,
    // then sends CreateLayer at the screen's size and CreateTilemap. Without `tile_layer` every
    // tile layer of the file is kept; the engine draws the first.
    Status create_map(std::string_view file, std::optional<std::uint32_t> tile_layer,
                      std::uint8_t layer_id, float speed, bool wrap_x, bool wrap_y);

    // ---- palette
    [[nodiscard]] Palette& palette() noexcept { return palette_; }
    // Applies "default.vbp" when the game has one; a failure is a warning line and nothing else.
    void load_default_palette();
    // Reads the file through the bus's file access and applies it.
    Status load_palette_file(std::string_view path);
    // Sets the entries a palette file's text gives and sends each to the engine.
    Status parse_palette(std::string_view text);

  private:
    enum class WindowKind : std::uint8_t { Graphics, Text };
    // Takes a window request's reply (mobile flag, asset manifest): the engine's size, else the
    // requested one; or the error text.
    Result<ScreenSize> window_ready(const gfxproto::GfxEvent& reply, WindowKind kind,
                                    ScreenSize requested);
    Status upload(gfxproto::GfxCommand first, std::string_view operation, bool resend_on_miss);

    GraphicsChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
    std::atomic<bool> screen_{false};
    std::atomic<bool> engine_ready_{false};
    std::mutex frame_mutex_;
    mutable std::mutex title_mutex_;
    std::optional<std::string> title_;
    std::atomic<int> frame_depth_{0};
    std::optional<std::uint8_t> upload_slot_;  // set once, before the run
    cache::AssetCache asset_cache_;
    Palette palette_;
};

}  // namespace velto::core
