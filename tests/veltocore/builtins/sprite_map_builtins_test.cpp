// The sprite and map family over a sprite world, pattern runtime and graphics bus tables that the
// tests fill as the statements would.
#include "../eval/source_fixture.hpp"
#include "../eval/tree_fixture.hpp"
#include "builtin_test_support.hpp"

namespace velto::core::testing {
namespace {

// Calls the builtin bodies directly, without the argument count check of a normal call, so rows
// may leave arguments out to see what the body itself answers. SpriteMapCalls covers the checked
// route.
class SpriteMapBuiltins : public ::testing::Test {
  protected:
    SpriteMapBuiltins() {
        InterpreterOptions options;
        // Member initialisers run before the constructor body, so the sink declared further down
        // already exists here.
        options.system = sink;
        interpreter = Interpreter::create(std::move(options));
    }

    // This is the world the builtin bodies read, so a change made through it shows in the next
    // ask.
    SpriteWorld& world() { return *interpreter->shared().sprites; }
    GraphicsBus& bus() { return interpreter->graphics_bus(); }

    std::string ask(std::string_view name, std::vector<Value> args = {}) {
        // The arguments are moved only in the branch that returns, so no later pass of the loop
        // sees them empty. An unknown name gives text that no row expects.
        for (const BuiltinBinding& b : sprite_builtin_bodies())
            if (b.name == name) return shown(b.body(*interpreter, std::move(args)));
        return "no builtin " + std::string(name);
    }

    struct Case {
        std::string_view name;
        std::vector<Value> args;
        std::string expected;
    };
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            std::string text;
            for (const Value& a : c.args) text += shown(a) + "; ";
            // ask takes its arguments by value, so each row keeps its own and one call can't empty
            // the next.
            EXPECT_EQ(ask(c.name, c.args), c.expected) << c.name << "(" << text << ")";
        }
    }

    // A sprite placed as SET SPRITE places it, then shown.
    void place(std::uint16_t id, double x, double y, std::string_view image = "",
               std::string_view tag = "") {
        // Creating a sprite doesn't show it; the last call does. Sprite 8 in the first test skips
        // that call to check the difference.
        world().create_sprite(id, x, y, image, std::nullopt);
        world().set_tag(id, tag);
        world().set_visible(id, true);
    }

    std::shared_ptr<RecordingSystemSink> sink = std::make_shared<RecordingSystemSink>();
    std::shared_ptr<Interpreter> interpreter;
};

