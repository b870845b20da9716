/*
 * Draws on the CPU into an RGBA byte image, one pixel at a time, for both recorded canvas
 * operations and screen passes. The shape routines work out which pixels they cover and what
 * colour each gets, and `put` does the writing and blending. Axis-aligned sources go through
 * `draw_sampled_rect`, while polygons and free quads become triangles for `draw_triangles`.
 * Colours are floats from 0 to 1 while computed and bytes when stored, so results are rounded
 * after each draw. Nothing is kept between calls; the caller owns the images and their buffers
 * must match their sizes.
 */
#include "software_renderer/raster.hpp"

#include <algorithm>
#include <cmath>

namespace velto::gfx::test {
namespace {

using Color = std::array<float, 4>;

// Reads outside the image take the nearest edge texel: in a 16-wide image, x = 16 reads column 15.
// An image without pixels or with a zero side gives transparent black, which also keeps the upper
// clamp bound from falling below the lower one.
Color color_at(const SourceImage& image, std::int64_t x, std::int64_t y) {
    if (image.pixels == nullptr || image.size.width == 0 || image.size.height == 0) return {};
    x = std::clamp<std::int64_t>(x, 0, image.size.width - 1);
    y = std::clamp<std::int64_t>(y, 0, image.size.height - 1);
    const std::uint8_t* texel =
        image.pixels->data() + (std::size_t(y) * image.size.width + std::size_t(x)) * 4;
    return {channel(texel[0]), channel(texel[1]), channel(texel[2]), channel(texel[3])};
}

// Clamps before scaling, so a value past either end cannot wrap around in the byte. Rounds to
// nearest: 0.5 becomes 127.5 and is stored as 128.
std::uint8_t to_byte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

bool inside(RgbaImage target, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < std::int64_t{target.size.width} &&
           y < std::int64_t{target.size.height};
}

// Source-over when blending (colour weighted by its alpha, alpha added over the rest), else the
// colour replaces the pixel.
void put(RgbaImage target, std::int64_t x, std::int64_t y, const Color& source, bool blend) {
    if (!inside(target, x, y)) return;
    std::uint8_t* texel =
        target.pixels->data() + (std::size_t(y) * target.size.width + std::size_t(x)) * 4;
    Color out = source;
    if (blend) {
        const float a = source[3];
        // The colour is not divided by the resulting alpha. Half-opaque white over a transparent
        // pixel therefore stores 128 in all four channels, and half-opaque red over opaque blue
        // gives (128, 0, 128, 255).
        for (int i = 0; i < 3; ++i) out[i] = source[i] * a + channel(texel[i]) * (1.0f - a);
        out[3] = a + channel(texel[3]) * (1.0f - a);
    }
    for (int i = 0; i < 4; ++i) texel[i] = to_byte(out[i]);
}

struct PixelSpan {
    std::int64_t x0, y0, x1, y1;  // inclusive start, exclusive end
};

// The target pixels a rectangle covers.
PixelSpan covered(RgbaImage target, std::int64_t x, std::int64_t y, std::int64_t width,
                  std::int64_t height) {
    // The sums are made in 64 bits before being cut to the target. With x = -3 and width = 10 the
    // span is 0 to 7. A rectangle wholly outside gives a start at or past its end, so the callers'
    // loops run zero times.
    return {std::max<std::int64_t>(x, 0), std::max<std::int64_t>(y, 0),
            std::min<std::int64_t>(x + width, target.size.width),
            std::min<std::int64_t>(y + height, target.size.height)};
}

void fill_rect(RgbaImage target, std::int64_t x, std::int64_t y, std::int64_t width,
               std::int64_t height, const Color& color, bool blend) {
    const PixelSpan span = covered(target, x, y, width, height);
    for (std::int64_t py = span.y0; py < span.y1; ++py)
        for (std::int64_t px = span.x0; px < span.x1; ++px) put(target, px, py, color, blend);
}

// Liang-Barsky: the part of the segment inside the box; false when none is.
bool clip_segment(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin,
                  double xmax, double ymax) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so there is nothing to divide by: it is either
        // wholly beyond the side or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this side, which can only raise the start;
        // a positive one means it leaves, which can only lower the end.
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both new ends are measured from the old start, which the next two lines overwrite.
    const double sx = x0, sy = y0;
    x0 = sx + t0 * dx;
    y0 = sy + t0 * dy;
    x1 = sx + t1 * dx;
    y1 = sy + t1 * dy;
    return true;
}

// Bresenham's algorithm with both end points drawn; equal end points give one pixel. Each step
// moves to a new pixel, so a translucent line blends just once at each place.
void draw_line(RgbaImage target, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
               const Color& color) {
    // Far end points are first brought near the target, so the work stays bounded by its size;
    // lines that lie near it are drawn exactly.
    const std::int64_t margin = 4 * std::int64_t(std::max(target.size.width, target.size.height));
    const auto far = [&](std::int64_t v) { return v < -margin || v > margin; };
    if (far(x0) || far(y0) || far(x1) || far(y1)) {
        double fx0 = double(x0), fy0 = double(y0), fx1 = double(x1), fy1 = double(y1);
        // The box reaches one pixel beyond the target on each side, so the rounded end points fall
        // on or just outside its border and `put` discards the excess.
        if (!clip_segment(fx0, fy0, fx1, fy1, -1.0, -1.0, double(target.size.width),
                          double(target.size.height)))
            return;
        x0 = std::llround(fx0);
        y0 = std::llround(fy0);
        x1 = std::llround(fx1);
        y1 = std::llround(fy1);
    }
    const std::int64_t dx = std::llabs(x1 - x0);
    // Kept negative so that one error term can be compared with both distances.
    const std::int64_t dy = -std::llabs(y1 - y0);
    const std::int64_t sx = x0 < x1 ? 1 : -1;
    const std::int64_t sy = y0 < y1 ? 1 : -1;
    std::int64_t error = dx + dy;
    for (;;) {
        put(target, x0, y0, color, true);
        if (x0 == x1 && y0 == y1) return;
        // Taken once, before either test changes the error, so both tests judge the same state and
        // a diagonal step is possible. From (0, 0) to (4, 2) the pixels are (0, 0), (1, 1), (2,
        // 1), (3, 2) and (4, 2).
        const std::int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

struct Region {
    double x, y, width, height;
};

// Without a source rectangle the region is the whole texture. Doubles let the callers scale it by
// fractions from 0 to 1 without integer rounding.
Region source_region(const SourceImage& texture, std::optional<SourceRect> source) {
    if (!source) return {0, 0, double(texture.size.width), double(texture.size.height)};
    return {double(source->x), double(source->y), double(source->width), double(source->height)};
}

// The texel with the texture's opacity applied.
Color texel(const SourceImage& texture, std::int64_t x, std::int64_t y) {
    Color color = color_at(texture, x, y);
    color[3] *= channel(texture.alpha);
    return color;
}

// Nearest-texel lookup, with u and v as fractions of the region. The clamp in `color_at` is to the
// whole image, not to the region.
Color sample(const SourceImage& texture, const Region& region, double u, double v) {
    return texel(texture, std::int64_t(std::floor(region.x + u * region.width)),
                 std::int64_t(std::floor(region.y + v * region.height)));
}

struct Vertex {
    double x, y, u, v;
};

// Twice the signed area of the triangle a, b, (px, py); the sign tells on which side of the line
// from a to b the point lies, and zero means it is on the line.
double edge(const Vertex& a, const Vertex& b, double px, double py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Draws triangles whose union is one shape: each pixel centre takes the first triangle that
// holds it, so shared edges are drawn once. `shade` gives the colour at (u, v).
template <typename Shade>
void draw_triangles(RgbaImage target, const std::vector<std::array<Vertex, 3>>& triangles,
                    bool blend, Shade shade) {
    if (triangles.empty()) return;
    double min_x = triangles[0][0].x, max_x = min_x, min_y = triangles[0][0].y, max_y = min_y;
    for (const auto& triangle : triangles) {
        for (const Vertex& vertex : triangle) {
            min_x = std::min(min_x, vertex.x);
            max_x = std::max(max_x, vertex.x);
            min_y = std::min(min_y, vertex.y);
            max_y = std::max(max_y, vertex.y);
        }
    }
    // The bounding box is cut to the target, so the work is limited by the target's size however
    // large the shape is.
    const std::int64_t x0 = std::max<std::int64_t>(0, std::int64_t(std::floor(min_x)));
    const std::int64_t y0 = std::max<std::int64_t>(0, std::int64_t(std::floor(min_y)));
    const std::int64_t x1 =
        std::min<std::int64_t>(target.size.width, std::int64_t(std::ceil(max_x)) + 1);
    const std::int64_t y1 =
        std::min<std::int64_t>(target.size.height, std::int64_t(std::ceil(max_y)) + 1);
    for (std::int64_t py = y0; py < y1; ++py) {
        for (std::int64_t px = x0; px < x1; ++px) {
            const double cx = double(px) + 0.5;
            const double cy = double(py) + 0.5;
            for (const auto& [a, b, c] : triangles) {
                const double area = edge(a, b, c.x, c.y);
                // A triangle with no area covers nothing and would make the weights divide by
                // zero.
                if (area == 0.0) continue;
                // Each weight belongs to the corner opposite its edge, and the three add up to 1.
                // Dividing by the signed area makes them non-negative inside the triangle for
                // either winding, so the corner order does not matter.
                const double w0 = edge(b, c, cx, cy) / area;
                const double w1 = edge(c, a, cx, cy) / area;
                const double w2 = edge(a, b, cx, cy) / area;
                // A centre exactly on an edge has a zero weight and counts as inside. Two
                // triangles sharing that edge would both accept it, which is why the loop stops at
                // the first hit.
                if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) continue;
                put(target, px, py,
                    shade(w0 * a.u + w1 * b.u + w2 * c.u, w0 * a.v + w1 * b.v + w2 * c.v), blend);
                break;
            }
        }
    }
}

// Triangles all start at point 0: five points give (0, 1, 2), (0, 2, 3) and (0, 3, 4), and fewer
// than three give none. When texture coordinates are passed there must be one for each point, as
// they are read by the same index.
std::vector<std::array<Vertex, 3>> fan(const std::vector<Point>& points,
                                       const std::vector<Point>* texture_coords) {
    std::vector<std::array<Vertex, 3>> triangles;
    const auto vertex = [&](std::size_t i) {
        const Point uv = texture_coords != nullptr ? (*texture_coords)[i] : Point{};
        return Vertex{points[i].x, points[i].y, uv.x, uv.y};
    };
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        triangles.push_back({vertex(0), vertex(i), vertex(i + 1)});
    return triangles;
}

// Both halves share the diagonal from top-right to bottom-left. Each interpolates its texture
// coordinates by itself, so on a quad that is not a parallelogram the image bends along that
// diagonal.
std::vector<std::array<Vertex, 3>> quad(const Corners& corners, const Corners& texture_coords) {
    const auto vertex = [&](std::size_t i) {
        return Vertex{corners[i].x, corners[i].y, texture_coords[i].x, texture_coords[i].y};
    };
    // The index order of a quad: top-left, bottom-left, top-right, then the other half.
    return {{vertex(0), vertex(2), vertex(1)}, {vertex(1), vertex(2), vertex(3)}};
}

// Walks the destination's pixels inside the target; `shade` gives each pixel's colour from the
// texel of the source region that the pixel centre falls on.
template <typename Shade>
void draw_sampled_rect(RgbaImage target, const Region& region, DestRect destination, bool blend,
                       Shade shade) {
    const PixelSpan span =
        covered(target, destination.x, destination.y, destination.width, destination.height);
    for (std::int64_t py = span.y0; py < span.y1; ++py) {
        for (std::int64_t px = span.x0; px < span.x1; ++px) {
            // Measured from the uncut destination, so an image partly off the target is cropped,
            // not squeezed. With a destination at x = -2 of width 8 and a region 4 wide, pixel 0
            // gives u = 2.5 / 8 = 0.3125 and reads texel 1. A zero width never gets here, as its
            // span is empty.
            const double u = (double(px - destination.x) + 0.5) / destination.width;
            const double v = (double(py - destination.y) + 0.5) / destination.height;
            put(target, px, py,
                shade(std::int64_t(std::floor(region.x + u * region.width)),
                      std::int64_t(std::floor(region.y + v * region.height))),
                blend);
        }
    }
}

// Uses just the texel's alpha, as the weight between background (0) and foreground (1); the
// texel's colour and the texture's opacity play no part. The mix covers alpha too, so a background
// with zero alpha leaves the target as it was where the glyph is empty.
void draw_tinted(RgbaImage target, const SourceImage& texture, std::optional<SourceRect> source,
                 DestRect destination, const ColorF& foreground, const ColorF& background) {
    draw_sampled_rect(target, source_region(texture, source), destination, true,
                      [&](std::int64_t x, std::int64_t y) {
                          const float weight = color_at(texture, x, y)[3];
                          Color color;
                          for (int i = 0; i < 4; ++i)
                              color[i] = background[i] + (foreground[i] - background[i]) * weight;
                          return color;
                      });
}

// Decodes a tile-map texel: red and green the low 16 bits, blue bits 16 to 22 and the sign.
std::int64_t tile_id(const SourceImage& map, std::int64_t column, std::int64_t row) {
    const Color texel = color_at(map, column, row);
    const std::int64_t r = std::int64_t(texel[0] * 255.0f + 0.5f);
    const std::int64_t g = std::int64_t(texel[1] * 255.0f + 0.5f);
    const std::int64_t b = std::int64_t(texel[2] * 255.0f + 0.5f);
    const std::int64_t id = r + g * 256 + (b & 127) * 65536;
    return b > 127 ? -id : id;
}

}  // namespace

// There is no bounds check here. The row offset is computed in `size_t`, so a large image does not
// overflow 32 bits.
Rgba pixel_at(const Pixels& pixels, Size size, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* texel = pixels.data() + (std::size_t(y) * size.width + x) * 4;
    return {texel[0], texel[1], texel[2], texel[3]};
}

void draw_ops(const std::vector<DrawOp>& ops, TextureHandle target_handle, RgbaImage target,
              const TextureLookup& textures) {
    // One buffer serves the whole list: each lookup of the target overwrites it, so a returned
    // image that points at it is good for the current operation only.
    Pixels self_copy;
    // The texture an operation samples; the target itself is read from a copy.
    const auto lookup = [&](TextureHandle handle) -> std::optional<SourceImage> {
        std::optional<SourceImage> found = textures(handle);
        if (found && handle == target_handle) {
            // Copied at lookup time, so it holds the results of the earlier operations in the
            // list. Reading the live pixels instead would let an operation sample what it has
            // itself just drawn.
            self_copy = *target.pixels;
            found->pixels = &self_copy;
        }
        return found;
    };
    for (const DrawOp& op : ops) {
        std::visit(
            [&](const auto& draw) {
                using T = std::decay_t<decltype(draw)>;
                if constexpr (std::is_same_v<T, draw_op::Clear>) {
                    fill_rect(target, 0, 0, target.size.width, target.size.height, draw.color,
                              false);
                } else if constexpr (std::is_same_v<T, draw_op::FillRect>) {
                    fill_rect(target, draw.x, draw.y, draw.width, draw.height, draw.color, true);
                } else if constexpr (std::is_same_v<T, draw_op::ClearRect>) {
                    // Writes transparent black without blending; blended, a colour with zero alpha
                    // would change nothing.
                    fill_rect(target, draw.x, draw.y, draw.width, draw.height, {}, false);
                } else if constexpr (std::is_same_v<T, draw_op::Line>) {
                    draw_line(target, draw.x0, draw.y0, draw.x1, draw.y1, draw.color);
                } else if constexpr (std::is_same_v<T, draw_op::Pixel>) {
                    put(target, draw.x, draw.y, draw.color, true);
                } else if constexpr (std::is_same_v<T, draw_op::TextureRect>) {
                    if (const auto texture = lookup(draw.texture))
                        test::draw_texture(target, *texture, draw.source, draw.destination,
                                           draw.blend);
                } else if constexpr (std::is_same_v<T, draw_op::TextureQuad>) {
                    if (const auto texture = lookup(draw.texture))
                        draw_texture_quad(target, *texture, draw.source, draw.corners,
                                          draw.texture_coords, draw.blend);
                } else if constexpr (std::is_same_v<T, draw_op::FillPolygon>) {
                    draw_triangles(target, fan(draw.points, nullptr), true,
                                   [&](double, double) { return draw.color; });
                } else if constexpr (std::is_same_v<T, draw_op::TexturedPolygon>) {
                    // The counts must match because `fan` reads a texture coordinate for each
                    // point. Here `return` leaves the visitor, so only this operation is skipped
                    // and the list goes on.
                    if (draw.points.size() < 3 || draw.points.size() != draw.texture_coords.size())
                        return;
                    const auto texture = lookup(draw.texture);
                    if (!texture) return;
                    // Polygon texture coordinates are fractions of the whole texture, whereas
                    // those of a quad are fractions of its source part.
                    const Region whole = source_region(*texture, std::nullopt);
                    draw_triangles(
                        target, fan(draw.points, &draw.texture_coords), draw.blend,
                        [&](double u, double v) { return sample(*texture, whole, u, v); });
                } else if constexpr (std::is_same_v<T, draw_op::TintedGlyph>) {
                    if (const auto texture = lookup(draw.texture))
                        draw_tinted(target, *texture, draw.source, draw.destination,
                                    draw.foreground, draw.background);
                }
            },
            op);
    }
}

// Ignores the given alpha and stores 1, unlike the recorded `Clear`, which keeps its own.
void clear_opaque(RgbaImage target, const ColorF& color) {
    fill_rect(target, 0, 0, target.size.width, target.size.height,
              {color[0], color[1], color[2], 1.0f}, false);
}

// With blending off, the texture's opacity does not fade the colour; it ends up in the target's
// alpha.
void draw_texture(RgbaImage target, const SourceImage& texture, std::optional<SourceRect> source,
                  DestRect destination, bool blend) {
    draw_sampled_rect(target, source_region(texture, source), destination, blend,
                      [&](std::int64_t x, std::int64_t y) { return texel(texture, x, y); });
}

void draw_texture_quad(RgbaImage target, const SourceImage& texture,
                       std::optional<SourceRect> source, const Corners& corners,
                       const Corners& texture_coords, bool blend) {
    const Region region = source_region(texture, source);
    draw_triangles(target, quad(corners, texture_coords), blend,
                   [&](double u, double v) { return sample(texture, region, u, v); });
}

// Works backwards from each screen pixel: to a place in the world, a map cell, a tile id, perhaps
// an animation frame, and last a tileset texel. The tileset's colours come straight from
// `color_at`, so its opacity is not applied.
void draw_tile_map(RgbaImage target, const SourceImage& tileset, const SourceImage& map,
                   const TileMapDraw& draw) {
    if (draw.tile_width == 0 || draw.tile_height == 0 || draw.destination.width == 0 ||
        draw.destination.height == 0)
        return;
    const double tile_w = draw.tile_width;
    const double tile_h = draw.tile_height;
    const std::int64_t map_w = draw.map_width;
    const std::int64_t map_h = draw.map_height;
    // Whole tiles per row, so a 100-wide tileset with 16-wide tiles has 6. At least 1, as it is
    // used as a divisor below.
    const std::int64_t per_row = std::max<std::int64_t>(1, draw.tileset_width / draw.tile_width);
    // Each animation is eight floats: base id, frame time, frame count and five frame ids. At most
    // six are used, and an incomplete group at the end is ignored.
    const std::size_t animations = std::min<std::size_t>(draw.animations.size() / 8, 6);
    const PixelSpan span = covered(target, draw.destination.x, draw.destination.y,
                                   draw.destination.width, draw.destination.height);
    for (std::int64_t py = span.y0; py < span.y1; ++py) {
        for (std::int64_t px = span.x0; px < span.x1; ++px) {
            const double world_x = double(px - draw.destination.x) + 0.5 + draw.scroll_x;
            const double world_y = double(py - draw.destination.y) + 0.5 + draw.scroll_y;
            std::int64_t column = std::int64_t(std::floor(world_x / tile_w));
            std::int64_t row = std::int64_t(std::floor(world_y / tile_h));
            bool outside = false;
            if (draw.wrap_x && map_w > 0)
                column = ((column % map_w) + map_w) % map_w;
            else if (column < 0 || column >= map_w)
                outside = true;
            if (draw.wrap_y && map_h > 0)
                row = ((row % map_h) + map_h) % map_h;
            else if (row < 0 || row >= map_h)
                outside = true;
            if (outside) continue;
            std::int64_t id = tile_id(map, column, row);
            for (std::size_t k = 0; k < animations; ++k) {
                const float* entry = draw.animations.data() + 8 * k;
                const auto base = std::int64_t(entry[0]);
                const float frame_time = entry[1];
                const auto count = std::int64_t(entry[2]);
                // The negated comparison also turns away a NaN frame time. Together with the count
                // test it keeps the `fmod` divisor above zero.
                if (base != id || count <= 0 || !(frame_time > 0.0f)) continue;
                // With time 1350, frame time 100 and 4 frames, the remainder is 150 and the index
                // 1, which reads `entry[4]`.
                const auto index = std::int64_t(
                    std::fmod(double(draw.time_ms), double(frame_time) * double(count)) /
                    frame_time);
                // An entry has room for five frame ids, so a later index shows the base tile.
                id = index <= 4 ? std::int64_t(entry[3 + index]) : base;
                // The first matching animation wins, and the id it gives is not looked up again as
                // another base.
                break;
            }
            // Ids start at 1, so 0 or less draws nothing. Tested after the animations, as a frame
            // may itself be empty.
            if (id <= 0) continue;
            const std::int64_t n = id - 1;
            // The place inside the tile, kept non-negative for negative world positions: with
            // 16-wide tiles, -3 gives 13.
            const double sub_x = std::fmod(std::fmod(world_x, tile_w) + tile_w, tile_w);
            const double sub_y = std::fmod(std::fmod(world_y, tile_h) + tile_h, tile_h);
            const Color color =
                color_at(tileset, std::int64_t(std::floor((n % per_row) * tile_w + sub_x)),
                         std::int64_t(std::floor((n / per_row) * tile_h + sub_y)));
            put(target, px, py, color, true);
        }
    }
}

void draw_layer_wrap(RgbaImage target, const SourceImage& layer, const LayerWrapDraw& draw) {
    const double texture_w = draw.texture_width;
    const double texture_h = draw.texture_height;
    if (texture_w <= 0 || texture_h <= 0) return;
    for (std::int64_t py = 0; py < std::int64_t{target.size.height}; ++py) {
        for (std::int64_t px = 0; px < std::int64_t{target.size.width}; ++px) {
            // The target's whole width stands for `destination_width` world units: on a 320-wide
            // target with a destination width of 640, pixel 0 has its centre at 1.0 before
            // scrolling.
            double world_x =
                (double(px) + 0.5) / target.size.width * draw.destination_width + draw.scroll_x;
            double world_y =
                (double(py) + 0.5) / target.size.height * draw.destination_height + draw.scroll_y;
            if (draw.wrap_x)
                world_x = std::fmod(std::fmod(world_x, texture_w) + texture_w, texture_w);
            else if (world_x < 0 || world_x >= texture_w)
                continue;
            if (draw.wrap_y)
                world_y = std::fmod(std::fmod(world_y, texture_h) + texture_h, texture_h);
            else if (world_y < 0 || world_y >= texture_h)
                continue;
            // Both positions are non-negative by now, so the plain cast rounds down.
            Color color = color_at(layer, std::int64_t(world_x), std::int64_t(world_y));
            color[3] *= channel(layer.alpha);
            put(target, px, py, color, true);
        }
    }
}

}  // namespace velto::gfx::test
