// GpuRenderer: the Renderer that draws. It opens the window on the SDL window layer, starts the
// OpenGL device with its built-in pipelines (warmed up behind a progress bar), keeps textures and
// render targets, batches the engine's drawing into textures, compiles WGSL shaders through the
// translator and reads pixels back. Main thread only; nothing in it is reached from another
// thread.
//
// Construction touches no window or GPU; the first successful `create_window` starts them, and
// every operation that needs the GPU has that as its precondition.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "veltogfx/gpu/device.hpp"
#include "veltogfx/gpu_renderer/draw_batcher.hpp"
#include "veltogfx/gpu_renderer/present_list.hpp"
#include "veltogfx/gpu_renderer/texture_table.hpp"
#include "veltogfx/gpu_renderer/tile_map_cache.hpp"
#include "veltogfx/gpu_renderer/window_input.hpp"
#include "veltogfx/renderer/renderer.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx {

namespace gpu_renderer {

// The sampler, layouts, shaders, pipelines and quads that `init_gpu` makes once (the pipelines a
// first frame seldom uses come after it, see `make_later_pipeline`). Null handles until then.
struct BuiltinObjects {
    gpu::Sampler sampler;
    gpu::BindGroupLayout colored_bgl, textured_bgl, tilemap_bgl, layer_wrap_bgl;
    gpu::PipelineLayout colored_layout, textured_layout, tilemap_layout, layer_wrap_layout;
    gpu::ShaderModule colored_shader, textured_shader, tinted_text_shader, tilemap_shader,
        still_tilemap_shader, layer_wrap_shader;
    // textured_pipeline and screen_blend_pipeline draw with this twin and premultiplied blending.
    gpu::ShaderModule premultiplied_textured_shader;
    gpu::RenderPipeline colored_pipeline, colored_pipeline_blend, textured_pipeline,
        textured_pipeline_noblend, screen_blend_pipeline, tinted_text_pipeline, tilemap_pipeline,
        still_tilemap_pipeline, layer_wrap_pipeline;
    // Tile maps with their wrap settings in the shader, by `tilemap_variant_index`; each made
    // when a frame first shows such a map.
    std::array<gpu::ShaderModule, 12> fixed_tilemap_shaders;
    std::array<gpu::RenderPipeline, 12> fixed_tilemap_pipelines;
    // Still maps shown from a picture of the whole map (tile_map_cache.hpp): the picture drawn
    // without blending, then shown through the textured shader under the tile map's pipeline
    // name, blended or (straight over the clear colour) not; sampled repeating for wraps.
    gpu::Sampler repeat_sampler;
    gpu::RenderPipeline tilemap_picture_pipeline, tilemap_picture_pipeline_animated,
        cached_tilemap_pipeline, cached_tilemap_pipeline_noblend;
    gpu::Buffer fullscreen_quad_vb, fullscreen_quad_ib, viewport_quad_vb, viewport_quad_ib;
};

struct ProgressBar {
    gpu::Buffer vertices;
    gpu::Buffer uniform;
    gpu::BindGroup bind_group;
    bool shown = false;
    std::chrono::steady_clock::time_point last_shown;
};

// A GPU buffer that only grows, to powers of two.
struct GrowingBuffer {
    gpu::Buffer buffer;
    std::uint64_t capacity = 0;
};

struct ColorPoolEntry {
    gpu::Buffer uniform;
    gpu::BindGroup bind_group;
};

// The colours of one tinted range of a drawing, with its bind group for the texture view it was
// last made for: text drawn from one atlas page makes no GPU object from one drawing to the next.
struct TintPoolEntry {
    gpu::Buffer uniform;
    gpu::BindGroup bind_group;
    gpu::TextureView view;
};

// A copy of a render target, for draws that sample the target they draw into.
struct SelfDrawCopy {
    gpu::Texture texture;
    gpu::TextureView view;
    std::uint32_t width = 0, height = 0;
    gpu::TextureFormat format = gpu::TextureFormat::rgba8unorm;
};

struct UserShader {
    gpu::ShaderModule module;
    gpu::BindGroupLayout bind_group_layout;
    gpu::PipelineLayout pipeline_layout;
    gpu::RenderPipeline pipeline_blend;
    gpu::RenderPipeline pipeline_noblend;
    std::unordered_map<std::string, std::uint64_t> param_slots;
    std::unordered_map<std::string, std::uint32_t> image_bindings;
    std::unordered_map<std::string, float> defaults;
};

// One piece of a split layer-shader target: its own uniforms and bind group.
struct LayerShaderPiece {
    gpu::BindGroup bind_group;
    gpu::Buffer uniforms;
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    std::uint32_t full_width = 0, full_height = 0;
};

struct ShaderInstance {
    std::string shader;
    ParamArray params{};
    gpu::Buffer uniform_buffer;
    std::unordered_map<std::uint32_t, TextureHandle> images;  // binding -> texture
    std::uint32_t tick = 0;
    float alpha = 1.0f;                           // sprites only; layers draw with 1
    std::optional<TextureHandle> target_texture;  // layers only
    std::array<float, 72> written{};              // what `uniform_buffer` was last given
    // Screen bind groups, kept while the texture they were made for is the one drawn.
    std::optional<gpu::BindGroup> bind_group;
    std::vector<LayerShaderPiece> pieces;
    std::optional<TextureHandle> bound_texture;
};

// A texture that tile maps and wrapped layers draw into before a layer shader shows them.
struct TempTexture {
    gpu::Texture texture;
    gpu::TextureView view;
    std::uint32_t width = 0, height = 0;
};

struct CaptureStaging {
    gpu::Buffer buffer;
    std::uint32_t width = 0, height = 0;
};

}  // namespace gpu_renderer