TEST_F(SpriteMapBuiltins, PositionsAndSizesFollowTheAnchorAndParents) {
    world().register_image_size("HERO", 32, 16);
    place(5, 100, 50, "HERO");
    // The origin is a fraction of the size. With 32 x 16 at (100, 50), the left edge is 100 - 16 =
    // 84 and the top is 50 - 8 = 42.
    world().edit_sprite(5, [](SpriteRecord& s) { s.origin_x = s.origin_y = 0.5; });
    place(6, 0, 0, "HERO");
    // Scale applies to the registered size: 32 * 1.5 = 48 wide and 16 * 2 = 32 high.
    world().set_scale(6, 1.5, 2);
    world().set_parent(6, 5);                              // stays at world (0, 0)
    // The offset counts from the parent's position, not from its drawn corner at (84, 42): 100 +
    // 10 = 110 and 50 + 4 = 54.
    world().set_position(6, 10, 4);                        // now 10, 4 from its parent
    // Halves round away from zero, so 2.5 reads as 3 and -2.5 as -3.
    place(7, 2.5, -2.5);                                   // an image without a size: a point
    world().create_sprite(8, 0, 0, "HERO", std::nullopt);  // placed, not shown
    // An optional second argument picks a point across the sprite, from 0 at the left or top to 1
    // at the far edge. Ids wrap at 16 bits, so 65541 is sprite 5. SPRITEDIST measures between top
    // left corners: (84, 42) to (110, 54) is the root of 26 * 26 + 12 * 12 = 820, about 28.64.
    check({
        {"SPRITEX", {I(5)}, "INTEGER 84"},
        {"SPRITEX", {I(5), F(0.5)}, "INTEGER 100"},
        {"SPRITEX", {I(5), I(1)}, "INTEGER 116"},
        {"SPRITEX", {I(5 + 65536)}, "INTEGER 84"},
        {"SPRITEY", {I(5)}, "INTEGER 42"},
        {"SPRITEY", {I(5), I(1)}, "INTEGER 58"},
        {"SPRITEWIDTH", {I(5)}, "INTEGER 32"},
        {"SPRITEHEIGHT", {I(5)}, "INTEGER 16"},
        {"SPRITEX", {I(6)}, "INTEGER 110"},
        {"SPRITEY", {I(6)}, "INTEGER 54"},
        {"SPRITEWIDTH", {I(6)}, "INTEGER 48"},
        {"SPRITEHEIGHT", {I(6)}, "INTEGER 32"},
        {"SPRITEX", {I(7)}, "INTEGER 3"},
        {"SPRITEY", {I(7)}, "INTEGER -3"},
        {"SPRITEWIDTH", {I(7)}, "INTEGER 0"},
        {"SPRITEDIST", {I(5), I(6)}, "FLOAT 28.635642126552707"},
        {"SPRITEDIST", {I(5), I(99)}, "FLOAT 0"},
        {"SPRITEVISIBLE", {I(5)}, "INTEGER 1"},
        {"SPRITEVISIBLE", {I(8)}, "INTEGER 0"},
        {"SPRITEENABLED", {I(8)}, "INTEGER 1"},
        {"SPRITEENABLED", {I(99)}, "INTEGER 0"},
        {"SPRITEX", {}, "FLOAT 0"},
        {"SPRITEY", {}, "INTEGER 0"},
        {"SPRITEX", {I(99)}, "INTEGER 0"},
        {"SPRITEY", {I(99), I(1)}, "INTEGER 0"},
        {"SPRITEHEIGHT", {I(99)}, "INTEGER 0"},
    });
}

TEST_F(SpriteMapBuiltins, VelocitiesDirectionsTagsAndCounts) {
    // Two tags differ only in case, because SPRITECOUNT compares tags exactly: "Enemy" finds two
    // sprites and "ENEMY" none.
    place(1, 0, 0, "", "Enemy");
    place(2, 0, 0, "", "enemy");
    place(3, 0, 0, "", "Enemy");
    auto velocity = [&](std::uint16_t id, double vx, double vy) {
        world().edit_sprite(id, [&](SpriteRecord& s) {
            s.vx = vx;
            s.vy = vy;
        });
    };
    // So small a speed counts as standing still for the direction, which is 0, while the plain
    // read still returns 0.0005.
    velocity(1, 0.0005, 3);
    velocity(2, -2, 0);
    velocity(3, 0, -1);
    // The word DIRECTION, in any case, asks for the sign instead of the speed; another word such
    // as DIR is ignored and gives the speed. SPRITEDIRECTION is an angle in degrees with y growing
    // downwards on screen, so moving left is 180 and moving up is -90.
    check({
        {"SPRITEVELOCITYX", {I(1)}, "FLOAT 0.0005"},
        {"SPRITEVELOCITYX", {I(1), S("direction")}, "INTEGER 0"},
        {"SPRITEVELOCITYX", {I(2), S("Direction")}, "INTEGER -1"},
        {"SPRITEVELOCITYY", {I(1), S("DIRECTION")}, "INTEGER 1"},
        {"SPRITEVELOCITYX", {I(2), S("DIR")}, "FLOAT -2"},
        {"SPRITEVELOCITYX", {I(99), S("DIRECTION")}, "INTEGER 0"},
        {"SPRITEVELOCITYY", {I(99)}, "FLOAT 0"},
        {"SPRITEVELOCITYX", {}, "FLOAT 0"},
        {"SPRITEDIRECTION", {I(2)}, "FLOAT 180"},
        {"SPRITEDIRECTION", {I(3)}, "FLOAT -90"},
        {"SPRITEDIRECTION", {I(99)}, "FLOAT 0"},
        {"SPRITETAG$", {I(2)}, "STRING enemy"},
        {"SPRITETAG$", {I(99)}, "STRING "},
        {"SPRITECOUNT", {S("*")}, "INTEGER 3"},
        {"SPRITECOUNT", {S("")}, "INTEGER 3"},
        {"SPRITECOUNT", {S("Enemy")}, "INTEGER 2"},
        {"SPRITECOUNT", {S("ENEMY")}, "INTEGER 0"},
        {"NEXTFREESPRITE", {}, "INTEGER 0"},
    });
    // Fills every id from 0 to 999, and the next line adds 1000. The answer is then -1 although
    // 1001 is unused, so the search ends at 999.
    for (std::uint16_t id = 0; id < 1000; ++id) world().create_sprite(id, 0, 0, "", std::nullopt);
    world().create_sprite(1000, 0, 0, "", std::nullopt);
    EXPECT_EQ(ask("NEXTFREESPRITE"), "INTEGER -1");
    // Removing a sprite makes its id available again at once.
    world().remove_sprite(3);
    EXPECT_EQ(ask("NEXTFREESPRITE"), "INTEGER 3");
}

