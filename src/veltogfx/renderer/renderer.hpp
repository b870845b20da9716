// Renderer: everything the graphics engine asks of the window and the GPU, in 52 operations in
// slot order. The engine holds one renderer and calls nothing else; `GpuRenderer` (gpu_renderer/)
// is the implementation that draws, `RecordingRenderer` one that only records, for headless
// tests. All calls come from the main thread. Fallible operations return their value or an
// error text, which the engine turns into an error event.
//
// Calling order: a successful `create_window` comes before every operation that needs the GPU
// (textures, drawing, shaders, read-back). Per frame the engine draws into textures (slots 6 to
// 20), queues the screen draws (23 to 25, 44, 45, 50, 51) and calls `present` once; once per
// host-loop turn it calls `take_window_events`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"
#include "veltogfx/renderer/canvas.hpp"
#include "veltogfx/renderer/renderer_types.hpp"
#include "veltogfx/renderer/window_input_event.hpp"

namespace velto::gfx {

class Renderer {
  public:
    virtual ~Renderer() = default;

    // --- Window and sizes -------------------------------------------------------------------
    // 1: opens the window and starts the GPU (first call), or resizes, retitles and switches
    // fullscreen (later calls). The scales say how many window units one logical pixel takes.
    [[nodiscard]] virtual Result<WindowMetrics> create_window(std::uint32_t width,
                                                              std::uint32_t height, float x_scale,
                                                              float y_scale, std::string_view title,
                                                              bool fullscreen) = 0;
    // 2: sets the title when a window exists; never fails.
    virtual Status set_window_title(std::string_view title) = 0;
    // 3: stores the logical screen size; never fails.
    virtual Status set_logical_size(std::uint32_t width, std::uint32_t height) = 0;
    // 4: the window's inner size in physical pixels as last read; never fails.
    [[nodiscard]] virtual Result<Size> physical_size() = 0;
    // 5
    [[nodiscard]] virtual bool has_window() const = 0;

    // --- Textures and render targets ----------------------------------------------------------
    // 6: a render target cleared to transparent black.
    [[nodiscard]] virtual Result<TextureHandle> clear_rt(std::uint32_t width,
                                                         std::uint32_t height) = 0;
    // 7: a texture of width x height RGBA pixels; images above the device's texture limit are
    // held as pieces.
    [[nodiscard]] virtual Result<TextureHandle> texture_from_pixels(
        std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels) = 0;
    // 8: replaces all pixels; rows `bytes_per_row` apart.
    virtual Status update_texture(TextureHandle texture, std::span<const std::uint8_t> pixels,
                                  std::uint32_t bytes_per_row) = 0;
    // 9: released at the next `flush_freed_textures`; until then it stays usable.
    virtual void free_texture(TextureHandle texture) = 0;
    // 10
    virtual void flush_freed_textures() = 0;
    // 11: rows of width x 4 bytes.
    virtual Status write_texture_region(TextureHandle texture, std::uint32_t x, std::uint32_t y,
                                        std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> pixels) = 0;
    // 12: none for an unknown texture.
    [[nodiscard]] virtual std::optional<Size> texture_info(TextureHandle texture) const = 0;
    // 13: the opacity the texture is drawn with.
    virtual void set_texture_alpha(TextureHandle texture, std::uint8_t alpha) = 0;
    // 14: whether the texture is drawn with alpha blending.
    virtual void set_texture_flag(TextureHandle texture, bool blend) = 0;
    // 15: runs the routine once against a recording canvas, then draws what it recorded into
    // the render target.
    virtual Status draw_to_texture(TextureHandle target, DrawingRoutine routine) = 0;
    // 16: replaces one pixel; a position outside the texture is ignored.
    virtual Status write_pixel(TextureHandle texture, std::int32_t x, std::int32_t y,
                               std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                               std::uint8_t alpha) = 0;
    // 17: whether `write_pixel` is available.
    [[nodiscard]] virtual bool supports_pixel_writes() const = 0;
    // 18: the texture's pixels (or a rectangle of them), waiting for the GPU.
    [[nodiscard]] virtual Result<Pixels> read_pixels(TextureHandle texture,
                                                     std::optional<TextureRegion> region) = 0;
    // 19: copies the overlapping top-left area.
    virtual Status blit(TextureHandle source, TextureHandle destination) = 0;
    // 20: a new render target holding that rectangle of the texture.
    [[nodiscard]] virtual Result<TextureHandle> copy_texture_region(TextureHandle source,
                                                                    TextureRegion region) = 0;
    // 21
    virtual Status request_async_pixel_read(TextureHandle texture, std::uint64_t request_id);
    // 22
    [[nodiscard]] virtual std::vector<FinishedPixelRead> poll_async_pixel_reads();

