// The value types that cross the `Renderer` interface: texture handles, window metrics,
// rectangles, points and colours, the shader argument maps and finished pixel reads. Pixel data
// is RGBA, 8 bits per channel, rows top to bottom, not premultiplied; positions are pixels with
// (0, 0) at the top left.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace velto::gfx {

// Names one texture or render target owned by the renderer. Issued from a counter that starts
// at 1; an id is never issued twice in a run, so a stale handle finds nothing.
struct TextureHandle {
    std::uint64_t id = 0;
    auto operator<=>(const TextureHandle&) const = default;
};

// "TextureHandle(5)".
[[nodiscard]] std::string debug_text(TextureHandle handle);

// Result of `create_window`: the window's inner size in physical pixels and where the logical
// screen lies inside it.
struct WindowMetrics {
    std::uint32_t physical_width = 0;
    std::uint32_t physical_height = 0;
    float viewport_x = 0.0f;
    float viewport_y = 0.0f;
    float viewport_scale = 1.0f;
    bool operator==(const WindowMetrics&) const = default;
};

// Where and how large the logical screen is drawn inside the window.
struct ViewportScale {
    float x_offset = 0.0f;
    float y_offset = 0.0f;
    float scale = 1.0f;
    bool operator==(const ViewportScale&) const = default;
};

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle of texels inside a texture (reads, copies, sources of screen draws).
struct TextureRegion {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const TextureRegion&) const = default;
};

// The source rectangle of a canvas draw, in texels of the source texture.
struct SourceRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const SourceRect&) const = default;
};

// A destination rectangle in pixels of the target (or of the logical screen).
struct DestRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const DestRect&) const = default;
};

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};

// Corners in the order top-left, top-right, bottom-left, bottom-right.
using Corners = std::array<Point, 4>;

// Red, green, blue, alpha from 0 to 1.
using ColorF = std::array<float, 4>;

using Pixels = std::vector<std::uint8_t>;

// The argument maps of the shader operations, keyed by parameter name.
using ShaderParams = std::map<std::string, float>;
using ShaderImageParams = std::map<std::string, TextureHandle>;
using ParamSlots = std::map<std::string, std::uint64_t>;  // slot index into `params`
using ImageBindings = std::map<std::string, std::uint32_t>;
using ParamDefaults = std::map<std::string, float>;

// A finished asynchronous pixel read: the pixels, or the error text of the read.
struct FinishedPixelRead {
    std::uint64_t request_id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::variant<Pixels, std::string> outcome;
};

// A tile-map screen draw: the map texture holds one tile id per cell (see
// `Renderer::create_tilemap_texture`), the tile set the tiles' pixels.
struct TileMapDraw {
    TextureHandle tileset;
    TextureHandle map;
    std::uint32_t map_width = 0;  // in tiles
    std::uint32_t map_height = 0;
    std::uint32_t tile_width = 0;  // in pixels
    std::uint32_t tile_height = 0;
    std::uint32_t tileset_width = 0;
    std::uint32_t tileset_height = 0;
    std::int32_t scroll_x = 0;
    std::int32_t scroll_y = 0;
    DestRect destination;           // logical pixels
    std::uint32_t time_ms = 0;      // selects animation frames
    std::vector<float> animations;  // eight floats per animation
    bool wrap_x = false;
    bool wrap_y = false;
};

// A layer texture drawn over the whole screen, shifted by the scroll and repeated along the
// wrapped axes.
struct LayerWrapDraw {
    TextureHandle texture;
    std::uint32_t texture_width = 0;
    std::uint32_t texture_height = 0;
    std::int32_t scroll_x = 0;
    std::int32_t scroll_y = 0;
    bool wrap_x = false;
    bool wrap_y = false;
    std::uint32_t destination_width = 0;
    std::uint32_t destination_height = 0;
};

// Draw calls and the operations batched into them, counted since a renderer was made.
struct DrawCounts {
    std::uint64_t draw_calls = 0;
    std::uint64_t batched = 0;
    bool operator==(const DrawCounts&) const = default;
};

}  // namespace velto::gfx

template <>
struct std::hash<velto::gfx::TextureHandle> {
    std::size_t operator()(velto::gfx::TextureHandle handle) const noexcept {
        return std::hash<std::uint64_t>{}(handle.id);
    }
};