TEST_F(SpriteMapBuiltins, CollisionBoxesSitAtThePositionAndOverlapStrictly) {
    // Sprite 1 covers 100 to 132. Sprite 2 starts exactly at 132, and a shared edge is no overlap;
    // sprite 3 starts at 131.5, and half a pixel is enough.
    world().register_image_size("SHIP", 32, 32);
    place(1, 100, 0, "SHIP", "player");
    place(2, 132, 0, "", "2");  // no size registered: 32 x 32
    place(3, 131.5, 0, "", "rock");
    place(4, 60, 0, "SHIP", "rock");
    // If the origin did count, sprite 1 would cover 84 to 116, miss sprite 3 and reach sprite 4,
    // so the rows for sprite 3 would fail.
    world().edit_sprite(1, [](SpriteRecord& s) { s.origin_x = 0.5; });  // no effect on collisions
    // Tags are compared exactly, so "Rock" finds nothing. SPRITECOLLISIONID answers with an id,
    // and with -1 for no hit, because 0 is a usable id.
    check({
        {"SPRITECOLLISION", {I(1), I(2)}, "INTEGER 0"},
        {"SPRITECOLLISION", {I(1), I(3)}, "INTEGER 1"},
        {"SPRITECOLLISION", {I(1), S("2")}, "INTEGER 0"},
        {"SPRITECOLLISION", {I(2), S("rock")}, "INTEGER 1"},
        {"SPRITECOLLISION", {I(1), S("Rock")}, "INTEGER 0"},
        {"SPRITECOLLISIONID", {I(1), S("rock")}, "INTEGER 3"},
        {"SPRITECOLLISIONID", {I(3), S("player")}, "INTEGER 1"},
        {"SPRITECOLLISIONID", {I(1), S("nothing")}, "INTEGER -1"},
        {"SPRITECOLLISIONID", {I(99), S("rock")}, "INTEGER -1"},
        {"SPRITECOLLISION", {I(99), I(1)}, "INTEGER 0"},
    });
    // A collision box narrowed to its right half no longer reaches sprite 4 on its left.
    world().set_scale(4, 2, 1);  // 64 wide: 60 .. 124
    EXPECT_EQ(ask("SPRITECOLLISION", {I(1), I(4)}), "INTEGER 1");
    // The box holds left, top, right and bottom as fractions of the size: 0.75 * 32 = 24, so it
    // starts at 124, exactly where sprite 4 ends, and the shared edge is again no overlap.
    world().set_bbox(1, std::array<double, 4>{0.75, 0, 1, 1});  // 124 .. 132
    EXPECT_EQ(ask("SPRITECOLLISION", {I(1), I(4)}), "INTEGER 0");
    // The String 2 names a tag, the Integer 2 a sprite.
    place(5, 100, 0, "", "2");
    // SPRITECOLLISIONID reads its second argument as a tag even when it is an Integer, so this
    // finds sprite 5 with the tag "2", not sprite 2.
    EXPECT_EQ(ask("SPRITECOLLISIONID", {I(1), I(2)}), "INTEGER 5");
}

