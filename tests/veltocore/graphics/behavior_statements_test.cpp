// BEHAVIOR and PATTERN definitions with their includes, SET SPRITE BEHAVIOR / PATTERN, the
// mutation statements, the boundary statements and EMITPARTICLE, as programs on a scripted host
// and a real sprite world.
#include <gtest/gtest.h>

#include "sprite_fixture.hpp"

namespace velto::core::testing {
namespace {

namespace bcmd = gfxproto::behavior;
namespace vv = gfxproto::variant_value;

// Runs BASIC programs against a sprite world and a recording host, then checks three things: what
// the world and the pattern store hold, which commands reached the host, and which reports the
// sink collected. Within a test, later calls to then() build on the variables, sprites and
// definitions left by earlier ones, so their order matters. The table tests do the opposite and
// replace the interpreter and the sink for each row. Many checks end with an empty report list,
// because an unknown name or an index out of range is often passed over silently, and that silence
// is part of the behaviour.
class BehaviorStatements : public SpriteTest {};

// The program redefines "a" after "b" has included it. If b looked its include up late, it would
// hold three commands, two BSTOP and a BMOVE, and not the four expected here.
TEST_F(BehaviorStatements, IncludesComeFirstAndOwnDefaultsWin) {
    run("BEHAVIOR \"a\"\nBVELOCITY @speed = 1, 0\nBBLINK @rate = 4\nEND BEHAVIOR\n"
        "BEHAVIOR \"b\" INCLUDES(\"a\")\nBSTOP\nBMOVE @speed = 7, 0\nEND BEHAVIOR\n"
        "BEHAVIOR \"a\"\nBSTOP\nEND BEHAVIOR\n");
    EXPECT_TRUE(reports().empty());
    const std::optional<BehaviorDefinition> b = world().get_behavior_definition("b");
    ASSERT_TRUE(b);
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(b->commands.size(), 4u);
    // The include's commands as they were when b was defined, then b's own.
    EXPECT_TRUE(std::holds_alternative<bcmd::Velocity>(b->commands[0]));
    EXPECT_TRUE(std::holds_alternative<bcmd::Blink>(b->commands[1]));
    EXPECT_TRUE(std::holds_alternative<bcmd::Stop>(b->commands[2]));
    EXPECT_TRUE(std::holds_alternative<bcmd::Move>(b->commands[3]));
    // Parameter names are stored in upper case. "a" gives SPEED 1 and RATE 4; b's own SPEED 7
    // replaces the first, and RATE 4 is inherited.
    EXPECT_EQ(b->params, (BehaviorParamValues{{"RATE", 4}, {"SPEED", 7}}));
    // Redefining "a" replaced it and left b alone.
    EXPECT_EQ(world().get_behavior_definition("a")->commands.size(), 1u);
}

// A missing include costs the whole definition: the body is valid in both rows, yet nothing is
// stored under the new name.
TEST_F(BehaviorStatements, UnknownIncludesStopTheStatement) {
    struct Case {
        const char* source;
        std::string report;
        std::vector<std::string> stored;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"BEHAVIOR \"b\" INCLUDES(\"a\")\nBSTOP\nEND BEHAVIOR",
         "BEHAVIOR: BEHAVIOR \"b\" includes unknown behavior \"a\" | Make sure the included "
         "behavior is defined before this one",
         {},
         {"b"}},
        {"PATTERN \"p\" INCLUDES(\"q\")\nSHOW\nEND PATTERN",
         "PATTERN: PATTERN \"p\" includes unknown pattern \"q\" | Make sure the included pattern "
         "is defined before this one",
         {},
         {"p"}},
    };
    for (const Case& c : cases) {
        // A fresh interpreter and an empty sink for each row, so the comparison of the full report
        // list sees this row alone.
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        run(c.source);
        EXPECT_EQ(reports(), (std::vector<std::string>{c.report})) << c.source;
        for (const std::string& name : c.missing) {
            // Behaviors and patterns are kept in separate stores, so the name is looked up in
            // both, whichever statement the row uses.
            EXPECT_FALSE(world().get_behavior_definition(name)) << c.source;
            EXPECT_FALSE(patterns().has_definition(name)) << c.source;
        }
    }
}

TEST_F(BehaviorStatements, VarianceIntTruncatesTowardZero) {
    run("BEHAVIOR \"v\"\nBSHAKE AMPLITUDE 5 VARIANCEINT(1.9, -2.7)\nEND BEHAVIOR");
    const std::optional<BehaviorDefinition> definition = world().get_behavior_definition("v");
    ASSERT_TRUE(definition);
    const auto& shake = std::get<bcmd::Shake>(definition->commands[0]);
    // std::get throws when the variant holds another alternative, so this also proves that
    // VARIANCEINT gave the integer form.
    const auto& range = std::get<vv::VarianceInt>(shake.amplitude);
    // 1.9 becomes 1 and -2.7 becomes -2, where rounding down would give -3. The bounds stay in the
    // order written, even with low above high, and the base remains a floating-point number.
    EXPECT_EQ(std::tuple(range.base, range.low, range.high), std::tuple(5.0, 1, -2));
}

TEST_F(BehaviorStatements, PatternsKeepIncludedStepsFirst) {
    run("PATTERN \"a\"\nSHOW\nHIDE\nEND PATTERN\n"
        "PATTERN \"b\" INCLUDES(\"a\") LOOP\nGHOST\nEND PATTERN");
    EXPECT_TRUE(reports().empty());
    const std::shared_ptr<const SpritePattern> b = patterns().get_pattern("b");
    ASSERT_TRUE(b);
    // Two steps from "a" and one of b's own.
    ASSERT_EQ(b->plan.size(), 3u);
    EXPECT_EQ(b->plan[0].command, PatternCommandKind::Show);
    EXPECT_EQ(b->plan[1].command, PatternCommandKind::Hide);
    EXPECT_EQ(b->plan[2].command, PatternCommandKind::Ghost);
    // LOOP is written on b alone; the included pattern has none.
    EXPECT_TRUE(b->definition.looping);
}

TEST_F(BehaviorStatements, SetSpriteBehaviorAndPattern) {
    (void)then(
        "BEHAVIOR \"one\"\nBBLINK 3\nEND BEHAVIOR\nBEHAVIOR \"two\"\nBVELOCITY 1, 0\n"
        "END BEHAVIOR\nPATTERN \"walk\"\nSHOW\nWAITFOR \"NEVER\"\nEND PATTERN\n"
        "ENABLE SPRITE 1\nSET SPRITE 1 BEHAVIOR \"one\"\nSET SPRITE 1 BEHAVIOR \"two\", @x = 2\n"
        "SET SPRITE 1 BEHAVIOR \"nosuch\"\n");
    EXPECT_TRUE(reports().empty());
    // A second SET SPRITE BEHAVIOR adds to the first and does not replace it. The unknown "nosuch"
    // changes nothing and gives no report.
    EXPECT_EQ(world().behavior_names(1), (std::vector<std::string>{"one", "two"}));
    // A pattern replaces the behaviours, and the blink's removal reaches the engine.
    EXPECT_EQ(then("SET SPRITE 1 PATTERN \"walk\""),
              (std::vector<std::string>{"SpriteStateUpdate"}));
    EXPECT_TRUE(world().behavior_names(1).empty());
    // The program does not raise the event that "walk" waits for, so the pattern is still attached
    // for the checks that follow.
    EXPECT_EQ(patterns().sprite_pattern_name(1), "walk");
    (void)then("SET SPRITE 1 PATTERN \"nosuch\"");
    // An unknown pattern name leaves the running pattern in place.
    EXPECT_EQ(patterns().sprite_pattern_name(1), "walk");
    (void)then("SET SPRITE 1 PATTERN DELETE");
    EXPECT_FALSE(patterns().has_pattern(1));
    (void)then(
        "SET SPRITE 1 BEHAVIOR \"one\"\nSET SPRITE 1 BEHAVIOR \"two\"\n"
        "SET SPRITE 1 BEHAVIOR DELETE \"two\"");
    // DELETE with a name removes that behaviour and keeps the others; NONE, below, removes them
    // all.
    EXPECT_EQ(world().behavior_names(1), (std::vector<std::string>{"one"}));
    (void)then("SET SPRITE 1 BEHAVIOR NONE");
    EXPECT_TRUE(world().behavior_names(1).empty());
    EXPECT_TRUE(reports().empty());
}

TEST_F(BehaviorStatements, MutationsGetBehavioursAndPoints) {
    (void)then(
        "BEHAVIOR \"wave\"\nBVELOCITY 1, 0\nEND BEHAVIOR\n"
        "m = MUTATION((1, 2), (3, 4), (5, 6))\nn = 5\n"
        "SET MUTATION n BEHAVIOR \"wave\"\n"
        "SET MUTATIONPOINT m, 1, 30, 40\nSET MUTATIONPOINT m, 5, 0, 0\n"
        "SET MUTATIONPOINT m, -1, 0, 0\n");
    // n holds a number and not a mutation, so SET MUTATION leaves the variable as it was and
    // registers nothing.
    EXPECT_EQ(typed("N"), "FLOAT 5");
    EXPECT_FALSE(world().get_mutation("N"));
    // Until a mutation is registered, changing its points touches the variable only and sends
    // nothing to the engine.
    EXPECT_TRUE(host.sent<gfxproto::RegisterMutationCoords>().empty());
    const Mutation unregistered = in().get_variable("M").as_mutation();
    // Points count from 0: index 1 turns (3, 4) into (30, 40). Indexes 5 and -1 lie outside the
    // three points and are ignored.
    EXPECT_EQ(unregistered.coords, (std::vector<Point2I>{{1, 2}, {30, 40}, {5, 6}}));
    EXPECT_FALSE(unregistered.registered);

    (void)then("SET MUTATION m BEHAVIOR \"wave\"\nSET MUTATIONPOINT m, 2, -7, 8");
    // The mutation is registered under the name of its variable, in upper case.
    EXPECT_EQ(world().mutations_with_behaviors(), (std::vector<std::string>{"M"}));
    const Mutation registered = in().get_variable("M").as_mutation();
    EXPECT_TRUE(registered.registered);
    EXPECT_EQ(registered.name, "M");
    const std::vector<gfxproto::RegisterMutationCoords> sent =
        host.sent<gfxproto::RegisterMutationCoords>();
    // Two statements lead to a single message. It already contains (-7, 8) from the second one,
    // and it carries the full list of points, not just the changed one.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].var_name, "M");
    EXPECT_EQ(debug_text(sent[0].coords), "[(1, 2), (30, 40), (-7, 8)]");

    (void)then("SET MUTATION m BEHAVIOR NONE");
    EXPECT_TRUE(world().mutations_with_behaviors().empty());
    // Removing the behaviours also takes back the registration, so the variable's flag must be
    // cleared with them.
    EXPECT_FALSE(in().get_variable("M").as_mutation().registered);
    EXPECT_TRUE(reports().empty());
}

TEST_F(BehaviorStatements, TheBusMutationTableMatchesNamesExactly) {
    GraphicsBus& bus = in().graphics_bus();
    bus.set_mutation_points("PATH", {{1, 2}, {3, 4}});
    EXPECT_EQ(bus.mutation_point("PATH", 1), (Point2I{3, 4}));
    // Two points have the indexes 0 and 1, so 2 gives an empty result.
    EXPECT_FALSE(bus.mutation_point("PATH", 2));
    // The table does not fold case, so whoever calls it must pass the name exactly as it was
    // stored. The statements use the upper-case variable name.
    EXPECT_FALSE(bus.mutation_point("path", 0));
    EXPECT_FALSE(bus.mutation_points("Path"));
}

// ---- boundaries and particles

class BoundaryParticleStatements : public SpriteTest {};

TEST_F(BoundaryParticleStatements, BoundariesLiveInTheWorldOnly) {
    const std::vector<std::string> kinds = then(
        "BOUNDARY ADD \"w\", (10, 20)-(30, 40), 2 SOLID\n"
        "BOUNDARY ADD \"w\", (16777217, 0, 9)-(1, 2, 3)\n"
        "BOUNDARY ADD \"box\", (0, 0)-(640, 480) SOLID ENCLOSURE\n"
        "BOUNDARY ADD \"hill\", (0, 0)-(9, 9) SLOPE southwest\n");
    // Boundaries take part in the world's own rules and are not drawn, so no command may reach the
    // host, not even an empty frame.
    EXPECT_TRUE(kinds.empty());
    EXPECT_TRUE(reports().empty());
    const std::vector<Boundary> boundaries = world().snapshot().boundaries;
    // Both boundaries called "w" are kept: a repeated name adds another one and does not replace
    // the first.
    ASSERT_EQ(boundaries.size(), 4u);
    EXPECT_EQ(std::tuple(boundaries[0].name, boundaries[0].x1, boundaries[0].y1, boundaries[0].x2,
                         boundaries[0].y2, boundaries[0].layer, boundaries[0].solid),
              std::tuple(std::string("w"), 10.0, 20.0, 30.0, 40.0, std::optional<std::uint32_t>(2),
                         true));
    // Through a 32-bit float; components past the second are not read.
    EXPECT_EQ(std::tuple(boundaries[1].x1, boundaries[1].y1, boundaries[1].x2, boundaries[1].layer),
              std::tuple(16777216.0, 0.0, 1.0, std::optional<std::uint32_t>()));
    EXPECT_TRUE(boundaries[2].enclosure);
    EXPECT_EQ(boundaries[3].slope, SlopeDirection::SW);
    // A slope is solid only when SOLID is written.
    EXPECT_FALSE(boundaries[3].solid);

    (void)then("BOUNDARY DELETE \"W\"\nBOUNDARY DELETE \"nothing\"");
    // The name matches without regard to case and removes every boundary that bears it: "W" takes
    // both "w" entries, and 4 become 2. An unknown name is ignored.
    EXPECT_EQ(world().snapshot().boundaries.size(), 2u);
    (void)then("BOUNDARY CLEAR");
    EXPECT_TRUE(world().snapshot().boundaries.empty());
    EXPECT_TRUE(reports().empty());
}

TEST_F(BoundaryParticleStatements, ArgumentErrors) {
    struct Case {
        const char* source;
        std::string report;
    };
    const Case cases[] = {
        // Reported before the operands are evaluated.
        {"BOUNDARY ADD 1 / 0, 1 / 0 SOLID ENCLOSURE SLOPE NE",
         "BOUNDARY ADD: ENCLOSURE and SLOPE are mutually exclusive \u2014 a boundary can't be both "
         "an enclosure (sprite kept inside) and a slope (sprite kept outside a diagonal "
         "half-plane). | Pick one: SOLID ENCLOSURE for screen-edge containment, or SOLID SLOPE "
         "<NE|NW|SE|SW> for a diagonal wall."},
        {"BOUNDARY ADD \"w\", LEN(\"abc\")",
         "BOUNDARY ADD: expected a coordinate range like (x1, y1)-(x2, y2), got INTEGER | Use the "
         "Range syntax: BOUNDARY ADD \"tag\", (x1, y1)-(x2, y2) ..."},
        {"EMITPARTICLE \"x\", \"spark\", \"\", \"\", 30",
         "EMITPARTICLE: expected a coordinate (x, y), got STRING | Use the coordinate syntax: "
         "(x, y)"},
    };
    for (const Case& c : cases) {
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        // The host outlives the interpreter here, so its recorded commands are dropped for each
        // row as well.
        host.forget();
        EXPECT_TRUE(kinds_of(c.source).empty()) << c.source;
        EXPECT_EQ(reports(), (std::vector<std::string>{c.report})) << c.source;
        // A statement that fails must not leave a half-made boundary behind.
        EXPECT_TRUE(world().snapshot().boundaries.empty()) << c.source;
    }
}

TEST_F(BoundaryParticleStatements, AParticleIsAVisibleSpriteOfTheParticleRange) {
    const std::vector<std::string> kinds = kinds_of(
        "PATTERN \"fly\"\nSHOW\nWAITFOR \"NEVER\"\nEND PATTERN\n"
        "EMITPARTICLE 100, 50, \"spark\", \"fx\", \"\", 30\n"
        "EMITPARTICLE (1, 2), \"dot\", \"\", \"fly\", 2.9, @speed = 2 SOLID LAYER 258\n");
    // Each EMITPARTICLE outside a frame gets a frame of its own, so the two do not share one.
    EXPECT_EQ(kinds, (std::vector<std::string>{"BeginFrame", "SetSprite", "EndFrame", "BeginFrame",
                                               "SetSprite", "EndFrame"}));
    const std::vector<gfxproto::SetSprite> sent = host.sent<gfxproto::SetSprite>();
    ASSERT_EQ(sent.size(), 2u);
    // The whole command is compared as text, defaults included: opaque, unscaled, unrotated, layer
    // 0 and visible. The texture name goes out in upper case.
    const gfxproto::SetSprite first{.id = kFirstParticleId,
                                    .x = 100,
                                    .y = 50,
                                    .texture = "SPARK",
                                    .frame = 0,
                                    .alpha = 1,
                                    .scale = gfxproto::Vec2F{1, 1},
                                    .rotate = 0,
                                    .layer = 0,
                                    .visible = true};
    EXPECT_EQ(debug_text(sent[0]), debug_text(first));
    // The layer keeps its low eight bits: 258 is 256 + 2 and gives 2.
    EXPECT_EQ(sent[1].layer, 2);
    EXPECT_TRUE(sent[1].solid);
    // Unlike the texture, the tag keeps the case in which it was written.
    EXPECT_EQ(world().get_sprite(kFirstParticleId)->tag, "fx");
    EXPECT_EQ(world().particle_lifetime(kFirstParticleId), 30u);
    // An empty pattern name attaches no pattern.
    EXPECT_FALSE(patterns().has_pattern(kFirstParticleId));
    // The id is taken from the command, so the test does not depend on how the next free one is
    // chosen.
    const std::uint16_t second = sent[1].id;
    // The lifetime 2.9 is truncated to 2.
    EXPECT_EQ(world().particle_lifetime(second), 2u);
    EXPECT_EQ(patterns().sprite_pattern_name(second), "fly");
    EXPECT_TRUE(reports().empty());
}

TEST_F(BoundaryParticleStatements, AFullParticleRangeEmitsNothing) {
    // The counter is wider than the 16-bit ids, so the loop can end even if the last id is the
    // largest 16-bit value.
    for (std::uint32_t id = kFirstParticleId; id <= kLastParticleId; ++id)
        world().create_sprite(static_cast<std::uint16_t>(id), 0, 0, "", std::nullopt);
    // With no free id the statement does nothing at all: no frame, no sprite and, as checked next,
    // no report.
    EXPECT_TRUE(kinds_of("EMITPARTICLE 1, 2, \"spark\", \"\", \"\", 30").empty());
    EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace velto::core::testing
