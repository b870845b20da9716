// Small records inside graphics commands and events: pairs, rectangles, points, vertices, tile
// animations, sprite states and the screen transition kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veltobase/record_fields.hpp"

namespace velto::gfxproto {

// A pair (x, y) of f32: scales, origins, target sizes.
struct Vec2F {
    float x = 0;
    float y = 0;
    static constexpr bool renders_as_tuple = true;
    VELTO_FIELDS(Vec2F, x, y);
};

// A rectangle of pixel corners.
struct RectI {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    VELTO_FIELDS(RectI, x1, y1, x2, y2);
};

// A box of f32 corners (sprite bounding boxes).
struct BoxF {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    VELTO_FIELDS(BoxF, x1, y1, x2, y2);
};

// An integer point of a mutation's coordinates.
struct PointI64 {
    std::int64_t x = 0;
    std::int64_t y = 0;
    static constexpr bool renders_as_tuple = true;
    VELTO_FIELDS(PointI64, x, y);
};

// A point of f64 (behaviour paths and origins).
struct PointF64 {
    double x = 0;
    double y = 0;
    static constexpr bool renders_as_tuple = true;
    VELTO_FIELDS(PointF64, x, y);
};

// A polygon vertex with optional texture coordinates.
struct Vertex {
    float x = 0;
    float y = 0;
    std::optional<float> u{};
    std::optional<float> v{};
    VELTO_FIELDS(Vertex, x, y, u, v);
};

// One animated tile of a tile map.
struct TileAnimation {
    std::vector<std::int32_t> frames{};  // tile ids shown in turn
    std::uint32_t base_tile = 0;       // the tile id that animates
    std::uint32_t frame_time_ms = 0;
    VELTO_FIELDS(TileAnimation, frames, base_tile, frame_time_ms);
};

// One sprite's state as the sprite world sends it; absent fields leave the sprite unchanged.
struct SpriteState {
    std::uint16_t id = 0;
    float x = 0;
    float y = 0;
    std::optional<std::string> texture{};
    std::optional<std::uint32_t> frame{};
    std::optional<float> alpha{};
    std::optional<float> rotation{};
    std::optional<Vec2F> scale{};
    std::optional<Vec2F> rotate_origin{};
    std::optional<Vec2F> origin{};
    std::optional<bool> flip_x{};
    std::optional<bool> flip_y{};
    std::optional<bool> visible{};
    // Filled by the sprite world for the engine only; it never travels on the wire.
    std::optional<Vec2F> scale_to{};
    VELTO_FIELDS(SpriteState, id, x, y, texture, frame, alpha, rotation, scale, rotate_origin,
                 origin, flip_x, flip_y, visible, scale_to);
};

// The screen transition of a Cls.
enum class TransitionKind : std::uint8_t {
    Fade = 0,
    Melt = 1,
    Block = 2,
    Dissolve = 3,
    WipeX = 4,
    WipeY = 5
};
constexpr std::uint32_t enum_value_count(TransitionKind) {
    return 6;
}

}  // namespace velto::gfxproto
