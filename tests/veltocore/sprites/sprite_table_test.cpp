// The sprite table: placement with parents, free ids and reservation, tags, image sizes, meta
// values, ownership and the setters.
#include <gtest/gtest.h>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

// Reads the on-screen corner from sprite_bounds, which adds the parents' offsets. The sprites
// measured here have no bounding box, scale or rotation set, so the corner is simply their
// position. A missing sprite yields (-1, -1), a place no sprite in these tests takes.
std::pair<double, double> world_at(const SpriteWorld& world, std::uint16_t id) {
    const auto box = world.sprite_bounds(id);
    return box ? std::pair{box->left, box->top} : std::pair{-1.0, -1.0};
}

// Reads x and y straight from the record, with no parent added, so comparing it with world_at
// shows which of the two coordinate systems a call wrote. A missing id gives the same (-1, -1).
std::pair<double, double> stored(const SpriteWorld& world, std::uint16_t id) {
    return world.read_sprite(id,
                             [](const SpriteRecord& s) {
                                 return std::pair{s.x, s.y};
                             })
        .value_or(std::pair{-1.0, -1.0});
}

TEST(SpriteTable, ChildrenStoreTheirPlaceRelativeToTheirParents) {
    SpriteWorld world;
    world.create_sprite(1, 30, 20, "", std::nullopt);
    world.create_sprite(2, 100, 50, "", std::nullopt);
    // Attaching rewrites the stored place to world minus parent: 100 - 30 = 70 and 50 - 20 = 30.
    world.set_parent(2, 1);  // stays where it is on screen
    EXPECT_EQ(stored(world, 2), std::pair(70.0, 30.0));
    EXPECT_EQ(world_at(world, 2), std::pair(100.0, 50.0));
    // The parent's place is taken off again before storing, so y becomes 60 - 20 = 40 while x
    // stays 70.
    world.update_sprite(2, 100, 60, "", std::nullopt);  // world coordinates
    EXPECT_EQ(stored(world, 2), std::pair(70.0, 40.0));
    // No conversion here: (5, 6) is stored as given and the parent's (30, 20) comes on top, which
    // puts the sprite at (35, 26) on screen. The base position must follow, as the read below
    // checks.
    world.set_position(2, 5, 6);  // the record's own coordinates
    EXPECT_EQ(world_at(world, 2), std::pair(35.0, 26.0));
    const auto base = world.read_sprite(2, [](const SpriteRecord& s) {
        return std::pair{s.base_x, s.base_y};
    });
    EXPECT_EQ(base, std::pair(5.0, 6.0));
    // Detaching goes the other way and writes the world place into the record, so the sprite does
    // not jump when the parent's offset drops out.
    world.set_parent(2, std::nullopt);
    EXPECT_EQ(stored(world, 2), std::pair(35.0, 26.0));

    // A sprite is never its own parent.
    world.set_parent(1, 1);
    EXPECT_EQ(world.get_sprite(1)->parent, std::nullopt);
    EXPECT_EQ(stored(world, 1), std::pair(30.0, 20.0));

    // Each sprite of a loop counts once, short loops and loops longer than a few sprites alike.
    world.create_sprite(3, 10, 0, "", std::nullopt);
    world.create_sprite(4, 5, 0, "", std::nullopt);
    // The loop is tied through edit_sprite because it writes the parent field alone; set_parent
    // would also convert the stored coordinates and spoil the sums below. Starting from either
    // sprite the walk adds 10 + 5 = 15 and must stop when it meets a sprite it has already
    // counted.
    world.edit_sprite(3, [](SpriteRecord& s) { s.parent = 4; });
    world.edit_sprite(4, [](SpriteRecord& s) { s.parent = 3; });
    EXPECT_EQ(world_at(world, 3), std::pair(15.0, 0.0));
    EXPECT_EQ(world_at(world, 4), std::pair(15.0, 0.0));
    constexpr std::uint16_t kChain = 40;
    // Ids 100 to 139 each point to the next, and the modulo ties 139 back to 100. Forty sprites at
    // (1, 2) add up to (40, 80).
    for (std::uint16_t i = 0; i < kChain; ++i) {
        world.create_sprite(100 + i, 1, 2, "", std::nullopt);
        world.edit_sprite(100 + i, [&](SpriteRecord& s) { s.parent = 100 + (i + 1) % kChain; });
    }
    EXPECT_EQ(world_at(world, 100), std::pair(40.0, 80.0));
    // Now the walk enters a loop that does not contain its starting sprite, so comparing with the
    // start alone would not end it. The sum is the chain's 40 plus 10 and 5 from sprites 3 and 4,
    // giving x = 55; y gains nothing.
    world.edit_sprite(100 + kChain - 1,
                      [](SpriteRecord& s) { s.parent = 3; });  // into the 3-4 loop
    EXPECT_EQ(world_at(world, 100), std::pair(55.0, 80.0));

    // A removed parent adds nothing; the child keeps its parent id.
    world.remove_sprite(1);
    // Sprite 2 was detached at (35, 26). With no sprite 1 to subtract, the stored place stays as
    // it is, yet the id is still recorded.
    world.set_parent(2, 1);
    EXPECT_EQ(world.get_sprite(2)->parent, std::optional<std::uint16_t>(1));
    EXPECT_EQ(world_at(world, 2), std::pair(35.0, 26.0));
}

