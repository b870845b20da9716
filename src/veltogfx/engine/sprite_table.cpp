#include "veltogfx/engine/sprite_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/texture_store.hpp"

namespace velto::gfx {

namespace {

constexpr float kAlphaEpsilon = 1.1920929e-7f;
constexpr float kDegrees = 0.017453292f;

// The scale that draws one frame of the image at w x h, when the image has data and a size.
std::optional<gfxproto::Vec2F> scale_for(const TextureStore& textures, std::string_view image,
                                         const gfxproto::Vec2F& target) {
    const ImageData* data = textures.image(image);
    if (data == nullptr) return std::nullopt;
    const float fw = static_cast<float>(data->frame_width.value_or(data->width));
    const float fh = static_cast<float>(data->frame_height.value_or(data->height));
    if (!(fw > 0.0f && fh > 0.0f)) return std::nullopt;
    return gfxproto::Vec2F{target.x / fw, target.y / fh};
}

std::uint32_t to_u32(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

std::int32_t to_i32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

bool has_grid(const std::optional<std::uint32_t>& w, const std::optional<std::uint32_t>& h) {
    return w && h && *w > 0 && *h > 0;
}

}  // namespace

void SpriteTable::make_translucent(Renderer& renderer, std::uint16_t id, EngineSprite& slot,
                                   float alpha) {
    if (alpha < 1.0f && !slot.shader) {
        (void)renderer.set_sprite_shader(id, kPassthroughShader, {}, {});
        slot.shader = std::string(kPassthroughShader);
    }
    renderer.set_sprite_shader_alpha(id, alpha);
}

void SpriteTable::enable(std::uint16_t id) {
    if (EngineSprite* slot = find(id)) slot->enabled = true;
}

// The renderer keeps a shader bound for the id; the slot forgets everything.
void SpriteTable::disable(std::uint16_t id) {
    if (EngineSprite* slot = find(id)) *slot = EngineSprite{};
}

void SpriteTable::move(std::uint16_t id, float x, float y) {
    if (EngineSprite* slot = find(id)) {
        slot->x = x;
        slot->y = y;
    }
}

void SpriteTable::set_visible(std::uint16_t id, bool visible) {
    if (EngineSprite* slot = find(id)) slot->visible = visible;
}

void SpriteTable::set_tag(std::uint16_t id, std::string tag) {
    if (EngineSprite* slot = find(id)) slot->tag = std::move(tag);
}

void SpriteTable::set_alpha(Renderer& renderer, std::uint16_t id, float alpha) {
    if (EngineSprite* slot = find(id)) {
        slot->alpha = alpha;
        make_translucent(renderer, id, *slot, alpha);
    }
}

void SpriteTable::set_sprite(Renderer& renderer, const TextureStore& textures,
                             const gfxproto::SetSprite& command) {
    std::optional<gfxproto::Vec2F> scale = command.scale;
    if (command.scale_to) {
        if (auto fitted = scale_for(textures, command.texture, *command.scale_to)) scale = fitted;
    }
    EngineSprite* slot = find(command.id);
    if (slot == nullptr) return;
    slot->enabled = true;
    slot->x = command.x;
    slot->y = command.y;
    slot->image = command.texture;
    if (command.frame) slot->frame = *command.frame;
    if (command.alpha) {
        const float previous = slot->alpha;
        slot->alpha = *command.alpha;
        if (std::fabs(*command.alpha - previous) > kAlphaEpsilon)
            make_translucent(renderer, command.id, *slot, *command.alpha);
    }
    if (scale) slot->scale = *scale;
    if (command.rotate) slot->rotation = *command.rotate;
    if (command.z_order) slot->z_order = *command.z_order;
    if (command.rotate_origin) slot->rotate_origin = *command.rotate_origin;
    if (command.layer) slot->layer = *command.layer;
    slot->flip_x = command.flip_x;
    slot->flip_y = command.flip_y;
    slot->visible = command.visible;
    slot->solid = command.solid;
    slot->bbox = command.bbox;
}

void SpriteTable::apply_states(Renderer& renderer, const TextureStore& textures,
                               const std::vector<gfxproto::SpriteState>& states) {
    for (const gfxproto::SpriteState& state : states) {
        EngineSprite* slot = find(state.id);
        if (slot == nullptr) continue;
        slot->enabled = true;
        slot->x = state.x;
        slot->y = state.y;
        if (state.alpha) {
            slot->alpha = *state.alpha;
            make_translucent(renderer, state.id, *slot, *state.alpha);
        }
        std::optional<gfxproto::Vec2F> fitted;
        if (state.scale_to)
            fitted =
                scale_for(textures, state.texture ? *state.texture : slot->image, *state.scale_to);
        if (fitted)
            slot->scale = *fitted;
        else if (state.scale)
            slot->scale = *state.scale;
        if (state.rotation) slot->rotation = *state.rotation;
        if (state.flip_x) slot->flip_x = *state.flip_x;
        if (state.flip_y) slot->flip_y = *state.flip_y;
        if (state.visible) slot->visible = *state.visible;
        if (state.frame) slot->frame = *state.frame;
        if (state.texture) slot->image = *state.texture;
        if (state.origin) slot->origin = *state.origin;
        if (state.rotate_origin) slot->rotate_origin = *state.rotate_origin;
    }
}

void SpriteTable::switch_off_showing(std::string_view image) {
    for (EngineSprite& slot : slots_)
        if (slot.enabled && slot.image == image) slot.enabled = slot.visible = false;
}

void SpriteTable::switch_off_on_layer(std::uint8_t layer) {
    for (EngineSprite& slot : slots_)
        if (slot.enabled && slot.layer == layer) slot.enabled = slot.visible = false;
}

void SpriteTable::switch_off_off_layer_zero() {
    for (EngineSprite& slot : slots_)
        if (slot.enabled && slot.layer != 0) slot.enabled = slot.visible = false;
}

void SpriteTable::bind_shader(std::uint16_t id, std::optional<std::string> shader) {
    if (EngineSprite* slot = find(id)) {
        slot->shader = std::move(shader);
        slot->shader_tick = 0;
    }
}

void SpriteTable::tick_shaders(Renderer& renderer) {
    for (std::size_t id = 0; id < kSlots; ++id) {
        EngineSprite& slot = slots_[id];
        if (!slot.shader) continue;
        if (slot.shader_tick < std::numeric_limits<std::uint32_t>::max()) ++slot.shader_tick;
        (void)renderer.update_sprite_shader_params(static_cast<std::uint16_t>(id), {},
                                                   slot.shader_tick);
    }
}

void SpriteTable::build_draw_items(const TextureStore& textures, const LayerManager& layers,
                                   std::vector<SpriteDrawItem>& items) const {
    items.clear();
    for (std::size_t id = 0; id < kSlots; ++id) {
        const EngineSprite& slot = slots_[id];
        if (!slot.enabled || !slot.visible || slot.image.empty()) continue;
        const ImageData* image = textures.image(slot.image);
        if (image == nullptr) continue;
        std::uint32_t frame = 0;
        if (has_grid(image->frame_width, image->frame_height)) {
            const std::uint64_t count = std::uint64_t{image->width / *image->frame_width} *
                                        (image->height / *image->frame_height);
            frame = slot.frame < count ? slot.frame : 0;
        }
        const LayerParams* params = layers.params(slot.layer);
        SpriteDrawItem item;
        item.image = slot.image;
        item.frame_width = image->frame_width;
        item.frame_height = image->frame_height;
        item.image_width = image->width;
        item.image_height = image->height;
        item.z_order = slot.z_order;
        item.x = slot.x;
        item.y = slot.y;
        item.alpha = slot.alpha;
        item.scale = slot.scale;
        item.rotation = slot.rotation;
        item.frame = frame;
        item.scroll_x = params ? static_cast<float>(params->scroll_x) : 0.0f;
        item.scroll_y = params ? static_cast<float>(params->scroll_y) : 0.0f;
        item.origin = slot.origin;
        item.rotate_origin = slot.rotate_origin;
        item.id = static_cast<std::uint16_t>(id);
        item.flip_x = slot.flip_x;
        item.flip_y = slot.flip_y;
        item.layer = slot.layer;
        items.push_back(item);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const SpriteDrawItem& a, const SpriteDrawItem& b) {
                         if (a.layer != b.layer) return a.layer < b.layer;
                         return a.z_order < b.z_order;
                     });
}

void draw_layer_sprites(Renderer& renderer, TextureStore& textures,
                        const std::vector<SpriteDrawItem>& items, std::uint8_t layer) {
    for (const SpriteDrawItem& item : items) {
        if (item.layer != layer) continue;
        std::optional<TextureHandle> texture = textures.render_target(item.image);
        if (!texture) texture = textures.sprite_texture(item.image);
        if (!texture) texture = textures.ensure_sprite_texture(renderer, item.image);
        if (!texture) continue;
        if (!renderer.has_sprite_shader(item.id)) {
            const float alpha = std::clamp(item.alpha * 255.0f, 0.0f, 255.0f);
            renderer.set_texture_alpha(*texture, static_cast<std::uint8_t>(alpha));
        }
        // A grid whose frames do not fit the image (width 0 or wider than it) draws the whole
        // image, as an image without a grid does.
        std::optional<TextureRegion> source;
        float base_w = static_cast<float>(item.image_width);
        float base_h = static_cast<float>(item.image_height);
        if (has_grid(item.frame_width, item.frame_height) &&
            *item.frame_width <= item.image_width) {
            const std::uint32_t fw = *item.frame_width, fh = *item.frame_height;
            const std::uint32_t columns = item.image_width / fw;
            source =
                TextureRegion{fw * (item.frame % columns), fh * (item.frame / columns), fw, fh};
            base_w = static_cast<float>(fw);
            base_h = static_cast<float>(fh);
        }
        const std::uint32_t w = to_u32(base_w * item.scale.x);
        const std::uint32_t h = to_u32(base_h * item.scale.y);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        const float px = item.x - item.scroll_x - item.origin.x * fw;
        const float py = item.y - item.scroll_y - item.origin.y * fh;
        renderer.set_current_sprite(item.id);
        if (item.flip_x || item.flip_y || std::fabs(item.rotation) > 0.0001f) {
            const float pivot_x = px + item.rotate_origin.x * fw;
            const float pivot_y = py + item.rotate_origin.y * fh;
            const float angle = item.rotation * kDegrees;
            const float c = std::cos(angle), s = std::sin(angle);
            auto turn = [&](float cx, float cy) {
                const float dx = cx - pivot_x, dy = cy - pivot_y;
                return Point{pivot_x + dx * c - dy * s, pivot_y + dx * s + dy * c};
            };
            const Corners corners{turn(px, py), turn(px + fw, py), turn(px, py + fh),
                                  turn(px + fw, py + fh)};
            const float u0 = item.flip_x ? 1.0f : 0.0f, u1 = 1.0f - u0;
            const float v0 = item.flip_y ? 1.0f : 0.0f, v1 = 1.0f - v0;
            const Corners uv{Point{u0, v0}, Point{u1, v0}, Point{u0, v1}, Point{u1, v1}};
            (void)renderer.queue_draw_texture_region(*texture, source, corners, uv);
        } else {
            (void)renderer.queue_draw_texture(*texture, source,
                                              DestRect{to_i32(px), to_i32(py), w, h});
        }
        renderer.set_current_sprite(std::nullopt);
    }
}

}  // namespace velto::gfx
