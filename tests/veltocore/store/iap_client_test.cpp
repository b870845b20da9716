// The store client over real sockets to the test server (tests/player/data/room) on 127.0.0.1:
// commands queued before the connection opens arrive in order as exact binary frames, server
// events keep the purchase state current and reach the event queue, each command gets the
// server's answer for it (or a failure when the connection ends first), the token goes as a
// bearer header only where it may, checkout pages open whole, and a refused connection or a
// closing server ends the client with its line.
#include <gtest/gtest.h>

#include <mutex>

#include "../../player/room_server.hpp"
#include "iap_wire.hpp"
#include "veltobase/log.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltocore/store/iap_client.hpp"
#include "veltocore/store/purchase_state.hpp"

namespace velto::core {
namespace {

using velto::testing::eventually;
using namespace iap_wire;
using system::PurchaseProduct;
using system::SystemEvent;

// Keeps the checkout URLs in the order they were opened instead of showing a page. The client may
// call open() while the test thread is reading, so both sides take the lock.
class RecordingOpener final : public CheckoutOpener {
  public:
    void open(const std::string& url) override {
        std::lock_guard lock(mutex_);
        urls_.push_back(url);
    }
    // Returns a copy, so the caller holds no reference into the list once the lock is released.
    std::vector<std::string> urls() const {
        std::lock_guard lock(mutex_);
        return urls_;
    }

  private:
    // Mutable so that the const urls() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
};

// Encodes one product by hand: 0x0A holds the id, 0x12 the name, 0x22 the price, and 0x28 0x01
// marks it as purchased. The flag is left out when false, and no field is written for the third
// text member, so that one must decode as empty.
Bytes product(std::string_view id, bool purchased) {
    return field(0x0A, text(id)) + field(0x12, text(std::string("N-") + std::string(id))) +
           field(0x22, text("$1.00")) + (purchased ? Bytes{0x28, 0x01} : Bytes{});
}

// Joins captured lines with their stream as a prefix. No separator is added because the line text
// brings its own newline, which the expected strings below include.
std::string lines_of(const std::vector<log::CapturedLine>& lines) {
    std::string out;
    for (const log::CapturedLine& line : lines)
        out += (line.stream == log::Stream::out ? "out: " : "err: ") + line.text;
    return out;
}

class IapClientTest : public ::testing::Test {
  protected:
    // PurchaseState is static and shared by all tests in the process. Resetting it on both sides
    // keeps products or a login from leaking between tests.
    void SetUp() override { PurchaseState::reset_for_test(); }
    void TearDown() override { PurchaseState::reset_for_test(); }

    // Empties the event queue without waiting, so a second call returns only what was posted
    // since. Call it after the state or log line that shows the events have been handled.
    std::vector<SystemEvent> posted() {
        std::vector<SystemEvent> out;
        while (true) {
            Result<std::optional<SystemEvent>> event = channel.interpreter->try_recv_event();
            // An empty queue and a failed receive both end the loop; the caller cannot tell them
            // apart.
            if (!event.ok() || !event->has_value()) return out;
            out.push_back(std::move(**event));
        }
    }

    // The client posts through a sink on the host end, and posted() reads from the interpreter end
    // of the same channel.
    system::SystemChannel::Ends channel = system::SystemChannel::create();
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
};

TEST_F(IapClientTest, CommandsAndEventsTravelOverTheConnection) {
    START_ROOM_SERVER(server);
    log::Capture capture;
    std::shared_ptr<IapClient> client = spawn_iap_client(server.url("/store"), std::nullopt,
                                                         system::event_sink(channel.host), opener);
    // Queued at once, before the connection can be open.
    const std::vector<IapCommand> commands{iap::Purchase{"gold"}, iap::Restore{},
                                           iap::Login{LoginCredentials{"ann", "secret"}},
                                           iap::Logout{}};
    // A true result means only that the command was accepted, so arrival is checked separately on
    // the server's side.
    for (const IapCommand& command : commands) ASSERT_TRUE(client->send(command));
    ASSERT_TRUE(eventually([&] { return server.binaries().size() == commands.size(); }));
    // The server logs each binary frame as JSON with a hex payload. Comparing by index checks the
    // order, and connection 0 in each entry shows that the commands share one connection. The
    // expected bytes come from the client's own encoder, so this checks transport, not the
    // encoding.
    const std::vector<std::string> got = server.binaries();
    for (std::size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(got[i], R"({"event":"binary","connection":0,"hex":")" +
                              hex(encode_iap_command(commands[i])) + R"("})");
    EXPECT_TRUE(server.saw(R"("target":"/store")"));
    // Commands must travel as binary frames; a text frame here would mean the wrong frame type.
    EXPECT_FALSE(server.saw(R"("event":"text")"));

