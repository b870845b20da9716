// Frame composition: once per render_frame, the engine's state becomes the renderer's list of
// queued screen draws, in painter's order: an opaque black clear, then every layer from the
// lowest id up with its texture, its tile map and its sprites, the virtual gamepad's overlay
// (layer 255) last. Drawing is already inside the layer textures; composition only places
// textures. The sprites are the engine's sprite table, sorted by layer then z order. It keeps
// nothing between frames but its scratch lists.
#pragma once

#include <cstdint>
#include <vector>

#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/sprite_table.hpp"

namespace velto::gfx {

class GfxEngine;

class FrameRenderer {
  public:
    void compose_frame(GfxEngine& engine);

  private:
    void compose_overlay(GfxEngine& engine);
    void compose_tile_map(GfxEngine& engine, LayerId id, const LayerParams& params);
    void compose_sprite(GfxEngine& engine, const SpriteDrawItem& sprite);

    std::vector<SpriteDrawItem> sprites_;  // built from the sprite table once per frame
    std::vector<std::pair<LayerId, LayerParams>> layers_;
};

}  // namespace velto::gfx
