/*
 * Feeds argument lists to parse_command_line and checks which side of its result comes back:
 * options to run with, or an exit carrying a message, a help flag and a code. The exits sit in one
 * parameterized table; the accepted command lines have tests of their own that read the options
 * through options_of. The size parser is also called directly, since its edge cases need no full
 * command line. The last test pins the help text by line index, so adding or removing a help line
 * means updating those indexes.
 */
#include "veltocore/start/command_line.hpp"

#include <gtest/gtest.h>

namespace velto::core {
namespace {

// Returns a reference into parsed, so callers keep the result in a named local. An exit fails the
// test without ending it: the caller goes on with default options instead of dereferencing null.
const PlayerOptions& options_of(const ParsedCommandLine& parsed) {
    static PlayerOptions none;
    auto* options = std::get_if<PlayerOptions>(&parsed);
    EXPECT_NE(options, nullptr) << "expected options, got an exit";
    return options ? *options : none;
}

// One row of the exit table. The message is compared whole, including its trailing newline.
struct ExitCase {
    std::vector<std::string> args;
    std::string message;
    bool show_help;
    int exit_code;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ExitCase's namespace; a
// failing row then shows its arguments.
void PrintTo(const ExitCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << "'" << a << "' ";
}

class CommandLineExitTest : public ::testing::TestWithParam<ExitCase> {};

// The ASSERT ends the test when options came back, before exit is dereferenced.
TEST_P(CommandLineExitTest, EndsWithMessageAndCode) {
    const auto& c = GetParam();
    auto parsed = parse_command_line(c.args);
    auto* exit = std::get_if<CommandLineExit>(&parsed);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->message, c.message);
    EXPECT_EQ(exit->show_help, c.show_help);
    EXPECT_EQ(exit->exit_code, c.exit_code);
}

// A std::string rather than a literal, so that the rows can append it with +.
const std::string kBadSize = " (expected WxH, e.g., 1280x720)\n";

// Arguments are read left to right and the first one that ends parsing decides: --help before
// --bogus exits with 0, the reverse order with 2. A missing game gives 1. Backend names are echoed
// in lower case, beyond ASCII too (Ä becomes ä). Cases are named by index, so a row inserted in
// the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineExitTest,
    ::testing::Values(
        ExitCase{{"--fullscreen"}, "Error: No folder or veltocart file specified\n", true, 1},
        ExitCase{{}, "Error: No folder or veltocart file specified\n", true, 1},
        // Only the debug adapter takes its game from elsewhere; the modes before it need one.
        ExitCase{
            {"--dap", "--validate"}, "Error: No folder or veltocart file specified\n", true, 1},
        ExitCase{{"--remote", "ws://x", "--dap"},
                 "Error: No folder or veltocart file specified\n",
                 true,
                 1},
        ExitCase{{"a", "b"}, "Too many arguments\n", true, 2},
        ExitCase{{"-x", "a"}, "Unknown option: -x\n", true, 2},
        ExitCase{{"--help", "--bogus"}, "", true, 0},
        ExitCase{{"--bogus", "--help"}, "Unknown option: --bogus\n", true, 2},
        ExitCase{{"-h"}, "", true, 0}, ExitCase{{"game", "-h"}, "", true, 0},
        ExitCase{{"--window-size"}, "--window-size requires a value (e.g., 1280x720)\n", false, 2},
        ExitCase{
            {"--window-size", "0x720"}, "Invalid window size format: 0x720" + kBadSize, false, 2},
        ExitCase{{"--window-size", "1280X720"},
                 "Invalid window size format: 1280X720" + kBadSize,
                 false,
                 2},
        ExitCase{
            {"--window-size", "1280x"}, "Invalid window size format: 1280x" + kBadSize, false, 2},
        ExitCase{{"--remote"},
                 "--remote requires a WebSocket URL (e.g., ws://localhost:9005)\n",
                 false,
                 2},
        ExitCase{{"--name"}, "--name requires a player name\n", false, 2},
        ExitCase{{"--token"}, "--token requires a JWT value\n", false, 2},
        ExitCase{{"--gpu"}, "--gpu requires a value (dx12, vulkan, metal, gl, auto)\n", false, 2},
        ExitCase{{"--gpu", "Direct3D"},
                 "Error: Unknown GPU backend 'direct3d' (dx12, vulkan, metal, gl, auto)\n",
                 false,
                 2},
        ExitCase{{"--gpu", "ÄGL"},
                 "Error: Unknown GPU backend 'ägl' (dx12, vulkan, metal, gl, auto)\n",
                 false,
                 2},
        ExitCase{{"--renderer"}, "--renderer requires a value (gpu)\n", false, 2},
        ExitCase{{"--renderer", "cpu", "g"},
                 "Error: Unknown renderer 'cpu' (only gpu is supported)\n",
                 false,
                 2}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CommandLine, DefaultsAndFlags) {
    auto parsed = parse_command_line({"game"});
    const auto& o = options_of(parsed);
    EXPECT_EQ(o.game_path, "game");
    EXPECT_EQ(o.window_size, (WindowSize{1, 640, 480}));
    EXPECT_TRUE(o.escape_exit);
    EXPECT_FALSE(o.validate || o.dap || o.profile || o.fullscreen || o.no_splash);

    // The path may stand between options: g is followed by --renderer here.
    auto all = parse_command_line({"--dap", "--profile", "--validate", "-f", "--no-splash",
                                   "--no-escape-exit", "-d", "--debug", "g", "--renderer", "gpu"});
    const auto& a = options_of(all);
    EXPECT_TRUE(a.dap && a.profile && a.validate && a.fullscreen && a.no_splash);
    EXPECT_FALSE(a.escape_exit);
    EXPECT_EQ(a.game_path, "g");
}

// The path stays unset, which differs from the empty path that an empty argument gives.
TEST(CommandLine, TheDebugAdapterNeedsNoPath) {
    auto parsed = parse_command_line({"--dap"});
    const auto& o = options_of(parsed);
    EXPECT_TRUE(o.dap);
    EXPECT_FALSE(o.game_path);
}

// --name swallows --fullscreen as its value, so the flag stays off and game is still the path.
TEST(CommandLine, ValueOptionsConsumeTheNextArgumentWhateverItIs) {
    auto parsed = parse_command_line({"--name", "--fullscreen", "game"});
    const auto& o = options_of(parsed);
    EXPECT_EQ(o.player_name, "--fullscreen");
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.game_path, "game");

