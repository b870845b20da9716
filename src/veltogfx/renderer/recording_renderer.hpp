// RecordingRenderer: a Renderer without window or GPU, for tests of the graphics engine that run
// headless. It records every call as a line of text in call order ("clear_rt(64, 32) ->
// TextureHandle(1)"), keeps each drawing's recorded operations, and models textures on the CPU:
// sizes, alpha and blend flags, and the pixels that uploads, pixel writes and copies put there
// (drawings are recorded, not rasterised). It refuses the calls the GPU renderer refuses, with
// the same texts. Test renderers that also draw build on it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "veltogfx/renderer/draw_recorder.hpp"
#include "veltogfx/renderer/renderer.hpp"
#include "veltogfx/renderer/window_fit.hpp"

namespace velto::gfx {

// Derived renderers reach the state through the protected `record` and `find`; the maps and the
// log are private, so a new line can only be appended. The setters under "What it answers" shape
// later calls and add nothing to the log themselves.
class RecordingRenderer : public Renderer {
  public:
    // The pixel buffer holds size.width * size.height * 4 bytes in packed rows, so 2 by 3 texels
    // take 24. The copying code computes offsets from `size` alone, so a change to one must go
    // with a change to the other.
    struct TextureState {
        Size size;
        Pixels pixels;  // width x height x 4
        // Alpha and blend hold the last value set and are not applied to the pixels.
        std::uint8_t alpha = 255;
        bool blend = true;
        // True for textures from `clear_rt` and `copy_texture_region`, false for uploads.
        // `draw_to_texture` does not test it.
        bool render_target = false;
    };
    // One entry for each `draw_to_texture` whose target existed. The handle is kept as a plain id,
    // so the entry outlives the texture.
    struct Drawing {
        TextureHandle target;
        std::vector<DrawOp> ops;
    };

    // --- What was recorded ---
    [[nodiscard]] const std::vector<std::string>& calls() const { return calls_; }
    // Clears the text log only; the list behind `drawings` keeps growing.
    [[nodiscard]] std::vector<std::string> take_calls();
    [[nodiscard]] const std::vector<Drawing>& drawings() const { return drawings_; }
    // Null for an unknown handle. The pointer refers to live state, so later writes show through
    // it. It stays valid when other textures are added, but not once `flush_freed_textures` has
    // erased this one.
    [[nodiscard]] const TextureState* texture(TextureHandle handle) const;
    [[nodiscard]] std::optional<std::string> sprite_shader(std::uint16_t sprite) const;
    [[nodiscard]] std::optional<std::string> layer_shader(std::uint8_t layer) const;

    // --- What it answers ---
    // The physical size `create_window` reports; by default the requested window size.
    void set_physical_size(std::optional<Size> size) { forced_physical_ = size; }
    // Events that the next `take_window_events` hands over.
    void push_window_event(WindowInputEvent event) { pending_events_.push_back(std::move(event)); }
    // The next `create_window` fails with this text.
    void fail_next_create_window(std::string error) { create_window_error_ = std::move(error); }
    // `create_shader` of this name fails with this text (and keeps no shader).
    void fail_shader(std::string name, std::string error) {
        // A second call for the same name replaces the text; a plain insert would keep the first.
        shader_errors_.insert_or_assign(std::move(name), std::move(error));
    }
    // The largest render-target edge `clear_rt` accepts, as a GPU's limit.
    void set_max_texture_size(std::uint32_t edge) { max_texture_size_ = edge; }

