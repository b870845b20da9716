// What a game in a room hears, run with `veltoplayer --remote` against room servers on 127.0.0.1
// (tests/player/data/room, Node with `ws`): CALL PLAYER and CALL HOST routines in a terminal run
// (no SCREEN), a server that goes with a close code and reason, servers that stay silent in the
// handshake or before "net_joined" and a stop signal meanwhile, and, in windows, three players
// whose host leaves: the local election and then the server's own choice. Skipped when node or
// ws is missing here.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "room_server.hpp"
#include "window_game.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::eventually;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::read_whole;
using velto::testing::RoomServer;
using velto::testing::Sandbox;
using velto::testing::StartedProcess;

// Copied during static initialisation, which works because the inline constant it reads is defined
// earlier in this same translation unit, through room_server.hpp.
const fs::path kRoomGames = velto::testing::kRoomData;

// Returns while the player is still running, so a test can steer the server meanwhile; each caller
// later hands the result to wait_process to get the exit code and the complete output. The 60
// second limit leaves room for the 15 second waits that one test sits through.
StartedProcess start_player(const Sandbox& sandbox, const std::string& url, const fs::path& game,
                            std::vector<std::string> extra = {}, bool display = false) {
    // Options come first and the game folder last: {"--name", "Ann"} gives --remote, url, --name,
    // Ann, folder.
    std::vector<std::string> args{"--remote", url};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(game.string());
    ProcessOptions options;
    options.env.emplace_back("TMPDIR", sandbox.temp().string());
    options.limit = std::chrono::seconds(60);
    options.display = display;
    if (display) options.env.emplace_back("VELTO_ENGINES", "");
    return velto::testing::start_process(VELTOPLAYER_BIN, args, options);
}

// Matches a whole line, either after a line break or at the very start of the text. The closing
// line break is required, so "b" is found in "a\nb\n" but not in "a\nb", where the line may still
// be half written.
bool has_line(const std::string& text, std::string_view line) {
    return text.find("\n" + std::string(line) + "\n") != std::string::npos ||
           text.rfind(std::string(line) + "\n", 0) == 0;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Builds a step for one connection; a step without "to" names none. The message is pasted in
// unquoted, so it must itself be valid JSON: json_to(1, R"({"type":"x"})") gives
// {"to":1,"json":{"type":"x"}}.
std::string json_to(int connection, const std::string& message) {
    return R"({"to":)" + std::to_string(connection) + R"(,"json":)" + message + "}";
}

TEST(RemoteRoom, CallPlayerAndCallHostRoutinesRunWithoutAScreen) {
    START_ROOM_SERVER(server);
    Sandbox sandbox;
    const StartedProcess player =
        start_player(sandbox, server.url(), kRoomGames / "calls", {"--name", "Ann"});
    // The backslashes are part of the searched text: the server's output line carries the player's
    // message as a JSON string, in which the inner quotes are escaped. Waiting for it makes sure
    // there is a connected player to receive the steps below.
    ASSERT_TRUE(eventually([&] { return server.saw(R"(\"type\":\"ready\")"); }));
    server.step(R"({"json":{"type":"net_joined","slot":1,"max_players":4}})");
    server.step(R"({"json":{"type":"net_player_joined","slot":2,"name":"Bo"}})");
    server.step(R"({"json":{"type":"net_host_changed","new_host_slot":1}})");
    server.step(R"({"json":{"type":"net_player_left","slot":2}})");
    // One line for each of the four steps above, in their order. Slot 1 is this player, named by
    // --name, and the last line shows that Bo's name can still be read after he has left.
    const std::string expected = "seen 1 Ann 1\nseen 2 Bo 1\nhost 1\nseen 2 Bo 0\n";
    // On the null engines PRINT does not reach standard output, so this wait could only run out.
    // Elsewhere it holds the close back until every routine has printed.
    if (!velto::testing::kOnNullEngines) {
        ASSERT_TRUE(eventually([&] { return read_whole(player.out) == expected; }))
            << read_whole(player.out);
    }
    server.step(R"({"close":1000})");
    const ProcessRun run = velto::testing::wait_process(player);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, velto::testing::terminal_text(expected));
}

