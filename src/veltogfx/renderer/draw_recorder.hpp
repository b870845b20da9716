// DrawRecorder: the canvas that `draw_to_texture` gives the drawing routine. It records each call
// as a DrawOp in call order, with the current colour and blend flag; the renderer then turns the
// list into draws. The list is borrowed, so a renderer can keep its storage between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "veltogfx/renderer/canvas.hpp"

namespace velto::gfx {

namespace draw_op {
struct Clear {
    ColorF color;
    bool operator==(const Clear&) const = default;
};
struct FillRect {
    std::int32_t x, y;
    std::uint32_t width, height;
    ColorF color;
    bool operator==(const FillRect&) const = default;
};
struct ClearRect {
    std::int32_t x, y;
    std::uint32_t width, height;
    bool operator==(const ClearRect&) const = default;
};
struct Line {
    std::int32_t x0, y0, x1, y1;
    ColorF color;
    bool operator==(const Line&) const = default;
};
struct Pixel {
    std::int32_t x, y;
    ColorF color;
    bool operator==(const Pixel&) const = default;
};
struct TextureRect {
    bool blend;
    std::optional<SourceRect> source;
    TextureHandle texture;
    DestRect destination;
    bool operator==(const TextureRect&) const = default;
};
struct TextureQuad {
    bool blend;
    std::optional<SourceRect> source;
    TextureHandle texture;
    Corners corners;
    Corners texture_coords;
    bool operator==(const TextureQuad&) const = default;
};
struct FillPolygon {
    ColorF color;
    std::vector<Point> points;
    bool operator==(const FillPolygon&) const = default;
};
struct TexturedPolygon {
    bool blend;
    TextureHandle texture;
    std::vector<Point> points;
    std::vector<Point> texture_coords;
    bool operator==(const TexturedPolygon&) const = default;
};
struct TintedGlyph {
    std::optional<SourceRect> source;
    TextureHandle texture;
    DestRect destination;
    ColorF foreground;
    ColorF background;
    bool operator==(const TintedGlyph&) const = default;
};
}  // namespace draw_op

// Tags 0 to 9 in this order.
using DrawOp = std::variant<draw_op::Clear, draw_op::FillRect, draw_op::ClearRect, draw_op::Line,
                            draw_op::Pixel, draw_op::TextureRect, draw_op::TextureQuad,
                            draw_op::FillPolygon, draw_op::TexturedPolygon, draw_op::TintedGlyph>;

class DrawRecorder final : public Canvas {
  public:
    // Appends to `ops`, which the caller empties when it wants a fresh recording.
    explicit DrawRecorder(std::vector<DrawOp>& ops) : ops_(ops) {}

    void set_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                   std::uint8_t alpha) override;
    void clear() override;
    void line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override;
    void pixel(std::int32_t x, std::int32_t y) override;
    void fill_rect(std::int32_t x, std::int32_t y, std::uint32_t width,
                   std::uint32_t height) override;
    void clear_rect(std::int32_t x, std::int32_t y, std::uint32_t width,
                    std::uint32_t height) override;
    void rect(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) override;
    void draw_texture(TextureHandle texture, std::optional<SourceRect> source,
                      DestRect destination) override;
    void draw_texture_quad(TextureHandle texture, std::optional<SourceRect> source,
                           const Corners& corners, const Corners& texture_coords) override;
    void draw_tinted_glyph(TextureHandle texture, std::optional<SourceRect> source,
                           DestRect destination, const ColorF& foreground,
                           const ColorF& background) override;
    void fill_polygon(std::vector<Point> points) override;
    void draw_textured_polygon(TextureHandle texture, std::vector<Point> points,
                               std::vector<Point> texture_coords) override;
    void set_blend(bool blend) override;

  private:
    std::vector<DrawOp>& ops_;
    ColorF color_{1.0f, 1.0f, 1.0f, 1.0f};
    bool blend_ = true;
};

// A byte as a colour channel: byte / 255.
[[nodiscard]] constexpr float channel(std::uint8_t byte) {
    return static_cast<float>(byte) / 255.0f;
}

}  // namespace velto::gfx
