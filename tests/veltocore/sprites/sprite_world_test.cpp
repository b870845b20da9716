// The collision lists FOR COLLISIONS walks, scene snapshots and pattern progress of the sprite
// world.
#include <gtest/gtest.h>

#include "veltocore/sprites/pattern_runtime.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

std::string listed(const std::vector<CollisionRecord>& records) {
    std::string out;
    for (const CollisionRecord& r : records)
        out += std::to_string(r.sprite) + ":" + std::to_string(r.other) + ":" + r.boundary + ":" +
               r.side + " ";
    return out;
}

class SpriteWorldTest : public ::testing::Test {
  protected:
    void place(std::uint16_t id, double x, double y, bool solid) {
        world.create_sprite(id, x, y, "", std::nullopt);
        world.set_solid(id, solid);
    }
    void boundary(std::string name, double x1, double y1, double x2, double y2, bool solid,
                  bool enclosure = false, std::optional<SlopeDirection> slope = std::nullopt) {
        world.add_boundary(
            {std::move(name), std::nullopt, x1, y1, x2, y2, solid, enclosure, slope});
    }
    SpriteWorld world;
};

TEST_F(SpriteWorldTest, CollisionListsPairSolidSpritesAndMeetBoundaries) {
    place(1, 0, 0, true);
    place(2, 20, 0, true);
    place(3, 10, 0, false);        // overlaps both, but is not solid
    place(4, 40, 0, true);         // overlaps 2 only
    world.set_scale(1, 0.1, 0.1);  // pairs ignore the scale
    EXPECT_EQ(listed(world.collisions()), "1:2:: 2:4:: ");

    SpriteWorld boundaries;
    boundaries.create_sprite(7, 5, 40, "", std::nullopt);  // 5..37 x 40..72
    boundaries.add_boundary({"room", std::nullopt, 0, 0, 30, 100, false, true, std::nullopt});
    boundaries.add_boundary({"block", std::nullopt, 30, 50, 60, 90, false, false, std::nullopt});
    boundaries.add_boundary(
        {"ramp", std::nullopt, 0, 60, 40, 100, false, false, SlopeDirection::NE});
    boundaries.add_boundary({"other layer", 2u, 0, 0, 100, 100, false, false, std::nullopt});
    boundaries.record_contacts({{7, "floor", "TOP"}});
    // The room's right wall is crossed; the block is entered least deeply from its left side
    // (7 pixels); the box's bottom-right corner lies in the ramp's solid triangle.
    EXPECT_EQ(listed(boundaries.collisions()),
              "7:-1:floor:TOP 7:-1:room:RIGHT 7:-1:block:LEFT 7:-1:ramp:SLOPE ");
    // A solid sprite against a solid boundary only counts through the recorded contacts.
    SpriteWorld solid;
    solid.create_sprite(1, 0, 0, "", std::nullopt);
    solid.set_solid(1, true);
    solid.add_boundary({"wall", std::nullopt, 10, 0, 20, 20, true, false, std::nullopt});
    solid.add_boundary({"mist", std::nullopt, 25, 0, 60, 40, false, false, std::nullopt});
    EXPECT_EQ(listed(solid.collisions()), "1:-1:mist:LEFT ");
}

TEST_F(SpriteWorldTest, ScenesPutSpritesAndBoundariesBack) {
    place(1, 10, 10, false);
    world.set_tag(1, "hero");
    boundary("wall", 0, 0, 10, 40, true);
    world.edit_sprite(1, [](SpriteRecord& s) { s.behavior_names = {"walk", "Walk"}; });
    const WorldSnapshot before = world.snapshot();

    world.set_position(1, 99, 99);
    world.remove_behavior(1, "walk");
    place(2, 0, 0, false);
    world.clear_boundaries();
    world.record_contacts({{1, "wall", "LEFT"}});
    EXPECT_EQ(world.behavior_names(1), std::vector<std::string>{"Walk"});

    world.restore_snapshot(before);
    EXPECT_FALSE(world.has_sprite(2));
    EXPECT_EQ(world.get_sprite(1)->x, 10);
    EXPECT_EQ(world.behavior_names(1), (std::vector<std::string>{"walk", "Walk"}));
    EXPECT_EQ(world.clone_sprites().size(), 1u);
    EXPECT_EQ(listed(world.collisions()), "");  // contacts dropped, wall back but solid vs none
    EXPECT_EQ(world.touching(1, "RIGHT", std::nullopt)->name, "wall");

    PatternRuntime patterns;
    patterns.define_pattern({"LOOP"});
    patterns.set_sprite_pattern(1, "LOOP");
    const PatternSnapshot saved = patterns.snapshot_patterns();
    patterns.clear_sprite_pattern(1);
    patterns.set_sprite_pattern(2, "LOOP");
    patterns.restore_patterns(saved);
    EXPECT_EQ(patterns.sprite_pattern_name(1), std::optional<std::string>("LOOP"));
    EXPECT_FALSE(patterns.has_pattern(2));
}

}  // namespace
}  // namespace velto::core