TEST(SpriteTable, FreeIdsAndReservationsStayInTheProgramRange) {
    SpriteWorld world;
    EXPECT_EQ(world.next_free_id(), std::optional<std::uint16_t>(0));
    for (const std::uint16_t id : {0, 1, 3}) world.create_sprite(id, 0, 0, "", std::nullopt);
    EXPECT_EQ(world.next_free_id(), std::optional<std::uint16_t>(2));
    // Reserving takes the lowest free id, here the gap at 2, and creates a hidden sprite there
    // that belongs to the given player. With 0 to 3 taken, the next free id is then 4.
    EXPECT_EQ(world.reserve_sprite(4), std::optional<std::uint16_t>(2));
    EXPECT_EQ(world.get_sprite(2)->owner, std::optional<std::uint8_t>(4));
    EXPECT_FALSE(world.get_sprite(2)->visible);
    EXPECT_EQ(world.next_free_id(), std::optional<std::uint16_t>(4));

    world.create_sprite(1000, 0, 0, "", std::nullopt);  // outside the range: does not count
    // Fills the gaps only, so the sprites made above stay. The count of 1001 below is the 1000
    // program ids plus the sprite at 1000, which neither blocks nor extends the search.
    for (std::uint16_t id = 0; id < kProgramSpriteIds; ++id)
        if (!world.has_sprite(id)) world.create_sprite(id, 0, 0, "", std::nullopt);
    EXPECT_EQ(world.next_free_id(), std::nullopt);
    EXPECT_EQ(world.reserve_sprite(std::nullopt), std::nullopt);
    EXPECT_EQ(world.sprite_count(), 1001u);
    world.remove_sprite(999);
    // With every other program id in use, the one just freed is the only answer, and taking it
    // exhausts the range again. A reservation without a player is allowed.
    EXPECT_EQ(world.reserve_sprite(std::nullopt), std::optional<std::uint16_t>(999));
    EXPECT_EQ(world.reserve_sprite(std::nullopt), std::nullopt);
}

