// Particles: sprites in their own id range, handed out in rotation, each with a lifetime in
// steps that the behaviour step counts down.
#include <mutex>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

// The id after c in the particle range, 2000 going round to 1000.
std::uint16_t next_in_range(std::uint16_t c) {
    constexpr unsigned kRange = kLastParticleId - kFirstParticleId + 1;
    return static_cast<std::uint16_t>(kFirstParticleId + (c - (kFirstParticleId - 1u)) % kRange);
}

}  // namespace

std::optional<std::uint16_t> SpriteWorld::emit_particle(double x, double y, std::string_view image,
                                                        std::string_view tag,
                                                        std::uint32_t lifetime, bool solid,
                                                        std::uint8_t layer) {
    const auto [width, height] = frame_size(image);
    std::lock_guard emitter(next_particle_lock_);
    std::unique_lock lock(sprites_lock_);
    const std::uint16_t start = next_particle_id_;
    std::uint16_t id = start;
    while (sprites_.contains(id)) {
        id = next_in_range(id);
        if (id == start) return std::nullopt;
    }
    // The next emission starts after this one, so a freed id waits for its turn.
    next_particle_id_ = next_in_range(id);
    SpriteRecord record;
    record.image = std::string(image);
    record.tag = std::string(tag);
    record.x = record.base_x = x;
    record.y = record.base_y = y;
    record.width = width;
    record.height = height;
    record.visible = true;
    record.solid = solid;
    record.layer = layer;
    sprites_.insert_or_assign(id, std::move(record));
    // Written before the table is released, so that no snapshot or removal sees the particle
    // without its lifetime.
    std::unique_lock lifetimes(lifetimes_lock_);
    particle_lifetimes_.insert_or_assign(id, lifetime);
    return id;
}

std::optional<std::uint32_t> SpriteWorld::particle_lifetime(std::uint16_t id) const {
    std::shared_lock lock(lifetimes_lock_);
    const auto found = particle_lifetimes_.find(id);
    if (found == particle_lifetimes_.end()) return std::nullopt;
    return found->second;
}

std::uint16_t SpriteWorld::next_particle_id() const {
    std::lock_guard lock(next_particle_lock_);
    return next_particle_id_;
}

}  // namespace velto::core