    // A product list with gold not yet bought and gems already bought. It arrives asynchronously,
    // so the test waits for the list to become available before reading it.
    server.step(server_frame(
        field(0x0A, field(0x0A, product("gold", false)) + field(0x0A, product("gems", true)))));
    ASSERT_TRUE(eventually([] { return PurchaseState::is_available(); }));
    ASSERT_EQ(PurchaseState::product_count(), 2u);
    // Index 1 is the second product the server sent: the order of the list is kept.
    EXPECT_EQ(*PurchaseState::product(1), (PurchaseProduct{"gems", "N-gems", "", "$1.00", true}));

    // The ampersands and percent escapes have to reach the opener unchanged; cutting or decoding
    // the URL would make the comparison below fail.
    const std::string checkout = "https://pay.example/c?id=gold&user=ann&ret=https%3A%2F%2Fx";
    server.step(server_frame(field(0x12, field(0x0A, text("gold")) + field(0x12, text(checkout)))));
    // A checkout event with a file URL and no product id. It must be refused, leaving only a log
    // line that names the scheme.
    server.step(server_frame(field(0x12, field(0x12, text("file:///etc/passwd")))));
    server.step(server_frame(Bytes{0x48, 0x01}));  // no event: dropped
    // A text frame is not a store event, so it must change nothing and post nothing.
    server.step(R"({"text":"ignored"})");
    // The purchase result for gold: 0x10 0x01 reports success. It must turn the false flag from
    // the product list into true.
    server.step(server_frame(field(0x1A, field(0x0A, text("gold")) + Bytes{0x10, 0x01})));
    server.step(server_frame(field(0x3A, Bytes{0x08, 0x01} + field(0x12, text("ann")))));
    // The message contains an escape character, which must be logged as a question mark while the
    // printable [2J after it stays. This is the last frame sent, so its log line shows that the
    // earlier ones have been handled too.
    server.step(
        server_frame(field(0x2A, field(0x0A, text("E7")) + field(0x12, text("no\x1b[2J")))));
    ASSERT_TRUE(eventually([] { return PurchaseState::is_logged_in(); }));
    // Lines taken from the capture are collected here, so text found by one poll is still there
    // for the later checks.
    std::vector<log::CapturedLine> seen;
    auto seen_text = [&] {
        for (log::CapturedLine& line : capture.take()) seen.push_back(std::move(line));
        return lines_of(seen);
    };
    // The server's text reaches the log without its control characters.
    ASSERT_TRUE(eventually([&] {
        return seen_text().find("err: [IAP] Server error: E7 - no?[2J\n") != std::string::npos;
    })) << seen_text();
    EXPECT_TRUE(PurchaseState::product(0)->purchased);
    EXPECT_EQ(PurchaseState::user(), "ann");
    // Exact equality covers both halves: the https page opened once, and the file URL did not open
    // at all.
    EXPECT_EQ(opener->urls(), std::vector<std::string>{checkout});

    const std::vector<SystemEvent> events = posted();
    // Only the product list, the purchase and the login post an event. The two checkout events,
    // the unknown frame, the text frame and the server error post none.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(std::get<system::ProductList>(events[0]).products.size(), 2u);
    EXPECT_EQ(std::get<system::PurchaseResult>(events[1]),
              (system::PurchaseResult{true, std::nullopt, "gold"}));
    EXPECT_EQ(std::get<system::LoginResult>(events[2]),
              (system::LoginResult{true, "ann", std::nullopt}));

