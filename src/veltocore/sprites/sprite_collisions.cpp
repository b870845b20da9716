// Collision questions of the sprite world (overlaps and resting contact) and its boundary list.
// Collision boxes sit at the sprite's own position, without anchor or parent; an image without a
// registered size counts as 32 x 32. Overlap is strict: boxes that only share an edge do not.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

constexpr double kUnknownFrameSize = 32.0;
constexpr double kTouchReach = 2.0;  // pixels between a sprite and what it rests on

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

struct Area {
    double left, top, right, bottom;
};

Area area_of(const Boundary& b) {
    // A corner that is not a number takes the other one's value.
    const double x1 = std::isnan(b.x1) ? b.x2 : b.x1;
    const double x2 = std::isnan(b.x2) ? b.x1 : b.x2;
    const double y1 = std::isnan(b.y1) ? b.y2 : b.y1;
    const double y2 = std::isnan(b.y2) ? b.y1 : b.y2;
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The sprite's box against a thing's area, and where the sprite rests flush against it.
struct Resting {
    double left, top, width, height;  // the sprite's collision box
    double offset_x, offset_y;        // box corner minus the sprite's position
    double x, y;                      // the sprite's position

    std::optional<std::pair<double, double>> on(const Area& a, std::string_view side) const {
        const double right = left + width;
        const double bottom = top + height;
        const bool across = a.left < right && left < a.right;
        const bool beside = a.top < bottom && top < a.bottom;
        const bool any = ascii_iequals(side, "ANY");
        if ((any || ascii_iequals(side, "TOP")) && across &&
            std::fabs(bottom - a.top) <= kTouchReach)
            return std::pair{x, a.top - height - offset_y};
        if ((any || ascii_iequals(side, "BOTTOM")) && across &&
            std::fabs(top - a.bottom) <= kTouchReach)
            return std::pair{x, a.bottom - offset_y};
        if ((any || ascii_iequals(side, "LEFT")) && beside &&
            std::fabs(right - a.left) <= kTouchReach)
            return std::pair{a.left - width - offset_x, y};
        if ((any || ascii_iequals(side, "RIGHT")) && beside &&
            std::fabs(left - a.right) <= kTouchReach)
            return std::pair{a.right - offset_x, y};
        return std::nullopt;
    }

    // A recorded contact: the sprite moved flush against the side it met.
    std::pair<double, double> against(const Area& a, std::string_view side) const {
        if (ascii_iequals(side, "LEFT")) return {a.left - width - offset_x, y};
        if (ascii_iequals(side, "RIGHT")) return {a.right - offset_x, y};
        if (ascii_iequals(side, "BOTTOM")) return {x, a.bottom - offset_y};
        if (ascii_iequals(side, "TOP")) return {x, a.top - height - offset_y};
        return {x, y};
    }
};

}  // namespace

SpriteWorld::Box SpriteWorld::collision_box(const SpriteRecord& sprite) const {
    double width = kUnknownFrameSize;
    double height = kUnknownFrameSize;
    {
        std::shared_lock lock(image_sizes_lock_);
        if (const auto found = image_sizes_.find(sprite.image); found != image_sizes_.end()) {
            width = found->second.first;
            height = found->second.second;
        }
    }
    Box box{sprite.x, sprite.y, width * sprite.scale_x, height * sprite.scale_y};
    if (sprite.bbox) {
        const auto [x1, y1, x2, y2] = *sprite.bbox;
        box.left += box.width * x1;
        box.top += box.height * y1;
        box.width *= x2 - x1;
        box.height *= y2 - y1;
    }
    return box;
}

namespace {
template <typename B>
bool overlap(const B& a, const B& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}
}  // namespace

bool SpriteWorld::sprites_collide(std::uint16_t a, std::uint16_t b) const {
    std::shared_lock lock(sprites_lock_);
    const auto first = sprites_.find(a);
    const auto second = sprites_.find(b);
    if (first == sprites_.end() || second == sprites_.end()) return false;
    return overlap(collision_box(first->second), collision_box(second->second));
}

std::optional<std::uint16_t> SpriteWorld::first_colliding_sprite(std::uint16_t id,
                                                                 std::string_view tag) const {
    std::shared_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    const Box own = collision_box(found->second);
    for (const auto& [other_id, other] : sprites_)
        if (other_id != id && other.tag == tag && overlap(own, collision_box(other)))
            return other_id;
    return std::nullopt;
}

std::optional<TouchResult> SpriteWorld::touching(std::uint16_t id, std::string_view side,
                                                 std::optional<std::string_view> name) const {
    std::shared_lock sprites_guard(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    const SpriteRecord& sprite = found->second;
    const Box box = collision_box(sprite);
    const Resting resting{box.left,           box.top,  box.width, box.height, box.left - sprite.x,
                          box.top - sprite.y, sprite.x, sprite.y};
    auto named = [&](std::string_view thing) { return !name || ascii_iequals(thing, *name); };

    std::shared_lock boundaries_guard(boundaries_lock_);
    std::shared_lock contacts_guard(contacts_lock_);
    auto boundary_named = [&](std::string_view thing) -> const Boundary* {
        for (const Boundary& b : boundaries_)
            if (ascii_iequals(b.name, thing)) return &b;
        return nullptr;
    };
    for (const BoundaryContact& contact : contacts_) {
        if (contact.sprite_id != id || !named(contact.boundary)) continue;
        if (!ascii_iequals(side, "ANY") && !ascii_iequals(contact.side, side)) continue;
        const Boundary* boundary = boundary_named(contact.boundary);
        if (!boundary) continue;
        const auto [x, y] = resting.against(area_of(*boundary), contact.side);
        return TouchResult{contact.boundary, x, y};
    }
    for (const Boundary& boundary : boundaries_) {
        if (!boundary.solid || !named(boundary.name)) continue;
        if (const auto at = resting.on(area_of(boundary), side))
            return TouchResult{boundary.name, at->first, at->second};
    }
    if (sprite.solid_with.empty()) return std::nullopt;
    for (const auto& [other_id, other] : sprites_) {
        if (other_id == id || !other.visible || other.tag.empty() || !named(other.tag)) continue;
        const bool listed =
            std::any_of(sprite.solid_with.begin(), sprite.solid_with.end(),
                        [&](const std::string& t) { return ascii_iequals(t, other.tag); });
        if (!listed) continue;
        const Box b = collision_box(other);
        if (const auto at = resting.on({b.left, b.top, b.left + b.width, b.top + b.height}, side))
            return TouchResult{other.tag, at->first, at->second};
    }
    return std::nullopt;
}

void SpriteWorld::add_boundary(Boundary boundary) {
    std::unique_lock lock(boundaries_lock_);
    boundaries_.push_back(std::move(boundary));
}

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

void SpriteWorld::record_contacts(const std::vector<BoundaryContact>& contacts) {
    std::unique_lock lock(contacts_lock_);
    contacts_.insert(contacts_.end(), contacts.begin(), contacts.end());
}

}  // namespace velto::core
