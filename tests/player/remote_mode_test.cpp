// `veltoplayer --remote <url>` against a room server on 127.0.0.1 (tests/player/data/room, on
// Node with the `ws` package): the request target and the "ready" text, the handshake's endings
// with their lines and exit codes, a joined run that answers commands, follows players and the
// host and stops when the server goes, a refused connection and a wss:// server whose
// certificate nobody vouches for. Skipped when node or ws is missing here.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "room_server.hpp"
#include "veltoaudio_protocol/audio_proto.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Sandbox;
using velto::testing::StartedProcess;

using velto::testing::eventually;
using velto::testing::hex;
using velto::testing::RoomServer;
const fs::path kGame = velto::testing::kRoomData / "game";

// Starts the player without Sandbox::start, so the options stand first and the game's path last.
// TMPDIR points into the sandbox, which lets a test see whether an extraction folder was left
// behind. The 60 seconds count from the start but are enforced in wait_process, so a test that
// stops before that call does not end the player.
StartedProcess start_player(const Sandbox& sandbox, std::vector<std::string> args,
                            const fs::path& game = kGame) {
    args.push_back(game.string());
    ProcessOptions options;
    options.env.emplace_back("TMPDIR", sandbox.temp().string());
    options.limit = std::chrono::seconds(60);
    return velto::testing::start_process(VELTOPLAYER_BIN, args, options);
}

// Matches a whole line, either at the start of the text or after a newline. The closing newline is
// required too, so a line that is still being written, or one that goes on after the same words,
// does not count.
bool has_line(const std::string& text, std::string_view line) {
    return text.find("\n" + std::string(line) + "\n") != std::string::npos ||
           text.rfind(std::string(line) + "\n", 0) == 0;
}

// The server's log holds the player's text as a JSON string inside a JSON line, hence the
// backslashes that the raw literal keeps. The closing quote and brace make the match run to the
// end of the entry. The cart run is expected to send the same nulls as the folder runs.
constexpr std::string_view kReady =
    R"("data":"{\"cache_manifest\":null,\"cart_game_id\":null,\"cart_version\":null,\"type\":\"ready\"}"})";

TEST(RemoteMode, HandshakeEndingsWithTheirLinesTargetsAndExitCodes) {
    // One server serves all the cases, so its records add up from run to run.
    START_ROOM_SERVER(server);
    struct Case {
        std::string name;
        std::vector<std::string> options;  // after --remote <url>
        std::string url_rest;
        std::string target;  // the request target the server sees
        std::string step;
        std::string line;
        bool cart = false;  // the game as a cart: its extraction folder must go too
    };
    // The targets show the escaping of option values: "s3cr&t=" becomes s3cr%26t%3D and the space
    // in "Ann B" becomes %20. When the address already has a query, the name is added with &
    // instead of ?, and its own & is escaped, so "x&token=evil" stays one value. Terminating the
    // connection sends no close message, which the client reports as code 1006.
    const Case cases[] = {
        {"room full",
         {"--token", "s3cr&t=", "--name", "Ann B"},
         "",
         R"("target":"/?token=s3cr%26t%3D&name=Ann%20B")",
         R"({"json":{"type":"net_room_full"}})",
         "[remote] Room is full"},
        {"server error",
         {"--name", "x&token=evil"},
         "/lobby?x=1",
         R"("target":"/lobby?x=1&name=x%26token%3Devil")",
         R"({"json":{"type":"net_error","message":"nope","code":7}})",
         R"([remote] Server error: {"code":7,"message":"nope","type":"net_error"})"},
        {"gone before joining",
         {},
         "",
         R"("target":"/")",
         R"({"terminate":true})",
         "[remote] Server disconnected during handshake (code 1006: no close message)"},
        {"room full for a cart",
         {},
         "",
         R"("target":"/")",
         R"({"json":{"type":"net_room_full"}})",
         "[remote] Room is full",
         true},
    };
    // Counts the "ready" texts expected so far: the third run waits until the server has seen
    // three. This also makes sure that the steps sent next reach the new player and not an earlier
    // connection.
    std::size_t runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++runs;
        Sandbox sandbox;
        std::vector<std::string> args{"--remote", server.url(c.url_rest)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const StartedProcess player = start_player(
            sandbox, args, c.cart ? sandbox.pack_folder(kGame, "room.veltocart") : kGame);
        // The server talks to the newest connection: this run's.
        ASSERT_TRUE(eventually([&] { return server.count(kReady) == runs; }));
        // Commands before the join are dropped unanswered.
        server.step(R"({"binary":")" +
                    hex(velto::core::encode_frame(
                        2, 1, 5, velto::gfxproto::encode_gfx_command(velto::gfxproto::Cls{}))) +
                    R"("})");
        // Text that is not JSON must not end the handshake: the run still has to finish with the
        // line of the step that follows.
        server.step(R"({"text":"not json"})");
        server.step(c.step);
        const ProcessRun run = velto::testing::wait_process(player);
        EXPECT_EQ(run.exit_code, 1) << run.err;
        EXPECT_TRUE(server.saw(c.target)) << c.target;
        EXPECT_TRUE(has_line(run.err, "[remote] Program loaded and parsed")) << run.err;
        // The address is logged as it was given, before the token and name are added to it.
        EXPECT_TRUE(has_line(run.err, "[remote] Connecting to server: " + server.url(c.url_rest)));
        // Said once, by the client.
        const std::size_t connected = run.err.find("[remote] Connected to server\n");
        EXPECT_NE(connected, std::string::npos) << run.err;
        // If the line was missing above, npos + 1 wraps to 0 and this search simply starts over.
        EXPECT_EQ(run.err.find("[remote] Connected to server\n", connected + 1), std::string::npos);
        EXPECT_TRUE(has_line(run.err, "[remote] Waiting for server handshake...")) << run.err;
        EXPECT_TRUE(has_line(run.err, c.line)) << run.err;
        // Compared with c.cart, so the line must appear for the cart and must be absent for a
        // folder.
        EXPECT_EQ(has_line(run.err, "[remote] Extracting VeltoCart..."), c.cart) << run.err;
        // Neither the token nor the name leaves the connection.
        EXPECT_EQ(run.err.find("s3cr"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("token="), std::string::npos) << run.err;
        // Holds for the earlier runs as well, as the server is shared. The dropped command carried
        // flag 2, which does get an answer once a player has joined.
        EXPECT_TRUE(server.binaries().empty());
        EXPECT_TRUE(eventually([&] { return sandbox.temp_is_empty(); }));
    }
}