    // Code 1000 is the normal WebSocket close, so this must be logged as an ordinary closing and
    // not as a failure.
    server.step(R"({"close":1000})");
    ASSERT_TRUE(eventually([&] { return client->ended(); }));
    // Once the client has ended, it refuses new commands instead of queueing them for nobody.
    EXPECT_FALSE(client->send(iap::Restore{}));
    // The end of the client and its closing line are waited for separately, so the test does not
    // rely on which comes first.
    ASSERT_TRUE(eventually([&] { return seen_text().find("closed") != std::string::npos; }));
    const std::string lines = seen_text();
    EXPECT_NE(lines.find("out: [IAP] Connected to ws://127.0.0.1:"), std::string::npos) << lines;
    EXPECT_NE(lines.find("out: [IAP] Server closed connection\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("err: [IAP] Refused to open checkout URL with scheme 'file'\n"),
              std::string::npos)
        << lines;
    // The password was sent in the Login command and passwd was part of the refused URL; neither
    // may show up in the log.
    EXPECT_EQ(lines.find("secret"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("passwd"), std::string::npos) << lines;
}

TEST_F(IapClientTest, RefusedConnectionEndsTheClientWithOneLine) {
    // Declared outside the block because the address is needed after the server that supplied it
    // is gone.
    std::string url;
    {
        START_ROOM_SERVER(server);
        url = server.url();
    }  // the server is gone: its port refuses connections
    log::Capture capture;
    std::shared_ptr<IapClient> client =
        spawn_iap_client(url, std::nullopt, system::event_sink(channel.host), opener);
    (void)client->send(iap::Purchase{"gold"});
    ASSERT_TRUE(eventually([&] { return client->ended(); }));
    // The client has certainly ended here, so the result is fixed. The earlier send races with the
    // failing connection, which is why its result is ignored.
    EXPECT_FALSE(client->send(iap::Purchase{"gold"}));
    const std::vector<log::CapturedLine> lines = capture.take();
    // Exactly one line is allowed, so neither the queued command nor the late send may add a
    // message of its own.
    ASSERT_EQ(lines.size(), 1u) << lines_of(lines);
    EXPECT_EQ(lines[0].stream, log::Stream::err);
    // Only the start of the line is compared, because the reason after it depends on the system.
    EXPECT_TRUE(lines[0].text.starts_with("[IAP] Client error: Failed to connect to IAP server: "))
        << lines[0].text;
}

TEST_F(IapClientTest, ReleasingTheSenderClosesTheConnection) {
    START_ROOM_SERVER(server);
    std::shared_ptr<IapClient> client =
        spawn_iap_client(server.url(), std::nullopt, system::event_sink(channel.host), opener);
    ASSERT_TRUE(client->send(iap::Logout{}));
    // This gives up the test's only reference, possibly before the connection has opened; the
    // Logout must still be delivered.
    client.reset();
    // What was queued still goes out before the close.
    EXPECT_TRUE(eventually([&] { return server.saw(R"("event":"closed")"); }));
    // The count is read after the close was seen, so no further frame can arrive and change it.
    EXPECT_EQ(server.binaries().size(), 1u);
}

// The answers the client gives, in the order it gives them.
struct Answers {
    std::mutex mutex;
    std::vector<SystemEvent> got;
    // Each callback appends to the same list, which makes the order across commands visible. It
    // captures this, so the Answers object must outlive the client; the tests declare it first so
    // that it is destroyed last.
    StoreAnswer recorder() {
        return [this](SystemEvent event) {
            std::lock_guard lock(mutex);
            got.push_back(std::move(event));
        };
    }
    // Takes the lock because the tests poll it while the client may still be adding answers.
    std::size_t size() {
        std::lock_guard lock(mutex);
        return got.size();
    }
};

TEST_F(IapClientTest, EachCommandGetsTheServersAnswerForItOrFailsWhenTheConnectionEnds) {
    START_ROOM_SERVER(server);
    Answers answers;
    std::shared_ptr<IapClient> client =
        spawn_iap_client(server.url(), std::nullopt, system::event_sink(channel.host), opener);
    // Two of the three purchases are answered by id and out of order. The third, ruby, gets no
    // answer, to show what happens when the connection closes.
    for (const IapCommand& command : std::vector<IapCommand>{
             iap::Purchase{"gold"}, iap::Purchase{"gems"}, iap::Restore{},
             iap::Login{std::string("code")}, iap::Logout{}, iap::Purchase{"ruby"}})
        ASSERT_TRUE(client->send(command, answers.recorder()));
    // Waiting for all six frames puts every command in the state of being sent but unanswered
    // before the first reply.
    ASSERT_TRUE(eventually([&] { return server.binaries().size() == 6; }));
    EXPECT_EQ(answers.size(), 0u);  // nothing until the server speaks

    // Answers may come in any order; each settles the command it names.
    server.step(server_frame(field(
        0x1A, field(0x0A, text("gems")) + Bytes{0x10, 0x00} + field(0x1A, text("card declined")))));
    // A login-required event names a product too, so it settles the gold purchase as a failure
    // with the text Login required.
    server.step(server_frame(field(0x32, field(0x0A, text("gold")))));
    // A restore result listing one id. There is no product to match against: it settles the
    // waiting Restore.
    server.step(server_frame(field(0x22, field(0x0A, text("a")) + Bytes{0x10, 0x01})));
    server.step(server_frame(field(0x3A, Bytes{0x08, 0x01} + field(0x12, text("ann")))));
    server.step(server_frame(field(0x42, Bytes{0x08, 0x01})));
    // Five answers must be in before the close, so that the sixth can only be the failure for
    // ruby.
    ASSERT_TRUE(eventually([&] { return answers.size() == 5; }));
    // An unusual close code with a reason. The ruby answer still carries the client's own fixed
    // text, not bye.
    server.step(R"({"close":4000,"reason":"bye"})");
    ASSERT_TRUE(eventually([&] { return answers.size() == 6; }));
    // Listed in the order the answers arrive, not the order of sending: gems comes before gold
    // although gold was sent first.
    const std::vector<SystemEvent> expected = {
        system::PurchaseResult{false, "card declined", "gems"},
        system::PurchaseResult{false, "Login required", "gold"},
        system::RestoreResult{true, std::nullopt, {"a"}},
        system::LoginResult{true, "ann", std::nullopt},
        system::LogoutResult{true},
        system::PurchaseResult{false, "The store connection ended before it answered", "ruby"},
    };
    EXPECT_EQ(answers.got, expected);
    EXPECT_TRUE(eventually([&] { return client->ended(); }));
}

TEST_F(IapClientTest, AnswersStillOwedFailWhenTheRunEnds) {
    START_ROOM_SERVER(server);
    Answers answers;
    std::shared_ptr<IapClient> client =
        spawn_iap_client(server.url(), std::nullopt, system::event_sink(channel.host), opener);
    for (const IapCommand& command : std::vector<IapCommand>{
             iap::Purchase{"gold"}, iap::Login{std::string("code")}, iap::Restore{}, iap::Logout{}})
        ASSERT_TRUE(client->send(command, answers.recorder()));
    // The server has received everything but says nothing, so all four answers are still owed.
    ASSERT_TRUE(eventually([&] { return server.binaries().size() == 4; }));
    // The list is compared straight afterwards without waiting, so drop_answers() must call every
    // pending callback before it returns, in the order the commands were sent.
    client->drop_answers();
    constexpr const char* kReason = "The run ended before the store answered";
    // The reason sits in a different place for each type: a failed login has no user and carries
    // it last, and a failed logout has no room for it at all.
    const std::vector<SystemEvent> expected = {
        system::PurchaseResult{false, kReason, "gold"},
        system::LoginResult{false, std::nullopt, kReason},
        system::RestoreResult{false, kReason, {}},
        system::LogoutResult{false},
    };
    EXPECT_EQ(answers.got, expected);
}

TEST(StoreFailure, EachCommandFailsWithItsOwnAnswerCarryingTheReason) {
    // One row for each kind of command. The purchase failure repeats the product id so that a
    // script can tell which purchase failed.
    const struct {
        IapCommand command;
        SystemEvent failure;
    } cases[] = {
        {iap::Purchase{"gold"}, system::PurchaseResult{false, "why", "gold"}},
        {iap::Restore{}, system::RestoreResult{false, "why", {}}},
        {iap::Login{LoginCredentials{"ann", "secret"}},
         system::LoginResult{false, std::nullopt, "why"}},
        {iap::Logout{}, system::LogoutResult{false}},
    };
    for (const auto& c : cases) {
        // The variant index identifies the failing row, without printing the credentials held by
        // the login command.
        SCOPED_TRACE(c.command.index());
        EXPECT_EQ(store_failure(c.command, "why"), c.failure);
    }
}

TEST_F(IapClientTest, TheTokenTravelsAsABearerHeaderAndIsNeverLogged) {
    START_ROOM_SERVER(server);
    log::Capture capture;
    std::shared_ptr<IapClient> client = spawn_iap_client(server.url(), std::string("tok.SECRET"),
                                                         system::event_sink(channel.host), opener);
    ASSERT_TRUE(client->send(iap::Logout{}));
    // A frame can arrive only after the handshake, so by now the server has recorded the request
    // headers.
    ASSERT_TRUE(eventually([&] { return server.binaries().size() == 1; }));
    EXPECT_TRUE(server.saw(R"("authorization":"Bearer tok.SECRET")"));
    // Only the last part of the token is searched for, so a log line that shortened or split the
    // token at the dot would still be caught.
    EXPECT_EQ(lines_of(capture.take()).find("SECRET"), std::string::npos);
}

TEST(IapRequestHeaders, TheTokenGoesOnlyEncryptedOrLocallyAndOnlyWhenAHeaderCanCarryIt) {
    // The sent flag says whether an Authorization header is expected. The warning is the exact
    // text expected on stderr, empty when nothing may be printed.
    struct Case {
        std::string endpoint;
        std::optional<std::string> token;
        bool sent;
        std::string warning;
    };
    const std::string plain =
        "[IAP] Warning: The token is sent only over wss:// or to this machine; connecting "
        "without it\n";
    const std::string unfit =
        "[IAP] Warning: The token holds characters a header cannot carry; connecting without "
        "it\n";
    // Encrypted endpoints and the local machine get the header; a remote ws endpoint gets a
    // warning instead. A line break in the token would start a second header, so that token is
    // dropped even over wss. A missing or empty token is normal and gives neither header nor
    // warning.
    const Case cases[] = {
        {"wss://store.example/iap", "t1", true, ""},
        {"ws://127.0.0.1:9000/", "t1", true, ""},
        {"ws://localhost/", "t1", true, ""},
        {"ws://store.example/iap", "t1", false, plain},
        {"wss://store.example/iap", "t1\r\nX-Admin: 1", false, unfit},
        {"wss://store.example/iap", std::nullopt, false, ""},
        {"wss://store.example/iap", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        ::testing::internal::CaptureStderr();
        const auto headers = iap_request_headers(c.endpoint, c.token);
        // The whole output is compared, so an unexpected warning also fails the rows that expect
        // silence.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning);
        if (c.sent) {
            // The assertion stops the test before headers[0] is read from an empty list. Every row
            // marked as sent has a token, so dereferencing it below is valid.
            ASSERT_EQ(headers.size(), 1u);
            EXPECT_EQ(headers[0].first, "Authorization");
            EXPECT_EQ(headers[0].second, "Bearer " + *c.token);
        } else {
            EXPECT_TRUE(headers.empty());
        }
    }
}

// One event, and the state expected after it is applied to the fixed starting state in the test
// below. An absent user and an empty user name are different results.
struct EventCase {
    std::string name;
    IapEvent event;
    std::vector<bool> marks;  // of products a, b, a after the event
    bool logged_in;
    std::optional<std::string> user;
    // How many events the script's queue holds afterwards; 0 for events that are only logged or
    // refused.
    std::size_t posted;
};

// Inherits the channel, the opener and the state reset from the client fixture, but needs no
// server because the event is applied directly.
class ApplyEvents : public IapClientTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ApplyEvents, ChangeTheStateAsTheStoreSays) {
    // The id a appears twice, so the marks show whether only the first match changes. With b
    // already bought, the starting marks are false, true, false.
    PurchaseState::set_products(
        {{"a", "", "", "", false}, {"b", "", "", "", true}, {"a", "", "", "", false}});
    // Starting from an existing login makes it visible whether an event keeps, replaces or clears
    // the user.
    PurchaseState::set_login(true, "old");
    // The sink is held in a variable because only its raw pointer is passed on, and it must stay
    // alive during the call.
    const auto sink = system::event_sink(channel.host);
    apply_iap_event(GetParam().event, sink.get(), *opener);
    std::vector<bool> marks;
    for (std::size_t i = 0; i < PurchaseState::product_count(); ++i)
        marks.push_back(PurchaseState::product(i)->purchased);
    // Comparing whole vectors also checks the length: a new product list of two entries must
    // replace the three old ones, not extend them.
    EXPECT_EQ(marks, GetParam().marks);
    EXPECT_EQ(PurchaseState::is_logged_in(), GetParam().logged_in);
    EXPECT_EQ(PurchaseState::user(), GetParam().user);
    EXPECT_EQ(posted().size(), GetParam().posted);
    // This holds for every row, since the only checkout event among them has a scheme that is
    // refused.
    EXPECT_TRUE(opener->urls().empty());
}

// Buying a turns false, true, false into true, true, false, and an unknown id changes no mark.
// Restoring a twice still marks only the first entry. A failed login keeps the old user, while a
// successful one without a name clears the user but stays logged in. A failed logout still logs
// out. Purchase, restore and login failures are posted as well, so that the script hears of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyEvents,
    ::testing::Values(EventCase{"ProductsReplaceTheList",
                                iap_event::Products{
                                    {{"b", "", "", "", false}, {"c", "", "", "", true}}},
                                {false, true},
                                true,
                                "old",
                                1},
                      EventCase{"PurchaseFailedMarksNothing",
                                iap_event::PurchaseComplete{"a", false, "no"},
                                {false, true, false},
                                true,
                                "old",
                                1},
                      EventCase{"PurchaseOfAnUnknownId",
                                iap_event::PurchaseComplete{"z", true, std::nullopt},
                                {false, true, false},
                                true,
                                "old",
                                1},
                      EventCase{"PurchaseMarksTheFirst",
                                iap_event::PurchaseComplete{"a", true, std::nullopt},
                                {true, true, false},
                                true,
                                "old",
                                1},
                      // A restore marks its ids whatever its success flag says.
                      EventCase{"FailedRestoreStillMarks",
                                iap_event::RestoreComplete{{"a", "a"}, false, "x"},
                                {true, true, false},
                                true,
                                "old",
                                1},
                      EventCase{"FailedLoginKeepsTheLogin",
                                iap_event::LoginComplete{false, "new", "bad"},
                                {false, true, false},
                                true,
                                "old",
                                1},
                      EventCase{"LoginWithEmptyName",
                                iap_event::LoginComplete{true, "", std::nullopt},
                                {false, true, false},
                                true,
                                "",
                                1},
                      EventCase{"LoginWithoutName",
                                iap_event::LoginComplete{true, std::nullopt, std::nullopt},
                                {false, true, false},
                                true,
                                std::nullopt,
                                1},
                      EventCase{"FailedLogoutStillClears",
                                iap_event::LogoutComplete{false},
                                {false, true, false},
                                false,
                                std::nullopt,
                                1},
                      EventCase{"LoginRequiredOnlyPosts",
                                iap_event::LoginRequired{"a"},
                                {false, true, false},
                                true,
                                "old",
                                1},
                      EventCase{"ServerErrorPostsNothing",
                                iap_event::Error{"c", "m"},
                                {false, true, false},
                                true,
                                "old",
                                0},
                      EventCase{"CheckoutOfAnotherSchemeOpensNothing",
                                iap_event::PurchaseStarted{"a", "javascript:alert(1)"},
                                {false, true, false},
                                true,
                                "old",
                                0}),
    [](const auto& info) { return info.param.name; });

// A command, the endpoint it would travel to, and whether it may be sent there.
struct TransportCase {
    std::string endpoint;
    IapCommand command;
    bool allowed;
};

class LoginTransport : public ::testing::TestWithParam<TransportCase> {};

TEST_P(LoginTransport, CredentialsTravelOnlyEncryptedOrLocally) {
    // A pure check of command and endpoint; no connection is opened.
    EXPECT_EQ(may_send_over(GetParam().command, GetParam().endpoint), GetParam().allowed);
}

// A login is held back on unencrypted remote endpoints, whether it carries a name and password or
// a single string. A private network address counts as remote; only localhost and the IPv4 and
// IPv6 loopback addresses are local. Purchase and Logout carry no credentials, so they may go over
// plain ws.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginTransport,
    ::testing::Values(
        TransportCase{"ws://store.example/iap", iap::Login{LoginCredentials{"a", "p"}}, false},
        TransportCase{"ws://store.example/iap", iap::Login{std::string("token")}, false},
        TransportCase{"ws://10.0.0.2:9000/", iap::Login{LoginCredentials{"a", "p"}}, false},
        TransportCase{"wss://store.example/iap", iap::Login{LoginCredentials{"a", "p"}}, true},
        TransportCase{"ws://127.0.0.1:9000/", iap::Login{LoginCredentials{"a", "p"}}, true},
        TransportCase{"ws://localhost/", iap::Login{std::string("t")}, true},
        TransportCase{"ws://[::1]:80/", iap::Login{std::string("t")}, true},
        TransportCase{"ws://store.example/iap", iap::Purchase{"gold"}, true},
        TransportCase{"ws://store.example/iap", iap::Logout{}, true}));

}  // namespace
}  // namespace velto::core
