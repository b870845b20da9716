// Boundaries by name, registered mutations with behaviours, and scene snapshots.
#include <gtest/gtest.h>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;

std::vector<std::string> boundary_names(const SpriteWorld& world) {
    std::vector<std::string> out;
    for (const Boundary& b : world.snapshot().boundaries) out.push_back(b.name);
    return out;
}

Boundary named(std::string name) {
    return Boundary{std::move(name), std::nullopt, 500, 500, 510, 510, true, false, std::nullopt};
}

TEST(Boundaries, DeleteFoldsOnlyAsciiLetters) {
    SpriteWorld world;
    for (const char* name : {"Wall", "floor", "WALL", "Ünter", "wall", "ünter", "Ünter"})
        world.add_boundary(named(name));
    world.delete_boundaries("wALL");
    EXPECT_EQ(boundary_names(world),
              (std::vector<std::string>{"floor", "Ünter", "ünter", "Ünter"}));
    // The ASCII letters fold, a non-ASCII letter matches only in the same case.
    world.delete_boundaries("ÜNTER");
    EXPECT_EQ(boundary_names(world), (std::vector<std::string>{"floor", "ünter"}));
    world.delete_boundaries("nothing");
    world.clear_boundaries();
    EXPECT_TRUE(boundary_names(world).empty());
}

TEST(Mutations, PointsGetFreshInstancesWithDefaultParameters) {
    SpriteWorld world;
    SpriteRandom random(8);
    world.define_behavior(
        "jitter", {cmd::Velocity{vv::ParamRef{"speed", 1}, vv::Variance{0, 0, 1}}}, {{"speed", 9}});
    world.register_mutation("wave", {{1, 2}, {3, 4}});
    MutationEntry entry = *world.get_mutation("wave");
    ASSERT_EQ(entry.points.size(), 2u);
    EXPECT_EQ(std::tuple(entry.points[1].x, entry.points[1].y, entry.points[1].base_x),
              std::tuple(3.0, 4.0, 3.0));
    EXPECT_FALSE(entry.behavior_marker);

    world.set_mutation_behavior("wave", "jitter", random);
    entry = *world.get_mutation("wave");
    ASSERT_TRUE(entry.behavior_marker);
    EXPECT_TRUE(entry.behavior_marker->empty());
    ASSERT_EQ(entry.points[0].behaviors.size(), 1u);
    const BehaviorParams& a = entry.points[0].behaviors[0].params;
    const BehaviorParams& b = entry.points[1].behaviors[0].params;
    EXPECT_EQ(a.get(ParamKey::vx), 1);  // the reference's default, not the definition's 9
    EXPECT_NE(a.get(ParamKey::vy), b.get(ParamKey::vy));  // each point draws its own

    // Clearing keeps the instances; registering again starts afresh without behaviour.
    world.clear_mutation_behavior("wave");
    entry = *world.get_mutation("wave");
    EXPECT_FALSE(entry.behavior_marker);
    EXPECT_EQ(entry.points[0].behaviors.size(), 1u);
    world.register_mutation("wave", {{5, 6}});
    entry = *world.get_mutation("wave");
    EXPECT_EQ(entry.points.size(), 1u);
    EXPECT_TRUE(entry.points[0].behaviors.empty());

    // Unknown names change nothing.
    world.set_mutation_behavior("wave", "unknown", random);
    world.set_mutation_behavior("unknown", "jitter", random);
    world.clear_mutation_behavior("unknown");
    EXPECT_FALSE(world.get_mutation("wave")->behavior_marker);
    EXPECT_EQ(world.get_mutation("unknown"), std::nullopt);
}

TEST(Scenes, RestorePutsSpritesBoundariesAndParticleLifetimesBack) {
    SpriteWorld world;
    SpriteRandom random(2);
    world.define_behavior("drift", {cmd::Velocity{vv::Variance{0, 0, 1}, vv::Variance{0, 0, 1}}},
                          {});
    world.create_sprite(1, 10, 10, "", std::nullopt);
    world.create_sprite(2, 0, 0, "", std::nullopt);
    world.attach_behavior(1, "drift", {}, random);
    world.edit_sprite(1, [](SpriteRecord& s) { s.behaviors.at("drift")[0].step_count = 5; });
    const double drawn = world.get_sprite(1)->behaviors.at("drift")[0].params.get(ParamKey::vx);
    world.add_boundary(named("wall"));
    const auto kept = world.emit_particle(0, 0, "", "", 40, false, 0);  // 1000
    const WorldSnapshot before = world.snapshot();

    world.set_position(1, 99, 99);
    world.remove_behavior(1, "drift");
    world.remove_sprite(2);
    world.create_sprite(3, 0, 0, "", std::nullopt);
    world.add_boundary(named("door"));
    world.record_contacts({{1, "wall", "LEFT"}});
    world.register_image_size("LOADED", 8, 8);
    world.define_behavior("later", {}, {});
    world.remove_sprite(*kept);  // expired during the scene
    const auto inside = world.emit_particle(0, 0, "", "", 40, false, 0);  // 1001
    world.create_sprite(1000, 0, 0, "", std::nullopt);  // a program sprite on a particle id
    world.count_behavior_step();

    world.restore_snapshot(before);
    EXPECT_EQ(world.get_sprite(1)->x, 10);
    EXPECT_TRUE(world.has_sprite(2));
    EXPECT_FALSE(world.has_sprite(3));
    const SpriteRecord one = *world.get_sprite(1);
    EXPECT_EQ(one.behavior_names, std::vector<std::string>{"drift"});
    EXPECT_EQ(one.behaviors.at("drift")[0].step_count, 5u);
    EXPECT_EQ(one.behaviors.at("drift")[0].params.get(ParamKey::vx), drawn);
    EXPECT_EQ(boundary_names(world), std::vector<std::string>{"wall"});
    EXPECT_TRUE(world.boundary_collisions().empty());  // the contacts went with the sprites
    // Not part of a scene: image sizes, definitions, the step counter, the particle counter.
    EXPECT_TRUE(world.has_image("LOADED"));
    EXPECT_TRUE(world.get_behavior_definition("later"));
    EXPECT_EQ(world.behavior_step_count(), 1u);
    EXPECT_EQ(world.next_particle_id(), 1002);
    // The particle from before the scene is back with its lifetime; the one emitted inside
    // left no lifetime behind to remove whatever sprite takes its id next.
    EXPECT_EQ(world.particle_lifetime(*kept), std::optional<std::uint32_t>(40));
    EXPECT_FALSE(world.has_sprite(*inside));
    EXPECT_EQ(world.particle_lifetime(*inside), std::nullopt);

    // The table the END SCENE re-sends is the restored one.
    EXPECT_EQ(world.clone_sprites().size(), 3u);
}

}  // namespace
}  // namespace velto::core
