// The behaviour step: one tick of the whole sprite world, under the table's write lock.
//
// The sprites are stepped in table order. A solid sprite with a parent never steps on its own:
// it moves right after its parent, and when the parent is solid its box holds the parent back
// at boundaries. The positions that Follow and Orbit aim at and the boxes that solid_with
// sprites collide with are taken once, before anything moves.
#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

#include "veltocore/sprites/behavior_kinds.hpp"
#include "veltocore/sprites/collision_phases.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

namespace cmd = gfxproto::behavior;

// Every attached instance acts once, in attach order; each counts its step afterwards (a
// looping tween's restart wraps to 0). The frames raised go to `events` when given.
void run_sprite_behaviors(std::uint16_t id, SpriteRecord& sprite, const SpritePositions& positions,
                          SpriteRandom& random, std::vector<FrameEvent>* events) {
    // No kind changes the attached list, so its instances are stepped where they are.
    for (auto& [name, instances] : sprite.behaviors)
        for (BehaviorInstance& instance : instances) {
            const auto frame = apply_behavior_step(sprite, instance, positions, name, random);
            if (frame && events)
                events->push_back(
                    {std::get<cmd::Animate>(instance.command.as_variant()).image, *frame, id});
            ++instance.step_count;
        }
}

// The velocities of this tick move the sprite and its reference point.
void integrate(SpriteRecord& s) {
    s.vx = limited(s.step_vx + s.inertia_vx, s.max_vx);
    s.vy = limited(s.step_vy + s.inertia_vy, s.max_vy);
    s.x += s.vx;
    s.y += s.vy;
    s.base_x += s.vx;
    s.base_y += s.vy;
}

// What the engine is told about the sprite; the position is filled in at the end of the step.
SpriteStateChange state_change(std::uint16_t id, SpriteRecord& s) {
    SpriteStateChange change;
    gfxproto::SpriteState& e = change.entry;
    e.id = id;
    e.texture = s.image;
    e.frame = s.frame;
    e.alpha = static_cast<float>(s.alpha);
    e.rotation = static_cast<float>(s.rotation);
    e.scale = gfxproto::Vec2F{static_cast<float>(s.scale_x), static_cast<float>(s.scale_y)};
    e.rotate_origin = gfxproto::Vec2F{static_cast<float>(s.rotate_origin_x),
                                      static_cast<float>(s.rotate_origin_y)};
    e.origin = gfxproto::Vec2F{static_cast<float>(s.origin_x), static_cast<float>(s.origin_y)};
    e.flip_x = s.flip_x;
    e.flip_y = s.flip_y;
    e.visible = s.visible;
    change.pending_shader_params = std::exchange(s.pending_shader_params, {});
    change.pending_shader_attachments = std::exchange(s.pending_shader_attachments, {});
    change.pending_shader_detachments = std::exchange(s.pending_shader_detachments, {});
    return change;
}

bool is_follower(const SpriteRecord& s) {
    return s.parent && s.solid;
}

}  // namespace

