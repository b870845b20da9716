// SET SPRITE in both forms and the other sprite statements, as programs on a scripted host and a
// real sprite world: the commands' fields, the frames around them, the id rule, the world's
// state afterwards and the error texts.
#include <gtest/gtest.h>

#include <map>

#include "sprite_fixture.hpp"
#include "veltocore/statements/sprite_support.hpp"

namespace velto::core::testing {
namespace {

using gfxproto::SetSprite;
using gfxproto::Vec2F;

// One program and the last SetSprite it must send. Fields not named in the initializer keep their
// defaults, so a case also checks that the statement set nothing beyond what it lists.
struct SetSpriteCase {
    const char* source;
    SetSprite expected;
};

class SetSpriteStatement : public SpriteTest {};

// Each case runs one full-form statement for a sprite that does not exist yet and compares the
// whole command. Besides the ids, the narrowing of other operands shows here: LAYER 258 arrives as
// 2 (258 - 256), ZORDER -2.7 as -2, cut towards zero, and the image name "hero" as HERO.
TEST_F(SetSpriteStatement, FullFormSendsTheOperandsAndModifiers) {
    const SetSpriteCase cases[] = {
        // A new sprite: invisible, not solid, every optional field absent.
        {"SET SPRITE 1, 100, 50, \"hero\"",
         SetSprite{.id = 1, .x = 100, .y = 50, .texture = "HERO"}},
        {"SET SPRITE 1, 1.5, -2, \"a\", 3 ALPHA(0.5) SCALE(2, 3) SCALETO(8, 9) ROTATE(45, 4, 5) "
         "FLIPY LAYER 258 ZORDER -2.7 BBOX(0.1, 0.2, 0.9, 1) SOLID",
         SetSprite{.id = 1,
                   .x = 1.5f,
                   .y = -2,
                   .texture = "A",
                   .frame = 3,
                   .alpha = 0.5f,
                   .scale = Vec2F{2, 3},
                   .rotate = 45,
                   .flip_y = true,
                   .layer = 2,
                   .z_order = -2,
                   .solid = true,
                   .bbox = gfxproto::BoxF{0.1f, 0.2f, 0.9f, 1},
                   .scale_to = Vec2F{8, 9},
                   .rotate_origin = Vec2F{4, 5}}},
        // The id keeps its low 16 bits: past 65535 and below 0.
        {"SET SPRITE 70000, 0, 0, \"a\"", SetSprite{.id = 4464, .texture = "A"}},
        // Number literals are Floats: a negative one saturates to 0; a negative Integer keeps
        // its low bits.
        {"SET SPRITE -1, 0, 0, \"a\"", SetSprite{.id = 0, .texture = "A"}},
        {"SET SPRITE -LEN(\"a\"), 0, 0, \"a\"", SetSprite{.id = 65535, .texture = "A"}},
        {"SET SPRITE 2.9, 0, 0, 7", SetSprite{.id = 2, .texture = "7"}},
        // Solid only for SOLID and SOLID SPRITES with tags.
        {"SET SPRITE 1, 0, 0, \"a\" SOLID SPRITES(\"wall\")",
         SetSprite{.id = 1, .texture = "A", .solid = true}},
        {"SET SPRITE 1, 0, 0, \"a\" SOLID SPRITES()", SetSprite{.id = 1, .texture = "A"}},
        {"SET SPRITE 1, 0, 0, \"a\" GHOST", SetSprite{.id = 1, .texture = "A"}},
        // A rotation origin needs the angle's pair. LOCATION places the sprite; RESET comes
        // before the statement's own modifiers, which win over it.
        {"SET SPRITE 1, 0, 0, \"a\" ROTATE(10) LOCATION(5, 6) RESET PATTERN NONE",
         SetSprite{.id = 1,
                   .x = 5,
                   .y = 6,
                   .texture = "A",
                   .alpha = 1.0f,
                   .scale = Vec2F{1, 1},
                   .rotate = 10}},
        // Non-numbers count as 0.
        {"SET SPRITE 1, \"x\", 0, \"ä\" ALPHA(\"y\")",
         SetSprite{.id = 1, .texture = "Ä", .alpha = 0.0f}},
    };
    for (const SetSpriteCase& c : cases) {
        host.forget();
        // Dropping the interpreter drops its world too. The cases nearly all use sprite 1, and a
        // record left by the case before would make the statement place an existing sprite instead
        // of creating one.
        interpreter.reset();
        EXPECT_EQ(debug_text(last_set_sprite(c.source)), debug_text(c.expected)) << c.source;
        EXPECT_TRUE(reports().empty()) << c.source;
    }
}

// Three statements on one interpreter: create with many modifiers, show, then place again with no
// modifiers. The second SET SPRITE replaces position, image and frame, while what the first one
// set by modifiers stays in the record.
TEST_F(SetSpriteStatement, FullFormCreatesOrPlacesTheSpriteInTheWorld) {
    (void)then(
        "SET SPRITE 1, 10, 20, \"hero\", 2 SOLID SPRITES(\"wall\", 3) TAG \"p1\" ALPHA(0.25) "
        "SCALE(2, 2) ROTATE(30, 1, 2) FLIPX LAYER 3 BBOX(0, 0, 0.5, 0.5) MAXVELOCITY(4, 5)\n"
        "SHOW SPRITE 1\nSET SPRITE 1, 30, 40, \"other\"");
    // The batch sends two SetSprite commands; the last one belongs to the second SET SPRITE, the
    // one without modifiers.
    const SetSprite again = host.sent<SetSprite>().back();
    // An existing sprite keeps its visibility; the world keeps its solidity though the command
    // says not solid.
    EXPECT_TRUE(again.visible);
    // In the full form the command's solid flag comes from the statement's own modifiers and not
    // from the record, so it is false here while the record checked below is still solid.
    EXPECT_FALSE(again.solid);
    // This is a copy of the record as it stands after the batch. It does not follow later
    // statements, which is why the GHOST checks further down ask the world again.
    const std::optional<SpriteRecord> sprite = world().get_sprite(1);
    ASSERT_TRUE(sprite);
    // The frame is empty rather than 2: a full form without a frame operand clears the one given
    // earlier, together with the old position and image.
    EXPECT_EQ(std::tuple(sprite->x, sprite->y, sprite->image, sprite->frame),
              std::tuple(30.0, 40.0, std::string("OTHER"), std::optional<std::uint32_t>()));
    EXPECT_TRUE(sprite->solid);
    EXPECT_EQ(sprite->solid_with, (std::vector<std::string>{"wall", "3"}));
    EXPECT_EQ(sprite->tag, "p1");
    // None of these were named by the second statement, so an absent modifier must leave the
    // stored value alone instead of writing its default.
    EXPECT_EQ(std::tuple(sprite->alpha, sprite->scale_x, sprite->rotation, sprite->rotate_origin_x),
              std::tuple(0.25, 2.0, 30.0, 1.0));
    EXPECT_TRUE(sprite->flip_x);
    EXPECT_EQ(sprite->layer, 3);
    EXPECT_EQ(sprite->bbox, (std::array<double, 4>{0, 0, 0.5, 0.5}));
    EXPECT_EQ(std::tuple(sprite->max_vx, sprite->max_vy),
              std::tuple(std::optional<double>(4), std::optional<double>(5)));

    // GHOST clears both solidity and the tag list; MAXVELOCITY NONE the limits; their absence
    // leaves the acceleration limits.
    world().set_max_acceleration(1, 1, 1);
    (void)then("SET SPRITE 1, 0, 0, \"other\" GHOST MAXVELOCITY NONE");
    EXPECT_FALSE(world().get_sprite(1)->solid);
    EXPECT_TRUE(world().get_sprite(1)->solid_with.empty());
    EXPECT_FALSE(world().get_sprite(1)->max_vx);
    EXPECT_EQ(world().get_sprite(1)->max_ax, 1.0);
    EXPECT_TRUE(reports().empty());
}

// The modifier form needs an existing sprite and fills the command from its record, then applies
// the modifiers. Each case therefore runs the same setup first and states only how the command
// differs from the seeded one.
TEST_F(SetSpriteStatement, ModifierFormStartsFromTheRecord) {
    const std::string setup = "SET SPRITE 3, 10, 20, \"hero\", 1 FLIPX FLIPY ALPHA(0.25) LAYER 2\n";
    // What the modifier form sends for the setup sprite before any change. Scale 1, 1 and rotation
    // 0 are present although the setup never gives them, because they are read from the record;
    // the full form would leave them absent. Visible stays false as the sprite was never shown.
    const SetSprite seeded{.id = 3,
                           .x = 10,
                           .y = 20,
                           .texture = "HERO",
                           .frame = 1,
                           .alpha = 0.25f,
                           .scale = Vec2F{1, 1},
                           .rotate = 0,
                           .flip_x = true,
                           .flip_y = true,
                           .layer = 2};
    // Copies the seeded command and lets the case change the copy, so that cases cannot influence
    // each other and a field not touched is expected to equal the record's value.
    auto with = [&](auto change) {
        SetSprite expected = seeded;
        change(expected);
        return expected;
    };
    // The flips act as a pair: naming only FLIPX clears FLIPY, while statements naming neither
    // keep both. SOLID SPRITES() with no tags neither sets nor clears solidity, so a sprite made
    // solid before stays solid, and only GHOST brings it back to the seeded state.
    const SetSpriteCase cases[] = {
        {"SET SPRITE 3 ZORDER 1", with([](SetSprite& s) { s.z_order = 1; })},
        {"SET SPRITE 3 FLIPX", with([](SetSprite& s) { s.flip_y = false; })},
        {"SET SPRITE 3 RESET", with([](SetSprite& s) {
             // RESET returns alpha from 0.25 to 1 and clears both flips. Position, frame and layer
             // 2 are kept, so they need no change here.
             s.alpha = 1;
             s.flip_x = s.flip_y = false;
         })},
        {"SET SPRITE 3 LOCATION(7, 8) SCALETO(3, 4) SCALE(2, 2) ROTATE(9, 1, 1) BBOX(0, 0, 1, 1)",
         with([](SetSprite& s) {
             s.x = 7;
             s.y = 8;
             s.scale_to = Vec2F{3, 4};
             s.scale = Vec2F{2, 2};
             s.rotate = 9;
             s.rotate_origin = Vec2F{1, 1};
             s.bbox = gfxproto::BoxF{0, 0, 1, 1};
         })},
        {"SET SPRITE 3 SOLID", with([](SetSprite& s) { s.solid = true; })},
        {"SET SPRITE 3 SOLID\nSET SPRITE 3 SOLID SPRITES()",
         with([](SetSprite& s) { s.solid = true; })},
        {"SET SPRITE 3 SOLID\nSET SPRITE 3 GHOST", seeded},
        {"SET SPRITE 3 LAYER 5 ALPHA(1)", with([](SetSprite& s) {
             // The layer is replaced, not added to: 2 becomes 5.
             s.layer = 5;
             s.alpha = 1;
         })},
        {"SHOW SPRITE 3\nSET SPRITE 3 TAG \"t\" SYNC",
         with([](SetSprite& s) { s.visible = true; })},
    };
    for (const SetSpriteCase& c : cases) {
        host.forget();
        interpreter.reset();
        EXPECT_EQ(debug_text(last_set_sprite(setup + c.source)), debug_text(c.expected))
            << c.source;
        EXPECT_TRUE(reports().empty()) << c.source;
    }
    // The world follows the command.
    const SpriteRecord sprite = *world().get_sprite(3);
    EXPECT_EQ(std::tuple(sprite.flip_x, sprite.flip_y, sprite.layer, sprite.alpha, sprite.tag),
              std::tuple(true, true, 2, 0.25, std::string("t")));
    EXPECT_TRUE(sprite.sync);
}

// Behaviours, patterns and parents live in the world and the pattern runtime, so they are checked
// there and not in the SetSprite. The definitions and sprites come first in the batch, since a
// parent must exist when it is named.
TEST_F(SetSpriteStatement, ModifierFormAttachesAndDetaches) {
    (void)then(
        "BEHAVIOR \"drift\"\nBVELOCITY 1, 0\nEND BEHAVIOR\n"
        "BEHAVIOR \"blink\"\nBBLINK 5\nEND BEHAVIOR\n"
        "PATTERN \"walk\"\nSHOW\nWAITFOR \"NEVER\"\nEND PATTERN\n"
        "SET SPRITE 1, 0, 0, \"a\"\nSET SPRITE 2, 0, 0, \"a\"\n"
        "SET SPRITE 2 BEHAVIOR \"drift\" BEHAVIOR \"nosuch\"\n"
        "SET SPRITE 1 BEHAVIOR \"blink\" PATTERN \"walk\", @r = 1 PARENT (2)\n");
    // Sprite 1 takes all three kinds of attachment in a single statement; each kind is applied
    // independently of the others.
    EXPECT_EQ(world().behavior_names(1), (std::vector<std::string>{"blink"}));
    // Only the last modifier of a kind counts: the unknown name attaches nothing.
    EXPECT_TRUE(world().behavior_names(2).empty());
    EXPECT_EQ(patterns().sprite_pattern_name(1), "walk");
    EXPECT_EQ(world().get_sprite(1)->parent, 2);
    // Forget the commands of the setup batch, so that the list compared next holds only what the
    // detaching statement sends.
    host.forget();
    // Removing a blinking behaviour tells the engine the sprite is visible again, before the
    // SetSprite.
    EXPECT_EQ(
        kinds_of("SET SPRITE 1 BEHAVIOR DELETE \"blink\" PATTERN DELETE PARENT NONE"),
        (std::vector<std::string>{"SpriteStateUpdate", "BeginFrame", "SetSprite", "EndFrame"}));
    // Each kind has its own way of letting go: a behaviour by name, the pattern by DELETE, the
    // parent by NONE. All three must take effect in the same statement.
    EXPECT_TRUE(world().behavior_names(1).empty());
    EXPECT_FALSE(patterns().has_pattern(1));
    EXPECT_FALSE(world().get_sprite(1)->parent);
    // A sprite is never its own parent, and that is no error.
    (void)then("SET SPRITE 1 PARENT (1)");
    EXPECT_FALSE(world().get_sprite(1)->parent);
    EXPECT_TRUE(reports().empty());
}

// Walks sprite 1 through attaching, resetting and detaching with full-form statements on one
// interpreter. The steps depend on each other: the reset needs the attachments of the first batch,
// and the removal at the end needs the blink behaviour that the reset statement attached.
TEST_F(SetSpriteStatement, FullFormAppliesAttachmentsLikeTheModifierForm) {
    const std::string definitions =
        "BEHAVIOR \"drift\"\nBVELOCITY 1, 0\nEND BEHAVIOR\n"
        "BEHAVIOR \"blink\"\nBBLINK 5\nEND BEHAVIOR\n"
        "PATTERN \"walk\"\nSHOW\nWAITFOR \"NEVER\"\nEND PATTERN\n";
    (void)then(definitions +
               "SET SPRITE 2, 0, 0, \"a\"\n"
               "SET SPRITE 1, 10, 20, \"a\" BEHAVIOR \"drift\" PATTERN \"walk\", @r = 1 "
               "PARENT (2) LOCATION(30, 40)\n");
    EXPECT_EQ(world().behavior_names(1), (std::vector<std::string>{"drift"}));
    EXPECT_EQ(patterns().sprite_pattern_name(1), "walk");
    EXPECT_EQ(world().get_sprite(1)->parent, 2);
    // LOCATION wins over the 10, 20 operands. The parent stands at 0, 0, so the child's own
    // position, counted from the parent, is the same 30, 40 as its position on screen.
    EXPECT_EQ(std::tuple(world().get_sprite(1)->x, world().get_sprite(1)->y),
              std::tuple(30.0, 40.0));

    // RESET first: behaviours, pattern and looks go, and what the statement gives comes back.
    world().set_alpha(1, 0.5);
    (void)then("SET SPRITE 1, 0, 0, \"a\" RESET BEHAVIOR \"blink\" PARENT NONE");
    // Only blink is left: RESET removed drift before BEHAVIOR was applied. With the opposite order
    // the list would be empty, because the reset would also take the behaviour the statement
    // itself gives.
    EXPECT_EQ(world().behavior_names(1), (std::vector<std::string>{"blink"}));
    EXPECT_FALSE(patterns().has_pattern(1));
    EXPECT_FALSE(world().get_sprite(1)->parent);
    // Alpha was set to 0.5 directly in the world above, so a value of 1 can only come from RESET,
    // as the statement has no ALPHA.
    EXPECT_EQ(world().get_sprite(1)->alpha, 1.0);

    // Taking a blinking behaviour off tells the engine first, as the modifier form does.
    host.forget();
    EXPECT_EQ(
        kinds_of("SET SPRITE 1, 0, 0, \"a\" BEHAVIOR DELETE \"blink\" PATTERN NONE"),
        (std::vector<std::string>{"SpriteStateUpdate", "BeginFrame", "SetSprite", "EndFrame"}));
    EXPECT_TRUE(world().behavior_names(1).empty());
    EXPECT_TRUE(reports().empty());
}

// RESET must do more than restore looks: it detaches the blinking behaviour, and the resulting
// state update has to reach the engine ahead of the framed SetSprite.
TEST_F(SetSpriteStatement, ResetClearsBehavioursAndPatternAndForwardsTheUpdate) {
    const std::vector<std::string> kinds = kinds_of(
        "BEHAVIOR \"blink\"\nBBLINK 5\nEND BEHAVIOR\n"
        "PATTERN \"walk\"\nSHOW\nWAITFOR \"NEVER\"\nEND PATTERN\n"
        "SET SPRITE 3, 0, 0, \"a\" ROTATE(20)\nSET SPRITE 3 BEHAVIOR \"blink\" PATTERN \"walk\"\n"
        "SET SPRITE 3 RESET");
    // The setup statements send commands of their own, so only the last four kinds are compared;
    // they are those of the RESET statement.
    EXPECT_EQ(
        std::vector<std::string>(kinds.end() - 4, kinds.end()),
        (std::vector<std::string>{"SpriteStateUpdate", "BeginFrame", "SetSprite", "EndFrame"}));
    EXPECT_TRUE(world().behavior_names(3).empty());
    EXPECT_FALSE(patterns().has_pattern(3));
    EXPECT_EQ(world().get_sprite(3)->rotation, 0.0);
}

// Outside BEGIN FRAME a SET SPRITE is wrapped in a frame of its own. Inside one, both forms go out
// bare and share the program's frame, so the three statements give two frames and not three.
TEST_F(SetSpriteStatement, FramesOnlyWhereNoneIsOpen) {
    EXPECT_EQ(kinds_of("SET SPRITE 1, 0, 0, \"a\"\nBEGIN FRAME\nSET SPRITE 1, 1, 1, \"a\"\n"
                       "SET SPRITE 1 ALPHA(1)\nEND FRAME"),
              (std::vector<std::string>{"BeginFrame", "SetSprite", "EndFrame", "BeginFrame",
                                        "SetSprite", "SetSprite", "EndFrame"}));
}

// ---- the other sprite statements

class SpriteStateStatements : public SpriteTest {};

// Fixes the exact list of commands for each statement, including the empty one. Sprites 1 and 2 in
// the last case send only their ENABLE commands, which shows that TAG, META and PARENT on their
// own stay in the world.
TEST_F(SpriteStateStatements, CommandsAndFrames) {
    struct Case {
        const char* source;
        std::vector<std::string> kinds;
    };
    const Case cases[] = {
        // ENABLE and DISABLE go without a frame even outside BEGIN FRAME.
        {"ENABLE SPRITE 5", {"EnableSprite"}},
        {"DISABLE SPRITE 5", {"DisableSprite"}},
        // No existence check: a missing sprite is sent all the same.
        {"HIDE SPRITE 9", {"BeginFrame", "HideSprite", "EndFrame"}},
        {"SHOW SPRITE 9", {"BeginFrame", "ShowSprite", "EndFrame"}},
        {"MOVE SPRITE 9, 1, 2", {"BeginFrame", "MoveSprite", "EndFrame"}},
        {"BEGIN FRAME\nMOVE SPRITE 9, 1, 2\nHIDE SPRITE 9\nEND FRAME",
         {"BeginFrame", "MoveSprite", "HideSprite", "EndFrame"}},
        // Only the world hears of these.
        {"RESERVE SPRITE s", {}},
        {"ENABLE SPRITE 1\nSET SPRITE 1 TAG \"t\"\nSET SPRITE 1 META \"k\", 3\n"
         "ENABLE SPRITE 2\nSET SPRITE 2 PARENT (1)",
         {"EnableSprite", "EnableSprite"}},
    };
    for (const Case& c : cases) {
        host.forget();
        interpreter.reset();
        EXPECT_EQ(kinds_of(c.source), c.kinds) << c.source;
        EXPECT_TRUE(reports().empty()) << c.source;
    }
}

// A child's own position is counted from its parent; the engine knows no parents, so it must
// hear every sprite where it stands on screen, and the children must follow a parent that moves.
TEST_F(SpriteStateStatements, TheEngineShowsChildrenWhereTheyStandOnScreen) {
    // A chain of three and a loner. Naming a parent keeps the sprite where its operands put it on
    // screen and stores the difference: sprite 2 is 10, -6 from sprite 1, and sprite 3 is 2, -4
    // from sprite 2.
    const std::string family =
        "SET SPRITE 1, 100, 50, \"a\"\n"
        "SET SPRITE 2, 110, 44, \"b\" PARENT (1)\n"
        "SET SPRITE 3, 112, 40, \"c\" PARENT (2)\n"
        "SET SPRITE 9, 5, 5, \"d\"\n";
    struct Case {
        const char* source;  // after the family is placed
        std::map<std::uint16_t, std::pair<float, float>> shown;
    };
    // Expected values follow from those offsets. With sprite 1 at 200, 80, sprite 2 shows at 210,
    // 74 and sprite 3 at 212, 70. MOVE SPRITE 2, 5, 5 replaces its offset, giving 105, 55 on
    // screen, and carries sprite 3 to 107, 51.
    const Case cases[] = {
        {"", {{1, {100, 50}}, {2, {110, 44}}, {3, {112, 40}}, {9, {5, 5}}}},
        // The whole line follows its root; a sprite outside it stays.
        {"MOVE SPRITE 1, 200, 80", {{1, {200, 80}}, {2, {210, 74}}, {3, {212, 70}}, {9, {5, 5}}}},
        // A child's MOVE is counted from its parent.
        {"MOVE SPRITE 2, 5, 5", {{1, {100, 50}}, {2, {105, 55}}, {3, {107, 51}}, {9, {5, 5}}}},
        {"SET SPRITE 1 LOCATION(0, 0)", {{1, {0, 0}}, {2, {10, -6}}, {3, {12, -10}}, {9, {5, 5}}}},
        {"SET SPRITE 1, 20, 30, \"a\"", {{1, {20, 30}}, {2, {30, 24}}, {3, {32, 20}}, {9, {5, 5}}}},
        // Changing only the look keeps a child where it is.
        {"SET SPRITE 3 ALPHA(0.5)", {{1, {100, 50}}, {2, {110, 44}}, {3, {112, 40}}, {9, {5, 5}}}},
        {"SPRITE 3 RESET", {{1, {100, 50}}, {2, {110, 44}}, {3, {112, 40}}, {9, {5, 5}}}},
        // Let go of its parent, a sprite no longer follows it.
        {"SET SPRITE 2 PARENT NONE\nMOVE SPRITE 1, 0, 0",
         {{1, {0, 0}}, {2, {110, 44}}, {3, {112, 40}}, {9, {5, 5}}}},
    };
    for (const Case& c : cases) {
        host.forget();
        interpreter.reset();
        // Plays the engine's part: by id, the last position it was told. Comparing the whole map
        // also catches a sprite that was never sent or one that should not have been.
        std::map<std::uint16_t, std::pair<float, float>> shown;
        for (const gfxproto::GfxCommand& command : draw(family + c.source)) {
            // Either command can carry a position, and a later one overwrites an earlier one. The
            // test thus checks where a sprite ends up without fixing which command brings it
            // there.
            if (const auto* set = std::get_if<SetSprite>(&command))
                shown[set->id] = {set->x, set->y};
            if (const auto* move = std::get_if<gfxproto::MoveSprite>(&command))
                shown[move->id] = {move->x, move->y};
        }
        EXPECT_EQ(shown, c.shown) << c.source;
        EXPECT_TRUE(reports().empty()) << c.source;
    }
}

// Runs one program and reads the results from the world. It also covers loose operands: the text
// "x" as a coordinate counts as 0, and the numeric tag 42 is stored as text.
TEST_F(SpriteStateStatements, WorldChanges) {
    run("ENABLE SPRITE 5\nMOVE SPRITE 5, 10.5, \"x\"\nSHOW SPRITE 5\n"
        "ENABLE SPRITE 6\nHIDE SPRITE 6\nSET SPRITE 6 TAG 42\n"
        "SET SPRITE 6 META \"hp\", 7\nSET SPRITE 6 META \"name\", \"Bob\"\n"
        "ENABLE SPRITE 7\nDISABLE SPRITE 7\n"
        "SET SPRITE 5 PARENT (6)\n");
    const SpriteRecord five = *world().get_sprite(5);
    EXPECT_EQ(std::tuple(five.x, five.y, five.image, five.visible),
              std::tuple(10.5, 0.0, std::string(), true));
    EXPECT_EQ(five.parent, 6);
    const SpriteRecord six = *world().get_sprite(6);
    EXPECT_FALSE(six.visible);
    EXPECT_EQ(six.tag, "42");
    EXPECT_EQ(world().get_meta(6, "hp")->display(), "7");
    EXPECT_EQ(world().get_meta(6, "name")->display(), "Bob");
    // DISABLE removes the record altogether, whereas HIDE on sprite 6 only clears its visibility.
    EXPECT_FALSE(world().has_sprite(7));
    EXPECT_TRUE(reports().empty());
}

TEST_F(SpriteStateStatements, ReserveTakesTheLowestFreeId) {
    // Ids start at 0, so with 0 to 4 taken the lowest free one is 5. Sprites are put straight into
    // the world, without statements.
    for (std::uint16_t id = 0; id < 5; ++id) world().create_sprite(id, 0, 0, "", std::nullopt);
    (void)then("RESERVE SPRITE s");
    EXPECT_EQ(typed("S"), "INTEGER 5");
    // Reserving also creates the sprite, so a second RESERVE cannot hand out the same id.
    EXPECT_TRUE(world().has_sprite(5));
    // Takes every id that RESERVE may give out. Running out is no error: the variable receives -1.
    // The counter has 16 bits, so the loop ends only while kProgramSpriteIds is at most 65535.
    for (std::uint16_t id = 0; id < kProgramSpriteIds; ++id)
        world().create_sprite(id, 0, 0, "", std::nullopt);
    (void)then("RESERVE SPRITE s");
    EXPECT_EQ(typed("S"), "INTEGER -1");
}

// SPRITE n RESET is a different statement from SET SPRITE n RESET: alpha 0.5, scale 2, 3 and layer
// 6 survive here, while rotation and both flips are cleared. Visibility and solidity are kept as
// well.
TEST_F(SpriteStateStatements, SpriteResetKeepsLooksButNotMotion) {
    const SetSprite reset = last_set_sprite(
        "SET SPRITE 4, 3, 4, \"hero\", 2 ALPHA(0.5) SCALE(2, 3) ROTATE(30) FLIPX FLIPY LAYER 6 "
        "SOLID ZORDER 9\nSHOW SPRITE 4\nSPRITE 4 RESET");
    EXPECT_EQ(debug_text(reset), debug_text(SetSprite{.id = 4,
                                                      .x = 3,
                                                      .y = 4,
                                                      .texture = "HERO",
                                                      .frame = 2,
                                                      .alpha = 0.5f,
                                                      .scale = Vec2F{2, 3},
                                                      .rotate = 0,
                                                      .layer = 6,
                                                      .visible = true,
                                                      .solid = true}));
    const SpriteRecord sprite = *world().get_sprite(4);
    EXPECT_EQ(std::tuple(sprite.rotation, sprite.flip_x, sprite.flip_y, sprite.alpha),
              std::tuple(0.0, false, false, 0.5));
}

// Each program must give exactly one report, made of the statement's name, the message and a hint
// after a bar. The messages carry the id after it is cut to 16 bits, so 65545 is reported as
// sprite 9 (65545 - 65536). For a missing parent the report names the parent, not the child.
TEST_F(SpriteStateStatements, ErrorsNameTheStatementAndStopIt) {
    struct Case {
        const char* source;
        std::string report;
    };
    const std::string enable_hint =
        " | Use ENABLE SPRITE n (or SET SPRITE n, x, y, ...) before referencing the sprite.";
    const Case cases[] = {
        {"SET SPRITE 3 ALPHA(0.5)",
         "SET SPRITE: Sprite 3 doesn't exist yet \u2014 you can't modify it with just modifiers | "
         "Use `SET SPRITE id, x, y, \"image\"` first to create the sprite, then modify it"},
        {"SET SPRITE 9 TAG \"enemy\"", "SET SPRITE TAG: sprite 9 is not enabled" + enable_hint},
        {"SET SPRITE 65545 META \"k\", 1",
         "SET SPRITE META: sprite 9 is not enabled" + enable_hint},
        {"SET SPRITE 2 PARENT NONE", "SET SPRITE PARENT: sprite 2 is not enabled" + enable_hint},
        {"ENABLE SPRITE 2\nSET SPRITE 2 PARENT (5)",
         "SET SPRITE PARENT: sprite 5 is not enabled" + enable_hint},
        {"SET SPRITE 1 BEHAVIOR \"b\"",
         "SET SPRITE BEHAVIOR: sprite 1 is not enabled" + enable_hint},
        {"SET SPRITE 1 PATTERN NONE", "SET SPRITE PATTERN: sprite 1 is not enabled" + enable_hint},
        {"SET SPRITE 3 SHADER NONE", "SET SPRITE SHADER: sprite 3 is not enabled" + enable_hint},
        {"SPRITE 4 RESET",
         "SPRITE RESET: Sprite 4 doesn't exist yet \u2014 you can't reset a sprite that hasn't "
         "been created | Use `SET SPRITE` to create the sprite first"},
    };
    for (const Case& c : cases) {
        host.forget();
        interpreter.reset();
        // A fresh sink for each case, so that reports holds only this program's error. It is
        // replaced while no interpreter exists, and the one made for the next run takes it up.
        sink = std::make_shared<RecordingSystemSink>();
        // The extra MOVE SPRITE is a probe: it needs no existing sprite and would be sent if the
        // run went on after the error.
        const std::string source = std::string(c.source) + "\nMOVE SPRITE 1, 0, 0";
        const std::vector<std::string> kinds = kinds_of(source);
        EXPECT_EQ(reports(), (std::vector<std::string>{c.report})) << c.source;
        // The run ends at the error: nothing after it is sent.
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "MoveSprite"), 0) << c.source;
        // The failing statement must not send its own SetSprite either. The list as a whole need
        // not be empty, since one case enables a sprite successfully first.
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "SetSprite"), 0) << c.source;
    }
}

