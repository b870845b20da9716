// Particles: ids in rotation over their own range, the particle's record and its lifetime.
#include <gtest/gtest.h>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

std::optional<std::uint16_t> emit(SpriteWorld& world, std::uint32_t lifetime = 30) {
    return world.emit_particle(1, 2, "SPARK", "spark", lifetime, false, 0);
}

TEST(Particles, IdsGoRoundTheirRangeAndSkipIdsInUse) {
    SpriteWorld world;
    EXPECT_EQ(emit(world), std::optional<std::uint16_t>(1000));
    EXPECT_EQ(emit(world), std::optional<std::uint16_t>(1001));
    EXPECT_EQ(world.next_particle_id(), 1002);

    // Ids the program placed itself are skipped.
    SpriteWorld placed;
    placed.create_sprite(1000, 0, 0, "", std::nullopt);
    placed.create_sprite(1001, 0, 0, "", std::nullopt);
    EXPECT_EQ(emit(placed), std::optional<std::uint16_t>(1002));
    EXPECT_EQ(placed.particle_lifetime(1000), std::nullopt);

    // A freed id waits until every id after it has been tried.
    world.remove_sprite(1000);
    EXPECT_EQ(emit(world), std::optional<std::uint16_t>(1002));
    for (std::uint16_t id = 1003; id <= 2000; ++id)
        ASSERT_EQ(emit(world), std::optional<std::uint16_t>(id));
    EXPECT_EQ(world.next_particle_id(), 1000);  // after 2000 the search starts at 1000
    EXPECT_EQ(emit(world), std::optional<std::uint16_t>(1000));

    // All 1001 ids in use: nothing, and the counter stays.
    const std::uint16_t next = world.next_particle_id();
    EXPECT_EQ(emit(world), std::nullopt);
    EXPECT_EQ(world.next_particle_id(), next);
    EXPECT_EQ(world.sprite_count(), 1001u);
    world.remove_sprite(1500);
    EXPECT_EQ(emit(world), std::optional<std::uint16_t>(1500));
    EXPECT_EQ(world.next_particle_id(), 1501);
}

TEST(Particles, AParticleIsAVisibleSpriteThatLivesItsLifetime) {
    SpriteWorld world;
    world.register_image_size("SPARK", 4, 6);
    world.create_sprite(5, 0, 0, "", std::nullopt);
    world.set_parent(5, 5);
    const auto id = world.emit_particle(10, 20, "SPARK", "fx", 45, true, 3);
    ASSERT_TRUE(id);
    const SpriteRecord p = *world.get_sprite(*id);
    EXPECT_EQ(p.image, "SPARK");
    EXPECT_EQ(p.tag, "fx");
    EXPECT_EQ(std::tuple(p.x, p.y, p.base_x, p.base_y), std::tuple(10.0, 20.0, 10.0, 20.0));
    EXPECT_EQ(std::pair(p.width, p.height), std::pair(4.0, 6.0));
    EXPECT_TRUE(p.visible && p.solid);
    EXPECT_EQ(p.layer, 3);
    EXPECT_FALSE(p.owner || p.parent || p.frame);
    EXPECT_TRUE(p.behaviors.empty());
    EXPECT_EQ(world.particle_lifetime(*id), std::optional<std::uint32_t>(45));
    EXPECT_EQ(world.sprites_with_tag("fx"), std::vector<std::uint16_t>{*id});

    const auto unloaded = world.emit_particle(0, 0, "NEVER", "", 0, false, 0);
    EXPECT_EQ(world.sprite_bounds(*unloaded)->width, 0);
    EXPECT_EQ(world.particle_lifetime(*unloaded), std::optional<std::uint32_t>(0));

    // Removing the sprite removes its lifetime.
    world.remove_sprite(*id);
    EXPECT_EQ(world.particle_lifetime(*id), std::nullopt);
}

}  // namespace
}  // namespace velto::core
