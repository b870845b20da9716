// A small CPU rasteriser for the software renderer: the canvas operations drawn into an RGBA
// image as the GPU renderer draws them (colours blended source-over, clears replacing, texture
// draws sampled at texel centres with the texture's alpha), and the screen passes of a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "veltogfx/renderer/draw_recorder.hpp"
#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx::test {

using Rgba = std::array<std::uint8_t, 4>;

// The pixel at (x, y) of an RGBA image of `size`; the place must lie inside it.
[[nodiscard]] Rgba pixel_at(const Pixels& pixels, Size size, std::uint32_t x, std::uint32_t y);

// An image being drawn into: width x height x 4 bytes, rows top first.
struct RgbaImage {
    Size size;
    Pixels* pixels = nullptr;
};

// A texture as drawing reads it.
struct SourceImage {
    Size size;
    const Pixels* pixels = nullptr;
    std::uint8_t alpha = 255;  // the texture's opacity
    bool blend = true;         // the texture's own flag, which screen draws use
};

using TextureLookup = std::function<std::optional<SourceImage>(TextureHandle)>;

// Draws the recorded operations into `target` (the texture `target_handle`), in order. An
// operation that samples the target itself reads a copy taken just before it.
void draw_ops(const std::vector<DrawOp>& ops, TextureHandle target_handle, RgbaImage target,
              const TextureLookup& textures);

// --- Screen passes ---
// The whole image becomes the colour, opaque.
void clear_opaque(RgbaImage target, const ColorF& color);
// The source part of the texture (all of it when absent) into the destination.
void draw_texture(RgbaImage target, const SourceImage& texture, std::optional<SourceRect> source,
                  DestRect destination, bool blend);
// The source part onto a quadrilateral (corners top-left, top-right, bottom-left, bottom-right).
void draw_texture_quad(RgbaImage target, const SourceImage& texture,
                       std::optional<SourceRect> source, const Corners& corners,
                       const Corners& texture_coords, bool blend);
// A tile map computed per pixel over the destination.
void draw_tile_map(RgbaImage target, const SourceImage& tileset, const SourceImage& map,
                   const TileMapDraw& draw);
// A layer over the whole target, shifted by the scroll and repeated along the wrapped axes.
void draw_layer_wrap(RgbaImage target, const SourceImage& layer, const LayerWrapDraw& draw);

}  // namespace velto::gfx::test