class GpuRenderer final : public Renderer {
  public:
    GpuRenderer();
    // `into_window`: frames that start with a clear and need no read-back and no user shader
    // are drawn straight into the window's back buffer instead of an off-screen surface that is
    // then copied to the window (one full-screen copy less each frame). `read_surface` then reads
    // what the last off-screen frame left.
    explicit GpuRenderer(bool into_window);
    ~GpuRenderer() override;
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    // --- Renderer ---
    Result<WindowMetrics> create_window(std::uint32_t width, std::uint32_t height, float x_scale,
                                        float y_scale, std::string_view title,
                                        bool fullscreen) override;
    // Makes at once what the start leaves for after the first frame, for a caller that looks at
    // each frame's own work.
    void finish_start_pipelines() {
        while (make_later_pipeline()) {
        }
    }
    Status set_window_title(std::string_view title) override;
    Status set_logical_size(std::uint32_t width, std::uint32_t height) override;
    Result<Size> physical_size() override;
    bool has_window() const override { return window_ != nullptr; }
    Result<TextureHandle> clear_rt(std::uint32_t width, std::uint32_t height) override;
    Result<TextureHandle> texture_from_pixels(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> pixels) override;
    Status update_texture(TextureHandle texture, std::span<const std::uint8_t> pixels,
                          std::uint32_t bytes_per_row) override;
    void free_texture(TextureHandle texture) override;
    void flush_freed_textures() override;
    Status write_texture_region(TextureHandle texture, std::uint32_t x, std::uint32_t y,
                                std::uint32_t width, std::uint32_t height,
                                std::span<const std::uint8_t> pixels) override;
    std::optional<Size> texture_info(TextureHandle texture) const override;
    void set_texture_alpha(TextureHandle texture, std::uint8_t alpha) override;
    void set_texture_flag(TextureHandle texture, bool blend) override;
    Status draw_to_texture(TextureHandle target, DrawingRoutine routine) override;
    Status write_pixel(TextureHandle texture, std::int32_t x, std::int32_t y, std::uint8_t red,
                       std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) override;
    bool supports_pixel_writes() const override { return true; }
    Result<Pixels> read_pixels(TextureHandle texture, std::optional<TextureRegion> region) override;
    Status blit(TextureHandle source, TextureHandle destination) override;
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
    void add_frame_time(float seconds) override { frame_time_total_ += seconds; }
    Result<Pixels> take_captured_frame() override;
    std::vector<WindowInputEvent> take_window_events() override;
    void enable_text_input() override { text_input_enabled_ = true; }
    void disable_text_input() override { text_input_enabled_ = false; }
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
    DrawCounts draw_counts() const override {
        return {device_ ? device_->draw_calls() : 0, batched_ops_};
    }

