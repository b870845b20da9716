/*
 * Decides whether a tile map can be shown from one ready-made picture, what that picture depends
 * on and which quad shows it. The size from cacheable_picture is what cached_map_quad scales its
 * texture coordinates by, and the frames from settled_animation_frames go into the key. Nothing
 * here keeps state: results follow from the arguments alone, and two equal keys stand for the same
 * picture.
 */
#include "veltogfx/gpu_renderer/tile_map_cache.hpp"

#include <algorithm>
#include <cmath>

namespace velto::gfx::gpu_renderer {
namespace {

// The tile-map parameters read here (see `tilemap_params`).
constexpr std::size_t kScrollX = 0, kScrollY = 1, kTileWidth = 2, kTileHeight = 3, kMapWidth = 4,
                      kMapHeight = 5, kTilesetWidth = 6, kTilesetHeight = 7, kTime = 8,
                      kAnimations = 9, kWrapX = 14, kWrapY = 15, kAnimationTable = 16;

// One axis of the quad: where it lies on the screen (logical pixels) and in the picture (0 to 1,
// or beyond while wrapping).
struct Span {
    double screen_from, screen_to;
    double picture_from, picture_to;
};

std::optional<Span> span(std::int64_t position, std::int64_t length, std::int64_t scroll, bool wrap,
                         std::int64_t size) {
    // Also keeps the remainder and the divisions below from dividing by zero.
    if (length <= 0 || size <= 0) return std::nullopt;
    const auto along = [size](std::int64_t x) { return double(x) / double(size); };
    if (wrap) {
        // Adding size before the second remainder brings a negative scroll into range: scroll -10
        // with size 64 starts at 54, and a length of 100 then runs from 54/64 to 154/64.
        const std::int64_t start = ((scroll % size) + size) % size;
        return Span{double(position), double(position + length), along(start),
                    along(start + length)};
    }
    // Clips to the picture, then shifts the screen edges to match. Position 10, length 100, scroll
    // -20 and size 50 give picture 0 to 1 on screen 30 to 80.
    const std::int64_t from = std::max<std::int64_t>(scroll, 0);
    const std::int64_t to = std::min(scroll + length, size);
    if (to <= from) return std::nullopt;
    return Span{double(position + from - scroll), double(position + to - scroll), along(from),
                along(to)};
}

}  // namespace

std::optional<Size> cacheable_picture(const ParamArray& params, std::uint32_t max_edge) {
    const auto whole = [](float value) {
        // NaN fails these comparisons, and the upper bound keeps each product below within 2^32.
        return value >= 1.0f && value <= 65536.0f && value == std::floor(value);
    };
    for (const std::size_t i : {kTileWidth, kTileHeight, kMapWidth, kMapHeight}) {
        if (!whole(params[i])) return std::nullopt;
    }
    const auto width = std::uint64_t(params[kTileWidth]) * std::uint64_t(params[kMapWidth]);
    const auto height = std::uint64_t(params[kTileHeight]) * std::uint64_t(params[kMapHeight]);
    // The sides must be tested first: two sides of 2^32 would multiply to 0 in 64 bits. Once both
    // are within max_edge, the product cannot overflow and the narrowing below loses nothing.
    if (width > max_edge || height > max_edge || width * height > kMaxCachedTexels) {
        return std::nullopt;
    }
    return Size{std::uint32_t(width), std::uint32_t(height)};
}

std::optional<std::array<std::int32_t, 6>> settled_animation_frames(const ParamArray& params) {
    std::array<std::int32_t, 6> frames;
    frames.fill(-1);
    const double time = params[kTime];
    // Well beyond the f32 error of the shader's remainder and quotient at this time.
    const double margin = 2.0 + time * 0x1p-20;
    // Raised to 0 before the cast, as converting a negative float to an unsigned type is
    // undefined, then capped at the six slots of `frames`.
    const auto count = std::min<std::size_t>(std::size_t(std::max(params[kAnimations], 0.0f)), 6);
    for (std::size_t k = 0; k < count; ++k) {
        const double frame_time = params[kAnimationTable + 8 * k + 1];
        const double frame_count = std::trunc(params[kAnimationTable + 8 * k + 2]);
        // Such an animation keeps its -1 and does not stop the others from settling.
        if (frame_count <= 0.0 || frame_time <= 0.0) continue;
        const double into_frame = std::fmod(time, frame_time);
        // One animation near a change refuses the whole map. With a frame time of 100, time 1501
        // is 1 past a change and gives none, while 1534 is 34 past it and settles.
        if (into_frame < margin || frame_time - into_frame < margin) return std::nullopt;
        // Wraps over the full cycle, then truncates: time 1534 with 4 frames of 100 leaves 334, so
        // frame 3.
        frames[k] = std::int32_t(std::fmod(time, frame_time * frame_count) / frame_time);
    }
    return frames;
}

TileMapCacheKey tile_map_cache_key(const present_item::TileMap& draw, std::uint64_t map_stamp,
                                   std::uint64_t tileset_stamp, const ColorF* clear_under,
                                   const std::array<std::int32_t, 6>& frames) {
    const ParamArray& p = draw.params;
    // Scroll, wrapping and destination are left out because cached_map_quad applies them, so a
    // scrolling map keeps its picture. Time counts only through `frames`.
    TileMapCacheKey key{draw.map,
                        draw.tileset,
                        map_stamp,
                        tileset_stamp,
                        {p[kTileWidth], p[kTileHeight], p[kMapWidth], p[kMapHeight],
                         p[kTilesetWidth], p[kTilesetHeight]}};
    key.animation_count = p[kAnimations];
    // Whatever does not apply keeps its default, so that passed frames or a clear colour without
    // effect cannot make two keys differ.
    if (key.animation_count != 0.0f) {
        std::copy_n(p.begin() + kAnimationTable, key.animation_table.size(),
                    key.animation_table.begin());
        key.animation_frames = frames;
    } else if (clear_under != nullptr) {
        key.over_clear = true;
        key.clear = *clear_under;
    }
    return key;
}

bool batch_draws_nothing(const ScreenFrame& frame, const screen_draw::Batch& batch) {
    for (const DrawRange& range : batch.ranges) {
        // Answers false wherever the effect cannot be told from the triangles alone. A batch
        // without ranges counts as drawing nothing.
        if (range.layer || range.sprite) return false;
        const std::size_t end = std::size_t{range.first_index} + range.index_count;
        if (end > frame.indices.size()) return false;
        for (std::size_t i = range.first_index; i + 2 < end; i += 3) {
            const TexturedVertex& a = frame.vertices.at(frame.indices[i]);
            const TexturedVertex& b = frame.vertices.at(frame.indices[i + 1]);
            const TexturedVertex& c = frame.vertices.at(frame.indices[i + 2]);
            // Compares the two halves of the cross product, which are equal when the corners lie
            // on one line. A NaN compares unequal and so counts as drawing.
            if ((b.x - a.x) * (c.y - a.y) != (b.y - a.y) * (c.x - a.x)) return false;
        }
    }
    return true;
}

std::optional<std::array<float, 16>> cached_map_quad(const DestRect& destination,
                                                     const ParamArray& params, Size picture,
                                                     Size logical) {
    if (logical.width == 0 || logical.height == 0) return std::nullopt;
    // The cast drops the fraction of the scroll toward zero, so 10.7 scrolls by 10 texels.
    const auto x = span(destination.x, destination.width, std::int64_t(params[kScrollX]),
                        params[kWrapX] > 0.5f, picture.width);
    const auto y = span(destination.y, destination.height, std::int64_t(params[kScrollY]),
                        params[kWrapY] > 0.5f, picture.height);
    if (!x || !y) return std::nullopt;
    const auto clip_x = [&](double v) { return float(v / logical.width * 2.0 - 1.0); };
    // Flipped, as clip space points up while screen y points down: on a screen 600 high, y = 150
    // becomes 0.5.
    const auto clip_y = [&](double v) { return float(1.0 - v / logical.height * 2.0); };
    const float left = clip_x(x->screen_from), right = clip_x(x->screen_to);
    const float top = clip_y(y->screen_from), bottom = clip_y(y->screen_to);
    const auto u0 = float(x->picture_from), u1 = float(x->picture_to);
    const auto v0 = float(y->picture_from), v1 = float(y->picture_to);
    // Corners run top left, top right, bottom right, bottom left.
    return std::array<float, 16>{left,  top,    u0, v0, right, top,    u1, v0,
                                 right, bottom, u1, v1, left,  bottom, u0, v1};
}

}  // namespace velto::gfx::gpu_renderer
