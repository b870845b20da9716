// Which game a launch names: its folder and main source, and the refusal of a launch whose game
// is not there before the game is prepared.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "veltocore/dap/dap_request_handler.hpp"
#include "veltocore/dap/dap_session.hpp"

namespace velto::core::dap {
namespace {

namespace fs = std::filesystem;

LaunchArguments launch(std::string program, std::optional<std::string> game_dir = std::nullopt) {
    LaunchArguments arguments;
    arguments.program = std::move(program);
    arguments.game_dir = std::move(game_dir);
    return arguments;
}

TEST(DapLaunchTest, TheGameFolder) {
    // The folder is the program's parent unless a game folder is given, which wins whatever the
    // program says. Where no usable parent is left, as for a bare name, an empty program or the
    // root itself, the result is "." and not an empty path.
    const std::vector<std::pair<LaunchArguments, std::string>> cases = {
        {launch("/games/star/main.bas"), "/games/star"},
        {launch("star/game.velto"), "star"},
        {launch("main.bas"), "."},  // a bare name: the current folder
        {launch(""), "."},
        {launch("/"), "."},
        {launch("/games/star/main.bas", "/elsewhere"), "/elsewhere"},
    };
    for (const auto& [arguments, folder] : cases)
        EXPECT_EQ(launch_game_folder(arguments), folder) << arguments.program;
}

// Gives each test an empty folder on disk of its own, because finding a game depends on which
// files are really there.
class DapLaunchFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        root = fs::path(::testing::TempDir()) /
               ("dap_launch_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that died before TearDown may have left under the same name; a
        // leftover main.bas would change which source is found.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void touch(const std::string& name) { std::ofstream(root / name) << "PRINT 1\n"; }

    fs::path root;
};

// The files pile up from step to step, so each new one has to win over those already present:
// game.bas alone, then main.bas over it, then main.velto over both. The program still names
// game.bas throughout.
TEST_F(DapLaunchFolderTest, TheMainSourceIsMainVeltoThenMainBasThenTheNamedFile) {
    const std::string program = (root / "game.bas").string();
    touch("game.bas");
    EXPECT_EQ(locate_launched_game(launch(program))->entry, "game.bas");
    touch("main.bas");
    EXPECT_EQ(locate_launched_game(launch(program))->entry, "main.bas");
    touch("main.velto");
    Result<LaunchedGame> game = locate_launched_game(launch(program));
    ASSERT_TRUE(game);
    EXPECT_EQ(game->entry, "main.velto");
    EXPECT_EQ(game->folder, root.string());
}

TEST_F(DapLaunchFolderTest, AGameThatIsNotThereSaysWhy) {
    touch("notes.txt");
    // The game folder is examined before any source is looked for, so the first two cases fail on
    // the folder and never mention "x". In the third the folder exists but holds just notes.txt,
    // and the named game.bas is missing too.
    const std::vector<std::pair<LaunchArguments, std::string>> cases = {
        {launch("x", (root / "missing").string()), "Failed to change to game directory " +
                                                       (root / "missing").string() +
                                                       ": No such file or directory"},
        {launch("x", (root / "notes.txt").string()), "Failed to change to game directory " +
                                                         (root / "notes.txt").string() +
                                                         ": Not a directory"},
        {launch((root / "game.bas").string()),
         "No main.velto or main.bas found in " + root.string()},
    };
    for (const auto& [arguments, message] : cases) {
        Result<LaunchedGame> game = locate_launched_game(arguments);
        // An assertion, because error() below is meaningful only for a result that failed.
        ASSERT_FALSE(game) << message;
        EXPECT_EQ(game.error(), message);
    }
}

TEST(DapLaunchTest, ARefusedLaunchIsAnsweredWithTheReasonAndNotKept) {
    std::vector<std::string> bodies;
    auto writer = std::make_shared<DapWriter>([&](std::string_view frame) {
        bodies.emplace_back(frame.substr(frame.find("\r\n\r\n") + 4));
    });
    auto commands = std::make_shared<DebugCommandQueue>();
    auto client = std::make_shared<DapDebugClient>(writer, commands);
    // The check passed as the last argument decides on a launch while the request is being
    // handled. Its error text becomes the message of the failed response.
    DapRequestHandler handler(commands, writer, client, [](const LaunchArguments& arguments) {
        return arguments.program == "there" ? ok_status() : Status(make_error("Not there"));
    });
    handler.handle_request({1, "request", "launch", json::RawValue{R"({"program":"gone"})"}});
    // A refused launch must not be left for the session to pick up; the refusal is recorded
    // separately.
    EXPECT_FALSE(handler.take_launch_arguments());
    EXPECT_TRUE(handler.launch_refused());
    // A refusal is not final: a later launch on the same handler is checked afresh and kept.
    handler.handle_request({2, "request", "launch", json::RawValue{R"({"program":"there"})"}});
    EXPECT_EQ(handler.take_launch_arguments()->program, "there");
    EXPECT_EQ(
        bodies,
        (std::vector<std::string>{
            R"({"seq":1,"type":"response","request_seq":1,"success":false,"command":"launch","message":"Not there"})",
            R"({"seq":2,"type":"response","request_seq":2,"success":true,"command":"launch"})"}));
}

}  // namespace
}  // namespace velto::core::dap