TEST_F(SpriteMapBuiltins, RestingContactWithBoundariesAndSprites) {
    // The corners come with the larger ones first, yet the floor covers 0 to 200 across and 100 to
    // 120 down, as its top at 100 in the rows below shows.
    world().add_boundary({"Floor", std::nullopt, 200, 120, 0, 100, true, false, std::nullopt});
    world().add_boundary({"ghost", std::nullopt, 0, 0, 300, 10, false, false, std::nullopt});
    world().add_boundary({"wall", 3u, 150, 0, 160, 100, true, false, std::nullopt});
    // A side names the edge of the thing touched, not of the sprite: standing on a floor is TOP,
    // and leaning against the left of a wall is LEFT. A contact doesn't need an exact fit; this
    // sprite is 1.5 into the floor, the next is 1 short of its wall, and sprite 5 hangs 1.5 above
    // its crate.
    place(1, 10, 69.5);  // 32 x 32 collision box, bottom 101.5 on the floor's top 100
    place(2, 117, 40);   // right edge 149 beside the wall's left 150
    place(3, 10, 10);    // below the non-solid ghost and nothing else
    place(4, 40, 20, "", "Crate");
    place(5, 30, -13.5);  // on top of the crate, solid against crates
    // These tags match whatever their case, unlike those of SPRITECOLLISION, and the answer gives
    // the tag as the sprite holds it, "Crate".
    world().set_solid_with(5, {"crate"});
    // With a contact, the coordinates say where the sprite sits flush: 100 - 32 = 68 on the floor,
    // 150 - 32 = 118 at the wall and 20 - 32 = -12 on the crate. A missing side or sprite gives
    // Integer 0 rather than a Float.
    check({
        {"SPRITETOUCHING$", {I(1), S("top")}, "STRING Floor"},
        {"SPRITETOUCHING$", {I(1), S("ANY"), S("FLOOR")}, "STRING Floor"},
        {"SPRITETOUCHING$", {I(1), S("ANY"), S("wall")}, "STRING "},
        {"SPRITETOUCHING$", {I(1), S("BOTTOM")}, "STRING "},
        {"SPRITETOUCHINGY", {I(1), S("TOP")}, "FLOAT 68"},
        {"SPRITETOUCHINGX", {I(1), S("TOP")}, "FLOAT 10"},
        // Without a contact: the sprite's own box edge.
        {"SPRITETOUCHINGY", {I(1), S("LEFT")}, "FLOAT 69.5"},
        {"SPRITETOUCHING$", {I(2), S("left")}, "STRING wall"},
        {"SPRITETOUCHINGX", {I(2), S("LEFT")}, "FLOAT 118"},
        {"SPRITETOUCHING$", {I(2), S("RIGHT")}, "STRING "},
        {"SPRITETOUCHING$", {I(3), S("ANY")}, "STRING "},
        {"SPRITETOUCHING$", {I(5), S("TOP")}, "STRING Crate"},
        {"SPRITETOUCHINGY", {I(5), S("TOP"), S("CRATE")}, "FLOAT -12"},
        {"SPRITETOUCHING$", {I(1)}, "STRING "},
        {"SPRITETOUCHINGX", {I(1)}, "INTEGER 0"},
        {"SPRITETOUCHINGY", {I(99), S("TOP")}, "INTEGER 0"},
        {"SPRITETOUCHING$", {I(99), S("ANY")}, "STRING "},
    });
    // A contact the step recorded wins over the geometry, and names the boundary as recorded.
    world().record_contacts({{3, "FLOOR", "LEFT"}});
    EXPECT_EQ(ask("SPRITETOUCHING$", {I(3), S("ANY")}), "STRING FLOOR");
    // The recorded name finds the boundary "Floor" despite its case, and the place comes from that
    // boundary: its left edge 0 minus the width 32.
    EXPECT_EQ(ask("SPRITETOUCHINGX", {I(3), S("left")}), "FLOAT -32");
    EXPECT_EQ(ask("SPRITETOUCHING$", {I(3), S("TOP")}), "STRING ");
    // Deleting a boundary must also end the contact recorded with it, or sprite 3 would go on
    // touching something that no longer exists.
    world().delete_boundaries("floor");
    EXPECT_EQ(ask("SPRITETOUCHING$", {I(3), S("ANY")}), "STRING ");
    EXPECT_EQ(ask("SPRITETOUCHING$", {I(1), S("TOP")}), "STRING ");
}

