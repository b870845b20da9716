// The sprite table: creating, placing, changing and asking about sprites, and image sizes.
#include <mutex>
#include <set>

#include "veltobase/unicode_case.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

// The sprite's position plus its parents', each sprite of a parent loop counted once and a
// missing parent adding nothing.
std::pair<double, double> world_position(const SpriteTable& sprites, std::uint16_t id) {
    std::set<std::uint16_t> visited;
    double x = 0, y = 0;
    std::optional<std::uint16_t> at = id;
    while (at && visited.insert(*at).second) {
        const auto found = sprites.find(*at);
        if (found == sprites.end()) break;
        x += found->second.x;
        y += found->second.y;
        at = found->second.parent;
    }
    return {x, y};
}

}  // namespace

std::pair<double, double> SpriteWorld::frame_size(const std::string& image) const {
    std::shared_lock lock(image_sizes_lock_);
    const auto found = image_sizes_.find(image);
    if (found == image_sizes_.end()) return {0, 0};
    return {found->second.first, found->second.second};
}

void SpriteWorld::create_sprite(std::uint16_t id, double x, double y, std::string_view image,
                                std::optional<std::uint32_t> frame) {
    SpriteRecord record;
    record.image = std::string(image);
    std::tie(record.width, record.height) = frame_size(record.image);
    record.frame = frame;
    record.x = record.base_x = x;
    record.y = record.base_y = y;
    std::unique_lock lock(sprites_lock_);
    sprites_.insert_or_assign(id, std::move(record));
}

bool SpriteWorld::update_sprite(std::uint16_t id, double x, double y, std::string_view image,
                                std::optional<std::uint32_t> frame) {
    const auto [width, height] = frame_size(std::string(image));
    std::unique_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return false;
    SpriteRecord& sprite = found->second;
    if (sprite.parent) {
        const auto [px, py] = world_position(sprites_, *sprite.parent);
        x -= px;
        y -= py;
    }
    sprite.x = sprite.base_x = x;
    sprite.y = sprite.base_y = y;
    sprite.width = width;
    sprite.height = height;
    sprite.image = std::string(image);
    sprite.frame = frame;
    return true;
}

void SpriteWorld::remove_sprite(std::uint16_t id) {
    std::unique_lock lock(sprites_lock_);
    sprites_.erase(id);
}

void SpriteWorld::set_position(std::uint16_t id, double x, double y) {
    edit_sprite(id, [&](SpriteRecord& s) {
        s.x = s.base_x = x;
        s.y = s.base_y = y;
    });
}

void SpriteWorld::set_parent(std::uint16_t id, std::optional<std::uint16_t> parent) {
    if (parent == id) return;
    std::unique_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return;
    auto [wx, wy] = world_position(sprites_, id);
    if (parent) {
        const auto [px, py] = world_position(sprites_, *parent);
        wx -= px;
        wy -= py;
    }
    SpriteRecord& sprite = found->second;
    sprite.x = sprite.base_x = wx;
    sprite.y = sprite.base_y = wy;
    sprite.parent = parent;
}

void SpriteWorld::set_tag(std::uint16_t id, std::string_view tag) {
    edit_sprite(id, [&](SpriteRecord& s) { s.tag = std::string(tag); });
}

void SpriteWorld::set_visible(std::uint16_t id, bool visible) {
    edit_sprite(id, [&](SpriteRecord& s) { s.visible = visible; });
}

void SpriteWorld::set_scale(std::uint16_t id, double scale_x, double scale_y) {
    edit_sprite(id, [&](SpriteRecord& s) {
        s.scale_x = scale_x;
        s.scale_y = scale_y;
    });
}

void SpriteWorld::set_bbox(std::uint16_t id, std::optional<std::array<double, 4>> bbox) {
    edit_sprite(id, [&](SpriteRecord& s) { s.bbox = bbox; });
}

void SpriteWorld::set_solid(std::uint16_t id, bool solid) {
    edit_sprite(id, [&](SpriteRecord& s) { s.solid = solid; });
}

void SpriteWorld::set_solid_with(std::uint16_t id, std::vector<std::string> tags) {
    edit_sprite(id, [&](SpriteRecord& s) { s.solid_with = std::move(tags); });
}

