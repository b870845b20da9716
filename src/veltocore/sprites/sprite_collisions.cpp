// Collision questions of the sprite world (overlaps and resting contact) and its boundary list.
// The boxes and areas they compare are the collision geometry's.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "veltocore/sprites/collision_geometry.hpp"
#include "veltocore/sprites/name_compare.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

// The distance is compared without sign and inclusively, so a gap and a slight overlap both count:
// against a top edge at 100, a box bottom from 98 to 102 touches.
constexpr double kTouchReach = 2.0;  // pixels between a sprite and what it rests on

// The sprite's box against a thing's area, and where the sprite rests flush against it.
struct Resting {
    Box box;                    // the sprite's collision box
    // Converts a flush box corner back into a sprite position. With the sprite at x 50 and its box
    // starting at 42, the offset is -8, so a box corner placed at 100 gives x = 108.
    double offset_x, offset_y;  // box corner minus the sprite's position
    double x, y;                // the sprite's position

    // `side` names the side of the area, not of the sprite. With ANY, the first match in the order
    // TOP, BOTTOM, LEFT, RIGHT wins; an unknown side name matches nothing.
    std::optional<std::pair<double, double>> on(const Area& a, std::string_view side) const {
        const double right = box.right();
        const double bottom = box.bottom();
        // Strict comparisons: a box that merely shares a vertical edge line with the area is not
        // above or below it, so it cannot rest on its top.
        const bool across = a.left < right && box.left < a.right;
        const bool beside = a.top < bottom && box.top < a.bottom;
        const bool any = ascii_iequals(side, "ANY");
        // With the area's top at 100, a box height of 32 and offset_y -16, the result is y = 84:
        // the box then spans 68 to 100.
        if ((any || ascii_iequals(side, "TOP")) && across &&
            std::fabs(bottom - a.top) <= kTouchReach)
            return std::pair{x, a.top - box.height - offset_y};
        if ((any || ascii_iequals(side, "BOTTOM")) && across &&
            std::fabs(box.top - a.bottom) <= kTouchReach)
            return std::pair{x, a.bottom - offset_y};
        if ((any || ascii_iequals(side, "LEFT")) && beside &&
            std::fabs(right - a.left) <= kTouchReach)
            return std::pair{a.left - box.width - offset_x, y};
        if ((any || ascii_iequals(side, "RIGHT")) && beside &&
            std::fabs(box.left - a.right) <= kTouchReach)
            return std::pair{a.right - offset_x, y};
        return std::nullopt;
    }

    // A recorded contact: the sprite moved flush against the side it met.
    std::pair<double, double> against(const Area& a, std::string_view side) const {
        // No distance is checked here, since the contact was already recorded; the sprite may have
        // moved since.
        if (ascii_iequals(side, "LEFT")) return {a.left - box.width - offset_x, y};
        if (ascii_iequals(side, "RIGHT")) return {a.right - offset_x, y};
        if (ascii_iequals(side, "BOTTOM")) return {x, a.bottom - offset_y};
        if (ascii_iequals(side, "TOP")) return {x, a.top - box.height - offset_y};
        // SLOPE has no flush edge to compute, so such a contact keeps the sprite's present
        // position.
        return {x, y};
    }
};

}  // namespace

// Takes no lock itself: the caller must hold the lock of the table it passes. An unknown image
// gives a default FrameSize.
FrameSize frame_size_in(const ImageSizes& sizes, std::string_view image) {
    const auto found = sizes.find(image);
    if (found == sizes.end()) return {};
    return {static_cast<double>(found->second.first), static_cast<double>(found->second.second)};
}

FrameSize SpriteWorld::collision_frame(std::string_view image) const {
    std::shared_lock lock(image_sizes_lock_);
    return frame_size_in(image_sizes_, image);
}

// Locks image_sizes_lock_ for the lookup, so a thread that already holds that lock must use
// frame_size_in() with sprite_box() instead, as touching() does.
Box SpriteWorld::collision_box(const SpriteRecord& sprite) const {
    return sprite_box(sprite, collision_frame(sprite.image));
}