// ---- ownership in a networked run

class SpriteOwnership : public SpriteTest {};

// Every statement here targets sprite 3, owned by slot 0, from a run in slot 1. Each must be
// refused before it has any effect, whether on the world or on the host.
TEST_F(SpriteOwnership, OnlyTheOwnerChangesAnOwnedSprite) {
    const char* statements[] = {
        "SET SPRITE 3, 0, 0, \"a\"",
        "SET SPRITE 3 ALPHA(1)",
        "ENABLE SPRITE 3",
        "DISABLE SPRITE 3",
        "HIDE SPRITE 3",
        "SHOW SPRITE 3",
        "MOVE SPRITE 3, 1, 1",
        "SET SPRITE 3 TAG \"t\"",
        "SET SPRITE 3 META \"k\", 1",
        "SET SPRITE 3 PARENT NONE",
        "SPRITE 3 RESET",
        "SET SPRITE 3 BEHAVIOR NONE",
        "SET SPRITE 3 PATTERN NONE",
        "SET SPRITE 3 SHADER NONE",
    };
    for (const char* statement : statements) {
        host.forget();
        // The new sink must be in place before networked, which hands it to the interpreter's
        // options; set later, the reports would go to the previous case's sink.
        sink = std::make_shared<RecordingSystemSink>();
        networked(1);
        world().create_sprite(3, 5, 5, "A", std::nullopt);
        // The multiplayer state is new for each call of networked, so the owner has to be assigned
        // again after it and before the statement runs.
        net->assign_sprite(3, 0);
        const std::vector<std::string> kinds = kinds_of(statement);
        const std::string keyword =
            std::string(statement).find(" SHADER") != std::string::npos ? "SET SPRITE SHADER" : "";
        // Stops the test here if the count is wrong, because the checks below read the first
        // report.
        ASSERT_EQ(reports().size(), 1u) << statement;
        EXPECT_NE(reports()[0].find(": Cannot modify sprite 3: not owned by this player | Sprites "
                                    "are assigned to players in multiplayer mode. Use "
                                    "ME.SPRITES(n) to access your sprites."),
                  std::string::npos)
            << statement;
        if (!keyword.empty()) {
            // rfind from position 0 finds the keyword only at the very start, so the report must
            // begin with the statement's name.
            EXPECT_EQ(reports()[0].rfind(keyword, 0), 0u);
        }
        EXPECT_TRUE(kinds.empty()) << statement;
        // The sprite was created at x 5, and the placing and moving statements in the list would
        // have made it 0 or 1. The check after it covers DISABLE, which would have removed the
        // record.
        EXPECT_EQ(world().get_sprite(3)->x, 5.0) << statement;
        EXPECT_TRUE(world().has_sprite(3)) << statement;
    }
}