TEST_F(SpriteMapBuiltins, BehavioursPatternsAndMetadata) {
    place(1, 0, 0);
    // The names are written straight into the record, since the builtins only read them. They are
    // listed in stored case and order, while HASBEHAVIOR ignores case.
    world().edit_sprite(1, [](SpriteRecord& s) { s.behavior_names = {"Walk", "jump"}; });
    interpreter->shared().patterns->define_pattern({"ZIGZAG"});
    interpreter->shared().patterns->set_sprite_pattern(1, "ZIGZAG");
    // No pattern called NOSUCH is defined, and sprite 2 must then answer as one without a pattern.
    interpreter->shared().patterns->set_sprite_pattern(2, "NOSUCH");
    const Value inventory = A({S("key")});
    // A value without a key and a value under a key live side by side, so setting "hp" next
    // doesn't replace the array. Keys are compared exactly, hence 0 for "HP".
    world().set_meta(1, std::nullopt, inventory);
    world().set_meta(1, "hp", I(30));
    check({
        {"SPRITEBEHAVIORS$", {I(1)}, "STRING Walk,jump"},
        {"SPRITEBEHAVIORS$", {I(2)}, "STRING "},
        {"HASBEHAVIOR", {I(1), S("WALK")}, "INTEGER 1"},
        {"HASBEHAVIOR", {I(1), S("Jump")}, "INTEGER 1"},
        {"HASBEHAVIOR", {I(1), S("run")}, "INTEGER 0"},
        {"HASBEHAVIOR", {I(2), S("walk")}, "INTEGER 0"},
        {"HASPATTERN", {I(1)}, "INTEGER 1"},
        {"SPRITEPATTERN$", {I(1)}, "STRING ZIGZAG"},
        {"HASPATTERN", {I(2)}, "INTEGER 0"},
        {"SPRITEPATTERN$", {I(2)}, "STRING "},
        {"GETSPRITEMETA", {I(1), S("hp")}, "INTEGER 30"},
        {"GETSPRITEMETA", {I(1), S("HP")}, "INTEGER 0"},
        {"GETSPRITEMETA", {I(2)}, "INTEGER 0"},
        {"GETSPRITEMETA", {}, "INTEGER 0"},
    });
    // The whole value comes back shared, as values are passed.
    for (const BuiltinBinding& b : sprite_builtin_bodies()) {
        // ask returns only text, which can't show whether two arrays share storage, so the body is
        // called here for the value itself.
        if (b.name != "GETSPRITEMETA") continue;
        const Value whole = b.body(*interpreter, {I(1)});
        ASSERT_TRUE(whole.is_array());
        // Equal contents would not be enough: the same identity means that a change through one
        // value shows in the other.
        EXPECT_EQ(whole.as_array().identity(), inventory.as_array().identity());
    }
}

