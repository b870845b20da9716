// BEHAVIOR commands evaluated into the records the sprite world runs.
#include "veltocore/statements/behavior_commands.hpp"
#include "../eval/source_fixture.hpp"

namespace velto::core::test {
namespace {

namespace behavior = gfxproto::behavior;
namespace vv = gfxproto::variant_value;

// Evaluates BEHAVIOR commands from source text and checks the typed records that come back. Setup
// statements run first in the same interpreter, so their variables are what the command operands
// see. The command lines are then wrapped in a one-behavior definition, parsed and handed to
// evaluate_behavior_commands. Each command line must end in a newline, because END BEHAVIOR is
// appended directly after it.
class BehaviorCommands : public SourceTest {
  protected:
    // Runs the statements before the BEHAVIOR definition, then evaluates its commands.
    std::vector<gfxproto::BehaviorCmd> evaluated(const std::string& setup,
                                                 const std::string& commands) {
        run_block(setup);
        // The parsed program stays in programs because definition points into it.
        programs.push_back(parse_program("BEHAVIOR \"b\"\n" + commands + "END BEHAVIOR\n"));
        const auto* definition = programs.back()->statements.at(0).kind.get_if<ast::BehaviorDef>();
        // ADD_FAILURE does not stop the test; the empty result does, through the caller's
        // ASSERT_EQ on the size, before commands[0] is touched.
        if (!definition) {
            ADD_FAILURE() << "not a BEHAVIOR definition";
            return {};
        }
        return evaluate_behavior_commands(definition->behaviors.at(0).commands, in());
    }
};

TEST_F(BehaviorCommands, AnimateFramesRunBothWaysAndConvertToInt32) {
    const auto commands =
        evaluated("BIG = INT(4294967297)",
                  "ANIMATE \"hero\", 1 TO 4, 4 TO 1, 3 TO 3, 2.7, 1000000000000, BIG EVENTSON(2) "
                  "FRAMERATE 12\n");
    ASSERT_EQ(commands.size(), 1u);
    const auto& animate = std::get<behavior::Animate>(commands[0]);
    // 4 TO 1 counts down, 3 TO 3 gives one frame and 2.7 is cut to 2. The literal 1000000000000 is
    // clamped to 2147483647, while the INT value BIG keeps its low 32 bits: 4294967297 -
    // 4294967296 = 1.
    EXPECT_EQ(animate.frames,
              (std::vector<std::int32_t>{1, 2, 3, 4, 4, 3, 2, 1, 3, 2, 2147483647, 1}));
    EXPECT_EQ(animate.image, "HERO");
    EXPECT_EQ(animate.events_on, std::vector<std::int32_t>{2});
    EXPECT_EQ(std::get<vv::Fixed>(animate.framerate).value, 12.0);
}

TEST_F(BehaviorCommands, PathTakesWaypointsFromAVariable) {
    const auto commands =
        evaluated("PTS = [(10, 20), (30, 40)]\nNUMS = [5, 6]\nWORD$ = \"no\"",
                  "PATH @PTS SPEED 2 LOOP\nPATH @NUMS\nPATH (1, 2), (3, \"x\")\nPATH @WORD$\n");
    // The PATH that fails on @WORD$ still yields a record, so four statements give four commands.
    ASSERT_EQ(commands.size(), 4u);
    auto points = [&](std::size_t i) {
        std::vector<std::pair<double, double>> out;
        for (const auto& p : std::get<behavior::Path>(commands[i]).points)
            out.emplace_back(p.x, p.y);
        return out;
    };
    using Points = std::vector<std::pair<double, double>>;
    EXPECT_EQ(points(0), (Points{{10, 20}, {30, 40}}));
    EXPECT_TRUE(std::get<behavior::Path>(commands[0]).loop);
    // A plain number in the array becomes an x with y = 0.
    EXPECT_EQ(points(1), (Points{{5, 0}, {6, 0}}));
    // The text "x" counts as 0 and the point is kept.
    EXPECT_EQ(points(2), (Points{{1, 2}, {3, 0}}));
    // A string variable is no list of points: its path is empty and gives the single report
    // checked below.
    EXPECT_TRUE(points(3).empty());
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].keyword, "PATH");
    EXPECT_EQ(reports[0].message, "@WORD$ must be an array of coordinates or a mutation");
    EXPECT_EQ(reports[0].hint, "Example: waypoints = [(10,20), (30,40), (50,60)]");
}

TEST_F(BehaviorCommands, ImagesAreUpperCasedAndShadersKeptAsWritten) {
    const auto commands = evaluated("",
                                    "BIMAGE \"coin\", 3\nBSHADER \"Glow\" @amount = 0 TO 1 "
                                    "DURATION 30\n");
    ASSERT_EQ(commands.size(), 2u);
    const auto& image = std::get<behavior::Image>(commands[0]);
    EXPECT_EQ(image.image, "COIN");
    EXPECT_EQ(image.frame, 3);
    const auto& shader = std::get<behavior::Shader>(commands[1]);
    EXPECT_EQ(shader.shader, "Glow");
    EXPECT_TRUE(shader.param.has_value());
    EXPECT_EQ(std::get<vv::Fixed>(*shader.to).value, 1.0);
}

TEST_F(BehaviorCommands, OperandsAreFixedWhenTheDefinitionRuns) {
    const auto commands = evaluated(
        "SPEED = 3\nLOW = 1.9",
        "BVELOCITY SPEED VARIANCE(1, 2), @DX = 4\nBSHAKE AMPLITUDE 5 VARIANCEINT(LOW, 9, NONZERO)\n"
        "BMOVE ABSOLUTEX \"text\", 2\n");
    ASSERT_EQ(commands.size(), 3u);
    const auto& velocity = std::get<behavior::Velocity>(commands[0]);
    const auto& variance = std::get<vv::Variance>(velocity.vx);
    // SPEED is already resolved to 3 here, but the range stays a range; no value is picked from 1
    // to 2 yet.
    EXPECT_EQ(std::tuple(variance.base, variance.low, variance.high), std::tuple(3.0, 1.0, 2.0));
    const auto& reference = std::get<vv::ParamRef>(velocity.vy);
    // @DX remains a reference, with 4 as its default.
    EXPECT_EQ(reference.default_value, 4.0);
    const auto& shake = std::get<vv::VarianceInt>(std::get<behavior::Shake>(commands[1]).amplitude);
    // LOW is 1.9 and is cut to the integer 1.
    EXPECT_EQ(std::tuple(shake.low, shake.high, shake.nonzero), std::tuple(1, 9, true));
    const auto& move = std::get<behavior::Move>(commands[2]);
    EXPECT_TRUE(move.absolute_x);
    EXPECT_EQ(std::get<vv::Fixed>(move.x).value, 0.0);  // a text counts as 0
}

}  // namespace
}  // namespace velto::core::test
