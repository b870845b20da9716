/*
 * Turns the canvas calls into operations appended to `ops_`, in call order, and draws nothing
 * itself. The current colour and the blend flag are copied into an operation as it is recorded, so
 * a later `set_color` or `set_blend` affects only the operations that follow.
 */
#include "veltogfx/renderer/draw_recorder.hpp"

namespace velto::gfx {

void DrawRecorder::set_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                             std::uint8_t alpha) {
    color_ = {channel(red), channel(green), channel(blue), channel(alpha)};
}

void DrawRecorder::clear() {
    ops_.emplace_back(draw_op::Clear{color_});
}

void DrawRecorder::line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    ops_.emplace_back(draw_op::Line{x0, y0, x1, y1, color_});
}

void DrawRecorder::pixel(std::int32_t x, std::int32_t y) {
    ops_.emplace_back(draw_op::Pixel{x, y, color_});
}

void DrawRecorder::fill_rect(std::int32_t x, std::int32_t y, std::uint32_t width,
                             std::uint32_t height) {
    ops_.emplace_back(draw_op::FillRect{x, y, width, height, color_});
}

void DrawRecorder::clear_rect(std::int32_t x, std::int32_t y, std::uint32_t width,
                              std::uint32_t height) {
    // Carries no colour: the current one plays no part in the result.
    ops_.emplace_back(draw_op::ClearRect{x, y, width, height});
}

// The edges share no pixel, so a translucent colour is not blended twice at the corners. A 4 by 3
// outline at (0, 0) records rows of 4 at y 0 and 2, then single pixels at (0, 1) and (3, 1).
void DrawRecorder::rect(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
    // Without this, a height of 0 would still record the top row.
    if (width == 0 || height == 0) return;
    fill_rect(x, y, width, 1);
    if (height > 1) fill_rect(x, y + static_cast<std::int32_t>(height - 1), width, 1);
    if (height > 2) {
        fill_rect(x, y + 1, 1, height - 2);
        // At width 1 the left column is also the right one.
        if (width >= 2) fill_rect(x + static_cast<std::int32_t>(width - 1), y + 1, 1, height - 2);
    }
}

void DrawRecorder::draw_texture(TextureHandle texture, std::optional<SourceRect> source,
                                DestRect destination) {
    ops_.emplace_back(draw_op::TextureRect{blend_, source, texture, destination});
}

void DrawRecorder::draw_texture_quad(TextureHandle texture, std::optional<SourceRect> source,
                                     const Corners& corners, const Corners& texture_coords) {
    ops_.emplace_back(draw_op::TextureQuad{blend_, source, texture, corners, texture_coords});
}

void DrawRecorder::draw_tinted_glyph(TextureHandle texture, std::optional<SourceRect> source,
                                     DestRect destination, const ColorF& foreground,
                                     const ColorF& background) {
    // Takes both colours from the caller and ignores `color_` and `blend_`.
    ops_.emplace_back(draw_op::TintedGlyph{source, texture, destination, foreground, background});
}

void DrawRecorder::fill_polygon(std::vector<Point> points) {
    // Recorded whatever the number of points.
    ops_.emplace_back(draw_op::FillPolygon{color_, std::move(points)});
}

void DrawRecorder::draw_textured_polygon(TextureHandle texture, std::vector<Point> points,
                                         std::vector<Point> texture_coords) {
    ops_.emplace_back(
        draw_op::TexturedPolygon{blend_, texture, std::move(points), std::move(texture_coords)});
}

void DrawRecorder::set_blend(bool blend) {
    blend_ = blend;
}

}  // namespace velto::gfx