TEST(RemoteMode, AJoinedRunAnswersCommandsFollowsTheRoomAndStopsWhenTheServerGoes) {
    START_ROOM_SERVER(server);
    Sandbox sandbox;
    const StartedProcess player = start_player(sandbox, {"--remote", server.url()});
    ASSERT_TRUE(eventually([&] { return server.saw(kReady); }));
    // Slot 258 is 0x102, and the log is expected to show its low byte: 258 - 256 = 2. The later
    // messages therefore call this player slot 2.
    server.step(R"({"json":{"type":"net_joined","slot":258}})");
    // Both helpers read the files the player is still writing to. They are of use only until
    // wait_process, which removes those files.
    auto err = [&] { return velto::testing::read_whole(player.err); };
    auto out = [&] { return velto::testing::read_whole(player.out); };
    ASSERT_TRUE(eventually([&] { return has_line(err(), "[remote] Joined as slot 2 (max 4)"); }))
        << err();
    ASSERT_TRUE(eventually(
        [&] { return has_line(err(), "[remote] Local interpreter started with NetState sync"); }));

    namespace gp = velto::gfxproto;
    using velto::core::encode_frame;
    auto frame_step = [&](std::uint8_t flags, std::uint8_t kind, std::uint32_t id,
                          const std::vector<std::uint8_t>& payload) {
        server.step(R"({"binary":")" + hex(encode_frame(flags, kind, id, payload)) + R"("})");
    };
    // Flag 2 asks for an answer and flag 0 does not, so request 78 stays silent while the same
    // command as 79 is acknowledged. Kind 1 carries graphics commands and kind 2 audio commands.
    frame_step(2, 1, 77, gp::encode_gfx_command(gp::CreateWindow{}));
    frame_step(0, 1, 78, gp::encode_gfx_command(gp::Cls{}));
    frame_step(2, 1, 79, gp::encode_gfx_command(gp::Cls{}));
    frame_step(2, 2, 80, velto::audioproto::encode_audio_command(velto::audioproto::StopAll{}));
    frame_step(2, 6, 81, gp::encode_gfx_command(gp::Cls{}));  // a kind nobody answers
    frame_step(2, 1, 82, {0xFF, 0xFF});                       // a payload that does not decode
    // An answer has flag 1 and repeats the kind and id of its request. Requests 78, 81 and 82 have
    // no entry here, and the order counts because the whole list is compared at the end.
    const std::vector<std::string> expected = {
        hex(encode_frame(1, 1, 77, gp::encode_gfx_event(gp::event::Ready{}))),
        hex(encode_frame(1, 1, 79, gp::encode_gfx_event(gp::event::Ack{}))),
        hex(encode_frame(1, 2, 80,
                         velto::audioproto::encode_audio_event(velto::audioproto::event::Ready{}))),
    };
    // Waits for at least three answers only; whether there were more is settled after the run has
    // ended.
    ASSERT_TRUE(eventually([&] { return server.binaries().size() >= 3; }));

    // The joined player and Eve make two players. Once slot 2, the player's own, becomes the
    // host's, the program's host value turns from 0 to 1.
    server.step(R"({"json":{"type":"net_player_joined","slot":3,"name":"Eve"}})");
    ASSERT_TRUE(eventually([&] { return has_line(err(), "[remote] Player 3 joined"); }));
    server.step(R"({"json":{"type":"net_host_changed","new_host_slot":2}})");
    ASSERT_TRUE(eventually([&] { return has_line(err(), "[remote] Host changed to slot 2"); }));
    // On the null engines PRINT goes to the window and standard output stays empty, so there only
    // the log lines on standard error are checked.
    if (!velto::testing::kOnNullEngines) {
        ASSERT_TRUE(eventually([&] { return has_line(out(), "players 2 host 1 score 0 lives 0"); }))
            << out();
    }
    // The program's VELTONET block declares the fields the server's custom data fills.
    server.step(R"({"json":{"type":"net_state_update","players":[{"slot":2,"custom_data":)"
                R"({"SCORE":10,"lives":true,"other":5}},{"slot":3,"custom_data":{"score":4}}]}})");
    // The values come from the entry of slot 2, the player's own: SCORE gives 10 and true reads as
    // 1. The 4 sent for slot 3 must not replace the 10, and the undeclared "other" must do no
    // harm.
    if (!velto::testing::kOnNullEngines) {
        ASSERT_TRUE(eventually([&] {
            return has_line(out(), "players 2 host 1 score 10 lives 1");
        })) << out();
    }
    // Only the number of players falls, from 2 to 1; the score and lives set before must stay.
    server.step(R"({"json":{"type":"net_player_left","slot":3}})");
    ASSERT_TRUE(eventually([&] { return has_line(err(), "[remote] Player 3 left"); }));
    if (!velto::testing::kOnNullEngines) {
        ASSERT_TRUE(eventually([&] {
            return has_line(out(), "players 1 host 1 score 10 lives 1");
        })) << out();
    }
    // A normal close ends the run as END does: one line, exit status 0.
    server.step(R"({"close":1000,"reason":"room closed"})");
    const ProcessRun run = velto::testing::wait_process(player);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(has_line(run.err, "[remote] Server disconnected (code 1000: room closed)"))
        << run.err;
    // The first and last places are the same only when the text occurs once. The check above has
    // shown that it occurs at all.
    EXPECT_EQ(run.err.find("Server disconnected"), run.err.rfind("Server disconnected"));
    EXPECT_TRUE(has_line(run.err, "[remote] NetState sync thread stopped")) << run.err;
    if (!velto::testing::kOnNullEngines) {
        // The program sees the room: its slot, the room size and the room's name.
        EXPECT_EQ(run.out.rfind("slot 2 of 4 in remote\nplayers 1 host 0 score 0 lives 0\n", 0), 0u)
            << run.out;
    }
    std::vector<std::string> got;
    // Cuts the hex digits out of the server's log line. The marker is 7 characters long, and the
    // digits run from behind it to the last quote of the line, so they must be the last string in
    // it.
    for (const std::string& line : server.binaries())
        got.push_back(line.substr(line.find(R"("hex":")") + 7,
                                  line.rfind('"') - line.find(R"("hex":")") - 7));
    // Compared only now, when the player has ended, so an unwanted answer that came late would
    // show as well.
    EXPECT_EQ(got, expected);
}

TEST(RemoteMode, ARefusedConnectionEndsWithOneErrorLine) {
    // A port that was just free: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address has port 0, which lets the system choose a free port; getsockname then
    // tells which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is stored in network byte order, so it is converted before it is printed.
    const std::string url = "ws://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ::close(probe);

    Sandbox sandbox;
    const ProcessRun run =
        velto::testing::wait_process(start_player(sandbox, {"--remote", url, "--token", "SECRET"}));
    EXPECT_EQ(run.exit_code, 1);
    // Only the fixed part is compared, as the reason behind it is not the test's concern. The
    // newline put before it in the search demands that the error starts a line of its own.
    const std::string prefix = "Error: Failed to connect to server: WebSocket connection failed: ";
    EXPECT_NE(run.err.find("\n" + prefix), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("SECRET"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Connected to server"), std::string::npos) << run.err;
}

TEST(RemoteMode, AServerWithASelfSignedCertificateIsRefused) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl";
    Sandbox sandbox;
    const fs::path cert = sandbox.root() / "cert.pem";
    const fs::path key = sandbox.root() / "key.pem";
    const ProcessRun made = velto::testing::run_process(
        "/usr/bin/env", {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                         key.string(), "-out", cert.string(), "-days", "2", "-subj",
                         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    START_ROOM_SERVER(server, std::vector<std::string>{"--tls", cert.string(), key.string()});
    const ProcessRun run = velto::testing::wait_process(
        start_player(sandbox, {"--remote", server.url("", "wss"), "--token", "SECRET"}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("\nError: Failed to connect to server: WebSocket connection failed: "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("SECRET"), std::string::npos) << run.err;
    // The refusal comes while TLS is being set up, before any WebSocket request, so the server
    // never reports a connection and the token is not sent.
    EXPECT_FALSE(server.saw(R"("event":"connection")"));
}

}  // namespace
