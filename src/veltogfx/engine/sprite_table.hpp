// SpriteTable: the engine's display copy of the sprites. The sprite world of the interpreter
// owns and moves them; the engine only records the last state it was told, one slot per 16-bit
// id, and builds from them the sorted draw items of each composed frame. A slot also serves as
// the sprite's shader binding record. Ids below kDenseSlots, the ones games mostly use, have
// fixed slots; a higher id gets its slot when a command first names it and loses it with
// DisableSprite.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx/renderer/renderer.hpp"
#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::gfx {

class TextureStore;
class LayerManager;

// The shader the interpreter registers at start; translucent sprites without a shader of their
// own get it, since the renderer applies sprite alpha on the sprite-shader path.
inline constexpr std::string_view kPassthroughShader = "__veltobasic_passthrough";

struct EngineSprite {
    std::string image;
    std::string tag;
    std::optional<std::string> shader;
    gfxproto::Vec2F origin{0.0f, 0.0f};
    gfxproto::Vec2F rotate_origin{0.5f, 0.5f};
    std::optional<gfxproto::BoxF> bbox;
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t frame = 0;
    float alpha = 1.0f;
    gfxproto::Vec2F scale{1.0f, 1.0f};
    float rotation = 0.0f;
    std::int32_t z_order = 0;
    std::uint32_t shader_tick = 0;
    bool enabled = false;
    bool visible = true;
    bool flip_x = false;
    bool flip_y = false;
    bool solid = false;
    std::uint8_t layer = 0;
};

// One sprite as a composed frame draws it. Origin and pivot are fractions of the drawn size;
// rotation is in degrees. The image name is valid until the sprite table changes.
struct SpriteDrawItem {
    std::string_view image;
    std::optional<TextureHandle> texture;  // what the image shows, found once a frame
    std::optional<std::uint32_t> frame_width;
    std::optional<std::uint32_t> frame_height;
    std::uint32_t image_width = 0;
    std::uint32_t image_height = 0;
    std::int32_t z_order = 0;
    float x = 0.0f;
    float y = 0.0f;
    float alpha = 1.0f;
    gfxproto::Vec2F scale{1.0f, 1.0f};
    float rotation = 0.0f;
    std::uint32_t frame = 0;  // the frame drawn, inside the grid
    float scroll_x = 0.0f;
    float scroll_y = 0.0f;
    gfxproto::Vec2F origin{};
    gfxproto::Vec2F rotate_origin{};
    std::uint16_t id = 0;
    bool flip_x = false;
    bool flip_y = false;
    std::uint8_t layer = 0;
};

class SpriteTable {
  public:
    static constexpr std::size_t kDenseSlots = 2048;

    // --- Commands ---
    void enable(std::uint16_t id);
    void disable(std::uint16_t id);
    void move(std::uint16_t id, float x, float y);
    void set_visible(std::uint16_t id, bool visible);
    void set_tag(std::uint16_t id, std::string tag);
    void set_alpha(Renderer& renderer, std::uint16_t id, float alpha);
    void set_sprite(Renderer& renderer, const TextureStore& textures,
                    const gfxproto::SetSprite& command);
    void apply_states(Renderer& renderer, const TextureStore& textures,
                      const std::vector<gfxproto::SpriteState>& states);

    // --- Bulk switches: enabled and visible off, the rest of each slot kept ---
    void switch_off_showing(std::string_view image);
    void switch_off_on_layer(std::uint8_t layer);
    void switch_off_off_layer_zero();

    // --- Shader bindings ---
    void bind_shader(std::uint16_t id, std::optional<std::string> shader);
    // Adds one frame to every bound slot's tick, in id order, and hands it to the renderer.
    void tick_shaders(Renderer& renderer);

    // --- Composition ---
    // The enabled, visible sprites with image data, by layer then z order, ties in id order;
    // frame composition draws them.
    void build_draw_items(const TextureStore& textures, const LayerManager& layers,
                          std::vector<SpriteDrawItem>& items) const;

    // The id's slot; null for a high id that no command has named since its last disable.
    [[nodiscard]] const EngineSprite* slot(std::uint16_t id) const;

  private:
    // The id's slot, made for a high id that has none.
    EngineSprite& at(std::uint16_t id);
    // Every slot in id order: the fixed ones, then the high ones.
    template <typename Each>
    void for_each_slot(Each&& each);
    template <typename Each>
    void for_each_slot(Each&& each) const;
    static void make_translucent(Renderer& renderer, std::uint16_t id, EngineSprite& slot,
                                 float alpha);

    std::array<EngineSprite, kDenseSlots> slots_{};
    std::map<std::uint16_t, EngineSprite> high_slots_;
    // Images that sprites named before the engine had them, each warned about once.
    std::set<std::string, std::less<>> missing_images_;
};

}  // namespace velto::gfx
