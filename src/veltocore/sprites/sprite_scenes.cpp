// Scene snapshots of the sprite world, and the registered mutations whose points carry
// behaviours of their own.
#include <mutex>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {

WorldSnapshot SpriteWorld::snapshot() const {
    std::shared_lock sprites(sprites_lock_);
    std::shared_lock boundaries(boundaries_lock_);
    std::shared_lock lifetimes(lifetimes_lock_);
    WorldSnapshot out{sprites_, boundaries_, {}};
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
        point.base_x = point.x;
        point.base_y = point.y;
        point.behaviors.clear();
        for (const gfxproto::BehaviorCmd& command : commands)
            point.behaviors.push_back(instantiate_behavior(command, random));
    }
    entry.behavior_marker.emplace();
}

void SpriteWorld::clear_mutation_behavior(std::string_view mutation) {
    std::unique_lock lock(mutations_lock_);
    const auto found = mutations_.find(mutation);
    if (found != mutations_.end()) found->second.behavior_marker.reset();
}

std::optional<MutationEntry> SpriteWorld::get_mutation(std::string_view name) const {
    std::shared_lock lock(mutations_lock_);
    const auto found = mutations_.find(name);
    if (found == mutations_.end()) return std::nullopt;
    return found->second;
}

}  // namespace velto::core
