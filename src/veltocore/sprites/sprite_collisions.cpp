// Collision questions of the sprite world (overlaps and resting contact) and its boundary list.
// Collision boxes sit at the sprite's own position, without anchor or parent; an image without a
// registered size counts as 32 x 32. Overlap is strict: boxes that only share an edge do not.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "veltocore/sprites/name_compare.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

constexpr double kUnknownFrameSize = 32.0;
constexpr double kTouchReach = 2.0;  // pixels between a sprite and what it rests on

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

std::pair<double, double> SpriteWorld::collision_frame(const std::string& image) const {
    std::shared_lock lock(image_sizes_lock_);
    const auto found = image_sizes_.find(image);
    if (found == image_sizes_.end()) return {kUnknownFrameSize, kUnknownFrameSize};
    return {found->second.first, found->second.second};
}

SpriteWorld::Box SpriteWorld::collision_box(const SpriteRecord& sprite) const {
    const auto [width, height] = collision_frame(sprite.image);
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
    for (const auto& entry : sprites_) {
        const SpriteRecord& other = entry.second;  // named, so that the lambda below may use it
        if (entry.first == id || !other.visible || other.tag.empty() || !named(other.tag)) continue;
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

namespace {

// How deep a box reaches into the solid triangle of a slope: the largest distance of one of its
// corners inside the area (edges included) behind the diagonal.
double slope_penetration(double left, double top, double width, double height, const Area& a,
                         SlopeDirection direction) {
    const double right = left + width;
    const double bottom = top + height;
    if (a.left >= right || left >= a.right || a.top >= bottom || top >= a.bottom) return 0;
    const double aw = a.right - a.left;
    const double ah = a.bottom - a.top;
    if (aw == 0 && ah == 0) return 0;
    double u = 0, v = 0, reference_x = a.left;
    switch (direction) {
        case SlopeDirection::NE:
            u = -ah, v = aw;
            break;
        case SlopeDirection::NW:
            u = ah, v = aw, reference_x = a.right;
            break;
        case SlopeDirection::SE:
            u = -ah, v = -aw, reference_x = a.right;
            break;
        case SlopeDirection::SW:
            u = ah, v = -aw;
            break;
    }
    const double norm = std::sqrt(u * u + v * v);
    double deepest = 0;
    const std::pair<double, double> corners[] = {
        {left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (const auto& [qx, qy] : corners) {
        if (qx < a.left || qx > a.right || qy < a.top || qy > a.bottom) continue;
        const double distance = (qy - a.top) * v + (qx - reference_x) * u;
        if (distance < 0) deepest = std::max(deepest, -distance / norm);
    }
    return deepest;
}

}  // namespace

std::vector<std::pair<std::uint16_t, std::uint16_t>> SpriteWorld::overlapping_pairs() const {
    std::shared_lock lock(sprites_lock_);
    std::vector<std::pair<std::uint16_t, Box>> solid;
    for (const auto& [id, sprite] : sprites_) {
        if (!sprite.solid) continue;
        const auto [width, height] = collision_frame(sprite.image);  // unscaled, no bbox
        solid.push_back({id, Box{sprite.x, sprite.y, width, height}});
    }
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (std::size_t i = 0; i < solid.size(); ++i)
        for (std::size_t j = i + 1; j < solid.size(); ++j)
            if (overlap(solid[i].second, solid[j].second))
                out.emplace_back(solid[i].first, solid[j].first);
    return out;
}

std::vector<BoundaryContact> SpriteWorld::boundary_collisions() const {
    std::shared_lock sprites_guard(sprites_lock_);
    std::vector<std::pair<const SpriteRecord*, std::pair<std::uint16_t, Box>>> boxes;
    for (const auto& [id, sprite] : sprites_)
        boxes.push_back({&sprite, {id, collision_box(sprite)}});
    std::shared_lock boundaries_guard(boundaries_lock_);
    std::vector<BoundaryContact> out;
    {
        std::shared_lock contacts_guard(contacts_lock_);
        out = contacts_;
    }
    for (const auto& [sprite, entry] : boxes) {
        const std::uint16_t id = entry.first;
        const Box& box = entry.second;
        const double right = box.left + box.width;
        const double bottom = box.top + box.height;
        for (const Boundary& boundary : boundaries_) {
            // Solid sprites against solid boundaries are the step's recorded contacts.
            if (sprite->solid && boundary.solid) continue;
            if (boundary.layer && static_cast<std::uint8_t>(*boundary.layer) != sprite->layer)
                continue;
            const Area a = area_of(boundary);
            auto contact = [&](std::string_view side) {
                out.push_back({id, boundary.name, std::string(side)});
            };
            if (boundary.enclosure) {
                if (a.left > box.left) contact("LEFT");
                if (right > a.right) contact("RIGHT");
                if (a.top > box.top) contact("TOP");
                if (bottom > a.bottom) contact("BOTTOM");
            } else if (boundary.slope) {
                if (slope_penetration(box.left, box.top, box.width, box.height, a,
                                      *boundary.slope) > 0)
                    contact("SLOPE");
            } else if (a.left < right && box.left < a.right && a.top < bottom &&
                       box.top < a.bottom) {
                // The side the box reaches least far past; ties in the order listed.
                const std::pair<double, std::string_view> depths[] = {
                    {right - a.left, "LEFT"},
                    {a.right - box.left, "RIGHT"},
                    {bottom - a.top, "TOP"},
                    {a.bottom - box.top, "BOTTOM"}};
                const auto* least = &depths[0];
                for (const auto& d : depths)
                    if (d.first < least->first) least = &d;
                contact(least->second);
            }
        }
    }
    return out;
}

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
