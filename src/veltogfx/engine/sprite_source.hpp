// SpriteSource: the engine sprites as frame composition reads them. The engine's sprite table
// answers it; composition only reads.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velto::gfx {

// One enabled, visible sprite with an image name. Origin and pivot are fractions of the drawn
// size; rotation is in degrees.
struct SpriteView {
    std::uint16_t id = 0;
    std::string_view image;  // valid until the sprite table changes
    std::uint8_t layer = 0;
    std::int32_t z_order = 0;
    float x = 0.0f;
    float y = 0.0f;
    float alpha = 1.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float rotation = 0.0f;
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    float pivot_x = 0.5f;
    float pivot_y = 0.5f;
    std::uint32_t frame = 0;
    bool flip_x = false;
    bool flip_y = false;
};

class SpriteSource {
  public:
    virtual ~SpriteSource() = default;
    // Appends the enabled, visible sprites with a non-empty image name, in sprite-table order.
    virtual void shown_sprites(std::vector<SpriteView>& out) const = 0;
};

}  // namespace velto::gfx