    // --- Renderer ---
    Result<WindowMetrics> create_window(std::uint32_t width, std::uint32_t height, float x_scale,
                                        float y_scale, std::string_view title,
                                        bool fullscreen) override;
    Status set_window_title(std::string_view title) override;
    Status set_logical_size(std::uint32_t width, std::uint32_t height) override;
    // A size given to `set_physical_size` shows up here only after the next successful
    // `create_window`.
    Result<Size> physical_size() override;
    // False until a `create_window` succeeds; a planned failure leaves it unchanged.
    bool has_window() const override { return has_window_; }
    Result<TextureHandle> clear_rt(std::uint32_t width, std::uint32_t height) override;
    Result<TextureHandle> texture_from_pixels(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> pixels) override;
    // `bytes_per_row` is the distance between source rows and may exceed width * 4.
    Status update_texture(TextureHandle texture, std::span<const std::uint8_t> pixels,
                          std::uint32_t bytes_per_row) override;
    // Takes effect at the next `flush_freed_textures`, so a test that expects the texture to be
    // gone must flush first.
    void free_texture(TextureHandle texture) override;
    void flush_freed_textures() override;
    Status write_texture_region(TextureHandle texture, std::uint32_t x, std::uint32_t y,
                                std::uint32_t width, std::uint32_t height,
                                std::span<const std::uint8_t> pixels) override;
    std::optional<Size> texture_info(TextureHandle texture) const override;
    void set_texture_alpha(TextureHandle texture, std::uint8_t alpha) override;
    void set_texture_flag(TextureHandle texture, bool blend) override;
    // Runs the routine before returning, and an unknown target is an error.
    Status draw_to_texture(TextureHandle target, DrawingRoutine routine) override;
    Status write_pixel(TextureHandle texture, std::int32_t x, std::int32_t y, std::uint8_t red,
                       std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) override;
    // True because `write_pixel` edits the pixels held in memory directly.
    bool supports_pixel_writes() const override { return true; }
    Result<Pixels> read_pixels(TextureHandle texture, std::optional<TextureRegion> region) override;
    Status blit(TextureHandle source, TextureHandle destination) override;
    // Creates a new texture, which the caller frees separately from the source.
    Result<TextureHandle> copy_texture_region(TextureHandle source, TextureRegion region) override;
    void queue_clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t alpha) override;
    Status queue_draw_texture(TextureHandle texture, std::optional<TextureRegion> source,
                              DestRect destination) override;
    Status queue_draw_texture_region(TextureHandle texture, std::optional<TextureRegion> source,
                                     const Corners& corners,
                                     const Corners& texture_coords) override;
    void present() override;
    float frame_time_total() const override { return frame_time_total_; }
    void add_frame_time(float seconds) override;
    // Fails on each call, as nothing here produces a frame.
    Result<Pixels> take_captured_frame() override;
    std::vector<WindowInputEvent> take_window_events() override;
    void enable_text_input() override;
    void disable_text_input() override;
    Status set_cursor_image(std::span<const std::uint8_t> pixels, std::uint32_t width,
                            std::uint32_t height, std::int32_t hotspot_x,
                            std::int32_t hotspot_y) override;
    void reset_cursor() override;
    ViewportScale viewport_scale() const override;
    Status create_shader(std::string_view name, std::string_view wgsl,
                         const ParamSlots& param_slots, const ImageBindings& image_bindings,
                         const ParamDefaults& defaults) override;
    Status set_sprite_shader(std::uint16_t sprite, std::optional<std::string_view> shader,
                             const ShaderParams& params,
                             const ShaderImageParams& image_params) override;
    Status update_sprite_shader_params(std::uint16_t sprite, const ShaderParams& params,
                                       std::uint32_t tick) override;
    // Answers from the stored assignments and adds no log line.
    bool has_sprite_shader(std::uint16_t sprite) const override;
    void set_sprite_shader_alpha(std::uint16_t sprite, float alpha) override;
    void set_current_sprite(std::optional<std::uint16_t> sprite) override;
    void set_current_layer(std::optional<std::uint8_t> layer) override;
    Status set_layer_shader(std::uint8_t layer, std::optional<std::string_view> shader,
                            const ShaderParams& params,
                            const ShaderImageParams& image_params) override;
    Status update_layer_shader_params(std::uint8_t layer, const ShaderParams& params,
                                      std::uint32_t tick) override;
    Status set_layer_shader_target_texture(std::uint8_t layer,
                                           std::optional<TextureHandle> texture) override;
    Status queue_draw_tilemap(const TileMapDraw& draw) override;
    Status queue_draw_layer_wrap(const LayerWrapDraw& draw) override;

  protected:
    // The one place where lines enter the log, so their order is the order in which this is
    // called.
    void record(std::string call) { calls_.push_back(std::move(call)); }
    // Like `texture` but writable, and null for an unknown handle, so callers must test it before
    // use.
    TextureState* find(TextureHandle handle);

  private:
    // Defined in the .cpp file, so it can be used only there; a derived class logs through
    // `record` instead.
    template <typename T>
    T recorded(std::string call, T result);
    TextureHandle add_texture(TextureState state);
    // `instances` is either the sprite or the layer map, and is changed in place.
    Status set_shader_instance(std::map<std::uint32_t, std::string>& instances, std::uint32_t id,
                               std::optional<std::string_view> shader);

    std::vector<std::string> calls_;
    std::vector<Drawing> drawings_;
    // References to entries survive growth of this map, which is why a state pointer from `find`
    // stays usable until its own entry is erased.
    std::unordered_map<TextureHandle, TextureState> textures_;
    // Handles waiting for the flush; their textures are still in the map.
    std::vector<TextureHandle> pending_frees_;
    std::uint64_t next_texture_id_ = 1;
    // The transparent comparison lets a string_view be looked up without building a string first.
    std::set<std::string, std::less<>> shaders_;
    // Maps an id to a shader name. An id without a shader has no entry, so `contains` is the whole
    // test.
    std::map<std::uint32_t, std::string> sprite_shaders_;
    std::map<std::uint32_t, std::string> layer_shaders_;
    // Filled at the back by `push_window_event` and emptied in one go by `take_window_events`.
    std::deque<WindowInputEvent> pending_events_;
    // Empty means the physical size follows the requested window size.
    std::optional<Size> forced_physical_;
    // Holds at most one planned failure; a second one set before the call replaces the first.
    std::optional<std::string> create_window_error_;
    std::map<std::string, std::string, std::less<>> shader_errors_;
    // Applies to `clear_rt` alone; uploads are not measured against it.
    std::uint32_t max_texture_size_ = 8192;
    bool has_window_ = false;
    // Outlives each `create_window`, because the next one passes it back in when working out its
    // size.
    Size window_size_ = kDefaultWindowSize;
    Size logical_size_;
    Size physical_size_;
    // Offsets from the fit made by the last successful `create_window`.
    float viewport_x_ = 0.0f;
    float viewport_y_ = 0.0f;
    float frame_time_total_ = 0.0f;
    bool text_input_enabled_ = false;
};

}  // namespace velto::gfx
