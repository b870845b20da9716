// A running game with an "iap.json" that names the game's store server, against the test server
// on 127.0.0.1 (tests/player/data/room, Node with `ws`): each PURCHASE statement reaches the
// server as its exact binary frame and waits for the server's answer, which its event carries;
// the server's products fill PURCHASE and FOR PURCHASE, a completed purchase marks the product,
// a checkout address reaches the browser whole, and a refused server gives one line while the
// game runs on and hears of the failure. The Apple and Google stores fail every purchase, saying
// they are not available. A stand-in xdg-open on PATH records what the browser would get.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../veltocore/store/iap_wire.hpp"
#include "play_sandbox.hpp"
#include "room_server.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltocore/store/iap_protocol.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::eventually;
using velto::testing::ProcessOptions;
using velto::testing::Sandbox;
using namespace velto::core::iap_wire;

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string command_line(const velto::core::IapCommand& command) {
    return R"({"event":"binary","connection":0,"hex":")" +
           hex(velto::core::encode_iap_command(command)) + R"("})";
}

// A game folder with the store file and the program.
fs::path store_game(const Sandbox& sandbox, const std::string& endpoint, const std::string& program,
                    const std::string& provider = "IapServer") {
    const fs::path game = sandbox.root() / "store_game";
    fs::create_directories(game);
    write_file(game / "iap.json",
               R"({"products": [{"id": "gold", "name": "Gold", "appleProductId": "g",
                                 "price": {"amount": 199, "currency": "USD"}}],
                   "providers": {"desktop": ")" +
                   provider + R"("}, "iapServer": {"endpoint": ")" + endpoint +
                   R"(", "token": "not-for-logs"}})");
    write_file(game / "main.bas", program);
    // The browser stand-in writes its arguments, one a line.
    const fs::path bin = sandbox.root() / "bin";
    fs::create_directories(bin);
    write_file(bin / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " +
                                     (sandbox.root() / "opened.txt").string() + "\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    return game;
}

ProcessOptions with_stand_in_browser(const Sandbox& sandbox) {
    ProcessOptions options;
    options.env.emplace_back(
        "PATH", (sandbox.root() / "bin").string() + ":" + std::string(std::getenv("PATH")));
    options.limit = std::chrono::seconds(60);
    return options;
}

// Waits in BASIC (at most about ten seconds) until the condition holds.
std::string wait_for(const std::string& condition) {
    return "W = 0\nWHILE NOT (" + condition + ") AND W < 2000\n  DELAY 5\n  W = W + 1\nWEND\n";
}

// A handler that prints each purchase event and counts them in SEEN (handlers run on threads
// of their own: a program waits for SEEN before it ends).
const std::string kPrintEvents =
    "SEEN = 0\nSUB ONP(ID$, OK, MSG$)\n"
    "  PRINT \"purchase \" + ID$ + \" \" + STR$(OK) + \" \" + MSG$\n  SEEN = SEEN + 1\n"
    "END SUB\nCALL EVENT ONP() AS \"purchase\"\n";