// Sprites made by SET SPRITE, ENABLE and RESERVE all get the run's slot, 2, as their owner.
// Ownership is kept in two places, the multiplayer state and the sprite's record, and both must
// agree.
TEST_F(SpriteOwnership, NewSpritesBelongToTheContextsPlayer) {
    networked(2);
    (void)then(
        "SET SPRITE 4, 0, 0, \"a\"\nENABLE SPRITE 5\nRESERVE SPRITE r\nENABLE SPRITE 8\n"
        "DISABLE SPRITE 8");
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(net->sprite_owner(4), 2);
    EXPECT_EQ(net->sprite_owner(5), 2);
    EXPECT_EQ(world().get_sprite(4)->owner, 2);
    // Sprites 4 and 5 exist by then, but id 0 is still free and is the lowest.
    EXPECT_EQ(typed("R"), "INTEGER 0");
    EXPECT_EQ(net->sprite_owner(0), 2);
    EXPECT_EQ(world().get_sprite(0)->owner, 2);
    // DISABLE SPRITE frees the ownership entry.
    EXPECT_FALSE(net->sprite_owner(8));
    // The owner itself may go on changing it.
    (void)then("SET SPRITE 4 ALPHA(0.5)\nMOVE SPRITE 4, 9, 9");
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(world().get_sprite(4)->x, 9.0);
}

