/*
 * Turns draw operations into vertex and index buffers and an ordered draw list of clears and index
 * ranges. batch() resets the output, passes each operation to convert() and closes whatever is
 * still open. Neighbouring shapes of one colour, or of one texture and blend flag, share an open
 * batch. At most one of the two kinds is open at a time, and an operation of the other kind closes
 * it first, which keeps the draw list in painting order. Positions are already converted to clip
 * space for the target's size.
 */
#include "veltogfx/gpu_renderer/draw_batcher.hpp"
#include "veltobase/overloaded.hpp"

#include <algorithm>
#include <cmath>

namespace velto::gfx::gpu_renderer {
namespace {

// Pixels to clip space, with y turned over. On a 200 by 100 target (0, 0) gives (-1, 1), (200,
// 100) gives (1, -1) and (50, 25) gives (-0.5, 0.5). Width and height must not be zero.
Point to_clip(float x, float y, float width, float height) {
    return {x / width * 2.0f - 1.0f, 1.0f - y / height * 2.0f};
}

// The part of a piece that a source region covers, in whole-image texels.
struct Overlap {
    double left, top, right, bottom;
};

// Areas that only touch count as no overlap, so a result always has some width and height. A
// region of no size therefore gives nothing, and the callers never come to divide by it. A piece
// at x 1024, 1024 wide, and a source from 1000, 100 wide, share 1024 to 1100.
std::optional<Overlap> overlap(const TexturePiece& piece, double sx, double sy, double sw,
                               double sh) {
    const double left = std::max<double>(piece.x, sx);
    const double top = std::max<double>(piece.y, sy);
    const double right = std::min<double>(double(piece.x) + piece.width, sx + sw);
    const double bottom = std::min<double>(double(piece.y) + piece.height, sy + sh);
    if (left >= right || top >= bottom) return std::nullopt;
    return Overlap{left, top, right, bottom};
}

struct Region {
    double x, y, width, height;
};

// An absent source means the whole image, so the split-texture code has a single case to handle.
Region source_region(const std::optional<SourceRect>& source, std::uint32_t width,
                     std::uint32_t height) {
    if (!source) return {0.0, 0.0, double(width), double(height)};
    return {double(source->x), double(source->y), double(source->width), double(source->height)};
}

Point lerp(Point a, Point b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

// Appends to `out` without clearing it: one quad for each piece the source touches, one for a
// plain texture, none for a handle the table does not know. Corners are in target pixels, in the
// order top left, top right, bottom left, bottom right.
void build_textured_quads(TextureHandle texture, const std::optional<SourceRect>& source,
                          const Corners& corners, const Corners& texture_coords,
                          std::uint32_t target_width, std::uint32_t target_height,
                          const TextureTable& table, std::vector<TexturedQuad>& out) {
    const auto w = static_cast<float>(target_width);
    const auto h = static_cast<float>(target_height);
    if (const SplitTextureRecord* split = table.split(texture)) {
        const Region region = source_region(source, split->width, split->height);
        // Only the orientation of the texture-coordinate corners counts for pieces.
        const bool flip_u = texture_coords[0].x > texture_coords[1].x;
        const bool flip_v = texture_coords[0].y > texture_coords[2].y;
        // Finds a point inside the quad from its fractions: fx runs along the top and the bottom
        // edge, fy between the two points found. This also holds for rotated or skewed quads, and
        // two pieces that share an edge get the same points for it.
        auto place = [&](double fx, double fy) {
            const Point a = lerp(corners[0], corners[1], float(fx));
            const Point b = lerp(corners[2], corners[3], float(fx));
            const Point p = lerp(a, b, float(fy));
            return to_clip(p.x, p.y, w, h);
        };
        for (const TexturePiece& piece : split->pieces) {
            const auto part = overlap(piece, region.x, region.y, region.width, region.height);
            if (!part) continue;
            // Where the part lies within the region, from 0 to 1. With a region from 1000, 100
            // wide, and a part from 1024 to 1100, fl is 0.24 and fr is 1.
            const double fl = (part->left - region.x) / region.width;
            const double fr = (part->right - region.x) / region.width;
            const double ft = (part->top - region.y) / region.height;
            const double fb = (part->bottom - region.y) / region.height;
            // Each piece is a texture of its own, so its coordinates count from the piece's
            // corner. The part from 1024 to 1100 in a piece at 1024, 1024 wide, gives u0 = 0 and
            // u1 = 76 / 1024, about 0.074.
            auto u0 = float((part->left - piece.x) / piece.width);
            auto u1 = float((part->right - piece.x) / piece.width);
            auto v0 = float((part->top - piece.y) / piece.height);
            auto v1 = float((part->bottom - piece.y) / piece.height);
            if (flip_u) std::swap(u0, u1);
            if (flip_v) std::swap(v0, v1);
            const Point tl = place(fl, ft), tr = place(fr, ft), bl = place(fl, fb),
                        br = place(fr, fb);
            out.push_back({{{{tl.x, tl.y, u0, v0},
                             {tr.x, tr.y, u1, v0},
                             {bl.x, bl.y, u0, v1},
                             {br.x, br.y, u1, v1}}},
                           piece.id,
                           split->blend});
        }
        return;
    }
    const TextureRecord* plain = table.plain(texture);
    if (plain == nullptr) return;
    const auto tw = static_cast<float>(plain->width);
    const auto th = static_cast<float>(plain->height);
    TexturedQuad quad{{}, texture, plain->blend};
    for (std::size_t i = 0; i < 4; ++i) {
        const Point p = to_clip(corners[i].x, corners[i].y, w, h);
        Point t = texture_coords[i];
        // Squeezes the given coordinates into the source rectangle. For a texture 64 wide and a
        // source at x 16, 32 wide, 0 becomes 0.25 and 1 becomes 0.75.
        if (source) {
            t.x = t.x * float(source->width) / tw + float(source->x) / tw;
            t.y = t.y * float(source->height) / th + float(source->y) / th;
        }
        quad.vertices[i] = {p.x, p.y, t.x, t.y};
    }
    out.push_back(quad);
}

// The result refers to the batcher's own output and holds until the next call, which clears and
// refills it. Clearing keeps the vectors' storage, so later batches of a similar size need few
// allocations.
const BatchOutput& DrawBatcher::batch(std::span<const DrawOp> ops, Size target,
                                      const TextureTable& table) {
    out_.colored_vertices.clear();
    out_.colored_indices.clear();
    out_.textured_vertices.clear();
    out_.textured_indices.clear();
    out_.colors.clear();
    out_.draw_list.clear();
    colored_.reset();
    textured_.reset();
    last_color_ = 0;
    // Borrowed for this call only and reset before returning, because the batcher does not own the
    // table.
    table_ = &table;
    width_ = static_cast<float>(target.width);
    height_ = static_cast<float>(target.height);
    for (const DrawOp& op : ops) convert(op);
    // A run reaches the draw list only when it is closed, so without these calls the last one
    // would be lost. No more than one is open, so their order does not matter.
    close_colored();
    close_textured();
    table_ = nullptr;
    return out_;
}

Point DrawBatcher::clip(float x, float y) const {
    return to_clip(x, y, width_, height_);
}

// Returns the colour's index in out_.colors and appends it on first use. The bounds check in the
// shortcut covers a fresh batch, when last_color_ is 0 and the list is still empty. Other lookups
// search the whole list, so their cost grows with the number of different colours.
std::uint32_t DrawBatcher::color_number(const ColorF& color) {
    // Runs of one colour are the common case: look at the last colour first.
    if (last_color_ < out_.colors.size() && out_.colors[last_color_] == color) return last_color_;
    const auto found = std::find(out_.colors.begin(), out_.colors.end(), color);
    if (found == out_.colors.end()) {
        out_.colors.push_back(color);
        last_color_ = static_cast<std::uint32_t>(out_.colors.size() - 1);
    } else {
        last_color_ = static_cast<std::uint32_t>(found - out_.colors.begin());
    }
    return last_color_;
}

// The count is not kept but worked out from the indices written since the batch began. Coloured
// indices meant for another draw entry must therefore not be added while a batch is open. A batch
// without indices leaves no entry.
void DrawBatcher::close_colored() {
    if (!colored_) return;
    const auto count = static_cast<std::uint32_t>(out_.colored_indices.size()) - colored_->start;
    if (count > 0) {
        out_.draw_list.emplace_back(
            draw_entry::ColoredRange{colored_->start, count, colored_->color});
    }
    colored_.reset();
}

// Same rule as for coloured batches: every textured index written since the start belongs to this
// range.
void DrawBatcher::close_textured() {
    if (!textured_) return;
    const auto count = static_cast<std::uint32_t>(out_.textured_indices.size()) - textured_->start;
    if (count > 0) {
        out_.draw_list.emplace_back(draw_entry::TexturedRange{textured_->blend, textured_->start,
                                                              count, textured_->texture});
    }
    textured_.reset();
}

// Call before adding vertices, so that they fall into a batch of the right colour. Three
// rectangles of one colour in a row keep the batch open and end as one range of 18 indices. The
// textured batch is closed first so that what it drew stays earlier in the draw list.
void DrawBatcher::select_colored(const ColorF& color) {
    close_textured();
    const std::uint32_t number = color_number(color);
    if (colored_ && colored_->color != number) close_colored();
    if (!colored_) {
        colored_ = ColoredBatch{number, static_cast<std::uint32_t>(out_.colored_indices.size())};
    }
}

// Does not close a coloured batch itself; callers do that first, or the two kinds would reach the
// draw list out of order.
void DrawBatcher::select_textured(TextureHandle texture, bool blend) {
    const auto count = static_cast<std::uint32_t>(out_.textured_indices.size());
    if (textured_ && textured_->texture == texture && textured_->blend == blend) return;
    // A batch can be open and empty when a texture was selected but had no plain record to draw.
    if (textured_ && textured_->start == count) {
        *textured_ = {texture, blend, count};  // nothing drawn yet: retarget
        return;
    }
    close_textured();
    textured_ = TexturedBatch{texture, blend, count};
}

// Takes the corners as top left, top right, bottom left, bottom right and makes two triangles that
// share the edge from b to c. With 8 vertices already there, the indices are 8, 10, 9 and 9, 10,
// 11.
void DrawBatcher::add_colored_points(Point a, Point b, Point c, Point d) {
    const auto base = static_cast<std::uint32_t>(out_.colored_vertices.size());
    out_.colored_vertices.push_back({a.x, a.y});
    out_.colored_vertices.push_back({b.x, b.y});
    out_.colored_vertices.push_back({c.x, c.y});
    out_.colored_vertices.push_back({d.x, d.y});
    for (std::uint32_t i : {0u, 2u, 1u, 1u, 2u, 3u}) out_.colored_indices.push_back(base + i);
}

void DrawBatcher::add_colored_quad(float left, float top, float right, float bottom) {
    add_colored_points(clip(left, top), clip(right, top), clip(left, bottom), clip(right, bottom));
}

// Expects the same corner order as the coloured quad. It makes no draw entry: the caller either
// has a textured batch open or writes a range of its own.
void DrawBatcher::add_textured_quad(const std::array<TexturedVertex, 4>& vertices) {
    const auto base = static_cast<std::uint32_t>(out_.textured_vertices.size());
    out_.textured_vertices.insert(out_.textured_vertices.end(), vertices.begin(), vertices.end());
    for (std::uint32_t i : {0u, 2u, 1u, 1u, 2u, 3u}) out_.textured_indices.push_back(base + i);
}

// Makes points - 2 triangles that all start at the first point: five points give 0 1 2, 0 2 3 and
// 0 3 4, each plus base. This fills a convex outline. Comparing k + 1 with points, without
// subtracting, avoids unsigned wraparound for tiny counts.
void DrawBatcher::add_fan(std::uint32_t base, std::size_t points,
                          std::vector<std::uint32_t>& indices) {
    for (std::uint32_t k = 1; k + 1 < points; ++k) {
        indices.push_back(base);
        indices.push_back(base + k);
        indices.push_back(base + k + 1);
    }
}

// Only writes vertices and indices, so that both batched rectangles and tinted glyphs, which have
// ranges of their own, can use it. Without a source the coordinates stay at 0 to 1, the whole
// texture.
void DrawBatcher::add_plain_texture_rect(const TextureRecord& record,
                                         const std::optional<SourceRect>& source,
                                         DestRect destination) {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (source) {
        const auto tw = static_cast<float>(record.width);
        const auto th = static_cast<float>(record.height);
        u0 = float(source->x) / tw;
        u1 = (float(source->x) + float(source->width)) / tw;
        v0 = float(source->y) / th;
        v1 = (float(source->y) + float(source->height)) / th;
    }
    const auto left = float(destination.x);
    const auto top = float(destination.y);
    const float right = left + float(destination.width);
    const float bottom = top + float(destination.height);
    const Point tl = clip(left, top), tr = clip(right, top), bl = clip(left, bottom),
                br = clip(right, bottom);
    add_textured_quad(
        {{{tl.x, tl.y, u0, v0}, {tr.x, tr.y, u1, v0}, {bl.x, bl.y, u0, v1}, {br.x, br.y, u1, v1}}});
}

// Draws one quad for each piece the source touches. Each piece has its own texture and so usually
// its own range in the draw list.
void DrawBatcher::add_split_texture_rect(const SplitTextureRecord& record,
                                         const std::optional<SourceRect>& source,
                                         DestRect destination, bool blend) {
    const Region region = source_region(source, record.width, record.height);
    const double dx = destination.x, dy = destination.y;
    const double dw = destination.width, dh = destination.height;
    for (const TexturePiece& piece : record.pieces) {
        const auto part = overlap(piece, region.x, region.y, region.width, region.height);
        if (!part) continue;
        // Maps the part's place in the region to the destination. With a region from 1000, 100
        // wide, drawn at x 10, 200 wide, a part from 1024 to 1100 covers 10 + 0.24 * 200 = 58 to
        // 210. Rounding to float comes last, so pieces that share an edge agree on it.
        const auto left = float(dx + (part->left - region.x) / region.width * dw);
        const auto right = float(dx + (part->right - region.x) / region.width * dw);
        const auto top = float(dy + (part->top - region.y) / region.height * dh);
        const auto bottom = float(dy + (part->bottom - region.y) / region.height * dh);
        const auto u0 = float((part->left - piece.x) / piece.width);
        const auto u1 = float((part->right - piece.x) / piece.width);
        const auto v0 = float((part->top - piece.y) / piece.height);
        const auto v1 = float((part->bottom - piece.y) / piece.height);
        // Must come before the quad is added, since it may close the batch of the piece before.
        select_textured(piece.id, blend);
        const Point tl = clip(left, top), tr = clip(right, top), bl = clip(left, bottom),
                    br = clip(right, bottom);
        add_textured_quad({{{tl.x, tl.y, u0, v0},
                            {tr.x, tr.y, u1, v0},
                            {bl.x, bl.y, u0, v1},
                            {br.x, br.y, u1, v1}}});
    }
}

// Handles one operation by its type. A return inside a lambda ends just that operation, and
// batch() goes on with the next one.
void DrawBatcher::convert(const DrawOp& op) {
    std::visit(
        Overloaded{
            [&](const draw_op::Clear& clear) {
                // Both kinds end here, or a later shape of the same colour would join a range that
                // is drawn before the clear.
                close_colored();
                close_textured();
                out_.draw_list.emplace_back(draw_entry::Clear{clear.color});
            },
            [&](const draw_op::FillRect& rect) {
                // Selecting comes before adding, because a new batch takes the current index count
                // as its start.
                select_colored(rect.color);
                add_colored_quad(float(rect.x), float(rect.y), float(rect.x) + float(rect.width),
                                 float(rect.y) + float(rect.height));
            },
            [&](const draw_op::Pixel& pixel) {
                select_colored(pixel.color);
                add_colored_quad(float(pixel.x), float(pixel.y), float(pixel.x) + 1.0f,
                                 float(pixel.y) + 1.0f);
            },
            [&](const draw_op::Line& line) {
                select_colored(line.color);
                const auto x0 = float(line.x0), y0 = float(line.y0);
                const auto x1 = float(line.x1), y1 = float(line.y1);
                // From (2, 5) to (6, 5) this covers x 2 to 7 and y 5 to 6. A line whose ends
                // coincide lands here too and becomes one texel; further down its zero length
                // would be a divisor.
                if (line.x0 == line.x1 || line.y0 == line.y1) {
                    // Axis-aligned: the texel rectangle from end to end, both ends included.
                    add_colored_quad(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1.0f,
                                     std::max(y0, y1) + 1.0f);
                    return;
                }
                // A one-texel band through the texel centres, half a texel past each end.
                const float dx = x1 - x0, dy = y1 - y0;
                const float length = std::sqrt(dx * dx + dy * dy);
                // Half a texel along the line. From (0, 0) to (3, 4) the length is 5 and the step
                // (0.3, 0.4), so the band runs from (0.2, 0.1) to (3.8, 4.9).
                const float ux = 0.5f * dx / length, uy = 0.5f * dy / length;
                const Point s = clip(x0 + 0.5f - ux, y0 + 0.5f - uy);
                const Point e = clip(x1 + 0.5f + ux, y1 + 0.5f + uy);
                const float ddx = e.x - s.x, ddy = e.y - s.y;
                const float clip_length = std::sqrt(ddx * ddx + ddy * ddy);
                // Sideways offset, at right angles to the line as measured in clip space. That
                // space spans 2 units over the target, so 1 / width_ and 1 / height_ are half a
                // pixel along each axis, applied once to either side.
                const Point n{-ddy / clip_length * (1.0f / width_),
                              ddx / clip_length * (1.0f / height_)};
                // The two start points come first and then the two end points, each with the minus
                // side leading. Another order would make the two triangles cross instead of
                // filling the band.
                add_colored_points({s.x - n.x, s.y - n.y}, {s.x + n.x, s.y + n.y},
                                   {e.x - n.x, e.y - n.y}, {e.x + n.x, e.y + n.y});
            },
            [&](const draw_op::FillPolygon& polygon) {
                close_textured();
                // Fewer than three points enclose no area, so nothing is drawn.
                if (polygon.points.size() < 3) return;
                select_colored(polygon.color);
                // Read before the points go in, since the fan's indices count from the polygon's
                // first vertex.
                const auto base = static_cast<std::uint32_t>(out_.colored_vertices.size());
                for (const Point& p : polygon.points) {
                    const Point c = clip(p.x, p.y);
                    out_.colored_vertices.push_back({c.x, c.y});
                }
                add_fan(base, polygon.points.size(), out_.colored_indices);
            },
            [&](const draw_op::ClearRect& rect) {
                // Its indices get a draw entry of their own. If a coloured batch stayed open, it
                // would count them as well and draw the rectangle a second time.
                close_colored();
                close_textured();
                // Transparent black takes a number in the colour list like any drawn colour.
                const std::uint32_t number = color_number({0.0f, 0.0f, 0.0f, 0.0f});
                const auto first = static_cast<std::uint32_t>(out_.colored_indices.size());
                add_colored_quad(float(rect.x), float(rect.y), float(rect.x) + float(rect.width),
                                 float(rect.y) + float(rect.height));
                // The 6 is the number of indices add_colored_quad writes, so the two must change
                // together.
                out_.draw_list.emplace_back(draw_entry::ClearRange{first, 6, number});
            },
            [&](const draw_op::TextureRect& draw) {
                close_colored();
                // Split textures are looked up first because they select a texture piece by piece,
                // not by the handle of the whole image.
                if (const SplitTextureRecord* split = table_->split(draw.texture)) {
                    add_split_texture_rect(*split, draw.source, draw.destination, draw.blend);
                    return;
                }
                select_textured(draw.texture, draw.blend);
                // With no plain record nothing is added, and the empty batch is later retargeted
                // or dropped.
                if (const TextureRecord* record = table_->plain(draw.texture)) {
                    add_plain_texture_rect(*record, draw.source, draw.destination);
                }
            },
            [&](const draw_op::TextureQuad& draw) {
                close_colored();
                // The list is a member so that its storage is reused from draw to draw; it has to
                // be emptied because build_textured_quads appends.
                quads_.clear();
                build_textured_quads(draw.texture, draw.source, draw.corners, draw.texture_coords,
                                     static_cast<std::uint32_t>(width_),
                                     static_cast<std::uint32_t>(height_), *table_, quads_);
                for (const TexturedQuad& quad : quads_) {
                    // The operation's blend flag decides here, not the one each quad carries from
                    // its texture.
                    select_textured(quad.texture, draw.blend);
                    add_textured_quad(quad.vertices);
                }
            },
            [&](const draw_op::TexturedPolygon& polygon) {
                close_colored();
                // Every point needs its own texture coordinate, so lists of different lengths draw
                // nothing.
                if (polygon.points.size() < 3 ||
                    polygon.points.size() != polygon.texture_coords.size()) {
                    return;
                }
                select_textured(polygon.texture, polygon.blend);
                const auto base = static_cast<std::uint32_t>(out_.textured_vertices.size());
                for (std::size_t i = 0; i < polygon.points.size(); ++i) {
                    const Point c = clip(polygon.points[i].x, polygon.points[i].y);
                    out_.textured_vertices.push_back(
                        {c.x, c.y, polygon.texture_coords[i].x, polygon.texture_coords[i].y});
                }
                add_fan(base, polygon.points.size(), out_.textured_indices);
            },
            [&](const draw_op::TintedGlyph& glyph) {
                close_colored();
                // Glyphs share the textured buffers but have their own kind of range, so an open
                // textured batch must end before their indices are written.
                close_textured();
                const TextureRecord* record = table_->plain(glyph.texture);
                if (record == nullptr) return;
                const auto first = static_cast<std::uint32_t>(out_.textured_indices.size());
                add_plain_texture_rect(*record, glyph.source, glyph.destination);
                const auto added = static_cast<std::uint32_t>(out_.textured_indices.size()) - first;
                // The glyphs of a text in one colour follow each other: one range draws them.
                if (!out_.draw_list.empty()) {
                    // Joins only a range that ends exactly where this glyph starts: after one with
                    // first 12 and count 6, a glyph at 18 makes it count 12. As just the last
                    // entry is looked at, anything drawn in between starts a new range and the
                    // painting order holds.
                    auto* last = std::get_if<draw_entry::TintedRange>(&out_.draw_list.back());
                    if (last != nullptr && last->texture == glyph.texture &&
                        last->foreground == glyph.foreground &&
                        last->background == glyph.background &&
                        last->first + last->count == first) {
                        last->count += added;
                        return;
                    }
                }
                out_.draw_list.emplace_back(draw_entry::TintedRange{
                    first, added, glyph.texture, glyph.foreground, glyph.background});
            },
        },
        op);
}

}  // namespace velto::gfx::gpu_renderer
