// BEHAVIOR blocks and their commands: the two definition forms, operand kinds, fallbacks and
// the keyword-told parts of the commands, the parameter list of a block, and the argument
// lists that attach a behaviour.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "statement_cases.hpp"
#include "veltocore/ast/media_builders.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// The printed commands of a one-behaviour block holding `commands` (one per line), without
// the block around them and its parameter list.
std::string commands_of(const std::string& commands) {
    const std::string tree = testing::built_one("BEHAVIOR \"b\"\n" + commands + "\nEND BEHAVIOR");
    const std::string prefix = "BehaviorDef{behaviors=[BehaviorBlock{name=\"b\", commands=[";
    if (tree.rfind(prefix, 0) != 0) return tree;
    std::size_t end = tree.rfind("], params=[");
    if (end == std::string::npos) end = tree.size() - std::string_view("]}]}").size();
    return tree.substr(prefix.size(), end - prefix.size());
}

TEST(MediaBehaviorBuilder, DefinitionFormsGiveOneBlockPerBehaviour) {
    const TreeCase cases[] = {
        {"BEHAVIOR \"drift\"\nBMOVE 1, 0\nBSTOP\nEND BEHAVIOR",
         "BehaviorDef{behaviors=[BehaviorBlock{name=\"drift\", commands=[BMove{x=Fixed{value=1}, "
         "y=Fixed{value=0}}, BStop{}]}]}"},
        {"BEHAVIOR \"spin2\" INCLUDES(\"spin\", \"fade\")\nEND BEHAVIOR",
         "BehaviorDef{behaviors=[BehaviorBlock{name=\"spin2\", includes=[\"spin\", \"fade\"]}]}"},
        // Named blocks never have includes; a body of comments gives no commands.
        {"BEHAVIOR\n\"a\":\nBSTOP\n\"b\":\n' note\n\n\"c\":\nBBLINK @r = 2\nEND BEHAVIOR",
         "BehaviorDef{behaviors=[BehaviorBlock{name=\"a\", commands=[BStop{}]}, "
         "BehaviorBlock{name=\"b\"}, BehaviorBlock{name=\"c\", commands=[BBlink{rate=ParamRef{"
         "name=R, default_value=2}}], params=[BehaviorParam{name=R, value=2}]}]}"},
    };
    expect_trees(cases);
}

// Each parameter is listed once, with the default of its first reference, in scan order.
TEST(MediaBehaviorBuilder, ParametersAreListedOnceWithTheirFirstDefault) {
    const TreeCase cases[] = {
        {"BEHAVIOR \"x\"\nBMOVE @speed = 1, 0\nBVELOCITY @SPEED = 2, @Other = 3\nEND BEHAVIOR",
         "BehaviorDef{behaviors=[BehaviorBlock{name=\"x\", commands=[BMove{x=ParamRef{name=SPEED, "
         "default_value=1}, y=Fixed{value=0}}, BVelocity{vx=ParamRef{name=SPEED, default_value=2}, "
         "vy=ParamRef{name=OTHER, default_value=3}}], params=[BehaviorParam{name=SPEED, value=1}, "
         "BehaviorParam{name=OTHER, value=3}]}]}"},
        // Phases, start angles and seek speeds are not scanned.
        {"BEHAVIOR \"x\"\nBOSCILLATE AMPLITUDE 1, 1 PHASE @p = 1\nBORBIT SPRITE 1 DISTANCE 5 "
         "STARTANGLE @a = 2 SEEKFIRST SPEED @s = 3\nEND BEHAVIOR",
         "BehaviorDef{behaviors=[BehaviorBlock{name=\"x\", "
         "commands=[BOscillate{amp_x=Fixed{value=1}, "
         "amp_y=Fixed{value=1}, phase=ParamRef{name=P, default_value=1}}, BOrbit{center=Sprite{"
         "center_sprite=1}, distance=Fixed{value=5}, start_angle=ParamRef{name=A, "
         "default_value=2}, "
         "clockwise=true, seek_first_speed=ParamRef{name=S, default_value=3}}]}]}"},
        {"BEHAVIOR \"x\"\nBSHADER g @p = @from = 0 TO 1 DURATION 2\nPATH (0,0) SPEED @ps = 4\n"
         "END BEHAVIOR",
         "BehaviorDef{behaviors=[BehaviorBlock{name=\"x\", commands=[BShader{shader=G, "
         "param_name=P, from=ParamRef{name=FROM, default_value=0}, to=Fixed{value=1}, "
         "duration=Fixed{value=2}}, Path{points=[ExprPair{first=0, second=0}], speed=ParamRef{"
         "name=PS, default_value=4}}], params=[BehaviorParam{name=FROM, value=0}, "
         "BehaviorParam{name=PS, value=4}]}]}"},
    };
    expect_trees(cases);
}

TEST(MediaBehaviorBuilder, OperandsAreFixedRandomisedOrParameters) {
    EXPECT_EQ(commands_of("BBLINK 5\nBBLINK 5 VARIANCE(-1, 1)"),
              "BBlink{rate=Fixed{value=5}}, BBlink{rate=Variance{base=5, low=(-1), high=1}}");
    // NONZERO counts only as the modifier's own word, not inside a bound's name.
    EXPECT_EQ(
        commands_of("BBLINK 3 VARIANCEINT(nonzeroMin, 4)\nBBLINK 3 VARIANCEINT(1, 4, nonzero)"),
        "BBlink{rate=VarianceInt{base=3, low=NONZEROMIN, high=4}}, BBlink{rate=VarianceInt{"
        "nonzero=true, base=3, low=1, high=4}}");
    EXPECT_EQ(commands_of("BBLINK @rate = 2"), "BBlink{rate=ParamRef{name=RATE, default_value=2}}");
}