// ---- forwarding a world change

class SpriteStateForwarding : public SpriteTest {};

// Feeds a hand-made change to send_sprite_state and compares the complete list of commands, so
// both their order and the absence of frame commands are fixed.
TEST_F(SpriteStateForwarding, StateThenShadersThenParametersThenRemovals) {
    (void)draw("");
    // Drops whatever the empty program sent, leaving only the forwarded commands to compare.
    host.forget();
    SpriteStateChange change;
    change.entry.id = 7;
    change.entry.visible = true;
    change.pending_shader_attachments = {{"glow", "P", 1.5f}};
    change.pending_shader_params = {{"glow", "Q", 2}, {"glow", "R", 3}};
    change.pending_shader_detachments = {"old", "older"};
    send_sprite_state(in(), change);
    std::vector<std::string> texts;
    for (const gfxproto::GfxCommand& command : host.commands()) texts.push_back(text_of(command));
    gfxproto::SpriteState entry;
    entry.id = 7;
    entry.visible = true;
    // Parameters are not gathered: Q and R go out as two updates, though they belong to the same
    // shader. A detachment is a SetSpriteShader without a shader name, so the commands for old and
    // older look the same, one for each entry.
    const std::vector<std::string> expected{
        text_of(gfxproto::SpriteStateUpdate{{entry}}),
        text_of(gfxproto::SetSpriteShader{7, "glow", {{"P", 1.5f}}, {}}),
        text_of(gfxproto::UpdateSpriteShaderParams{7, {{"Q", 2}}, 0}),
        text_of(gfxproto::UpdateSpriteShaderParams{7, {{"R", 3}}, 0}),
        text_of(gfxproto::SetSpriteShader{7, std::nullopt, {}, {}}),
        text_of(gfxproto::SetSpriteShader{7, std::nullopt, {}, {}}),
    };
    EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace velto::core::testing