    // --- Frame presentation -------------------------------------------------------------------
    // 23: a clear of the screen; each byte becomes byte / 255.
    virtual void queue_clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                             std::uint8_t alpha) = 0;
    // 24: the source part of the texture (all of it when absent) into a screen rectangle.
    virtual Status queue_draw_texture(TextureHandle texture, std::optional<TextureRegion> source,
                                      DestRect destination) = 0;
    // 25: part of a texture onto any quadrilateral of the screen.
    virtual Status queue_draw_texture_region(TextureHandle texture,
                                             std::optional<TextureRegion> source,
                                             const Corners& corners,
                                             const Corners& texture_coords) = 0;
    // 26: composes the queued draws onto the window and shows them.
    virtual void present() = 0;
    // 27: seconds of shader clock.
    [[nodiscard]] virtual float frame_time_total() const = 0;
    // 28
    virtual void add_frame_time(float seconds) = 0;
    // 29: asks for a capture of the next frame and hands over the last one.
    [[nodiscard]] virtual Result<Pixels> take_captured_frame() = 0;

    // --- Window input ---------------------------------------------------------------------------
    // 30: pumps the window's events once without waiting; the input gathered.
    [[nodiscard]] virtual std::vector<WindowInputEvent> take_window_events() = 0;
    // 31, 32
    virtual void enable_text_input() = 0;
    virtual void disable_text_input() = 0;
    // 33: a mouse cursor drawn from pixels, with its hotspot.
    virtual Status set_cursor_image(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                    std::uint32_t height, std::int32_t hotspot_x,
                                    std::int32_t hotspot_y) = 0;
    // 34: back to the system pointer.
    virtual void reset_cursor() = 0;

    // --- Reserved, down-cast and viewport -----------------------------------------------------
    // 35, 36: no caller; they answer false.
    [[nodiscard]] virtual bool reserved_flag_a() const { return false; }
    [[nodiscard]] virtual bool reserved_flag_b() const { return false; }
    // 37: the concrete renderer behind the interface, or null when it is another kind.
    template <typename Concrete>
    [[nodiscard]] Concrete* as_any() {
        return dynamic_cast<Concrete*>(this);
    }
    // 38: where and how large the logical screen is drawn inside the window.
    [[nodiscard]] virtual ViewportScale viewport_scale() const = 0;

    // --- Shaders ------------------------------------------------------------------------------
    // 39: compiles a WGSL user or effect shader under a name, replacing one of that name.
    virtual Status create_shader(std::string_view name, std::string_view wgsl,
                                 const ParamSlots& param_slots, const ImageBindings& image_bindings,
                                 const ParamDefaults& defaults) = 0;
    // 40: attaches a shader to a sprite; no name removes the sprite's shader.
    virtual Status set_sprite_shader(std::uint16_t sprite, std::optional<std::string_view> shader,
                                     const ShaderParams& params,
                                     const ShaderImageParams& image_params) = 0;
    // 41: `tick` is the engine's own frame counter; the uniform block keeps the instance's.
    virtual Status update_sprite_shader_params(std::uint16_t sprite, const ShaderParams& params,
                                               std::uint32_t tick) = 0;
    // 42
    [[nodiscard]] virtual bool has_sprite_shader(std::uint16_t sprite) const = 0;
    // 43: the shader's `balpha`; nothing without a shader.
    virtual void set_sprite_shader_alpha(std::uint16_t sprite, float alpha) = 0;
    // 44, 45: the sprite and layer whose draws are queued next.
    virtual void set_current_sprite(std::optional<std::uint16_t> sprite) = 0;
    virtual void set_current_layer(std::optional<std::uint8_t> layer) = 0;
    // 46: attaches a shader to a layer; no name removes the layer's shader.
    virtual Status set_layer_shader(std::uint8_t layer, std::optional<std::string_view> shader,
                                    const ShaderParams& params,
                                    const ShaderImageParams& image_params) = 0;
    // 47
    virtual Status update_layer_shader_params(std::uint8_t layer, const ShaderParams& params,
                                              std::uint32_t tick) = 0;
    // 48: the texture a layer shader sees as its target; none clears it.
    virtual Status set_layer_shader_target_texture(std::uint8_t layer,
                                                   std::optional<TextureHandle> texture) = 0;
    // 49: always fails.
    virtual Status copy_to_screen_with_shader();

    // --- Tile maps and wrapped layers ------------------------------------------------------------
    // 50, 51
    virtual Status queue_draw_tilemap(const TileMapDraw& draw) = 0;
    virtual Status queue_draw_layer_wrap(const LayerWrapDraw& draw) = 0;
    // 52: one texel per tile id (see `encode_tile_id`), made with `texture_from_pixels`.
    [[nodiscard]] virtual Result<TextureHandle> create_tilemap_texture(
        std::uint32_t width, std::uint32_t height, std::span<const std::int32_t> tile_ids);

    // A native yes/no question; this answer is no, at once, without showing anything.
    [[nodiscard]] virtual bool confirm_dialog(std::string_view title, std::string_view message);

    // For the profiler: the draw calls issued to the GPU since the renderer was made, and the
    // drawing operations (shapes, glyphs, sprites, layers) that went into them. None by default.
    [[nodiscard]] virtual DrawCounts draw_counts() const { return {}; }
};

// The texel of a tile id in a tile-map texture: red and green the low 16 bits of |id|, blue bits
// 16 to 22 with bit 7 set for a negative id, alpha 255.
[[nodiscard]] std::array<std::uint8_t, 4> encode_tile_id(std::int32_t id);

}  // namespace velto::gfx
