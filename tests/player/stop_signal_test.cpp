// A run interrupted by SIGINT, SIGTERM or SIGHUP, as Ctrl-C, a kill or a closed terminal do:
// the run stops in order (lines printed to a file that was never closed are kept, buffered
// output is written, a cart's extraction folder is removed) and the player ends as killed by
// that signal, so a shell sees the interruption. A second signal ends it at once, and the
// extraction folder still goes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessRun;
using velto::testing::Sandbox;
using velto::testing::StartedProcess;

using velto::testing::kRunStartLog;
using velto::testing::terminal_text;

// Leaves a file open with two lines printed to it, says it is ready and waits forever.
constexpr std::string_view kWaitingGame =
    "OPEN \"log.txt\" FOR OUTPUT AS #1\n"
    "PRINT #1, \"first\"\n"
    "PRINT #1, \"second\"\n"
    "PRINT \"before the signal\"\n"
    "SAVETEXT \"ready.txt\", \"1\"\n"
    "DO\n"
    "  DELAY 20\n"
    "LOOP\n";

fs::path waiting_game(const Sandbox& sandbox) {
    const fs::path game = sandbox.root() / "games" / "waiting";
    fs::create_directories(game);
    std::ofstream(game / "main.bas", std::ios::binary) << kWaitingGame;
    return game;
}

// The folder the running game writes into: the game folder, or the cart game's save folder in
// the sandbox's data folder. Waits until the game said it is ready.
std::optional<fs::path> wait_until_ready(const Sandbox& sandbox, const fs::path& game, bool cart) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!cart && fs::exists(game / "ready.txt")) return game;
        if (cart) {
            std::error_code ec;
            for (const auto& entry :
                 fs::directory_iterator(sandbox.data() / "veltoplayer" / "saves", ec))
                if (fs::exists(entry.path() / "ready.txt")) return entry.path();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SignalCase {
    int signal;
    const char* name;
    bool cart;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class StopSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(StopSignal, StopsTheRunInOrderAndEndsAsKilledByIt) {
    const SignalCase& c = GetParam();
    Sandbox sandbox;
    const fs::path folder = waiting_game(sandbox);
    const fs::path game = c.cart ? sandbox.pack_folder(folder, "waiting.veltocart") : folder;
    const StartedProcess player = sandbox.start(game);
    const std::optional<fs::path> running = wait_until_ready(sandbox, folder, c.cart);
    ASSERT_TRUE(running.has_value()) << "the game never got ready";
    ASSERT_EQ(::kill(player.pid, c.signal), 0);
    const ProcessRun run = velto::testing::wait_process(player);

    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_EQ(run.out, terminal_text("before the signal\n"));
    EXPECT_EQ(run.err, kRunStartLog);
    // An orderly end writes what the game had printed to its file; a cart's extraction folder
    // goes.
    EXPECT_EQ(read_file(*running / "log.txt"), "first\nsecond");
    if (c.cart) EXPECT_TRUE(sandbox.temp_is_empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(SignalCase{SIGINT, "Interrupt", false},
                                           SignalCase{SIGTERM, "Terminate", false},
                                           SignalCase{SIGHUP, "HangUp", false},
                                           SignalCase{SIGINT, "InterruptCart", true},
                                           SignalCase{SIGTERM, "TerminateCart", true},
                                           SignalCase{SIGHUP, "HangUpCart", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StopSignal, ASecondSignalEndsAtOnceAndStillRemovesTheExtractionFolder) {
    Sandbox sandbox;
    const fs::path folder = waiting_game(sandbox);
    const fs::path cart = sandbox.pack_folder(folder, "waiting.veltocart");
    const StartedProcess player = sandbox.start(cart);
    ASSERT_TRUE(wait_until_ready(sandbox, folder, true).has_value());
    // Two different signals, so the second cannot merge into the first while it is pending.
    // Both are sent while the player is stopped, so that they arrive together however the
    // machine schedules this test between the two calls.
    ASSERT_EQ(::kill(player.pid, SIGSTOP), 0);
    ASSERT_EQ(::kill(player.pid, SIGINT), 0);
    ASSERT_EQ(::kill(player.pid, SIGTERM), 0);
    ASSERT_EQ(::kill(player.pid, SIGCONT), 0);
    const ProcessRun run = velto::testing::wait_process(player);

    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(run.signal == SIGINT || run.signal == SIGTERM) << run.signal;
    EXPECT_TRUE(sandbox.temp_is_empty());
    // At once: the orderly end, which writes the buffered output, never came.
    EXPECT_EQ(run.out, "");
}

TEST(StopSignal, AWaitForALineOfInputEndsWithoutRunningAnotherStatement) {
    Sandbox sandbox;
    const fs::path game = sandbox.root() / "games" / "asking";
    fs::create_directories(game);
    std::ofstream(game / "main.bas", std::ios::binary)
        << "SAVETEXT \"ready.txt\", \"1\"\nINPUT \"Name\"; N$\nSAVETEXT \"after.txt\", N$\n";
    // Standard input is a FIFO that is held open and never written: the read waits until the
    // signal ends it.
    // The run waits on the terminal's line input; on the null engines the default screen's
    // line input answers instead.
    if (velto::testing::kOnNullEngines) GTEST_SKIP() << "the line input is the window's";
    const fs::path input = sandbox.root() / "input";
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    std::promise<void> done;
    std::thread writer([&input, finished = done.get_future()] {
        std::ofstream keep_open(input);
        finished.wait();
    });
    velto::testing::ProcessOptions options;
    options.stdin_path = input;
    const StartedProcess player = sandbox.start(game, options);
    // The prompt is written, with a flush, just before the read begins.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (velto::testing::read_whole(player.out) != "Name" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::kill(player.pid, SIGTERM), 0);
    const ProcessRun run = velto::testing::wait_process(player);
    done.set_value();
    writer.join();

    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_EQ(run.out, terminal_text("Name"));
    EXPECT_FALSE(fs::exists(game / "after.txt"));
}

}  // namespace
