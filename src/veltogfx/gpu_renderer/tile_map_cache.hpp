// The picture of a still tile map kept in a texture of the whole map, so that a frame shows it as
// one textured quad (one texel read per pixel, like a sprite) instead of working out the tile of
// every pixel again (a map cell read, then a tile-set read). Only the pure parts live here: what
// a picture depends on, which maps get one, and the quad that shows it scrolled and wrapped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "veltogfx/gpu/handles.hpp"
#include "veltogfx/gpu_renderer/present_list.hpp"
#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx::gpu_renderer {

// Everything a cached picture was made from; the picture is stale as soon as any of it differs.
// The map's cells and the tile set's texels count through their textures' `contents_stamp`,
// which every write to a texture advances (update, region and pixel writes, copies, drawing
// into it); the tile size, the tile-set size (and so the tiles per row) and the map size come
// from the draw's parameters; a map drawn straight over the frame's clear colour is cached
// already blended over that colour. A map with animations keeps its picture while every
// animation shows the frame it showed when the picture was made (its table and frames count).
struct TileMapCacheKey {
    TextureHandle map{};
    TextureHandle tileset{};
    std::uint64_t map_stamp = 0;
    std::uint64_t tileset_stamp = 0;
    // Tile width and height, map width and height (tiles), tile-set width and height.
    std::array<float, 6> layout{};
    bool over_clear = false;
    ColorF clear{};  // zero unless `over_clear`
    float animation_count = 0.0f;
    std::array<float, 48> animation_table{};
    std::array<std::int32_t, 6> animation_frames{};  // -1 for an animation that does not act

    bool operator==(const TileMapCacheKey&) const = default;
};

// One map's picture: a texture of the whole map and the bind group that shows it (an alpha of 1,
// the texture, the repeating sampler). `built` once the texture holds the picture of `key`.
struct TileMapCacheEntry {
    TileMapCacheKey key;
    bool built = false;
    gpu::Texture texture;
    gpu::TextureView view;
    gpu::Buffer alpha_uniform;
    gpu::BindGroup bind_group;
    std::uint32_t width = 0, height = 0;
};

// Pictures larger than this many texels (16 MiB) are not kept; such maps draw tile by tile.
inline constexpr std::uint64_t kMaxCachedTexels = 4u << 20;
// At most this many maps keep a picture at a time; further maps draw tile by tile.
inline constexpr std::size_t kMaxCachedMaps = 8;

// The size of the whole map's picture (map size times tile size) when a draw with these
// parameters can be shown from one: whole sizes of at least 1, each side within `max_edge` and
// the whole within `kMaxCachedTexels`.
[[nodiscard]] std::optional<Size> cacheable_picture(const ParamArray& params,
                                                    std::uint32_t max_edge);

// The frame each of the draw's animations shows at its time (-1 for one that does not act), as
// the map's shader picks it; none when the time lies so close to a change of frame of any of
// them that the shader's f32 arithmetic might see it on the other side.
[[nodiscard]] std::optional<std::array<std::int32_t, 6>> settled_animation_frames(
    const ParamArray& params);

// Without `frames` for a map without animations. Maps with animations are never taken as over
// the clear: the shader that blends over it keeps the colour where the animation table starts.
[[nodiscard]] TileMapCacheKey tile_map_cache_key(const present_item::TileMap& draw,
                                                 std::uint64_t map_stamp,
                                                 std::uint64_t tileset_stamp,
                                                 const ColorF* clear_under,
                                                 const std::array<std::int32_t, 6>& frames);

// The quad that shows a `picture`-sized map picture on the destination of a draw, scrolled by
// the draw's scroll: positions in clip space of the `logical` screen, then texture coordinates,
// four vertices as `update_viewport_quad` takes them. Along a wrapping axis the quad covers the
// whole destination and its coordinates run past 1 (the picture is sampled repeating); along
// any other it covers only the part of the destination the map lies under. None when that part
// is empty.
// Whether a screen batch leaves the screen as it was, so that a map drawn next still lies right
// over the clear colour: none of its ranges goes through a shader and none of its triangles has
// any area (a blank layer keeps its place in the frame as a quad without area).
[[nodiscard]] bool batch_draws_nothing(const ScreenFrame& frame, const screen_draw::Batch& batch);

[[nodiscard]] std::optional<std::array<float, 16>> cached_map_quad(const DestRect& destination,
                                                                   const ParamArray& params,
                                                                   Size picture, Size logical);

}  // namespace velto::gfx::gpu_renderer
