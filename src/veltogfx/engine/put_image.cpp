/*
 * Draws an image by picking its texture and alpha, then working out a source rectangle and a
 * scaled size for the single picture or for each map cell. Without rotation or flipping the pieces
 * go out as whole-pixel rectangles. Otherwise one quad for the whole drawing is turned and
 * mirrored, and each piece is cut from it by fractions, so a map moves as one picture.
 */
#include "veltogfx/engine/put_image.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// In degrees; a smaller turn either way counts as none and keeps the plain rectangle path.
constexpr float kNoRotation = 0.0001f;

// A float size to pixels, saturating at both ends (NaN is 0).
std::uint32_t to_pixels(float value) {
    // Written as a negation so that NaN, which fails every comparison, also ends here.
    if (!(value > 0.0f)) return 0;
    // As a float this constant rounds to 2^32, so whatever passes fits the cast below, which would
    // be undefined for larger values.
    if (value >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

struct Extent {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a source of this size is drawn at.
Extent scaled(const gfxproto::PutImage& put, std::uint32_t width, std::uint32_t height) {
    // An exact size wins over a factor. With a factor of 1.5, a width of 5 gives 7.5 and is cut to
    // 7.
    if (put.scale_to) return {to_pixels(put.scale_to->x), to_pixels(put.scale_to->y)};
    if (put.scale)
        return {to_pixels(float(width) * put.scale->x), to_pixels(float(height) * put.scale->y)};
    return {width, height};
}

// The quad the image (or the whole map) covers, rotated about its origin and flipped: places
// inside it are given as fractions of its size.
struct Quad {
    // `transformed_quad` fills these members by position, so their order must match its braces.
    float x, y, width, height;
    float cos_a = 1.0f, sin_a = 0.0f;
    float origin_x, origin_y;
    bool flip_x, flip_y;

    Point at(float fx, float fy) const {
        const float dx = x + width * fx - origin_x;
        const float dy = y + height * fy - origin_y;
        // A quarter turn (cosine 0, sine 1) takes a point 10 to the right of the origin to 10
        // along positive y.
        return {origin_x + dx * cos_a - dy * sin_a, origin_y + dx * sin_a + dy * cos_a};
    }
    // The corners of the part from (fx0, fy0) to (fx1, fy1), mirrored where flipped, with the
    // texture coordinates that keep the picture mirrored too.
    void part(float fx0, float fy0, float fx1, float fy1, Corners& corners,
              Corners& texture_coords) const {
        // Mirrors the part's place within the whole: 0 to 0.25 becomes 0.75 to 1. The pair holds
        // both new values before either variable is overwritten.
        if (flip_x) std::tie(fx0, fx1) = std::pair{1.0f - fx1, 1.0f - fx0};
        if (flip_y) std::tie(fy0, fy1) = std::pair{1.0f - fy1, 1.0f - fy0};
        // Both arrays list the corners in the same order, left before right and the first row
        // before the second; they must stay in step.
        corners = {at(fx0, fy0), at(fx1, fy0), at(fx0, fy1), at(fx1, fy1)};
        const float u0 = flip_x ? 1.0f : 0.0f, v0 = flip_y ? 1.0f : 0.0f;
        texture_coords = {Point{u0, v0}, Point{1 - u0, v0}, Point{u0, 1 - v0},
                          Point{1 - u0, 1 - v0}};
    }
};

// Empty when there is neither a flip nor a rotation, which tells the callers to draw plain
// rectangles.
std::optional<Quad> transformed_quad(const gfxproto::PutImage& put, float width, float height) {
    const float angle = put.rotate.value_or(0.0f);
    const bool rotated = std::fabs(angle) > kNoRotation;
    if (!put.flip_x && !put.flip_y && !rotated) return std::nullopt;
    // The origin is a fraction of the drawn size, by default the centre: x 10 and width 20 put it
    // at 20.
    const gfxproto::Vec2F origin = put.rotate_origin.value_or(gfxproto::Vec2F{0.5f, 0.5f});
    Quad quad{float(put.x),
              float(put.y),
              width,
              height,
              1.0f,
              0.0f,
              float(put.x) + width * origin.x,
              float(put.y) + height * origin.y,
              put.flip_x,
              put.flip_y};
    if (rotated) {
        quad.cos_a = std::cos(angle * kDegreesToRadians);
        quad.sin_a = std::sin(angle * kDegreesToRadians);
    }
    return quad;
}

// Adds without overflow: the delta is capped before the signed cast, and the 64-bit sum is clamped
// to the 32-bit range.
std::int32_t offset(std::int32_t base, std::uint64_t delta) {
    const std::int64_t value =
        std::int64_t{base} + static_cast<std::int64_t>(std::min<std::uint64_t>(delta, INT32_MAX));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void draw_map(Canvas& canvas, TextureHandle texture, const ImageData& image,
              const gfxproto::PutImage& put) {
    const auto& rows = *put.map;
    const Size cell = frame_size(image);
    // Scaling applies to one cell, so `scale_to` gives the size of each tile, not of the map.
    const Extent tile = scaled(put, cell.width, cell.height);
    // The first row's length sets the width that rotation and flipping work with.
    const std::size_t columns = rows.empty() ? 0 : rows.front().size();
    const auto quad = transformed_quad(put, float(tile.width) * float(columns),
                                       float(tile.height) * float(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // A negative entry leaves its cell undrawn.
            if (rows[r][c] < 0) continue;
            const SourceRect source = frame_rect(image, static_cast<std::uint32_t>(rows[r][c]));
            if (quad) {
                Corners corners, texture_coords;
                const float cw = 1.0f / float(columns), rh = 1.0f / float(rows.size());
                // In a map of four columns, column 1 covers the fractions 0.25 to 0.5.
                quad->part(float(c) * cw, float(r) * rh, float(c + 1) * cw, float(r + 1) * rh,
                           corners, texture_coords);
                canvas.draw_texture_quad(texture, source, corners, texture_coords);
            } else {
                // The products are 64-bit, so a far cell cannot wrap before `offset` clamps it.
                // Column 3 of 16-pixel tiles at x -10 starts at 38.
                canvas.draw_texture(texture, source,
                                    DestRect{offset(put.x, std::uint64_t{tile.width} * c),
                                             offset(put.y, std::uint64_t{tile.height} * r),
                                             tile.width, tile.height});
            }
        }
    }
}

void draw_single(Canvas& canvas, TextureHandle texture, const ImageData& image,
                 const gfxproto::PutImage& put) {
    SourceRect source{0, 0, image.width, image.height};
    // A region takes precedence over a frame; with neither, the whole image is the source.
    if (put.region) {
        const auto& region = *put.region;
        const auto span = [](std::int32_t from, std::int32_t to) {
            return static_cast<std::uint32_t>(
                std::clamp<std::int64_t>(std::int64_t{to} - from, 0, UINT32_MAX));
        };
        // The second corner is exclusive: 4 to 12 spans 8, and a reversed pair such as 10 to 4
        // spans 0.
        source = {region.x1, region.y1, span(region.x1, region.x2), span(region.y1, region.y2)};
    } else if (put.frame) {
        source = frame_rect(image, *put.frame);
    }
    const Extent size = scaled(put, source.width, source.height);
    if (const auto quad = transformed_quad(put, float(size.width), float(size.height))) {
        Corners corners, texture_coords;
        quad->part(0, 0, 1, 1, corners, texture_coords);
        canvas.draw_texture_quad(texture, source, corners, texture_coords);
    } else {
        canvas.draw_texture(texture, source, DestRect{put.x, put.y, size.width, size.height});
    }
}

}  // namespace

void put_image(GfxEngine& engine, const gfxproto::PutImage& put) {
    engine.flush_frame_queues();
    const LayerId layer = put.layer.value_or(engine.layers().current_layer());
    TextureStore& textures = engine.textures();
    const ImageData* image = textures.image(put.texture);
    if (image == nullptr) return;
    (void)textures.ensure_sprite_texture(engine.renderer(), put.texture);
    // The slot's render target is preferred; the sprite texture serves only when there is none.
    std::optional<TextureHandle> texture = textures.render_target(put.texture);
    if (!texture) texture = textures.sprite_texture(put.texture);
    if (!texture) return;
    std::uint8_t alpha = 255;
    if (put.alpha) {
        const float level = *put.alpha * 255.0f;
        // Truncates, so 0.5 gives 127; NaN and negative levels give 0, and levels above 1 give
        // 255.
        alpha = !(level > 0.0f) ? 0 : static_cast<std::uint8_t>(std::min(level, 255.0f));
    }
    // Set on every put, even at 255, so an alpha from an earlier put does not carry over.
    engine.renderer().set_texture_alpha(*texture, alpha);
    // The image record stays valid: nothing below adds or removes images.
    engine.draw_on_layer(layer, [&](Canvas& canvas) {
        // A map takes precedence: `draw_map` reads neither the region nor the frame.
        if (put.map) {
            draw_map(canvas, *texture, *image, put);
        } else {
            draw_single(canvas, *texture, *image, put);
        }
    });
}

}  // namespace velto::gfx
