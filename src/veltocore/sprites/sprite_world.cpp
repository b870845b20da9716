// The sprite table: creating, placing, changing and asking about sprites, and image sizes.
#include "veltocore/sprites/sprite_world.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include "veltobase/unicode_case.hpp"
#include "veltocore/sprites/name_compare.hpp"

namespace velto::core {

// Holds the sprite table and the image sizes, and works out where sprites stand in the world. A
// record's coordinates are relative to its parent; this walk adds them up along the parent chain,
// while placing and re-parenting subtract the parent's place to get back to stored coordinates.
// The walk takes no lock, so its caller must hold the table's. Most setters go through
// edit_sprite, which takes the write lock itself and therefore must not be called by a thread
// already holding it. Image sizes are copied into a record when it is created or updated, not
// looked up afterwards.
std::pair<double, double> sprite_world_position(const SpriteTable& sprites, std::uint16_t id) {
    // Parent chains are short: the visited ids sit in a small array, and only a chain longer
    // than that pays for a set of every id.
    std::array<std::uint16_t, 16> recent{};
    std::size_t recent_count = 0;
    std::vector<bool> long_chain;
    // Gives true the first time an id is seen and false on a repeat, which ends the walk. Without
    // it a parent loop would never finish.
    auto first_visit = [&](std::uint16_t at) {
        if (!long_chain.empty()) {
            if (long_chain[at]) return false;
            long_chain[at] = true;
            return true;
        }
        // Only the filled part is searched: the unused slots hold 0, which is a valid sprite id.
        if (std::find(recent.begin(), recent.begin() + recent_count, at) !=
            recent.begin() + recent_count)
            return false;
        if (recent_count < recent.size()) {
            recent[recent_count++] = at;
            return true;
        }
        // Reached by the 17th different id. The set has one bit for each 16-bit id, so no id can
        // index past its end, and the 16 ids already seen are carried over so that a loop back to
        // them is still noticed.
        long_chain.assign(65536, false);
        for (const std::uint16_t seen : recent) long_chain[seen] = true;
        long_chain[at] = true;
        return true;
    };
    double x = 0, y = 0;
    std::optional<std::uint16_t> at = id;
    while (at && first_visit(*at)) {
        const auto found = sprites.find(*at);
        if (found == sprites.end()) break;
        // A sprite at (5, 5) whose parent is at (100, 50) gives (105, 55). If two sprites at x 1
        // and x 2 are each other's parent, x is 3 from either of them.
        x += found->second.x;
        y += found->second.y;
        at = found->second.parent;
    }
    return {x, y};
}

std::pair<double, double> SpriteWorld::frame_size(std::string_view image) const {
    std::shared_lock lock(image_sizes_lock_);
    const auto found = image_sizes_.find(image);
    // An image without a registered size gives 0 by 0, and that goes into the record. Registering
    // the size later does not reach the sprite until update_sprite runs again.
    if (found == image_sizes_.end()) return {0, 0};
    return {found->second.first, found->second.second};
}

void SpriteWorld::create_sprite(std::uint16_t id, double x, double y, std::string_view image,
                                std::optional<std::uint32_t> frame) {
    SpriteRecord record;
    record.image = std::string(image);
    // The size is read before the sprite lock is taken, so the two locks are not held together
    // here.
    std::tie(record.width, record.height) = frame_size(image);
    record.frame = frame;
    record.x = record.base_x = x;
    record.y = record.base_y = y;
    std::unique_lock lock(sprites_lock_);
    // An existing sprite under this id is replaced whole: its owner, parent, tag and other
    // settings do not carry over.
    sprites_.insert_or_assign(id, std::move(record));
}

bool SpriteWorld::update_sprite(std::uint16_t id, double x, double y, std::string_view image,
                                std::optional<std::uint32_t> frame) {
    const auto [width, height] = frame_size(image);
    std::unique_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return false;
    SpriteRecord& sprite = found->second;
    // The caller gives world coordinates. With the parent at (100, 50), a request for (130, 70) is
    // stored as (30, 20).
    if (sprite.parent) {
        const auto [px, py] = sprite_world_position(sprites_, *sprite.parent);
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

std::optional<std::uint16_t> SpriteWorld::reserve_sprite(std::optional<std::uint8_t> owner) {
    std::unique_lock lock(sprites_lock_);
    std::uint16_t id = 0;
    // The table is ordered by id, so the first gap is where the key and the counter part: ids 0, 1
    // and 3 give 2. Search and insertion share one write lock, so two callers cannot be given the
    // same id.
    for (auto it = sprites_.begin(); it != sprites_.end() && it->first == id; ++it) ++id;
    // With 0 to 999 all taken the counter has reached at least 1000, where particle ids begin.
    if (id >= kProgramSpriteIds) return std::nullopt;
    SpriteRecord record;
    record.owner = owner;
    sprites_.emplace(id, std::move(record));
    return id;
}

void SpriteWorld::erase_sprite_locked(std::uint16_t id) {
    sprites_.erase(id);
    // Taken while the caller holds the sprite lock, which keeps the order of sprites before
    // lifetimes.
    std::unique_lock lifetimes(lifetimes_lock_);
    particle_lifetimes_.erase(id);
}

void SpriteWorld::remove_sprite(std::uint16_t id) {
    std::unique_lock lock(sprites_lock_);
    erase_sprite_locked(id);
}

void SpriteWorld::set_position(std::uint16_t id, double x, double y) {
    // The coordinates are stored as given, with no parent subtracted, unlike in update_sprite.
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
    // The world position must be taken before the link changes, because it still depends on the
    // old parent. A sprite at world (130, 70) given a parent at (100, 50) is stored as (30, 20);
    // with no new parent it keeps (130, 70) as its own coordinates.
    auto [wx, wy] = sprite_world_position(sprites_, id);
    if (parent) {
        const auto [px, py] = sprite_world_position(sprites_, *parent);
        wx -= px;
        wy -= py;
    }
    SpriteRecord& sprite = found->second;
    sprite.x = sprite.base_x = wx;
    sprite.y = sprite.base_y = wy;
    sprite.parent = parent;
    // Raised under the same write lock as the link, so family_on_screen cannot see a child while
    // the flag is still down.
    if (parent) any_parent_ = true;
}

std::optional<PlacedSprite> SpriteWorld::on_screen(std::uint16_t id) const {
    std::shared_lock lock(sprites_lock_);
    // Checked here because the walk gives (0, 0) for a missing id, which looks the same as a
    // sprite standing at the origin.
    if (!sprites_.contains(id)) return std::nullopt;
    const auto [x, y] = sprite_world_position(sprites_, id);
    return PlacedSprite{id, x, y};
}

std::vector<PlacedSprite> SpriteWorld::family_on_screen(std::uint16_t id) const {
    std::shared_lock lock(sprites_lock_);
    std::vector<PlacedSprite> out;
    if (!sprites_.contains(id)) return out;
    const auto [x, y] = sprite_world_position(sprites_, id);
    out.push_back({id, x, y});
    if (!any_parent_) return out;
    // A chain longer than the table has looped without reaching the sprite.
    const std::size_t longest = sprites_.size();
    for (const auto& [other_id, other] : sprites_) {
        if (other_id == id || !other.parent) continue;
        std::optional<std::uint16_t> up = other.parent;
        // Climbs from the other sprite until it meets the wanted id, runs out of parents or uses
        // up the step limit. Grandchildren are found this way as well as direct children.
        for (std::size_t steps = 0; up && *up != id && steps < longest; ++steps) {
            const auto found = sprites_.find(*up);
            up = found == sprites_.end() ? std::nullopt : found->second.parent;
        }
        // Covers both failures: a chain that ended leaves no value, and a loop that misses the
        // sprite leaves some other id.
        if (up != id) continue;
        const auto [ox, oy] = sprite_world_position(sprites_, other_id);
        out.push_back({other_id, ox, oy});
    }
    return out;
}

void SpriteWorld::claim_for_player(std::uint16_t id, std::uint8_t slot) {
    edit_sprite(id, [&](SpriteRecord& s) {
        // Test and assignment happen under one write lock, so the first claim holds and later ones
        // change nothing.
        if (!s.owner) s.owner = slot;
    });
}

void SpriteWorld::remove_player_sprites(std::uint8_t slot) {
    // The ids come back as a separate list with the read lock already released. Removing sprites
    // while still holding that lock would block on it, since remove_sprite needs it for writing.
    for (const std::uint16_t id : sprites_owned_by(slot)) remove_sprite(id);
}

void SpriteWorld::set_tag(std::uint16_t id, std::string_view tag) {
    edit_sprite(id, [&](SpriteRecord& s) { s.tag = std::string(tag); });
}

void SpriteWorld::set_visible(std::uint16_t id, bool visible) {
    edit_sprite(id, [&](SpriteRecord& s) { s.visible = visible; });
}

void SpriteWorld::set_bbox(std::uint16_t id, std::optional<std::array<double, 4>> bbox) {
    edit_sprite(id, [&](SpriteRecord& s) { s.bbox = bbox; });
}

void SpriteWorld::set_flip(std::uint16_t id, bool flip_x, bool flip_y) {
    edit_sprite(id, [&](SpriteRecord& s) {
        s.flip_x = flip_x;
        s.flip_y = flip_y;
    });
}

void SpriteWorld::set_alpha(std::uint16_t id, double alpha) {
    edit_sprite(id, [&](SpriteRecord& s) { s.alpha = alpha; });
}

void SpriteWorld::set_layer(std::uint16_t id, std::uint8_t layer) {
    edit_sprite(id, [&](SpriteRecord& s) { s.layer = layer; });
}

void SpriteWorld::set_scale(std::uint16_t id, double scale_x, double scale_y) {
    edit_sprite(id, [&](SpriteRecord& s) {
        s.scale_x = scale_x;
        s.scale_y = scale_y;
    });
}

void SpriteWorld::set_rotation(std::uint16_t id, double rotation) {
    edit_sprite(id, [&](SpriteRecord& s) { s.rotation = rotation; });
}

void SpriteWorld::set_rotate_origin(std::uint16_t id, double x, double y) {
    edit_sprite(id, [&](SpriteRecord& s) {
        s.rotate_origin_x = x;
        s.rotate_origin_y = y;
    });
}

void SpriteWorld::set_solid(std::uint16_t id, bool solid) {
    edit_sprite(id, [&](SpriteRecord& s) { s.solid = solid; });
}

void SpriteWorld::set_solid_with(std::uint16_t id, std::vector<std::string> tags) {
    edit_sprite(id, [&](SpriteRecord& s) { s.solid_with = std::move(tags); });
}

void SpriteWorld::clear_solid_with(std::uint16_t id) {
    edit_sprite(id, [&](SpriteRecord& s) { s.solid_with.clear(); });
}

void SpriteWorld::set_max_velocity(std::uint16_t id, std::optional<double> vx,
                                   std::optional<double> vy) {
    // Both axes are overwritten: an empty value removes the limit on its axis, so a caller
    // changing only one must pass the other's current limit again.
    edit_sprite(id, [&](SpriteRecord& s) {
        s.max_vx = vx;
        s.max_vy = vy;
    });
}

void SpriteWorld::set_max_acceleration(std::uint16_t id, std::optional<double> ax,
                                       std::optional<double> ay) {
    edit_sprite(id, [&](SpriteRecord& s) {
        s.max_ax = ax;
        s.max_ay = ay;
    });
}

void SpriteWorld::set_sync(std::uint16_t id, bool sync) {
    edit_sprite(id, [&](SpriteRecord& s) {
        // Only the change from off to on marks it; switching on twice marks it once, and switching
        // off leaves a mark already made.
        if (sync && !s.sync) s.sync_pending = true;
        s.sync = sync;
    });
}

void SpriteWorld::set_shader(std::uint16_t id, std::string_view shader) {
    edit_sprite(id, [&](SpriteRecord& s) { s.shaders.emplace(shader); });
}

void SpriteWorld::set_meta(std::uint16_t id, std::optional<std::string_view> key, Value value) {
    // edit_sprite runs the lambda at most once, so the value can be moved into the record. For a
    // missing id it is simply dropped.
    edit_sprite(id, [&](SpriteRecord& s) {
        if (key)
            s.meta_map.insert_or_assign(std::string(*key), std::move(value));
        else
            s.meta = std::move(value);
    });
}

void SpriteWorld::reset_motion(std::uint16_t id) {
    edit_sprite(id, [](SpriteRecord& s) {
        // Position, scale and alpha are left alone.
        s.vx = s.vy = s.step_vx = s.step_vy = s.inertia_vx = s.inertia_vy = 0;
        s.rotation = 0;
        s.flip_x = s.flip_y = false;
        s.max_vx = s.max_vy = s.max_ax = s.max_ay = std::nullopt;
    });
}

bool SpriteWorld::has_sprite(std::uint16_t id) const {
    std::shared_lock lock(sprites_lock_);
    return sprites_.contains(id);
}

std::optional<SpriteRecord> SpriteWorld::get_sprite(std::uint16_t id) const {
    // The lambda returns by value, so the caller gets a copy made under the lock, and later
    // changes to the table do not show in it.
    return read_sprite(id, [](const SpriteRecord& s) { return s; });
}

std::optional<SpriteBox> SpriteWorld::sprite_bounds(std::uint16_t id) const {
    std::shared_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    const SpriteRecord& s = found->second;
    const auto [wx, wy] = sprite_world_position(sprites_, id);
    const double w = s.width * s.scale_x;
    const double h = s.height * s.scale_y;
    // The origin is a share of the scaled size. A 32 pixel wide image at scale 2 is 64 wide; with
    // origin 0.5 and world x 100 its left edge is at 68.
    return SpriteBox{wx - s.origin_x * w, wy - s.origin_y * h, w, h, s.visible};
}

std::size_t SpriteWorld::sprite_count() const {
    std::shared_lock lock(sprites_lock_);
    return sprites_.size();
}

namespace {

// Walks the table in key order, so the ids come out ascending. The caller holds the table's lock.
template <typename Keep>
std::vector<std::uint16_t> ids_where(const SpriteTable& sprites, Keep&& keep) {
    std::vector<std::uint16_t> out;
    for (const auto& [id, sprite] : sprites)
        if (keep(sprite)) out.push_back(id);
    return out;
}

}  // namespace

std::vector<std::uint16_t> SpriteWorld::sprites_with_tag(std::string_view tag) const {
    std::shared_lock lock(sprites_lock_);
    return ids_where(sprites_, [&](const SpriteRecord& s) { return s.tag == tag; });
}

std::vector<std::uint16_t> SpriteWorld::sprites_on_layer(std::uint8_t layer) const {
    std::shared_lock lock(sprites_lock_);
    return ids_where(sprites_, [&](const SpriteRecord& s) { return s.layer == layer; });
}

std::vector<std::uint16_t> SpriteWorld::sprites_using_image(std::string_view name) const {
    // Upper-cased once, before the lock, instead of for every sprite.
    const std::string wanted = unicode::to_upper(name);
    std::shared_lock lock(sprites_lock_);
    return ids_where(sprites_,
                     [&](const SpriteRecord& s) { return upper_equals(s.image, wanted); });
}

std::vector<std::uint16_t> SpriteWorld::sprites_owned_by(std::uint8_t slot) const {
    std::shared_lock lock(sprites_lock_);
    // A sprite without an owner matches no slot, not even slot 0, because an empty optional never
    // equals a value.
    return ids_where(sprites_, [&](const SpriteRecord& s) { return s.owner == slot; });
}

// Searches as reserve_sprite does but claims nothing, so another thread may take the id once the
// lock is released. To get an id and keep it, use reserve_sprite.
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
    const auto value = s.meta_map.find(*key);
    // A missing key and a missing sprite give the same empty result.
    if (value == s.meta_map.end()) return std::nullopt;
    return value->second;
}

SpriteTable SpriteWorld::clone_sprites() const {
    std::shared_lock lock(sprites_lock_);
    // Copies every record while holding the read lock, so writers wait for the whole copy; for a
    // field or two read_sprite is cheaper.
    return sprites_;
}

void SpriteWorld::register_image_size(std::string_view name, std::uint32_t width,
                                      std::uint32_t height) {
    std::unique_lock lock(image_sizes_lock_);
    // The name is stored as given, and lookups compare it exactly, so callers must pass it in
    // upper case for remove_image to find it.
    image_sizes_.insert_or_assign(std::string(name), std::pair{width, height});
}

bool SpriteWorld::has_image(std::string_view name) const {
    std::shared_lock lock(image_sizes_lock_);
    return image_sizes_.find(name) != image_sizes_.end();
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> SpriteWorld::image_size(
    std::string_view name) const {
    std::shared_lock lock(image_sizes_lock_);
    const auto found = image_sizes_.find(name);
    if (found == image_sizes_.end()) return std::nullopt;
    return found->second;
}

void SpriteWorld::remove_image(std::string_view name) {
    const std::string upper = unicode::to_upper(name);
    std::unique_lock lock(image_sizes_lock_);
    // Sprites already showing the image keep the width and height copied into their records.
    image_sizes_.erase(upper);
}

}  // namespace velto::core