    // --- Helpers that other parts of the renderer (and tests) call ---
    // Draws the start-up progress bar (4 red rows along the bottom) and presents it, outside the
    // frames' pace.
    void init_progress(float fraction);
    void ensure_fullscreen_quad();
    void ensure_viewport_quad();
    // Four (x, y, u, v) vertices into the viewport quad, when it exists.
    void update_viewport_quad(const std::array<float, 16>& vertices);
    // The texture's screen uniform and bind groups, made once, on first draw.
    void ensure_tex_screen_bind_groups(TextureHandle texture);

    // --- Read by tests ---
    [[nodiscard]] std::uint32_t max_texture_size() const { return max_texture_size_; }
    [[nodiscard]] std::optional<gpu::TextureFormat> surface_format() const {
        return surface_format_;
    }
    [[nodiscard]] const std::optional<gpu::SurfaceConfiguration>& surface_config() const {
        return surface_config_;
    }
    [[nodiscard]] const gpu_renderer::TextureTable& texture_table() const { return table_; }
    [[nodiscard]] const gpu_renderer::BatchOutput& last_batch() const { return *last_batch_; }
    [[nodiscard]] const gpu_renderer::ScreenFrame& last_screen_frame() const {
        return screen_builder_.frame();
    }
    [[nodiscard]] std::size_t present_list_size() const { return present_list_.size(); }
    [[nodiscard]] std::optional<TextureHandle> cursor() const { return cursor_; }
    [[nodiscard]] bool text_input_enabled() const { return text_input_enabled_; }
    [[nodiscard]] const gpu_renderer::ShaderInstance* sprite_shader_instance(
        std::uint16_t sprite) const;
    [[nodiscard]] const gpu_renderer::ShaderInstance* layer_shader_instance(
        std::uint8_t layer) const;
    // The last frame shown was drawn straight into the window, not onto the surface texture.
    [[nodiscard]] bool last_frame_in_window() const { return last_frame_in_window_; }
    // The open window, or null.
    [[nodiscard]] window::Window* window() const { return window_.get(); }
    // The surface's last presented frame, read back (RGBA, rows top first).
    [[nodiscard]] Result<Pixels> read_surface();

  private:
    [[nodiscard]] Status init_gpu(const std::shared_ptr<window::Window>& window);
    // What a warm-up draw binds for a pipeline.
    enum class WarmBinding : std::uint8_t { colored, textured, tilemap, layer_wrap };
    struct WarmDraw {
        gpu::RenderPipeline pipeline;
        WarmBinding binding;
    };
    // One draw with each pipeline, so that the driver has compiled it before a frame needs it.
    void warm_up(std::span<const WarmDraw> draws);
    // The pipelines that the start leaves for after the first frame (blended shapes, text, tile
    // maps, layer wrap): one more made and warmed per call, false once all are there. Frames
    // call it after they are shown; a drawing that needs them sooner makes them at once.
    bool make_later_pipeline();
    void make_later_pipelines_for_layers();
    // The progress bar at a step of the start, unless it was shown a moment ago.
    void start_step(float fraction);
    void on_uncaptured_gpu_error(const gpu::GpuError& error);
    void on_gpu_device_lost(gpu::DeviceLostReason reason, std::string_view message);

    TextureHandle create_plain_texture(std::uint32_t width, std::uint32_t height,
                                       std::span<const std::uint8_t> pixels);
    TextureHandle create_render_target(std::uint32_t width, std::uint32_t height,
                                       std::string_view label);
    [[nodiscard]] gpu::TextureFormat render_target_format() const;
    Result<Pixels> read_texture(gpu::Texture texture, gpu::TextureFormat format,
                                TextureRegion region);

    void upload_batch(const gpu_renderer::BatchOutput& batch);
    void encode_batch(TextureHandle target_id, const gpu_renderer::TextureRecord& target,
                      const gpu_renderer::BatchOutput& batch);
    gpu::TextureView self_draw_copy(gpu::CommandEncoder& encoder,
                                    const gpu_renderer::TextureRecord& target);
    void ensure_buffer(gpu_renderer::GrowingBuffer& buffer, std::string_view label,
                       std::uint64_t needed, std::uint64_t minimum, gpu::BufferUsages usage);

