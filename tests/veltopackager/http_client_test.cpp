// The HTTP client: which addresses it fetches, redirects, reason phrases, bodies as they come.
#include "veltopackager/http/http_client.hpp"

#include <gtest/gtest.h>

#include "packager_test_support.hpp"

namespace velto::packager {
namespace {

using testing::BuildServer;
using testing::TempFolder;
using testing::write_file;

// A code without a known phrase keeps its number and gets a fixed placeholder, so 299 and 999
// still produce a usable message.
TEST(StatusText, StandardReasonPhrases) {
    const std::vector<std::pair<int, std::string>> cases = {
        {200, "200 OK"},
        {403, "403 Forbidden"},
        {404, "404 Not Found"},
        {418, "418 I'm a teapot"},
        {500, "500 Internal Server Error"},
        {299, "299 <unknown status code>"},
        {999, "999 <unknown status code>"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
}

// https may go to any host, while plain http is accepted for loopback hosts and refused for
// others; schemes such as ftp and file are refused as well.
TEST(TransportAddress, HttpsOrLoopbackOnly) {
    for (std::string url : {"https://builds.test/x", "HTTPS://builds.test",
                            "http://127.0.0.1:8080/m", "http://127.200.3.4/",
                            "http://localhost:99/", "http://LocalHost/", "http://[::1]:8000/x"})
        EXPECT_TRUE(check_transport_address(url).ok()) << url;
    for (std::string url : {"http://builds.test/x", "http://128.0.0.1/", "http://10.0.0.1/",
                            "http://127.0.0.1.builds.test/", "http://localhost.builds.test/",
                            "http://[::2]/", "ftp://builds.test/x", "file:///etc/passwd"}) {
        auto checked = check_transport_address(url);
        ASSERT_FALSE(checked.ok()) << url;
        EXPECT_EQ(checked.error(), "refusing insecure address " + url + ": use https");
    }
    // Text that cannot be parsed gets an error of its own instead of the advice to use https.
    auto garbage = check_transport_address("not an address");
    ASSERT_FALSE(garbage.ok());
    EXPECT_TRUE(garbage.error().starts_with("http: invalid address not an address"))
        << garbage.error();
}

// Collects the body and what the client said about it.
class Collected final : public HttpBody {
  public:
    // Keeps each head instead of the last one, so that tests can count how often the client began
    // a body: once after a followed chain of redirects, not at all after a refused one.
    Result<bool> begin(const HttpResponseHead& head) override {
        heads.push_back(head);
        return true;
    }
    // Appends, because a body may arrive in several pieces; the text is complete only after get
    // has returned without an error.
    Status write(std::string_view piece) override {
        text.append(piece);
        return ok_status();
    }
    std::vector<HttpResponseHead> heads;
    std::string text;
};

// The folder is declared before the server because members are built in that order and destroyed
// in reverse: the server needs the folder at its start and is gone before the folder is.
class HttpClientTest : public ::testing::Test {
  protected:
    TempFolder temp;
    BuildServer server{temp / "served"};
    std::shared_ptr<HttpClient> http = make_http_client();

    void SetUp() override { write_file(server.folder() / "file.txt", "hello builds"); }
};

// An answer of 404 is a successful call with that status, not an error, so a caller has to look at
// the status as well as at ok().
TEST_F(HttpClientTest, FetchesAndReportsStatus) {
    Collected body;
    auto status = http->get(server.url() + "/file.txt", body);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(*status, 200);
    EXPECT_EQ(body.text, "hello builds");
    ASSERT_EQ(body.heads.size(), 1u);
    // "hello builds" is 12 bytes long, the length the server announces.
    EXPECT_EQ(body.heads[0].content_length, 12u);

    Collected missing;
    auto not_found = http->get(server.url() + "/nothing", missing);
    ASSERT_TRUE(not_found.ok()) << not_found.error();
    EXPECT_EQ(*not_found, 404);
}

TEST_F(HttpClientTest, FollowsRedirectsWithinTheLimitToAllowedAddresses) {
    // /c1 -> /c2 -> ... -> /c10 -> /file.txt: ten redirects, the limit.
    for (int i = 1; i <= 11; ++i) {
        const std::string next = i == 10 ? "/file.txt" : "/c" + std::to_string(i + 1);
        // Odd steps redirect to a full address and even ones to a bare path: /c1 names the
        // server's address with /c2, while /c2 answers just "/c3". One chain thus covers both
        // forms, and a path must be resolved against the current address.
        server.route("/c" + std::to_string(i), "{\"kind\": \"redirect\", \"to\": \"" +
                                                   (i % 2 ? server.url() + next : next) + "\"}");
    }
    Collected ten;
    auto followed = http->get(server.url() + "/c1", ten);
    ASSERT_TRUE(followed.ok()) << followed.error();
    EXPECT_EQ(*followed, 200);
    EXPECT_EQ(ten.text, "hello builds");
    EXPECT_EQ(ten.heads.size(), 1u);  // the redirects' own answers never reach the body

    // One more hop in front of /c1 makes eleven redirects, the first count that must fail.
    server.route("/c0", "{\"kind\": \"redirect\", \"to\": \"/c1\"}");
    Collected eleven;
    auto too_many = http->get(server.url() + "/c0", eleven);
    ASSERT_FALSE(too_many.ok());
    EXPECT_TRUE(too_many.error().starts_with("http: too many redirects")) << too_many.error();
    EXPECT_TRUE(eleven.heads.empty());

    // The address rule holds for redirect targets too, not just for the address the caller gave;
    // otherwise a server could send the client on to plain http. The error is the one
    // check_transport_address gives.
    server.route("/away", "{\"kind\": \"redirect\", \"to\": \"http://builds.test/file.txt\"}");
    Collected away;
    auto refused = http->get(server.url() + "/away", away);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "refusing insecure address http://builds.test/file.txt: use https");
}

// A missing length is allowed and shows as an empty optional in the head. A body that stops short
// must be an error, or a partial download would pass for a complete one.
TEST_F(HttpClientTest, BodiesWithoutLengthAndCutBodies) {
    server.route("/stream", "{\"kind\": \"no-length\", \"file\": \"file.txt\"}");
    Collected streamed;
    auto status = http->get(server.url() + "/stream", streamed);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(streamed.text, "hello builds");
    ASSERT_EQ(streamed.heads.size(), 1u);
    EXPECT_FALSE(streamed.heads[0].content_length.has_value());

    server.route("/cut", "{\"kind\": \"truncated\", \"file\": \"file.txt\"}");
    Collected cut;
    auto failed = http->get(server.url() + "/cut", cut);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().starts_with("http: request to " + server.url() + "/cut failed: "))
        << failed.error();
}

// The body's own error comes back unchanged, without the "http: " prefix, so a full disk is not
// reported as a network failure.
TEST_F(HttpClientTest, ABodyThatFailsEndsTheRequestWithItsError) {
    class Refusing final : public HttpBody {
      public:
        Result<bool> begin(const HttpResponseHead&) override { return true; }
        Status write(std::string_view) override { return make_error("io: disk full"); }
    } body;
    auto failed = http->get(server.url() + "/file.txt", body);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "io: disk full");
}

TEST(HttpClient, CertificatesAreChecked) {
    // A server with a certificate no authority signed: the request fails before any body.
    TempFolder temp;
    // The certificate is signed with its own key, so no authority vouches for it. Where openssl
    // cannot make one the test is skipped, not failed.
    const auto made = testing::run_process(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-days", "1",
         "-keyout", (temp / "key.pem").string(), "-out", (temp / "cert.pem").string()});
    if (made.exit_code != 0) GTEST_SKIP() << "openssl cannot make a certificate: " << made.err;
    testing::BuildServer server(temp / "served", temp / "cert.pem", temp / "key.pem");
    write_file(server.folder() / "file.txt", "secret");
    Collected body;
    auto result = make_http_client()->get(server.url() + "/file.txt", body);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().starts_with("http: request to https://127.0.0.1:"))
        << result.error();
    // Looking for this word tells a rejected certificate from other failures, such as a refused
    // connection, that would share the prefix checked above.
    EXPECT_NE(result.error().find("certificate"), std::string::npos) << result.error();
    EXPECT_TRUE(body.heads.empty());
}

}  // namespace
}  // namespace velto::packager
