// What SCENE and the collision loops need of the sprite world: a copy of the whole world and
// its return, behaviour removal, and the list of current contacts.
#include <algorithm>

#include "veltobase/unicode_case.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {

// The two locks are held one after the other, never together, so no lock order arises between
// them. Each container is copied whole and consistent in itself, but a writer can run between the
// two copies.
SpriteWorld::Snapshot SpriteWorld::snapshot() const {
    Snapshot out;
    {
        std::shared_lock lock(sprites_lock_);
        out.sprites = sprites_;
    }
    std::shared_lock lock(boundaries_lock_);
    out.boundaries = boundaries_;
    return out;
}

void SpriteWorld::restore_snapshot(Snapshot snapshot) {
    {
        // Only sprites and boundaries are replaced; contacts_ is not part of a snapshot and stays
        // as it was.
        std::unique_lock lock(sprites_lock_);
        sprites_ = std::move(snapshot.sprites);
    }
    std::unique_lock lock(boundaries_lock_);
    boundaries_ = std::move(snapshot.boundaries);
}

std::vector<std::pair<std::uint16_t, SpriteRecord>> SpriteWorld::clone_sprites() const {
    std::shared_lock lock(sprites_lock_);
    return {sprites_.begin(), sprites_.end()};
}

void SpriteWorld::remove_behavior(std::uint16_t id, std::string_view name) {
    // Both sides are upper-cased, so names match in any case, and erase_if drops every match,
    // duplicates included.
    const std::string unwanted = unicode::to_upper(name);
    (void)edit_sprite(id, [&](SpriteRecord& sprite) {
        std::erase_if(sprite.behavior_names, [&](const std::string& attached) {
            return unicode::to_upper(attached) == unwanted;
        });
    });
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> SpriteWorld::overlapping_pairs() const {
    std::vector<std::pair<std::uint16_t, Box>> boxes;
    {
        // Boxes are gathered under the lock so that the quadratic pass below runs without it.
        std::shared_lock lock(sprites_lock_);
        for (const auto& [id, sprite] : sprites_) boxes.emplace_back(id, collision_box(sprite));
    }
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i].second;
        // Starting at i + 1 gives each pair once and never pairs a sprite with itself.
        for (std::size_t k = i + 1; k < boxes.size(); ++k) {
            const Box& b = boxes[k].second;
            // Strict comparisons leave out boxes that only touch: left 0 with width 10 against
            // left 10 fails at 10 < 10.
            if (a.left < b.left + b.width && b.left < a.left + a.width &&
                a.top < b.top + b.height && b.top < a.top + a.height)
                out.emplace_back(boxes[i].first, boxes[k].first);
        }
    }
    return out;
}

std::vector<CollisionRecord> SpriteWorld::collisions() const {
    std::vector<CollisionRecord> out;
    for (const auto& [first, second] : overlapping_pairs())
        out.push_back(CollisionRecord{first, second, {}, {}});
    std::shared_lock lock(contacts_lock_);
    // Boundary contacts follow the sprite pairs and carry -1 where a pair has its second id.
    for (const BoundaryContact& contact : contacts_)
        out.push_back(CollisionRecord{contact.sprite_id, -1, contact.boundary, contact.side});
    return out;
}

}  // namespace velto::core
