// Scene snapshots of the sprite world, and the registered mutations whose points carry
// behaviours of their own.
#include <cmath>
#include <mutex>

#include "veltocore/sprites/behavior_kinds.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {

// Copies the sprites, their particle lifetimes and the boundaries for a scene, and later moves
// that copy back into place. Image sizes, behaviour definitions and mutations are not part of the
// copy, so changes to them outlast the scene. The rest looks after mutations: named lists of
// points that are registered first, then given a behaviour, then moved one step per tick. The
// marker in an entry decides whether its points are stepped; the points can be read or placed with
// or without it.
WorldSnapshot SpriteWorld::snapshot() const {
    // The three locks are held together, sprites first, so the copied parts all belong to the same
    // moment.
    std::shared_lock sprites(sprites_lock_);
    std::shared_lock boundaries(boundaries_lock_);
    std::shared_lock lifetimes(lifetimes_lock_);
    WorldSnapshot out{sprites_, boundaries_, {}};
    // With sprites 5 and 1000 and lifetimes for 1000 and 1001, only the entry for 1000 is copied.
    for (const auto& [id, ticks] : particle_lifetimes_)
        if (sprites_.contains(id)) out.particle_lifetimes.emplace(id, ticks);
    return out;
}

void SpriteWorld::restore_snapshot(WorldSnapshot snapshot) {
    {
        // The lifetimes go with the sprites: a particle emitted during the scene leaves no
        // entry behind to remove whatever sprite later takes its id, and one that expired
        // during the scene comes back with its lifetime.
        std::unique_lock sprites(sprites_lock_);
        std::unique_lock lifetimes(lifetimes_lock_);
        // any_parent_ needs no change here: a snapshot of this world can hold a parent link only
        // if the flag was already raised, and it is never lowered.
        sprites_ = std::move(snapshot.sprites);
        particle_lifetimes_ = std::move(snapshot.particle_lifetimes);
    }
    {
        std::unique_lock lock(boundaries_lock_);
        boundaries_ = std::move(snapshot.boundaries);
    }
    clear_contacts();
}

void SpriteWorld::register_mutation(std::string_view name,
                                    const std::vector<std::pair<double, double>>& points) {
    // The entry is built before the lock is taken, so readers wait only for the insertion. Its
    // marker is empty, so a mutation registered again under the same name stops being stepped
    // until it gets a behaviour.
    MutationEntry entry;
    entry.points.reserve(points.size());
    for (const auto& [x, y] : points) {
        MutationPoint point;
        point.x = point.base_x = x;
        point.y = point.base_y = y;
        entry.points.push_back(std::move(point));
    }
    std::unique_lock lock(mutations_lock_);
    mutations_.insert_or_assign(std::string(name), std::move(entry));
}

void SpriteWorld::set_mutation_behavior(std::string_view mutation, std::string_view behavior,
                                        SpriteRandom& random) {
    // The commands are copied out so that the definitions lock is released before the mutations
    // lock is taken. An unknown behaviour returns early and leaves the mutation with whatever
    // behaviour it had.
    std::vector<gfxproto::BehaviorCmd> commands;
    {
        std::shared_lock lock(definitions_lock_);
        const auto found = definitions_.find(behavior);
        if (found == definitions_.end()) return;
        commands = found->second.commands;
    }
    std::unique_lock lock(mutations_lock_);
    const auto found = mutations_.find(mutation);
    if (found == mutations_.end()) return;
    MutationEntry& entry = found->second;
    // Unresolved, so that every parameter reference gives its default; each point draws its
    // own variance values.
    for (MutationPoint& point : entry.points) {
        // An earlier behaviour may have moved the point, so the new one starts from where it
        // stands now: registered at x 10 and since moved to 14, its reference becomes 14.
        point.base_x = point.x;
        point.base_y = point.y;
        point.behaviors.clear();
        for (const gfxproto::BehaviorCmd& command : commands)
            point.behaviors.push_back(instantiate_behavior(command, random));
    }
    // Set even when the definition has no commands; the mutation then counts as having a behaviour
    // although its points have nothing to run.
    entry.behavior_marker.emplace();
}

void SpriteWorld::clear_mutation_behavior(std::string_view mutation) {
    std::unique_lock lock(mutations_lock_);
    const auto found = mutations_.find(mutation);
    // The points stay where the last step left them.
    if (found != mutations_.end()) found->second.behavior_marker.reset();
}

void SpriteWorld::set_mutation_point(std::string_view mutation, std::size_t index, double x,
                                     double y) {
    std::unique_lock lock(mutations_lock_);
    const auto found = mutations_.find(mutation);
    if (found == mutations_.end() || index >= found->second.points.size()) return;
    MutationPoint& point = found->second.points[index];
    // Both pairs are set, so behaviours work from the new place. The instances keep their step
    // counts and carry on instead of starting over.
    point.x = point.base_x = x;
    point.y = point.base_y = y;
}

std::optional<MutationEntry> SpriteWorld::get_mutation(std::string_view name) const {
    std::shared_lock lock(mutations_lock_);
    const auto found = mutations_.find(name);
    if (found == mutations_.end()) return std::nullopt;
    return found->second;
}

void SpriteWorld::step_mutation_behaviors(SpriteRandom& random) {
    const SpritePositions no_sprites;
    std::unique_lock lock(mutations_lock_);
    for (auto& [name, entry] : mutations_) {
        if (!entry.behavior_marker) continue;
        for (MutationPoint& point : entry.points) {
            // Only the four coordinates go in and come back out. Anything else a behaviour changes
            // on this record is dropped at the end of the tick. The instances of a point share the
            // record, so each one starts from where the one before it left the point.
            SpriteRecord stand_in;
            stand_in.x = point.x;
            stand_in.y = point.y;
            stand_in.base_x = point.base_x;
            stand_in.base_y = point.base_y;
            for (BehaviorInstance& instance : point.behaviors) {
                (void)apply_behavior_step(stand_in, instance, no_sprites, {}, random);
                // Counted after the step, so the step itself works with the count before it.
                ++instance.step_count;
            }
            point.x = stand_in.x;
            point.y = stand_in.y;
            point.base_x = stand_in.base_x;
            point.base_y = stand_in.base_y;
        }
    }
}

std::vector<std::string> SpriteWorld::mutations_with_behaviors() const {
    std::vector<std::string> names;
    std::shared_lock lock(mutations_lock_);
    for (const auto& [name, entry] : mutations_)
        if (entry.behavior_marker) names.push_back(name);
    return names;
}

std::optional<std::vector<Point2I>> SpriteWorld::mutation_points(std::string_view name) const {
    auto whole = [](double v) -> std::int64_t {
        // Tested first: every comparison with NaN is false, so it would otherwise reach the cast,
        // which is undefined for it.
        if (std::isnan(v)) return 0;
        const double rounded = std::round(v);
        // INT64_MAX has no exact double, so the upper test uses 2^63, the first value that no
        // longer fits. The lower end, -2^63, is exact and does fit, hence the strict comparison
        // there.
        if (rounded >= 0x1p63) return INT64_MAX;
        if (rounded < -0x1p63) return INT64_MIN;
        return static_cast<std::int64_t>(rounded);
    };
    std::shared_lock lock(mutations_lock_);
    const auto found = mutations_.find(name);
    if (found == mutations_.end()) return std::nullopt;
    std::vector<Point2I> points;
    points.reserve(found->second.points.size());
    for (const MutationPoint& point : found->second.points)
        points.push_back({whole(point.x), whole(point.y)});
    return points;
}

}  // namespace velto::core