TEST_F(SpriteMapBuiltins, TileMapsAndScrollOffsets) {
    TileMapData map;
    map.width = 4;
    map.height = 3;
    map.tile_width = map.tile_height = 16;
    // Indexed by grid, then row, then column. A stored 0 is an empty cell and other numbers are
    // one above the tile, so MAPTILE returns -1 for 0, 0 for 1 and 8 for 9. The second grid has a
    // single row, so asking it for row 1 gives -1.
    map.tile_grids = {{{1, 0, 2, 3}, {0, 0, 0, 0}, {5, 0, 0, 9}}, {{7, 7, 7, 7}}};
    map.meta = {{"", "", "", ""}, {"", "", "door", ""}, {"", "", "", ""}};
    bus().store_map(1, map);
    TileMapData flat;
    flat.width = 2;
    flat.height = 2;
    bus().store_map(2, flat);  // no tile size
    // The layer wraps at 8 bits, so 257 means layer 1, but cell positions don't wrap: 4294967296
    // is outside the map, not column 0. Pixels turn into tiles by division towards zero: -10 / 16
    // gives 0 and -20 / 16 gives -1. Layer 2 has no tile size to divide by and answers 0.
    check({
        {"MAPTILE", {I(0), I(0), I(1)}, "INTEGER 0"},
        {"MAPTILE", {I(1), I(0), I(1)}, "INTEGER -1"},
        {"MAPTILE", {I(3), I(2), I(1)}, "INTEGER 8"},
        {"MAPTILE", {I(0), I(0), I(257)}, "INTEGER 0"},
        {"MAPTILE", {I(-1), I(0), I(1)}, "INTEGER -1"},
        {"MAPTILE", {I(4), I(0), I(1)}, "INTEGER -1"},
        {"MAPTILE", {I(4294967296), I(0), I(1)}, "INTEGER -1"},
        {"MAPTILE", {I(2), I(0), I(1), I(1)}, "INTEGER 6"},
        {"MAPTILE", {I(0), I(1), I(1), I(1)}, "INTEGER -1"},
        {"MAPTILE", {I(0), I(0), I(1), I(2)}, "INTEGER -1"},
        {"MAPTILE", {I(0), I(0), I(1), I(-1)}, "INTEGER -1"},
        {"MAPTILE", {I(0), I(0)}, "INTEGER -1"},
        {"MAPTILE", {I(0)}, "INTEGER -1"},
        {"MAPWIDTH", {I(1)}, "INTEGER 4"},
        {"MAPHEIGHT", {I(1)}, "INTEGER 3"},
        {"MAPWIDTH", {I(0)}, "INTEGER 0"},
        {"MAPMETA$", {I(2), I(1), I(1)}, "STRING door"},
        {"MAPMETA$", {I(9), I(9), I(1)}, "STRING "},
        {"MAPMETA$", {I(2)}, "STRING "},
        {"MAPTILEX", {I(-10), I(1)}, "INTEGER 0"},
        {"MAPTILEX", {I(-20), I(1)}, "INTEGER -1"},
        {"MAPTILEX", {I(10), I(2)}, "INTEGER 0"},
        {"MAPTILEX", {I(40)}, "INTEGER 0"},
        {"MAPTILEX", {}, "INTEGER 0"},
        {"GETSCROLL", {}, "COORDINATE (0, 0)"},
    });
    // The scroll is added to a screen position first: (10 + 8) / 16 gives 1 and (40 + 20) / 16
    // gives 3. The WORLD forms leave it out and give 0 and 2.
    bus().cache_scroll(1, 8, 20);
    check({
        {"MAPTILEX", {I(10), I(1)}, "INTEGER 1"},
        {"MAPWORLDTILEX", {I(10), I(1)}, "INTEGER 0"},
        {"MAPTILEY", {I(40), I(1)}, "INTEGER 3"},
        {"MAPWORLDTILEY", {I(40), I(1)}, "INTEGER 2"},
        {"GETSCROLL", {I(1)}, "COORDINATE (8, 20)"},
        {"GETSCROLL", {}, "COORDINATE (0, 0)"},
    });
    // Calls without a layer follow the current drawing layer. The same short GETSCROLL gave (0, 0)
    // before this line, and MAPTILEY of -30 is now (-30 + 20) / 16, cut to 0.
    interpreter->drawing().set_current_layer(1);
    check({
        {"GETSCROLL", {}, "COORDINATE (8, 20)"},
        {"MAPTILE", {I(3), I(2)}, "INTEGER 8"},
        {"MAPTILEY", {I(-30)}, "INTEGER 0"},
    });

    // FOR MAPDATA's cells: clipped to the map, row by row; every stored cell has a tile number.
    const std::vector<MapCell> cells = bus().map_cells_in_range(1, 1, 2, -5, 1).value();
    // The corners may come in either order: x from 1 to -5 is clipped to 0 and 1, y runs from 1 to
    // 2, and that makes four cells. The checks below index into them, so a wrong count has to stop
    // the test here.
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].x, 0);
    EXPECT_EQ(cells[0].y, 1);
    EXPECT_EQ(cells[3].x, 1);
    EXPECT_EQ(cells[3].y, 2);
    // The cell carries the stored number 5, not the 4 that MAPTILE would give for it.
    EXPECT_EQ(cells[2].tile, 5);
    EXPECT_EQ(cells[3].meta, std::nullopt);
    EXPECT_EQ(bus().map_cells_in_range(1, 2, 1, 2, 1).value().at(0).meta,
              std::optional<std::string>("door"));
    // A layer without a map is an empty result, not an error.
    EXPECT_TRUE(bus().map_cells_in_range(0, 0, 0, 9, 9).value().empty());
}

