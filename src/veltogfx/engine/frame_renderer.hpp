// Frame composition: once per render_frame, the engine's state becomes the renderer's list of
// queued screen draws, in painter's order: an opaque black clear, then every layer from the
// lowest id up with its texture, its tile map and its sprites, the virtual gamepad's overlay
// (layer 255) last. Drawing is already inside the layer textures; composition only places
// textures. It keeps nothing between frames but its scratch lists.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/sprite_source.hpp"

namespace velto::gfx {

class GfxEngine;

// A shown sprite with what its image says about it, ready to draw.
struct SpriteDraw {
    const SpriteView* sprite = nullptr;
    std::optional<std::uint32_t> frame_width;
    std::optional<std::uint32_t> frame_height;
    std::uint32_t texture_width = 0;
    std::uint32_t texture_height = 0;
    std::int32_t scroll_x = 0;  // of the sprite's layer
    std::int32_t scroll_y = 0;
    std::uint32_t frame = 0;  // 0 when the sprite's frame lies outside the sheet
};

class FrameRenderer {
  public:
    void compose_frame(GfxEngine& engine);

  private:
    void build_sprite_draws(GfxEngine& engine);
    void compose_overlay(GfxEngine& engine);
    void compose_tile_map(GfxEngine& engine, LayerId id, const LayerParams& params);
    void compose_sprite(GfxEngine& engine, const SpriteDraw& draw);

    std::vector<SpriteView> shown_;
    std::vector<SpriteDraw> draws_;
    std::vector<std::pair<LayerId, LayerParams>> layers_;
};

}  // namespace velto::gfx