TEST(SpriteTable, NamesSizesAndMetaCompareAsTheirStatementsNeed) {
    SpriteWorld world;
    world.create_sprite(1, 0, 0, "HERO", std::nullopt);
    world.register_image_size("HERO", 32, 16);  // after placing: the sprite keeps size 0
    EXPECT_EQ(world.sprite_bounds(1)->width, 0);
    // Width and height are copied into the sprite when it is placed with an image, so a size
    // registered later shows only after another placement.
    world.update_sprite(1, 0, 0, "HERO", 2);  // the next placement reads the table
    EXPECT_EQ(world.sprite_bounds(1)->width, 32);
    EXPECT_EQ(world.sprite_bounds(1)->height, 16);
    EXPECT_EQ(world.get_sprite(1)->frame, std::optional<std::uint32_t>(2));

    world.create_sprite(2, 0, 0, "ÉCLAIR", std::nullopt);
    world.create_sprite(3, 0, 0, "HERO", std::nullopt);
    world.set_tag(1, "Hero");
    world.set_tag(3, "hero");
    // Tags compare exactly, so "Hero" does not find sprite 3's "hero". The image search below
    // ignores case, and for É as well as for ASCII letters.
    EXPECT_EQ(world.sprites_with_tag("Hero"), std::vector<std::uint16_t>{1});
    EXPECT_EQ(world.sprites_using_image("hero"), (std::vector<std::uint16_t>{1, 3}));
    EXPECT_EQ(world.sprites_using_image("éclair"), std::vector<std::uint16_t>{2});
    EXPECT_TRUE(world.has_image("HERO"));
    // has_image wants the exact spelling, whereas remove_image on the next line folds case and
    // drops "HERO" when given "hero".
    EXPECT_FALSE(world.has_image("hero"));
    world.remove_image("hero");
    EXPECT_FALSE(world.has_image("HERO"));

    // The value without a key has a slot of its own beside the keyed ones, so 7 and 30 live side
    // by side. Keys are case-sensitive.
    world.set_meta(1, std::nullopt, Value::from_int(7));
    world.set_meta(1, "hp", Value::from_int(30));
    EXPECT_EQ(world.get_meta(1, std::nullopt)->to_i64(), 7);
    EXPECT_EQ(world.get_meta(1, "hp")->to_i64(), 30);
    EXPECT_EQ(world.get_meta(1, "HP"), std::nullopt);
    world.set_meta(3, std::nullopt, Value::from_int(1));
    EXPECT_EQ(world.get_meta(3, "hp"), std::nullopt);  // neither falls back on the other
    world.set_meta(2, "hp", Value::from_int(1));
    EXPECT_EQ(world.get_meta(2, std::nullopt), std::nullopt);
}

TEST(SpriteTable, PlayersOwnTheirSpritesAndTakeThemAlongWhenTheyLeave) {
    SpriteWorld world;
    for (const std::uint16_t id : {1, 2, 3}) world.create_sprite(id, 0, 0, "", std::nullopt);
    world.claim_for_player(1, 2);
    world.claim_for_player(1, 5);  // an owned sprite keeps its owner
    world.claim_for_player(2, 5);
    world.claim_for_player(9, 5);  // missing: nothing
    EXPECT_EQ(world.get_sprite(1)->owner, std::optional<std::uint8_t>(2));
    EXPECT_EQ(world.sprites_owned_by(5), std::vector<std::uint16_t>{2});
    // Ids 1 to 3 are taken, so the reservation lands on 0. Player 5 now owns one claimed sprite,
    // 2, and one reserved sprite, 0; both must go when the player leaves, which leaves 1 and 3.
    EXPECT_EQ(world.reserve_sprite(5), std::optional<std::uint16_t>(0));
    world.remove_player_sprites(5);
    EXPECT_EQ(world.sprites_owned_by(5), std::vector<std::uint16_t>{});
    EXPECT_TRUE(world.has_sprite(1));
    EXPECT_TRUE(world.has_sprite(3));
    EXPECT_EQ(world.sprite_count(), 2u);
}