    [[nodiscard]] gpu_renderer::ParamArray build_params(const gpu_renderer::UserShader& shader,
                                                        const ShaderParams& params) const;
    Result<gpu_renderer::ShaderInstance> make_instance(std::string_view shader_name,
                                                       const ShaderParams& params,
                                                       const ShaderImageParams& image_params,
                                                       const std::string& buffer_label);
    Status update_instance(gpu_renderer::ShaderInstance& instance, const ShaderParams& params,
                           float balpha);
    void fill_uniforms(gpu_renderer::ShaderInstance& instance, float balpha) const;
    void release_instance(gpu_renderer::ShaderInstance& instance);
    void release_user_shader(gpu_renderer::UserShader& shader);
    void release_instance_caches(gpu_renderer::ShaderInstance& instance);

    // Presentation (present.cpp, screen_passes.cpp, tile_passes.cpp).
    void refit_to_window();
    void draw_frame(gpu::SurfaceTexture& frame);
    void set_screen_viewport(gpu::RenderPass& pass) const;
    // The logical screen shows at a whole-number scale from a whole pixel on.
    [[nodiscard]] bool whole_pixel_scale() const;
    void draw_batch(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                    const gpu_renderer::screen_draw::Batch& batch);
    void draw_range(gpu::RenderPass& pass, const gpu_renderer::DrawRange& range);
    bool draw_sprite_shaded(gpu::RenderPass& pass, const gpu_renderer::DrawRange& range,
                            const gpu_renderer::TextureRecord& texture);
    bool draw_layer_shaded(gpu::RenderPass& pass, const gpu_renderer::DrawRange& range,
                           const gpu_renderer::TextureRecord& texture);
    void rebuild_layer_bind_groups(std::uint8_t layer, gpu_renderer::ShaderInstance& instance,
                                   const gpu_renderer::UserShader& shader,
                                   const gpu_renderer::DrawRange& range,
                                   const gpu_renderer::TextureRecord& texture);
    // `clear_under`: the colour the frame was cleared to just before, when nothing lies between.
    void draw_tilemap(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                      const gpu_renderer::present_item::TileMap& draw,
                      const ColorF* clear_under = nullptr);
    void draw_layer_wrap(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                         const gpu_renderer::present_item::LayerWrap& draw);
    // A still map from its cached picture, made first when it is stale; false when the map is
    // to be drawn tile by tile instead.
    bool draw_tilemap_picture(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                              const gpu_renderer::present_item::TileMap& draw,
                              const gpu_renderer::TextureRecord& tileset,
                              const gpu_renderer::TextureRecord& map, const ColorF* clear_under);
    bool make_tilemap_picture(gpu::CommandEncoder& encoder, gpu_renderer::TileMapCacheEntry& entry,
                              const gpu_renderer::present_item::TileMap& draw,
                              const gpu_renderer::TextureRecord& tileset,
                              const gpu_renderer::TextureRecord& map, Size picture);
    // Forgets the pictures made from a texture that is being released.
    void drop_tilemap_pictures(TextureHandle texture);
    // The layer's shader instance and its shader, when both exist.
    std::optional<std::pair<gpu_renderer::ShaderInstance*, const gpu_renderer::UserShader*>>
    layer_shader_of(std::optional<std::uint8_t> layer);
    void shade_temp_to_screen(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                              std::string_view group_label, std::string_view pass_label,
                              gpu_renderer::ShaderInstance& instance,
                              const gpu_renderer::UserShader& shader, gpu::TextureView temp,
                              gpu::Buffer vertices, gpu::Buffer indices);
    // One quad of a built-in pipeline: into `temp` (cleared, of `temp_size`), or without one onto
    // the surface inside the screen viewport.
    void draw_quad_pass(gpu::CommandEncoder& encoder, std::string_view label,
                        gpu::TextureView target, std::optional<Size> temp_size,
                        gpu::RenderPipeline pipeline, gpu::BindGroup group, gpu::Buffer vertices,
                        gpu::Buffer indices);
    void draw_cursor(gpu::CommandEncoder& encoder, gpu::TextureView surface);
    void capture_frame(gpu::Texture surface_texture);
    // Bindings 0 to 7 of a user shader's bind group; 4 to 7 fall back to `sampled`.
    [[nodiscard]] std::vector<gpu::BindGroupEntry> user_shader_entries(
        const gpu_renderer::ShaderInstance& instance, gpu::Buffer uniforms,
        gpu::TextureView sampled, gpu::TextureView target) const;
    [[nodiscard]] gpu::TextureView image_param_view(const gpu_renderer::ShaderInstance& instance,
                                                    std::uint32_t binding,
                                                    gpu::TextureView fallback) const;
    gpu::TextureView ensure_temp(gpu_renderer::TempTexture& temp, std::string_view label,
                                 std::uint32_t width, std::uint32_t height);
    void ensure_screen_pipelines(const gpu_renderer::ScreenFrame& frame);

