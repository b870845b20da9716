/*
 * Records sprite commands in per-id slots and turns the slots into a sorted draw list. Commands
 * reach their slot through at(), while bulk switches, shader ticks and composition walk the slots
 * with for_each_slot in ascending id order. Slots hold image names rather than image data, so
 * build_draw_items resolves the names against the TextureStore at composition time. Alpha and
 * shader ticks also go straight to the Renderer, keyed by the same id.
 */
#include "veltogfx/engine/sprite_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "veltobase/log.hpp"
#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/texture_store.hpp"

namespace velto::gfx {

namespace {

constexpr float kAlphaEpsilon = 1.1920929e-7f;

// The scale that draws one frame of the image at w x h, when the image has data and a size.
std::optional<gfxproto::Vec2F> scale_for(const TextureStore& textures, std::string_view image,
                                         const gfxproto::Vec2F& target) {
    const ImageData* data = textures.image(image);
    if (data == nullptr) return std::nullopt;
    const float fw = static_cast<float>(data->frame_width.value_or(data->width));
    const float fh = static_cast<float>(data->frame_height.value_or(data->height));
    // A 32 x 32 frame with a target of 64 x 16 gives a scale of 2 by 0.5; a zero size is refused
    // here because it would divide by zero.
    if (!(fw > 0.0f && fh > 0.0f)) return std::nullopt;
    return gfxproto::Vec2F{target.x / fw, target.y / fh};
}

bool has_grid(const std::optional<std::uint32_t>& w, const std::optional<std::uint32_t>& h) {
    return w && h && *w > 0 && *h > 0;
}

}  // namespace

// Using find rather than operator[] keeps a lookup from creating a slot. A fixed slot is returned
// even when no command has touched it, so a caller must check enabled and not just null.
const EngineSprite* SpriteTable::slot(std::uint16_t id) const {
    if (id < kDenseSlots) return &slots_[id];
    const auto found = high_slots_.find(id);
    return found == high_slots_.end() ? nullptr : &found->second;
}

EngineSprite& SpriteTable::at(std::uint16_t id) {
    if (id < kDenseSlots) return slots_[id];
    return high_slots_[id];
}

template <typename Each>
void SpriteTable::for_each_slot(Each&& each) {
    for (std::size_t id = 0; id < kDenseSlots; ++id)
        each(static_cast<std::uint16_t>(id), slots_[id]);
    // The map is sorted and holds only ids from kDenseSlots up, so ids keep ascending across both
    // loops. The callback must not erase the slot it is given.
    for (auto& [id, slot] : high_slots_) each(id, slot);
}

template <typename Each>
void SpriteTable::for_each_slot(Each&& each) const {
    for (std::size_t id = 0; id < kDenseSlots; ++id)
        each(static_cast<std::uint16_t>(id), slots_[id]);
    for (const auto& [id, slot] : high_slots_) each(id, slot);
}

void SpriteTable::make_translucent(Renderer& renderer, std::uint16_t id, EngineSprite& slot,
                                   float alpha) {
    // Only a sprite without a shader gets the passthrough, so a chosen effect is not replaced. The
    // passthrough stays bound when alpha later returns to 1.
    if (alpha < 1.0f && !slot.shader) {
        (void)renderer.set_sprite_shader(id, kPassthroughShader, {}, {});
        slot.shader = std::string(kPassthroughShader);
    }
    renderer.set_sprite_shader_alpha(id, alpha);
}

void SpriteTable::enable(std::uint16_t id) {
    at(id).enabled = true;
}

// The renderer keeps a shader bound for the id; the slot forgets everything.
void SpriteTable::disable(std::uint16_t id) {
    if (id < kDenseSlots)
        slots_[id] = EngineSprite{};
    else
        high_slots_.erase(id);
}

void SpriteTable::move(std::uint16_t id, float x, float y) {
    EngineSprite& slot = at(id);
    slot.x = x;
    slot.y = y;
}

void SpriteTable::set_visible(std::uint16_t id, bool visible) {
    at(id).visible = visible;
}

void SpriteTable::set_tag(std::uint16_t id, std::string tag) {
    at(id).tag = std::move(tag);
}

void SpriteTable::set_alpha(Renderer& renderer, std::uint16_t id, float alpha) {
    EngineSprite& slot = at(id);
    slot.alpha = alpha;
    make_translucent(renderer, id, slot, alpha);
}

void SpriteTable::set_sprite(Renderer& renderer, const TextureStore& textures,
                             const gfxproto::SetSprite& command) {
    // scale_to wins over scale, but when the image is not loaded or has no size the plain scale is
    // still used; with neither, the slot keeps the scale it had.
    std::optional<gfxproto::Vec2F> scale = command.scale;
    if (command.scale_to) {
        if (auto fitted = scale_for(textures, command.texture, *command.scale_to)) scale = fitted;
    }
    EngineSprite* slot = &at(command.id);
    slot->enabled = true;
    slot->x = command.x;
    slot->y = command.y;
    slot->image = command.texture;
    // Such a sprite shows nothing; saying so once per name keeps a busy game's log readable.
    if (!command.texture.empty() && textures.image(command.texture) == nullptr &&
        missing_images_.insert(command.texture).second)
        log::warning("[veltogfx]", "Sprite image '" + command.texture +
                                       "' is not loaded: sprites that show it draw nothing");
    if (command.frame) slot->frame = *command.frame;
    if (command.alpha) {
        // Read before the slot is overwritten: repeating alpha 0.5 on a slot that already has 0.5
        // makes no renderer call.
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
    // Unlike the optional fields above, these five are replaced by every command.
    slot->flip_x = command.flip_x;
    slot->flip_y = command.flip_y;
    slot->visible = command.visible;
    slot->solid = command.solid;
    slot->bbox = command.bbox;
}

void SpriteTable::apply_states(Renderer& renderer, const TextureStore& textures,
                               const std::vector<gfxproto::SpriteState>& states) {
    for (const gfxproto::SpriteState& state : states) {
        EngineSprite* slot = &at(state.id);
        slot->enabled = true;
        slot->x = state.x;
        slot->y = state.y;
        if (state.alpha) {
            // Unlike set_sprite, this passes the alpha on even when it is unchanged.
            slot->alpha = *state.alpha;
            make_translucent(renderer, state.id, *slot, *state.alpha);
        }
        std::optional<gfxproto::Vec2F> fitted;
        // The state's own texture is measured if it brings one, since slot->image still holds the
        // old name until further down.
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
    // Slots keep names as the commands spelled them, so both sides are folded; the direct
    // comparison first spares folding a name that already matches.
    const std::string name = fold_image_name(image);
    for_each_slot([&](std::uint16_t, EngineSprite& slot) {
        // With visible off as well, a later enable() alone does not bring the sprite back; a
        // command that sets visible is needed too.
        if (slot.enabled && (slot.image == name || fold_image_name(slot.image) == name))
            slot.enabled = slot.visible = false;
    });
}

void SpriteTable::switch_off_on_layer(std::uint8_t layer) {
    for_each_slot([&](std::uint16_t, EngineSprite& slot) {
        if (slot.enabled && slot.layer == layer) slot.enabled = slot.visible = false;
    });
}

void SpriteTable::switch_off_off_layer_zero() {
    for_each_slot([](std::uint16_t, EngineSprite& slot) {
        if (slot.enabled && slot.layer != 0) slot.enabled = slot.visible = false;
    });
}

void SpriteTable::bind_shader(std::uint16_t id, std::optional<std::string> shader) {
    EngineSprite& slot = at(id);
    slot.shader = std::move(shader);
    // Restarting at 0 means the next tick_shaders hands the new shader tick 1.
    slot.shader_tick = 0;
}

void SpriteTable::tick_shaders(Renderer& renderer) {
    for_each_slot([&](std::uint16_t id, EngineSprite& slot) {
        // Enabled and visible are not looked at, so a hidden sprite's shader keeps counting.
        if (!slot.shader) return;
        // The tick holds at its maximum instead of wrapping to 0, which would make shader time
        // jump back.
        if (slot.shader_tick < std::numeric_limits<std::uint32_t>::max()) ++slot.shader_tick;
        (void)renderer.update_sprite_shader_params(id, {}, slot.shader_tick);
    });
}

void SpriteTable::build_draw_items(const TextureStore& textures, const LayerManager& layers,
                                   std::vector<SpriteDrawItem>& items) const {
    items.clear();
    // Sprites mostly share a few images: a run of one name looks its image up once.
    std::optional<std::string_view> last_name;
    const ImageData* image = nullptr;
    for_each_slot([&](std::uint16_t id, const EngineSprite& slot) {
        if (!slot.enabled || !slot.visible || slot.image.empty()) return;
        if (last_name != std::string_view(slot.image)) {
            image = textures.image(slot.image);
            last_name = slot.image;
        }
        if (image == nullptr) return;
        std::uint32_t frame = 0;
        if (has_grid(image->frame_width, image->frame_height)) {
            // A 100 x 64 image with 32 x 32 frames has 3 x 2 = 6 whole frames: frame 5 is kept,
            // frame 6 falls back to 0. A frame larger than the image gives a count of 0 and so
            // frame 0.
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
        item.id = id;
        item.flip_x = slot.flip_x;
        item.flip_y = slot.flip_y;
        item.layer = slot.layer;
        items.push_back(item);
    });
    // Items arrive in id order, and a stable sort keeps that order for equal layer and z order, so
    // overlapping sprites do not swap between frames. Layer decides first: layer 1 with z -5 comes
    // after layer 0 with z 100.
    std::stable_sort(items.begin(), items.end(),
                     [](const SpriteDrawItem& a, const SpriteDrawItem& b) {
                         if (a.layer != b.layer) return a.layer < b.layer;
                         return a.z_order < b.z_order;
                     });
}

}  // namespace velto::gfx