TEST(SpriteTable, SettersWriteTheirFieldsAndIgnoreMissingIds) {
    SpriteWorld world;
    world.create_sprite(1, 0, 0, "", std::nullopt);
    // One list of setters serves both halves of the test: run on a missing id it must create
    // nothing, run on sprite 1 each value must turn up in the record.
    auto all_setters = [&](std::uint16_t id) {
        world.set_tag(id, "t");
        world.set_visible(id, true);
        world.set_bbox(id, std::array{0.1, 0.2, 0.9, 0.8});
        world.set_flip(id, true, false);
        world.set_alpha(id, 0.5);
        world.set_layer(id, 3);
        world.set_scale(id, 2, 3);
        world.set_rotation(id, 45);
        world.set_rotate_origin(id, 4, 5);
        world.set_solid(id, true);
        world.set_solid_with(id, {"wall"});
        world.set_max_velocity(id, 2, std::nullopt);
        world.set_max_acceleration(id, std::nullopt, 1);
        world.set_sync(id, true);
        world.set_shader(id, "GLOW");
        world.set_meta(id, "k", Value::from_int(1));
    };
    all_setters(9);
    EXPECT_FALSE(world.has_sprite(9));
    EXPECT_EQ(world.sprite_count(), 1u);

    all_setters(1);
    // get_sprite hands out a copy, so later setters do not show in s; it has to be read again
    // after reset_motion.
    SpriteRecord s = *world.get_sprite(1);
    EXPECT_EQ(s.tag, "t");
    EXPECT_TRUE(s.visible && s.flip_x && !s.flip_y && s.solid && s.sync && s.sync_pending);
    EXPECT_EQ(s.bbox, (std::array{0.1, 0.2, 0.9, 0.8}));
    EXPECT_EQ(s.alpha, 0.5);
    EXPECT_EQ(s.layer, 3);
    EXPECT_EQ(std::pair(s.scale_x, s.scale_y), std::pair(2.0, 3.0));
    EXPECT_EQ(s.rotation, 45);
    EXPECT_EQ(std::pair(s.rotate_origin_x, s.rotate_origin_y), std::pair(4.0, 5.0));
    EXPECT_EQ(s.solid_with, std::vector<std::string>{"wall"});
    EXPECT_EQ(s.max_vx, std::optional(2.0));
    EXPECT_EQ(s.max_ay, std::optional(1.0));
    EXPECT_TRUE(s.shaders.contains("GLOW"));
    EXPECT_EQ(world.sprites_on_layer(3), std::vector<std::uint16_t>{1});

    world.clear_solid_with(1);
    EXPECT_TRUE(world.get_sprite(1)->solid_with.empty());
    // Only switching sync on from off marks it pending.
    world.edit_sprite(1, [](SpriteRecord& r) { r.sync_pending = false; });
    // The pending mark was cleared by hand just before, so it would reappear here if repeating the
    // same setting counted as a change. Going off and on again does set it.
    world.set_sync(1, true);
    EXPECT_FALSE(world.get_sprite(1)->sync_pending);
    world.set_sync(1, false);
    world.set_sync(1, true);
    EXPECT_TRUE(world.get_sprite(1)->sync_pending);

    // Gives the motion fields values other than zero so that the reset has something to clear.
    // flip_y is set here because all_setters left it false; rotation 45, flip_x and the limits
    // still stand from that call.
    world.edit_sprite(1, [](SpriteRecord& r) {
        r.vx = r.vy = r.step_vx = r.step_vy = r.inertia_vx = r.inertia_vy = 3;
        r.flip_y = true;
    });
    world.reset_motion(1);
    s = *world.get_sprite(1);
    for (const double v :
         {s.vx, s.vy, s.step_vx, s.step_vy, s.inertia_vx, s.inertia_vy, s.rotation})
        EXPECT_EQ(v, 0);
    EXPECT_FALSE(s.flip_x || s.flip_y);
    EXPECT_FALSE(s.max_vx || s.max_vy || s.max_ax || s.max_ay);
    EXPECT_EQ(s.alpha, 0.5);  // not motion
}

}  // namespace
}  // namespace velto::core
