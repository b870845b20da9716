/*
 * Looks textures up by handle and keeps, for each plain one, a rectangle outside which its texels
 * are known to be blank. The note functions advance the contents stamp, then grow, replace or drop
 * that rectangle using the rectangle helpers. Separate scans and divisions find the visible part
 * of raw pixels and lay out the pieces of an oversized image.
 */
#include "veltogfx/gpu_renderer/texture_table.hpp"

#include <algorithm>

namespace velto::gfx::gpu_renderer {
namespace {

// Map may be const, which makes the returned pointer const too, so both kinds of lookup share this
// body. The pointer outlives insertions into the map, but not the erasure of its entry.
template <typename Map>
auto* find_in(Map& map, TextureHandle id) {
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

TextureRecord* TextureTable::plain(TextureHandle id) {
    return find_in(textures, id);
}

const TextureRecord* TextureTable::plain(TextureHandle id) const {
    return find_in(textures, id);
}

namespace {

// The rectangle with these edges, empty when they do not enclose anything.
TextureRegion between(std::uint64_t left, std::uint64_t top, std::uint64_t right,
                      std::uint64_t bottom) {
    // Tested before subtracting, since the edges are unsigned and crossed ones would wrap to huge
    // sizes.
    if (right <= left || bottom <= top) return {};
    return {std::uint32_t(left), std::uint32_t(top), std::uint32_t(right - left),
            std::uint32_t(bottom - top)};
}

// Widened before adding: x = 4294967295 with width 1 ends at 4294967296, not at 0.
std::uint64_t right_of(TextureRegion r) {
    return std::uint64_t{r.x} + r.width;
}

std::uint64_t bottom_of(TextureRegion r) {
    return std::uint64_t{r.y} + r.height;
}

TextureRegion whole(const TextureRecord& record) {
    return {0, 0, record.width, record.height};
}

}  // namespace

TextureRegion bounding(TextureRegion a, TextureRegion b) {
    // An empty rectangle still has a position. Without these tests, {0, 0, 0, 0} joined with {50,
    // 50, 10, 10} would give {0, 0, 60, 60}.
    if (a.width == 0 || a.height == 0) return b;
    if (b.width == 0 || b.height == 0) return a;
    return between(std::min(a.x, b.x), std::min(a.y, b.y), std::max(right_of(a), right_of(b)),
                   std::max(bottom_of(a), bottom_of(b)));
}

TextureRegion intersect(TextureRegion a, TextureRegion b) {
    return between(std::max(a.x, b.x), std::max(a.y, b.y), std::min(right_of(a), right_of(b)),
                   std::min(bottom_of(a), bottom_of(b)));
}

// Expects four bytes a texel and no padding between rows; the length of the span is not checked.
TextureRegion visible_part(std::span<const std::uint8_t> pixels, std::uint32_t width,
                           std::uint32_t height) {
    const auto texel_set = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* texel = pixels.data() + (std::size_t{y} * width + x) * 4;
        return (texel[0] | texel[1] | texel[2] | texel[3]) != 0;
    };
    const auto row_set = [&](std::uint32_t y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if (texel_set(x, y)) return true;
        }
        return false;
    };
    std::uint32_t top = 0;
    while (top < height && !row_set(top)) ++top;
    // Also taken for a zero width or height. Past this point row `top` holds a set texel, which is
    // what stops the upward search below.
    if (top == height) return {};
    std::uint32_t bottom = height;
    while (!row_set(bottom - 1)) --bottom;
    // Each row is searched only up to the edges found so far, so an opaque image costs a texel
    // or two a row.
    std::uint32_t left = width, right = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
        for (std::uint32_t x = 0; x < left; ++x) {
            if (texel_set(x, y)) {
                left = x;
                break;
            }
        }
        // x is one past the texel tested, so `right` comes out exclusive and the unsigned counter
        // never passes below 0. With width 8 and texels 3 to 5 set in the first row, left is 3 and
        // right 6; later rows test only texels 0 to 2, 7 and 6.
        for (std::uint32_t x = width; x > right; --x) {
            if (texel_set(x - 1, y)) {
                right = x;
                break;
            }
        }
    }
    return between(left, top, right, bottom);
}

void note_drawn(TextureRecord& record, TextureRegion area) {
    ++record.contents_stamp;
    // An unknown texture stays unknown, because this write says nothing about the texels outside
    // `area`.
    if (!record.drawn) return;
    // The rectangle only grows here, even if blank texels overwrote drawn ones.
    record.drawn = bounding(*record.drawn, intersect(area, whole(record)));
}

void note_unknown(TextureRecord& record) {
    ++record.contents_stamp;
    record.drawn.reset();
}

void note_blank(TextureRecord& record) {
    ++record.contents_stamp;
    record.drawn = TextureRegion{};
}

void note_copied(TextureRecord& record, const std::optional<TextureRegion>& from,
                 TextureRegion area, std::uint32_t x, std::uint32_t y) {
    // Needed for the whole-texture return below. The other paths advance the stamp again in
    // note_drawn, which does no harm as only a change matters.
    ++record.contents_stamp;
    const TextureRegion target = intersect({x, y, area.width, area.height}, whole(record));
    if (!from) {
        // Unknown texels arrive: the rest of the texture keeps what it knew.
        note_drawn(record, target);
        return;
    }
    // Lies within `area`, so the subtractions below cannot wrap. With `from` {10, 10, 20, 20},
    // `area` {0, 0, 16, 16} and target (100, 50), part is {10, 10, 6, 6} and lands at {110, 60, 6,
    // 6}.
    const TextureRegion part = intersect(*from, area);
    TextureRegion placed{};
    if (part.width != 0 && part.height != 0) {
        placed =
            intersect({part.x - area.x + x, part.y - area.y + y, part.width, part.height}, target);
    }
    // A full overwrite is the one copy that can shrink the rectangle or make an unknown texture
    // known again.
    if (target == whole(record)) {
        record.drawn = placed;  // nothing of the old contents is left
        return;
    }
    note_drawn(record, placed);
}

SplitTextureRecord* TextureTable::split(TextureHandle id) {
    return find_in(split_textures, id);
}

const SplitTextureRecord* TextureTable::split(TextureHandle id) const {
    return find_in(split_textures, id);
}

std::vector<TexturePiece> split_layout(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t max_edge) {
    std::vector<TexturePiece> pieces;
    // Rounds up, so max_edge must not be 0. A width of 5000 with max_edge 2048 gives 3 columns,
    // 2048, 2048 and 904 wide.
    const auto columns =
        static_cast<std::uint32_t>((std::uint64_t{width} + max_edge - 1) / max_edge);
    const auto rows = static_cast<std::uint32_t>((std::uint64_t{height} + max_edge - 1) / max_edge);
    pieces.reserve(std::size_t{columns} * rows);
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            const std::uint32_t x = column * max_edge;
            const std::uint32_t y = row * max_edge;
            pieces.push_back(
                {{}, x, y, std::min(max_edge, width - x), std::min(max_edge, height - y)});
        }
    }
    return pieces;
}

}  // namespace velto::gfx::gpu_renderer