TEST_F(SpriteMapBuiltins, MutationPointsPreferTheEnginesCurrentPoints) {
    const Value own = Value::from_mutation(Mutation{{{1, 2}, {3, 4}, {5, 6}}, std::nullopt, false});
    // The last field decides whether the engine's points are used. The next value has the same
    // name without that flag and keeps to its own points, so X at index 0 is 10 for this one and 1
    // for the other.
    const Value registered = Value::from_mutation(Mutation{{{1, 2}}, std::string("PATH"), true});
    const Value named_only = Value::from_mutation(Mutation{{{1, 2}}, std::string("PATH"), false});
    bus().set_mutation_points("PATH", {{10, 20}, {30, 40}});
    // MUTATIONCOUNT counts the points held in the value, so it is 1 for the registered one even
    // though index 1 can be read from the engine's two points. An index outside the points gives
    // 0.
    check({
        {"MUTATIONCOUNT", {own}, "INTEGER 3"},
        {"MUTATIONCOUNT", {I(5)}, "INTEGER 0"},
        {"MUTATIONPOINTX", {own, I(1)}, "INTEGER 3"},
        {"MUTATIONPOINTY", {own, I(2)}, "INTEGER 6"},
        {"MUTATIONPOINTX", {own, I(3)}, "INTEGER 0"},
        {"MUTATIONPOINTX", {own, I(-1)}, "INTEGER 0"},
        {"MUTATIONPOINTX", {I(5), I(0)}, "INTEGER 0"},
        {"MUTATIONPOINTX", {registered, I(0)}, "INTEGER 10"},
        {"MUTATIONPOINTY", {registered, I(1)}, "INTEGER 40"},
        {"MUTATIONPOINTX", {registered, I(2)}, "INTEGER 0"},
        {"MUTATIONCOUNT", {registered}, "INTEGER 1"},
        {"MUTATIONPOINTX", {named_only, I(0)}, "INTEGER 1"},
        {"MUTATIONPOINTX", {named_only, I(1)}, "INTEGER 0"},
    });
}

// A solid sprite that a step moves into what it is solid against, and the contacts it records.
class SpriteMapAfterAStep : public SpriteMapBuiltins {
  protected:
    void moving(std::uint16_t id, double vx, double vy) {
        namespace cmd = gfxproto::behavior;
        // The name includes the id, so each sprite gets its own behaviour and a second call
        // doesn't redefine the first.
        const std::string name = "move" + std::to_string(id);
        world().define_behavior(
            name,
            {cmd::Velocity{gfxproto::variant_value::Fixed{vx}, gfxproto::variant_value::Fixed{vy}}},
            {});
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(world().attach_behavior(id, name, {}, random));
    }
    // The result is dropped because the tests look at what the step leaves in the world: new
    // positions and recorded contacts.
    void step() { (void)world().step_behaviors(random); }
    // A fixed seed, shared by attaching and stepping, keeps runs repeatable.
    SpriteRandom random{1};
};

TEST_F(SpriteMapAfterAStep, SpriteTouchingReportsTheSlopeAStepMet) {
    world().add_boundary({"Ramp", std::nullopt, 100, 0, 200, 100, true, false, SlopeDirection::NE});
    // The sprite starts inside the ramp's area, so the empty answer before the step isn't caused
    // by distance.
    place(1, 150, 20);
    world().set_solid(1, true);
    moving(1, 2, 0);
    // Only a recorded contact can name a slope.
    EXPECT_EQ(ask("SPRITETOUCHING$", {I(1), S("SLOPE")}), "STRING ");
    step();
    check({
        {"SPRITETOUCHING$", {I(1), S("slope")}, "STRING Ramp"},
        {"SPRITETOUCHING$", {I(1), S("ANY"), S("ramp")}, "STRING Ramp"},
        {"SPRITETOUCHING$", {I(1), S("LEFT")}, "STRING "},
    });
    // Read after the step, so the expected value is wherever the slope left the sprite and the
    // test needs no slope arithmetic of its own.
    const SpriteRecord s = *world().get_sprite(1);
    EXPECT_EQ(ask("SPRITETOUCHINGX", {I(1), S("SLOPE")}), shown(F(s.x)));
}