// Both boxes are built under one hold of the sprite table, so they belong to the same state.
// Neither `solid` nor `visible` is considered.
bool SpriteWorld::sprites_collide(std::uint16_t a, std::uint16_t b) const {
    std::shared_lock lock(sprites_lock_);
    const auto first = sprites_.find(a);
    const auto second = sprites_.find(b);
    if (first == sprites_.end() || second == sprites_.end()) return false;
    return boxes_overlap(collision_box(first->second), collision_box(second->second));
}

// The tag must match exactly, case included, unlike the names in touching(). Among several
// matches, the table's iteration order decides.
std::optional<std::uint16_t> SpriteWorld::first_colliding_sprite(std::uint16_t id,
                                                                 std::string_view tag) const {
    std::shared_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    const Box own = collision_box(found->second);
    for (const auto& [other_id, other] : sprites_)
        if (other_id != id && other.tag == tag && boxes_overlap(own, collision_box(other)))
            return other_id;
    return std::nullopt;
}

// Answers come in a fixed precedence: recorded contacts, then solid boundaries within reach, then
// sprites it is solid against. An unknown sprite gives nullopt.
std::optional<TouchResult> SpriteWorld::touching(std::uint16_t id, std::string_view side,
                                                 std::optional<std::string_view> name) const {
    std::shared_lock sprites_guard(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    const SpriteRecord& sprite = found->second;
    auto named = [&](std::string_view thing) { return !name || ascii_iequals(thing, *name); };
    // Every box is built before the boundaries are locked: the image sizes come first in the
    // lock order, and are not held together with the boundaries.
    Box box;
    // The tag views point into sprites_, so they stay valid only while sprites_guard is held, here
    // to the end of the method.
    std::vector<std::pair<std::string_view, Box>> tagged;  // the sprites it is solid with
    {
        std::shared_lock sizes_guard(image_sizes_lock_);
        box = sprite_box(sprite, frame_size_in(image_sizes_, sprite.image));
        if (!sprite.solid_with.empty())
            for (const auto& [other_id, other] : sprites_)
                if (other_id != id && other.visible && !other.tag.empty() && named(other.tag) &&
                    solid_against(sprite, other.tag))
                    tagged.emplace_back(
                        other.tag, sprite_box(other, frame_size_in(image_sizes_, other.image)));
    }
    const Resting resting{box, box.left - sprite.x, box.top - sprite.y, sprite.x, sprite.y};

    std::shared_lock boundaries_guard(boundaries_lock_);
    std::shared_lock contacts_guard(contacts_lock_);
    // Boundary names need not be unique; the earliest added one answers.
    auto boundary_named = [&](std::string_view thing) -> const Boundary* {
        for (const Boundary& b : boundaries_)
            if (ascii_iequals(b.name, thing)) return &b;
        return nullptr;
    };
    for (const BoundaryContact& contact : contacts_) {
        if (contact.sprite_id != id || !named(contact.boundary)) continue;
        if (!ascii_iequals(side, "ANY") && !ascii_iequals(contact.side, side)) continue;
        const Boundary* boundary = boundary_named(contact.boundary);
        // Deleting a boundary leaves its recorded contacts in place, so a contact can name a
        // boundary that is gone. It is passed over and the search goes on.
        if (!boundary) continue;
        const auto [x, y] = resting.against(area_of(*boundary), contact.side);
        return TouchResult{contact.boundary, x, y};
    }
    for (const Boundary& boundary : boundaries_) {
        if (!boundary.solid || !named(boundary.name)) continue;
        if (const auto at = resting.on(area_of(boundary), side))
            return TouchResult{boundary.name, at->first, at->second};
    }
    for (const auto& [tag, other] : tagged)
        if (const auto at = resting.on(area_of(other), side))
            return TouchResult{std::string(tag), at->first, at->second};
    return std::nullopt;
}

// Each unordered pair of solid sprites appears once, because j starts after i: three sprites are
// tested as (0,1), (0,2) and (1,2).
std::vector<std::pair<std::uint16_t, std::uint16_t>> SpriteWorld::overlapping_pairs() const {
    std::shared_lock lock(sprites_lock_);
    std::vector<std::pair<std::uint16_t, Box>> solid;
    for (const auto& [id, sprite] : sprites_) {
        if (!sprite.solid) continue;
        solid.push_back({id, pair_box(sprite, collision_frame(sprite.image))});
    }
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (std::size_t i = 0; i < solid.size(); ++i)
        for (std::size_t j = i + 1; j < solid.size(); ++j)
            if (boxes_overlap(solid[i].second, solid[j].second))
                out.emplace_back(solid[i].first, solid[j].first);
    return out;
}

std::vector<BoundaryContact> SpriteWorld::boundary_collisions() const {
    std::shared_lock sprites_guard(sprites_lock_);
    // The record pointers rely on sprites_guard staying held until the return.
    std::vector<std::pair<const SpriteRecord*, std::pair<std::uint16_t, Box>>> boxes;
    for (const auto& [id, sprite] : sprites_)
        boxes.push_back({&sprite, {id, collision_box(sprite)}});
    std::shared_lock boundaries_guard(boundaries_lock_);
    std::vector<BoundaryContact> out;
    {
        // The contacts are locked after the boundaries, the same order as in touching(), and only
        // while being copied.
        std::shared_lock contacts_guard(contacts_lock_);
        out = contacts_;
    }
    for (const auto& [sprite, entry] : boxes) {
        const std::uint16_t id = entry.first;
        const Box& box = entry.second;
        for (const Boundary& boundary : boundaries_) {
            // Solid sprites against solid boundaries are the step's recorded contacts.
            if (sprite->solid && boundary.solid) continue;
            if (!boundary_applies_to_layer(boundary, sprite->layer)) continue;
            const Area a = area_of(boundary);
            auto contact = [&](Side side) {
                out.push_back({id, boundary.name, std::string(side_name(side))});
            };
            // An enclosure reports the sides a sprite sticks out of, so one sprite can yield
            // several entries. With an area from 0 to 320, a box from 310 to 330 reports Right;
            // one ending exactly at 320 reports nothing. This test takes precedence over a slope.
            if (boundary.enclosure) {
                if (a.left > box.left) contact(Side::Left);
                if (box.right() > a.right) contact(Side::Right);
                if (a.top > box.top) contact(Side::Top);
                if (box.bottom() > a.bottom) contact(Side::Bottom);
            } else if (boundary.slope) {
                if (slope_penetration(box, a, *boundary.slope) > 0) contact(Side::Slope);
            } else if (box_overlaps_area(box, a)) {
                contact(least_penetration_side(box, a));
            }
        }
    }
    return out;
}

// The two lists are gathered one after the other, each under its own locks, so a change in between
// can show in the second only. The -1 lies outside the 16-bit sprite ids and marks a boundary
// entry.
std::vector<CollisionRecord> SpriteWorld::collisions() const {
    std::vector<CollisionRecord> out;
    for (const auto& [a, b] : overlapping_pairs()) out.push_back({a, b, {}, {}});
    for (BoundaryContact& c : boundary_collisions())
        out.push_back({c.sprite_id, -1, std::move(c.boundary), std::move(c.side)});
    return out;
}

void SpriteWorld::add_boundary(Boundary boundary) {
    std::unique_lock lock(boundaries_lock_);
    boundaries_.push_back(std::move(boundary));
}

// Removes every boundary of that name, ignoring ASCII case; an unknown name changes nothing.
void SpriteWorld::delete_boundaries(std::string_view name) {
    std::unique_lock lock(boundaries_lock_);
    std::erase_if(boundaries_, [&](const Boundary& b) { return ascii_iequals(b.name, name); });
}

void SpriteWorld::clear_boundaries() {
    std::unique_lock lock(boundaries_lock_);
    boundaries_.clear();
}

void SpriteWorld::clear_contacts() {
    std::unique_lock lock(contacts_lock_);
    contacts_.clear();
}

// Appends without looking for duplicates; entries accumulate until clear_contacts().
void SpriteWorld::record_contacts(const std::vector<BoundaryContact>& contacts) {
    std::unique_lock lock(contacts_lock_);
    contacts_.insert(contacts_.end(), contacts.begin(), contacts.end());
}

}  // namespace velto::core