TEST(MediaBehaviorBuilder, CommandsFillTheirFields) {
    const TreeCase cases[] = {
        {"BMOVE ABSOLUTEX 1, ABSOLUTEY 2",
         "BMove{absolute_x=true, absolute_y=true, x=Fixed{value=1}, y=Fixed{value=2}}"},
        {"BFLIPX on\nbflipy OFF", "BFlipX{on=true}, BFlipY{}"},
        {"ANIMATE \"hero\", 0 TO 3, 7 EVENTSON(1, 2) FRAMERATE 12",
         "Animate{image=\"hero\", frames=[AnimateFrame{start=0, end=3}, AnimateFrame{start=7}], "
         "events_on=[1, 2], framerate=Fixed{value=12}}"},
        // Without TO the rotation has no start; ORIGIN alone pivots on (0, 0).
        {"BROTATE 90 DURATION 1", "BRotate{to=Fixed{value=90}, duration=Fixed{value=1}}"},
        {"BROTATE 0 TO 360 DURATION 2 ORIGIN (8, 8) LOOP",
         "BRotate{from=Fixed{value=0}, to=Fixed{value=360}, duration=Fixed{value=2}, "
         "origin=ExprPair{first=8, second=8}, loop=true}"},
        {"BROTATE 0 TO 1 DURATION 2 ORIGIN",
         "BRotate{from=Fixed{value=0}, to=Fixed{value=1}, duration=Fixed{value=2}, "
         "origin=ExprPair{first=0, second=0}}"},
        {"PATH @route", "Path{points_param=\"ROUTE\"}"},
        {"PATH ABSOLUTE (0, 0), (1, 1) SPEED 3 LOOP PINGPONG SEEKFIRST",
         "Path{absolute=true, points=[ExprPair{first=0, second=0}, ExprPair{first=1, second=1}], "
         "speed=Fixed{value=3}, loop=true, pingpong=true, seek_first_speed=Fixed{value=2}}"},
        {"BFOLLOW leader DISTANCE 20", "BFollow{target=LEADER, distance=Fixed{value=20}}"},
        {"BFOLLOW leader DISTANCE 20 SPEED 3 SEEKFIRST SPEED 6",
         "BFollow{target=LEADER, distance=Fixed{value=20}, speed=Fixed{value=3}, "
         "seek_first_speed=Fixed{value=6}}"},
        {"BSHADER glow @Intensity = 0 TO 1 DURATION 0.5 LOOP",
         "BShader{shader=GLOW, param_name=INTENSITY, from=Fixed{value=0}, to=Fixed{value=1}, "
         "duration=Fixed{value=0.5}, loop=true}"},
        {"BIMAGE img\nBIMAGE img, 2", "BImage{image=IMG}, BImage{image=IMG, frame=2}"},
    };
    for (const TreeCase& c : cases)
        EXPECT_EQ(commands_of(std::string(c.source)), c.tree) << c.source;
}

// Speed and decay are both optional, so the keyword before each tells them apart; the
// centre is a sprite when one expression stands there.
TEST(MediaBehaviorBuilder, OrbitsTellTheirOptionalPartsApart) {
    EXPECT_EQ(commands_of("BORBIT SPRITE boss DISTANCE 40 DECAY 0.5"),
              "BOrbit{center=Sprite{center_sprite=BOSS}, distance=Fixed{value=40}, clockwise=true, "
              "decay=Fixed{value=0.5}}");
    EXPECT_EQ(commands_of("BORBIT (1, 2) DISTANCE 3 SPEED 2 COUNTERCLOCKWISE"),
              "BOrbit{center=Point{center_x=1, center_y=2}, distance=Fixed{value=3}, "
              "speed=Fixed{value=2}}");
    EXPECT_EQ(commands_of("BORBIT (spriteX, spriteY) DISTANCE 9 STARTANGLE 90 SPEED 1 CLOCKWISE "
                          "DECAY 2 SEEKFIRST"),
              "BOrbit{center=Point{center_x=SPRITEX, center_y=SPRITEY}, distance=Fixed{value=9}, "
              "start_angle=Fixed{value=90}, speed=Fixed{value=1}, clockwise=true, "
              "decay=Fixed{value=2}, seek_first_speed=Fixed{value=2}}");
}

// The lists after SET SPRITE ... BEHAVIOR and EMITPARTICLE keep order and repeats.
TEST(MediaBehaviorBuilder, ArgumentListsKeepEveryEntry) {
    core::ParseResult parsed =
        core::parse(core::Rule::behavior_params, ", @speed = 2, @SPEED = x + 1");
    ASSERT_TRUE(std::holds_alternative<core::ParseTree>(parsed));
    const core::ParseTree& tree = std::get<core::ParseTree>(parsed);
    const BuildContext ctx(tree);
    const std::vector<BehaviorParam> params = build_behavior_param_list(ctx, tree.pairs().front());
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].name.text(), "SPEED");
    EXPECT_EQ(print_expr(params[0].value), "2");
    EXPECT_EQ(params[1].name.text(), "SPEED");
    EXPECT_EQ(print_expr(params[1].value), "(X + 1)");
}

}  // namespace
}  // namespace velto::ast