BehaviorStepResult SpriteWorld::step_behaviors(SpriteRandom& random) {
    BehaviorStepResult result;
    StepTables tables = lock_for_step();
    count_behavior_step();
    clear_contacts();
    SpriteTable& sprites = tables.sprites;
    const std::span<const Boundary> boundaries = tables.boundaries;
    const std::vector<SolidBoundary> solids = solid_boundaries(boundaries);
    const ImageSizes& sizes = tables.image_sizes;

    // Taken before anything moves: followers by parent, world positions, tagged boxes.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> followers;  // (parent, follower)
    SpritePositions positions;
    positions.reserve(sprites.size());
    std::vector<TaggedBox> tagged;
    for (const auto& [id, s] : sprites) {
        if (is_follower(s)) followers.emplace_back(*s.parent, id);
        if (s.parent) {
            const auto [x, y] = sprite_world_position(sprites, id);
            positions.add(id, x, y);
        } else {
            positions.add(id, s.x, s.y);
        }
    }
    for (auto at = std::as_const(sprites).begin();
         const auto box = next_visible_sprite_box(at, sprites.cend(), sizes);)
        tagged.push_back(*box);
    std::sort(followers.begin(), followers.end());  // by parent, then table order

    std::vector<const SpriteRecord*> changed;  // the record of each state change, in order
    changed.reserve(sprites.size());
    result.state_changes.reserve(sprites.size());
    std::vector<BoundaryContact> contacts;
    contacts.reserve(sprites.size());
    std::vector<BoundaryHit> hits;
    std::vector<std::pair<std::uint16_t, SpriteRecord*>> moved_with;
    std::vector<FollowerBox> follower_boxes;
    for (auto& [id, s] : sprites) {
        if (is_follower(s)) continue;
        const Corner previous{s.x, s.y};
        s.step_vx = s.step_vy = 0;
        run_sprite_behaviors(id, s, positions, random, &result.frame_events);
        integrate(s);
        const FrameSize frame = frame_size_in(sizes, s.image);
        const Box box = sprite_box(s, frame);
        const Corner offset{box.left - s.x, box.top - s.y};

        moved_with.clear();
        follower_boxes.clear();
        const auto [first, last] =
            std::equal_range(followers.begin(), followers.end(), std::pair{id, std::uint16_t{0}},
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto at = first; at != last; ++at) {
            SpriteRecord& f = sprites.find(at->second)->second;
            f.step_vx = f.step_vy = 0;
            run_sprite_behaviors(at->second, f, positions, random, nullptr);
            integrate(f);
            moved_with.emplace_back(at->second, &f);
            const Box fb = follower_box(f, frame_size_in(sizes, f.image));
            follower_boxes.push_back({fb.left, fb.top, fb.width, fb.height, f.layer});
        }

        if (s.solid) {
            hits.clear();
            const Corner before{s.x, s.y};
            const Corner previous_corner{previous.x + offset.x, previous.y + offset.y};
            Corner at = boundary_phase(box, previous_corner, s.layer, solids, hits);
            if (!follower_boxes.empty())
                at = follower_phase(at, box, previous,
                                    {box.left - previous_corner.x, box.top - previous_corner.y},
                                    follower_boxes, solids);
            s.x = at.x - offset.x;
            s.y = at.y - offset.y;
            boundary_response(s, before, hits, boundaries);
            for (const BoundaryHit& hit : hits)
                contacts.push_back({id, hit.boundary->name, std::string(side_name(hit.side))});
        }
        if (!s.solid_with.empty()) sprite_against_sprites(s, id, previous, frame, tagged);

        result.state_changes.push_back(state_change(id, s));
        changed.push_back(&s);
        for (const auto& [follower_id, follower] : moved_with) {
            result.state_changes.push_back(state_change(follower_id, *follower));
            changed.push_back(follower);
        }
    }
    if (!contacts.empty()) {
        std::unique_lock lock(contacts_lock_);
        contacts_.insert(contacts_.end(), std::make_move_iterator(contacts.begin()),
                         std::make_move_iterator(contacts.end()));
    }

    // Where each stepped sprite is on screen now that every parent has moved.
    for (std::size_t i = 0; i < changed.size(); ++i) {
        gfxproto::SpriteState& entry = result.state_changes[i].entry;
        const auto [x, y] = changed[i]->parent ? sprite_world_position(sprites, entry.id)
                                               : std::pair{changed[i]->x, changed[i]->y};
        entry.x = static_cast<float>(x);
        entry.y = static_cast<float>(y);
    }

    // Particles age; the expired leave the table with their lifetimes, still under its lock.
    {
        std::unique_lock lifetimes(lifetimes_lock_);
        for (auto at = particle_lifetimes_.begin(); at != particle_lifetimes_.end();) {
            if (at->second >= 2) {
                --at->second;
                ++at;
            } else {
                result.expired.push_back(at->first);
                at = particle_lifetimes_.erase(at);
            }
        }
    }
    std::sort(result.expired.begin(), result.expired.end());
    for (const std::uint16_t id : result.expired) sprites.erase(id);
    return result;
}

}  // namespace velto::core
