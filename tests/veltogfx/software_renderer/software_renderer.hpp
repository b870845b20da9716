// SoftwareRenderer: a renderer that draws on the CPU, for graphics tests without a display. It is
// the recording renderer (the call log, textures as RGBA buffers with their alpha and blend
// flags, a shader registry that can be told to refuse a shader, window events handed in by the
// test) that also draws: every drawing into a texture is rasterised as the GPU renderer draws it,
// and `present` composes the present list, with each item's layer and sprite tags, into a screen
// image of the logical size. Shaders are recorded, not run.
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "software_renderer/raster.hpp"
#include "veltogfx/renderer/recording_renderer.hpp"

namespace velto::gfx::test {

namespace present_item {
struct Clear {
    ColorF color;
};
struct Texture {
    TextureHandle texture;
    std::optional<TextureRegion> source;
    DestRect destination;
};
struct Region {
    TextureHandle texture;
    std::optional<TextureRegion> source;
    Corners corners;
    Corners texture_coords;
};
struct TileMap {
    TileMapDraw draw;
};
struct LayerWrap {
    LayerWrapDraw draw;
};
}  // namespace present_item

struct PresentItem {
    std::variant<present_item::Clear, present_item::Texture, present_item::Region,
                 present_item::TileMap, present_item::LayerWrap>
        draw;
    std::optional<std::uint8_t> layer;  // the current layer when it was queued
    std::optional<std::uint16_t> sprite;
};

// What one `present` showed.
struct PresentedFrame {
    Size size;
    Pixels screen;  // size.width x size.height x 4
    std::vector<PresentItem> items;

    [[nodiscard]] Rgba pixel(std::uint32_t x, std::uint32_t y) const;
};

class SoftwareRenderer final : public RecordingRenderer {
  public:
    // The texture's pixel, or none for an unknown texture or a place outside it.
    [[nodiscard]] std::optional<Rgba> pixel(TextureHandle texture, std::uint32_t x,
                                            std::uint32_t y) const;
    // What is queued for the next `present`.
    [[nodiscard]] const std::vector<PresentItem>& present_list() const { return present_list_; }
    // Every frame shown so far, oldest first.
    [[nodiscard]] const std::vector<PresentedFrame>& frames() const { return frames_; }
    // A finished asynchronous pixel read that the next poll hands over.
    void push_pixel_read(FinishedPixelRead read) { pixel_reads_.push_back(std::move(read)); }

    std::vector<FinishedPixelRead> poll_async_pixel_reads() override {
        return std::exchange(pixel_reads_, {});
    }

    Status draw_to_texture(TextureHandle target, DrawingRoutine routine) override;
    void queue_clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t alpha) override;
    Status queue_draw_texture(TextureHandle texture, std::optional<TextureRegion> source,
                              DestRect destination) override;
    Status queue_draw_texture_region(TextureHandle texture, std::optional<TextureRegion> source,
                                     const Corners& corners,
                                     const Corners& texture_coords) override;
    Status queue_draw_tilemap(const TileMapDraw& draw) override;
    Status queue_draw_layer_wrap(const LayerWrapDraw& draw) override;
    void set_current_sprite(std::optional<std::uint16_t> sprite) override;
    void set_current_layer(std::optional<std::uint8_t> layer) override;
    Status set_logical_size(std::uint32_t width, std::uint32_t height) override;
    Result<WindowMetrics> create_window(std::uint32_t width, std::uint32_t height, float x_scale,
                                        float y_scale, std::string_view title,
                                        bool fullscreen) override;
    // Like the GPU renderer: the shader clock advances by 1/60 s, the list is composed (kept
    // while there is no window), and freed textures are released.
    void present() override;

  private:
    [[nodiscard]] std::optional<SourceImage> source(TextureHandle texture) const;
    void queue(decltype(PresentItem::draw) draw, bool with_layer, bool with_sprite);

    std::vector<PresentItem> present_list_;
    std::vector<PresentedFrame> frames_;
    std::vector<FinishedPixelRead> pixel_reads_;
    std::optional<std::uint8_t> current_layer_;
    std::optional<std::uint16_t> current_sprite_;
    Size logical_size_;
};

}  // namespace velto::gfx::test