    auto remote = parse_command_line(
        {"--remote", "ws://x", "--token", "-t", "--name", "a", "g", "--name", "b"});
    const auto& r = options_of(remote);
    EXPECT_EQ(r.remote_url, "ws://x");
    EXPECT_EQ(r.token, "-t");
    EXPECT_EQ(r.player_name, "b");  // a repeated option overwrites
}

// Aliases map to one name whatever their case. In the last row Auto clears the vulkan chosen
// before it, leaving no backend.
TEST(CommandLine, GpuBackendMapping) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> backend;
    };
    for (const auto& c : std::vector<Case>{
             {{"--gpu", "DX12", "g"}, "dx12"},
             {{"--gpu", "d3d12", "g"}, "dx12"},
             {{"--gpu", "DirectX", "g"}, "dx12"},
             {{"--gpu", "vk", "g"}, "vulkan"},
             {{"--gpu", "mtl", "g"}, "metal"},
             {{"--gpu", "opengl", "g"}, "gl"},
             {{"--gpu", "vulkan", "--gpu", "Auto", "g"}, std::nullopt},
         }) {
        auto parsed = parse_command_line(c.args);
        EXPECT_EQ(options_of(parsed).gpu_backend, c.backend) << c.args[1];
    }
}

TEST(CommandLine, WindowSizeFormats) {
    using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    // Each number may carry one plus sign. 4294967295 is the largest 32-bit value; one more is
    // rejected below, not wrapped to 0.
    EXPECT_EQ(parse_window_size("1280x720"), Size({1280, 720}));
    EXPECT_EQ(parse_window_size("+800x+600"), Size({800, 600}));
    EXPECT_EQ(parse_window_size("4294967295x1"), Size({4294967295u, 1}));
    for (const char* bad : {"800X600", "800x", "x600", "0x480", "800x0", "800x600x2",
                            "4294967296x1", "-1x5", "++1x5", "1 x5", "", "x", "8e2x600"})
        EXPECT_EQ(parse_window_size(bad), std::nullopt) << bad;

    auto parsed = parse_command_line({"--window-size", "1280x720", "g"});
    EXPECT_EQ(options_of(parsed).window_size, (WindowSize{1, 1280, 720}));
}

// An empty argument counts as a given path, and package after an option is an ordinary path.
TEST(CommandLine, PathsAndOddArguments) {
    auto empty = parse_command_line({""});
    EXPECT_EQ(options_of(empty).game_path, "");
    auto package = parse_command_line({"--profile", "package"});
    EXPECT_EQ(options_of(package).game_path, "package");
}

TEST(HelpText, LayoutOfTheGeneratedLines) {
    // ASSERT, because the indexes below reach 50 and would run past a shorter list.
    const auto& lines = help_lines();
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "VeltoPlayer - Native desktop player for Velto BASIC games");
    EXPECT_EQ(lines[19], "  --renderer <gpu>        Select rendering backend (default: gpu)");
    // Descriptions start in the same column, 26 counting from 0. The exact match above ensures
    // that Select is found, so two failed searches can't compare equal.
    EXPECT_EQ(lines[19].find("Select"), lines[7].find("Show"));
    EXPECT_EQ(lines[47], "  veltoplayer --remote ws://localhost:9005 game.veltocart");
    EXPECT_EQ(lines[50], "  veltoplayer package mygame.veltocart --platform macos --fullscreen");
    EXPECT_EQ(help_text().back(), '\n');
}

}  // namespace
}  // namespace velto::core