TEST(StoreGame, StatementsReachTheServerAndItsAnswersReachTheGame) {
    START_ROOM_SERVER(server);
    Sandbox sandbox;
    // The last purchase is a marker: once it reaches the server, the logout before it is over.
    const fs::path game = store_game(
        sandbox, server.url("/iap"),
        kPrintEvents + wait_for("PURCHASE.AVAILABLE = 1") +
            "FOR PURCHASE\n  PRINT \"item \" + PURCHASE.ID + \" \" + PURCHASE.NAME + \" \" + "
            "PURCHASE.PRICE + \" \" + STR$(PURCHASE.PURCHASED)\nNEXT PURCHASE\n"
            "PURCHASE NEW \"gold\"\nPURCHASE RESTORE\nPURCHASE LOGIN\nPURCHASE LOGOUT\n"
            "PURCHASE NEW \"marker\"\n" +
            wait_for("PURCHASE.LOGGEDIN = 1 AND SEEN >= 3") +
            "FOR PURCHASE\n  PRINT \"owned \" + PURCHASE.ID + \" \" + STR$(PURCHASE.PURCHASED)\n"
            "NEXT PURCHASE\nPRINT \"user \" + PURCHASE.USER$\n");
    const velto::testing::StartedProcess player =
        sandbox.start(game, with_stand_in_browser(sandbox));
    ASSERT_TRUE(eventually([&] { return server.saw(R"("target":"/iap")"); }));
    const Bytes gold =
        field(0x0A, text("gold")) + field(0x12, text("Gold")) + field(0x22, text("$1.99"));
    const Bytes gems =
        field(0x0A, text("gems")) + field(0x12, text("Gems")) + field(0x22, text("€0.50"));
    server.step(server_frame(field(0x0A, field(0x0A, gold) + field(0x0A, gems))));
    // Each request waits for its answer: the next one comes only after it. Without a login
    // dialog (no display) the login request is answered at once and nothing is sent for it.
    auto sent = [&](std::size_t count) {
        return eventually([&] { return server.binaries().size() >= count; });
    };
    ASSERT_TRUE(sent(1));
    const std::string checkout = "https://pay.example/checkout?item=gold&user=1&back=x%26y";
    server.step(server_frame(field(0x12, field(0x0A, text("gold")) + field(0x12, text(checkout)))));
    EXPECT_EQ(server.binaries().size(), 1u);  // the checkout is no answer
    server.step(server_frame(field(0x1A, field(0x0A, text("gold")) + Bytes{0x10, 0x01})));
    ASSERT_TRUE(sent(2));
    server.step(server_frame(field(0x22, field(0x0A, text("gems")) + Bytes{0x10, 0x01})));
    ASSERT_TRUE(sent(3));
    server.step(server_frame(field(0x42, Bytes{0x08, 0x01})));
    ASSERT_TRUE(sent(4));
    server.step(server_frame(field(0x3A, Bytes{0x08, 0x01} + field(0x12, text("ann")))));
    server.step(server_frame(field(
        0x1A, field(0x0A, text("marker")) + Bytes{0x10, 0x00} + field(0x1A, text("declined")))));
    const velto::testing::ProcessRun run = velto::testing::wait_process(player);
    EXPECT_EQ(run.exit_code, 0) << run.err;

    const std::vector<std::string> binaries = server.binaries();
    ASSERT_EQ(binaries.size(), 4u);
    EXPECT_EQ(binaries[0], command_line(velto::core::iap::Purchase{"gold"}));
    EXPECT_EQ(binaries[1], command_line(velto::core::iap::Restore{}));
    EXPECT_EQ(binaries[2], command_line(velto::core::iap::Logout{}));
    EXPECT_EQ(binaries[3], command_line(velto::core::iap::Purchase{"marker"}));
    EXPECT_FALSE(server.saw(R"("event":"text")"));
    EXPECT_EQ(run.out.find("[IAP] Connected to ws://127.0.0.1:"), 0u) << run.out;
    for (const char* line :
         {"item gold Gold $1.99 0\nitem gems Gems €0.50 0\n", "purchase gold 1 \n",
          "purchase gems 1 \n", "purchase marker 0 declined\n",
          "owned gold 1\nowned gems 1\nuser ann\n"})
        EXPECT_NE(run.out.find(velto::testing::terminal_text(line)), std::string::npos)
            << line << run.out;
    EXPECT_NE(run.err.find("[veltoplayer] IAP provider: IapServer\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("[veltoplayer] Spawning IAP client for endpoint: " + server.url("/iap") +
                           "\n"),
              std::string::npos)
        << run.err;
    // The token went with the connection, and never into a log.
    EXPECT_TRUE(server.saw(R"("authorization":"Bearer not-for-logs")"));
    EXPECT_EQ(run.err.find("not-for-logs"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("not-for-logs"), std::string::npos) << run.out;
    ASSERT_TRUE(eventually([&] {
        return read_file(sandbox.root() / "opened.txt") == checkout + "\n";
    })) << read_file(sandbox.root() / "opened.txt");
}

TEST(StoreGame, TheAppleAndGoogleStoresFailEveryPurchaseSayingSo) {
    const std::pair<std::string, std::string> cases[] = {
        {"apple", "The Apple store is not available here"},
        {"google_play", "The Google Play store is not available here"},
    };
    for (const auto& [provider, reason] : cases) {
        SCOPED_TRACE(provider);
        Sandbox sandbox;
        const fs::path game =
            store_game(sandbox, "ws://127.0.0.1:9/",
                       kPrintEvents + "PURCHASE NEW \"gold\"\n" + wait_for("SEEN >= 1"), provider);
        const velto::testing::ProcessRun run = sandbox.play(game, with_stand_in_browser(sandbox));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find(velto::testing::terminal_text("purchase gold 0 " + reason + "\n")),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.err.find("Spawning IAP client"), std::string::npos) << run.err;
    }
}

TEST(StoreGame, RefusedServerGivesOneLineAndTheGameRunsOn) {
    std::string url;
    {
        START_ROOM_SERVER(server);
        url = server.url();
    }
    Sandbox sandbox;
    const fs::path game = store_game(
        sandbox, url,
        "DELAY 200\nDONE$ = \"\"\nSUB ONP(ID$, OK, MSG$)\n  DONE$ = ID$ + STR$(OK)\nEND SUB\n"
        "CALL EVENT ONP() AS \"purchase\"\nPURCHASE NEW \"gold\"\n" +
            wait_for("DONE$ <> \"\"") +
            "PRINT \"answered \" + DONE$ + \" \" + STR$(PURCHASE.PURCHASED)\n");
    const velto::testing::ProcessRun run = sandbox.play(game, with_stand_in_browser(sandbox));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string prefix = "[IAP] Client error: Failed to connect to IAP server: ";
    const std::size_t first = run.err.find(prefix);
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(prefix, first + 1), std::string::npos) << run.err;
    // The purchase could not be sent: the game hears of a failure, and owns nothing.
    EXPECT_NE(run.out.find(velto::testing::terminal_text("answered gold0 0\n")), std::string::npos)
        << run.out;
}

}  // namespace