TEST_F(SpriteMapAfterAStep, SpriteCollisionSeesWhereTheStepLeftTheSprites) {
    place(1, 0, 0, "", "ship");
    place(2, 40, 0, "", "rock");
    // The ship ends at 32 and the rock starts at 40, so this step has to carry it more than 8 to
    // overlap.
    moving(1, 10, 0);
    // Solid against rocks, the second ship stops flush against its rock instead.
    place(3, 0, 100, "", "ship");
    place(4, 40, 100, "", "rock");
    // The tag is "rock" in lower case; solid tags match in any case.
    world().set_solid_with(3, {"ROCK"});
    moving(3, 10, 0);
    EXPECT_EQ(ask("SPRITECOLLISION", {I(1), I(2)}), "INTEGER 0");
    step();
    // The second ship stops at 40 - 32 = 8. Its edge then meets the rock's without overlapping, so
    // SPRITECOLLISION is 0 while SPRITETOUCHING$ still names the rock.
    check({
        {"SPRITECOLLISION", {I(1), I(2)}, "INTEGER 1"},
        {"SPRITECOLLISIONID", {I(1), S("rock")}, "INTEGER 2"},
        {"SPRITECOLLISION", {I(3), I(4)}, "INTEGER 0"},
        {"SPRITETOUCHING$", {I(3), S("LEFT")}, "STRING rock"},
        {"SPRITETOUCHINGX", {I(3), S("LEFT")}, "FLOAT 8"},
    });
}

TEST_F(SpriteMapAfterAStep, ForCollisionsWalksTheContactsTheStepRecorded) {
    world().add_boundary({"wall", std::nullopt, 75, 0, 100, 100, true, false, std::nullopt});
    world().add_boundary({"mist", std::nullopt, 0, 0, 300, 300, false, false, std::nullopt});
    // The right edge is at 72, 3 short of the wall, so a step at velocity 5 meets it. The mist
    // surrounds the sprite: its bottom at 42 reaches 42 past the mist's top, less than past any
    // other side, hence TOP.
    place(1, 40, 10);
    world().set_solid(1, true);
    moving(1, 5, 0);
    step();
    // The loop body writes sprite, other sprite, name and side for each contact, so one string
    // checks both their content and their order. The other sprite is -1 when a boundary was met.
    const auto program = velto::core::test::parse_program(
        "L$ = \"\"\n"
        "FOR COLLISIONS s, o, n$, side$\n"
        "L$ = L$ + STR$(s) + \"/\" + STR$(o) + \"/\" + n$ + \"/\" + side$ + \" \"\n"
        "NEXT COLLISION\n");
    // Runs in the fixture's own interpreter, so the loop sees the contacts that the step above
    // recorded.
    execute_block(program->statements, *interpreter);
    // The wall's contact comes from the step; the mist is not solid, so its side (the one the
    // box reaches least far past) is found afresh.
    EXPECT_EQ(interpreter->get_variable("L$").display(), "1/-1/wall/LEFT 1/-1/mist/TOP ");
}

// Builds call expressions and evaluates them, so the argument count is checked before a body runs.
class SpriteMapCalls : public velto::core::test::TreeTest {};

TEST_F(SpriteMapCalls, FixedSignaturesAreCheckedByTheCallVariadicOnesByTheBody) {
    namespace t = velto::core::test;
    // A wrong count is reported as a message and the call still gives Integer 0.
    EXPECT_EQ(shown(t::call("MAPWIDTH")), "INTEGER 0");
    // The next check reads the first message, so the test stops here if there is none.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              "Wrong number of arguments for 'MAPWIDTH': expected 1, got 0\n  Expected "
              "signature: MAPWIDTH(SCREEN_LAYER)");
    // A variadic builtin reaches its body with any number of arguments, and the answer is the same
    // Float 0 as from the body called directly.
    EXPECT_EQ(shown(t::call("SPRITEX")), "FLOAT 0");
    EXPECT_EQ(shown(t::call("MAPTILE", {t::num(1)})), "INTEGER -1");
    // Still one message, so neither of the two short variadic calls reported anything.
    EXPECT_EQ(messages().size(), 1u);
}

}  // namespace
}  // namespace velto::core::testing