    // Window and event loop (the loop is absent until the first window exists).
    std::optional<window::EventLoop> event_loop_;
    std::shared_ptr<window::Window> window_;

    // GPU, present once `init_gpu` reached its pipelines.
    std::optional<gpu::Device> device_;
    std::optional<gpu::Queue> queue_;
    std::optional<gpu::Surface> surface_;
    std::optional<gpu::SurfaceConfiguration> surface_config_;
    std::optional<gpu::TextureFormat> surface_format_;
    std::uint32_t max_texture_size_ = 512;
    gpu_renderer::BuiltinObjects builtins_;
    gpu_renderer::ProgressBar progress_;
    std::uint8_t later_pipeline_step_ = 0;  // of make_later_pipeline's steps

    // Errors the device reports while a shader is created go to the caller, not to the log.
    std::vector<std::string>* error_capture_ = nullptr;

    gpu_renderer::TextureTable table_;

    // Drawing into textures: storage kept between calls so that steady drawing allocates nothing.
    std::vector<DrawOp> recorded_ops_;
    gpu_renderer::DrawBatcher batcher_;
    const gpu_renderer::BatchOutput* last_batch_ = nullptr;
    gpu_renderer::GrowingBuffer colored_vb_, colored_ib_, textured_vb_, textured_ib_;
    std::vector<gpu_renderer::ColorPoolEntry> color_pool_;
    std::vector<gpu_renderer::TintPoolEntry> tint_pool_;
    gpu_renderer::SelfDrawCopy self_draw_copy_;

    // Presentation.
    std::vector<gpu_renderer::PresentItem> present_list_;
    std::vector<gpu_renderer::PresentItem> frame_items_;  // the list being drawn
    gpu_renderer::ScreenDrawBuilder screen_builder_;
    gpu_renderer::GrowingBuffer screen_vb_, screen_ib_;
    gpu_renderer::CaptureStaging capture_staging_;
    gpu_renderer::TempTexture tilemap_temp_, layer_wrap_temp_;
    std::vector<gpu_renderer::TileMapCacheEntry> tilemap_pictures_;
    std::vector<gpu::Buffer> frame_buffers_;  // released once the frame is recorded
    std::vector<gpu::BindGroup> frame_bind_groups_;

    // Window input and the cursor the renderer draws itself.
    std::vector<window::RawEvent> raw_events_;
    gpu_renderer::InputContext input_;
    std::optional<TextureHandle> cursor_;
    std::int32_t cursor_hotspot_x_ = 0, cursor_hotspot_y_ = 0;

    std::unordered_map<std::string, gpu_renderer::UserShader> shaders_;
    std::unordered_map<std::uint16_t, gpu_renderer::ShaderInstance> sprite_shaders_;
    std::unordered_map<std::uint8_t, gpu_renderer::ShaderInstance> layer_shaders_;

    std::optional<std::uint16_t> current_sprite_;
    std::optional<std::uint8_t> current_layer_;
    Size logical_size_;
    Size physical_size_;
    float viewport_x_ = 0.0f, viewport_y_ = 0.0f;
    float viewport_width_ = 0.0f, viewport_height_ = 0.0f;
    float frame_time_total_ = 0.0f;
    bool text_input_enabled_ = false;
    bool capture_requested_ = false;
    std::uint64_t batched_ops_ = 0;  // drawing operations drawn, for `draw_counts`
    bool into_window_ = false;
    bool last_frame_in_window_ = false;
    std::optional<Pixels> captured_frame_;
};

// The last text a GPU hook reported in this process (none before the first); nothing clears it.
[[nodiscard]] std::optional<std::string> last_gpu_error();

// A duration as "1.234ms", "2s", "15.5µs" or "100ns": the largest unit in which it is at least 1,
// with as many decimals as it has and no trailing zeros.
[[nodiscard]] std::string duration_text(std::chrono::nanoseconds duration);

}  // namespace velto::gfx