void SpriteWorld::set_layer(std::uint16_t id, std::uint8_t layer) {
    edit_sprite(id, [&](SpriteRecord& s) { s.layer = layer; });
}

void SpriteWorld::set_meta(std::uint16_t id, std::optional<std::string_view> key, Value value) {
    edit_sprite(id, [&](SpriteRecord& s) {
        if (key)
            s.meta_map.insert_or_assign(std::string(*key), std::move(value));
        else
            s.meta = std::move(value);
    });
}

bool SpriteWorld::has_sprite(std::uint16_t id) const {
    std::shared_lock lock(sprites_lock_);
    return sprites_.contains(id);
}

std::optional<SpriteRecord> SpriteWorld::get_sprite(std::uint16_t id) const {
    std::shared_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    return found->second;
}

std::optional<SpriteBox> SpriteWorld::sprite_bounds(std::uint16_t id) const {
    std::shared_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    const SpriteRecord& s = found->second;
    const auto [wx, wy] = world_position(sprites_, id);
    const double w = s.width * s.scale_x;
    const double h = s.height * s.scale_y;
    return SpriteBox{wx - s.origin_x * w, wy - s.origin_y * h, w, h, s.visible};
}

std::size_t SpriteWorld::sprite_count() const {
    std::shared_lock lock(sprites_lock_);
    return sprites_.size();
}

std::vector<std::uint16_t> SpriteWorld::sprites_with_tag(std::string_view tag) const {
    std::shared_lock lock(sprites_lock_);
    std::vector<std::uint16_t> out;
    for (const auto& [id, sprite] : sprites_)
        if (sprite.tag == tag) out.push_back(id);
    return out;
}

std::optional<std::uint16_t> SpriteWorld::next_free_id() const {
    std::shared_lock lock(sprites_lock_);
    std::uint16_t id = 0;
    for (auto it = sprites_.begin(); it != sprites_.end() && it->first == id; ++it) ++id;
    if (id >= kProgramSpriteIds) return std::nullopt;
    return id;
}

std::optional<Value> SpriteWorld::get_meta(std::uint16_t id,
                                           std::optional<std::string_view> key) const {
    std::shared_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    const SpriteRecord& s = found->second;
    if (!key) return s.meta;
    const auto value = s.meta_map.find(std::string(*key));
    if (value == s.meta_map.end()) return std::nullopt;
    return value->second;
}

bool SpriteWorld::has_behavior(std::uint16_t id, std::string_view name) const {
    const std::string wanted = unicode::to_upper(name);
    std::shared_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return false;
    for (const std::string& attached : found->second.behavior_names)
        if (unicode::to_upper(attached) == wanted) return true;
    return false;
}

std::vector<std::string> SpriteWorld::behavior_names(std::uint16_t id) const {
    std::shared_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return {};
    return found->second.behavior_names;
}

void SpriteWorld::remove_behavior(std::uint16_t id, std::string_view name) {
    edit_sprite(id, [&](SpriteRecord& s) { std::erase(s.behavior_names, name); });
}

SpriteTable SpriteWorld::clone_sprites() const {
    std::shared_lock lock(sprites_lock_);
    return sprites_;
}

WorldSnapshot SpriteWorld::snapshot() const {
    std::shared_lock sprites(sprites_lock_);
    std::shared_lock boundaries(boundaries_lock_);
    return WorldSnapshot{sprites_, boundaries_};
}

void SpriteWorld::restore_snapshot(WorldSnapshot snapshot) {
    {
        std::unique_lock lock(sprites_lock_);
        sprites_ = std::move(snapshot.sprites);
    }
    {
        std::unique_lock lock(boundaries_lock_);
        boundaries_ = std::move(snapshot.boundaries);
    }
    clear_contacts();
}

void SpriteWorld::register_image_size(std::string_view name, std::uint32_t width,
                                      std::uint32_t height) {
    std::unique_lock lock(image_sizes_lock_);
    image_sizes_.insert_or_assign(std::string(name), std::pair{width, height});
}

bool SpriteWorld::has_image(std::string_view name) const {
    std::shared_lock lock(image_sizes_lock_);
    return image_sizes_.contains(std::string(name));
}

}  // namespace velto::core