TEST(RemoteRoom, ALostServerIsOneLineWithItsCodeAndReasonAndExitStatusOne) {
    START_ROOM_SERVER(server);
    Sandbox sandbox;
    const StartedProcess player = start_player(sandbox, server.url(), kRoomGames / "game");
    ASSERT_TRUE(eventually([&] { return server.saw(R"(\"type\":\"ready\")"); }));
    server.step(R"({"json":{"type":"net_joined","slot":0}})");
    // This log line is the sign that the run has got past joining, so the close below hits a game
    // in progress and not one that is still starting.
    ASSERT_TRUE(eventually([&] {
        return read_whole(player.err).find("NetState sync thread started") != std::string::npos;
    }));
    server.step(R"({"close":4001,"reason":"server shutting down for maintenance"})");
    const ProcessRun run = velto::testing::wait_process(player);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(has_line(run.err,
                         "[remote] Server disconnected (code 4001: server shutting down for "
                         "maintenance)"))
        << run.err;
    // has_line is content with one match or several; the count proves that the loss is reported
    // once.
    EXPECT_EQ(count_of(run.err, "Server disconnected"), 1u) << run.err;
    EXPECT_TRUE(has_line(run.err, "[veltoplayer] Program exited with code 1")) << run.err;
}

TEST(RemoteRoom, SilentServersEndTheRunAfterEachWaitAndAStopSignalEndsItAtOnce) {
    START_ROOM_SERVER(mute);  // never answers the WebSocket handshake
    mute.step(R"({"silent_upgrades":true})");
    START_ROOM_SERVER(shy);  // answers it, then never says "net_joined"
    Sandbox sandbox;
    // Taken before the first player starts, so both time checks below include process start-up.
    const auto started = std::chrono::steady_clock::now();
    const StartedProcess unanswered = start_player(sandbox, mute.url(), kRoomGames / "game");
    const StartedProcess unjoined = start_player(sandbox, shy.url(), kRoomGames / "game");
    const StartedProcess stopped = start_player(sandbox, mute.url(), kRoomGames / "game");
    // Two players use this server, and both must be stuck in the handshake before one is stopped.
    // The quotes are plain here because "event" is a field of the server's own line, not of a
    // quoted message.
    ASSERT_TRUE(eventually([&] { return mute.count(R"("event":"upgrade_ignored")") == 2; }));
    ::kill(stopped.pid, SIGTERM);
    const ProcessRun stop_run = velto::testing::wait_process(stopped);
    EXPECT_EQ(stop_run.signal, SIGTERM) << stop_run.err;
    // Ten seconds is below the 15 second handshake wait, so the signal ended the run and not the
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    const ProcessRun first = velto::testing::wait_process(unanswered);
    EXPECT_EQ(first.exit_code, 1) << first.err;
    // The player was given the address without a path, but the message shows it with "/" at the
    // end, hence url("/").
    EXPECT_TRUE(has_line(first.err,
                         "Error: Failed to connect to server: WebSocket connection failed: the "
                         "server " +
                             mute.url("/") +
                             " did not answer the WebSocket handshake within 15 seconds"))
        << first.err;
    const ProcessRun second = velto::testing::wait_process(unjoined);
    EXPECT_EQ(second.exit_code, 1) << second.err;
    EXPECT_TRUE(has_line(
        second.err, "Error: The server " + shy.url("/") + " sent no net_joined within 15 seconds"))
        << second.err;
    // The players wait side by side, so the test takes about one wait, not two. The lower bound
    // shows that they did not give up early.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

// Adds nothing to the base fixture, which supplies the sandbox, window_of and picture_when; it
// gives these tests their own suite name.
class RemoteRoomWindows : public velto::testing::WindowGameTest {};

TEST_F(RemoteRoomWindows, TheServersChoiceOfHostWinsOverTheLocalElection) {
    START_ROOM_SERVER(server);
    using velto::testing::Picture;
    using velto::testing::Rgb;
    constexpr Rgb kBlue{0x00, 0x00, 0xAA};   // CALL HOST has not run
    constexpr Rgb kGreen{0x00, 0xAA, 0x00};  // the host, its routine run
    constexpr Rgb kRed{0xAA, 0x00, 0x00};    // the role went to another player
    std::vector<StartedProcess> players;
    std::vector<velto::testing::XWindowId> windows;
    for (int slot = 0; slot < 3; ++slot) {
        players.push_back(start_player(sandbox, server.url(), kRoomGames / "host",
                                       {"--name", "P" + std::to_string(slot)}, true));
        // Players start one at a time, each only after the previous one's "ready" was counted.
        // That keeps connection number, slot and index in both vectors equal, which json_to and
        // shows rely on.
        ASSERT_TRUE(eventually([&] {
            return server.count(R"(\"type\":\"ready\")") == static_cast<std::size_t>(slot + 1);
        }));
        server.step(json_to(slot, R"({"type":"net_joined","slot":)" + std::to_string(slot) +
                                      R"(,"max_players":4})"));
        const std::optional<velto::testing::XWindowId> window = window_of(players.back());
        ASSERT_TRUE(window);
        windows.push_back(*window);
    }
    // Sent only once all three windows exist. Each player hears of the other two, never of itself,
    // and then that slot 0 is host.
    for (int to = 0; to < 3; ++to) {
        for (int slot = 0; slot < 3; ++slot)
            if (slot != to)
                server.step(json_to(to, R"({"type":"net_player_joined","slot":)" +
                                            std::to_string(slot) + R"(,"name":"P)" +
                                            std::to_string(slot) + R"("})"));
        server.step(json_to(to, R"({"type":"net_host_changed","new_host_slot":0})"));
    }
    auto shows = [&](int slot, Rgb colour) {
        // Waits for the centre colour, then tests the returned picture again, since getting one
        // back does not prove that the colour appeared. The size is checked first so that at() is
        // not asked for a pixel outside a smaller picture.
        const Picture picture =
            picture_when(windows[static_cast<std::size_t>(slot)], [&](const Picture& p) {
                return p.width > 320 && p.height > 240 && p.at(320, 240) == colour;
            });
        return picture.width > 320 && picture.height > 240 && picture.at(320, 240) == colour;
    };
    EXPECT_TRUE(shows(0, kGreen));
    EXPECT_TRUE(shows(1, kBlue));
    EXPECT_TRUE(shows(2, kBlue));

    // The host goes (a normal close: its run ends as END does); the others elect slot 1.
    server.step(R"({"to":0,"close":1000})");
    const ProcessRun gone = velto::testing::wait_process(players[0]);
    EXPECT_EQ(gone.exit_code, 0) << gone.err;
    for (int to = 1; to < 3; ++to)
        server.step(json_to(to, R"({"type":"net_player_left","slot":0})"));
    // No net_host_changed has named slot 1, so its green comes from the players' own election.
    EXPECT_TRUE(shows(1, kGreen));
    EXPECT_TRUE(shows(2, kBlue));

    // The server names slot 2: its routine runs there, and slot 1 is host no more.
    for (int to = 1; to < 3; ++to)
        server.step(json_to(to, R"({"type":"net_host_changed","new_host_slot":2})"));
    EXPECT_TRUE(shows(2, kGreen));
    EXPECT_TRUE(shows(1, kRed));

    for (int slot = 1; slot < 3; ++slot) {
        server.step(R"({"to":)" + std::to_string(slot) + R"(,"close":1000})");
        const ProcessRun run =
            velto::testing::wait_process(players[static_cast<std::size_t>(slot)]);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        // Both remaining players must log the change, the new host as well as the one that lost
        // the role.
        EXPECT_TRUE(has_line(run.err, "[remote] Host changed to slot 2")) << run.err;
    }
}

}  // namespace
