// Runs the built player for the help text and error exits, as a user at a terminal sees them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "veltocore/start/command_line.hpp"
#include "veltocore/start/process.hpp"

namespace {

struct RunResult {
    int exit_code;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, just like an empty file, so a failed capture
// shows up in the text comparisons.
std::string read_file(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::array<char, 4096> buf;
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) text.append(buf.data(), n);
        std::fclose(f);
    }
    return text;
}

RunResult run_player(const std::string& args) {
    // ctest runs tests in parallel processes: every run gets its own capture files.
    static int counter = 0;
    // The process id keeps parallel test processes apart and the counter keeps apart the runs
    // inside one process.
    std::string base = ::testing::TempDir() + "/player_" + std::to_string(getpid()) + "_" +
                       std::to_string(counter++);
    std::string out = base + ".out", err = base + ".err";
    // The binary's path is quoted, but args is left bare so that the shell splits it:
    // "--window-size 800x600x2 game" arrives as three arguments. Standard input is /dev/null, so
    // the player finds end of file there instead of a terminal.
    std::string cmd =
        std::string("'") + VELTOPLAYER_BIN + "' " + args + " >" + out + " 2>" + err + " </dev/null";
    int status = std::system(cmd.c_str());
    // system() returns a wait status, from which WEXITSTATUS takes the exit code. Both captures
    // are read here, before they are removed below.
    RunResult result{WEXITSTATUS(status), read_file(out), read_file(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

TEST(PlayerExecutable, HelpGoesToStandardErrorWithExitZero) {
    auto r = run_player("--help");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, velto::core::help_text());
}

TEST(PlayerExecutable, UsageErrors) {
    auto unknown = run_player("--bogus");
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.err, "Unknown option: --bogus\n" + velto::core::help_text());

    // A bad option value exits with 2 like an unknown option, but its message comes without the
    // help text.
    auto size = run_player("--window-size 800x600x2 game");
    EXPECT_EQ(size.exit_code, 2);
    EXPECT_EQ(size.err, "Invalid window size format: 800x600x2 (expected WxH, e.g., 1280x720)\n");

    auto missing = run_player("--fullscreen");
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err,
              "Error: No folder or veltocart file specified\n" + velto::core::help_text());
    EXPECT_EQ(missing.out, "");
}

TEST(PlayerExecutable, SpawnHelperRunsTheExecutable) {
    auto status = velto::core::spawn_and_wait(VELTOPLAYER_BIN, {"--help"});
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(*status, 0);
    // A path that cannot be started is an error of the call itself, not an exit code.
    auto missing = velto::core::spawn_and_wait("/nonexistent/veltoplayer", {"--help"});
    EXPECT_FALSE(missing.ok());
}

}  // namespace
