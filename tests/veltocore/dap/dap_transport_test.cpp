// Reading request frames (header rules, bodies that are not requests) and writing responses and
// events (envelope keys, sequence numbers, frame bytes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltobase/log.hpp"
#include "veltocore/dap/dap_transport.hpp"

namespace velto::core::dap {
namespace {

const std::string kBody = R"({"seq":7,"type":"request","command":"threads"})";  // 46 bytes

std::string frame(std::string_view headers, std::string_view body = kBody) {
    return std::string(headers) + std::string(body);
}

struct HeaderCase {
    const char* name;
    std::string input;
    bool reads;  // whether the request of kBody is read
};

TEST(DapReadTest, HeaderRules) {
    const std::vector<HeaderCase> cases = {
        {"plain", frame("Content-Length: 46\r\n\r\n"), true},
        {"line feeds only", frame("Content-Length: 46\n\n"), true},
        {"leading spaces", frame("   Content-Length: 46\r\n\r\n"), true},
        {"plus sign", frame("Content-Length: +46\r\n\r\n"), true},
        {"other headers around", frame("X-A: 1\r\nContent-Length: 46\r\nContent-Type: j\r\n\r\n"),
         true},
        {"second length wins", frame("Content-Length: 3\r\nContent-Length: 46\r\n\r\n"), true},
        {"invalid after valid keeps it", frame("Content-Length: 46\r\nContent-Length: x\r\n\r\n"),
         true},
        {"lower case", frame("content-length: 46\r\n\r\n"), false},
        {"no space", frame("Content-Length:46\r\n\r\n"), false},
        {"two spaces", frame("Content-Length:  46\r\n\r\n"), false},
        {"minus", frame("Content-Length: -46\r\n\r\n"), false},
        {"lone plus", frame("Content-Length: +\r\n\r\n"), false},
        {"overflow", frame("Content-Length: 18446744073709551616\r\n\r\n"), false},
        {"no length before the empty line", frame("\r\nContent-Length: 46\r\n\r\n"), false},
        {"body cut short", std::string("Content-Length: 46\r\n\r\n") + kBody.substr(0, 20), false},
        {"header not UTF-8", frame("X: \xff\r\nContent-Length: 46\r\n\r\n"), false},
        {"over the body cap", frame("Content-Length: 67108865\r\n\r\n"), false},
        {"empty input", "", false},
    };
    for (const HeaderCase& c : cases) {
        DapInput input = DapInput::from_bytes(c.input);
        std::optional<DapRequest> request = read_dap_message(input);
        EXPECT_EQ(request.has_value(), c.reads) << c.name;
        if (request && c.reads) {
            EXPECT_EQ(request->seq, 7) << c.name;
            EXPECT_EQ(request->command, "threads") << c.name;
            EXPECT_FALSE(request->arguments) << c.name;
        }
    }
}

TEST(DapReadTest, ReadsFramesOneAfterAnotherAndKeepsArgumentsAsGiven) {
    // The array form with a repeated key inside the arguments: the key stays for the strict
    // read of the arguments to refuse.
    const std::string body2 = R"([9,"request","launch",{"b":[1,-2,2.5,null,true,"\n"],"b":{}}])";
    DapInput input = DapInput::from_bytes(frame("Content-Length: 46\r\n\r\n") + "Content-Length: " +
                                          std::to_string(body2.size()) + "\r\n\r\n" + body2);
    ASSERT_TRUE(read_dap_message(input));
    std::optional<DapRequest> next = read_dap_message(input);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->seq, 9);
    EXPECT_EQ(next->command, "launch");
    ASSERT_TRUE(next->arguments);
    EXPECT_EQ(next->arguments->text, R"({"b":[1,-2,2.5,null,true,"\n"],"b":{}})");
    EXPECT_FALSE(read_dap_message(input));
}

TEST(DapReadTest, BodiesThatAreNotRequestsEndTheInputWithTwoLogLines) {
    const std::vector<std::string> bodies = {
        R"({"seq":1,"type":"request","command":"x"} trailing)",
        R"({"seq":1,"type":"request"})",
        R"({"seq":1.5,"type":"request","command":"x"})",
        R"({"seq":1,"seq":2,"type":"request","command":"x"})",
        "not json",
    };
    for (const std::string& body : bodies) {
        log::Capture capture;
        DapInput input =
            DapInput::from_bytes("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                 body + frame("Content-Length: 46\r\n\r\n"));
        EXPECT_FALSE(read_dap_message(input)) << body;
        const std::vector<log::CapturedLine> lines = capture.take();
        ASSERT_EQ(lines.size(), 2u) << body;
        EXPECT_TRUE(lines[0].text.starts_with("[dap] Failed to parse request: ")) << body;
        EXPECT_EQ(lines[1].text, "[dap] Raw JSON: " + body + "\n");
        EXPECT_EQ(lines[0].stream, log::Stream::err);
    }
}

TEST(DapReadTest, InvalidUtf8InTheBodyIsReplaced) {
    const std::string body = "{\"seq\":1,\"type\":\"r\xff\",\"command\":\"x\"}";
    DapInput input =
        DapInput::from_bytes("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    std::optional<DapRequest> request = read_dap_message(input);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type, "r\xef\xbf\xbd");
}

TEST(DapWriteTest, EnvelopesShareOneNumberingAndLeaveOutAbsentKeys) {
    std::vector<std::string> frames;
    DapWriter writer([&](std::string_view f) { frames.emplace_back(f); });
    writer.send_event("initialized");
    writer.send_response(4, "next");
    writer.send_error_response(5, "bogus", "Unsupported command: bogus");
    writer.send_event("output", ordered_json{{"category", "stdout"}, {"output", "hi\n"}});
    writer.send_response(6, "continue", ordered_json{{"allThreadsContinued", true}});
    const std::vector<std::string> bodies = {
        R"({"seq":1,"type":"event","event":"initialized"})",
        R"({"seq":2,"type":"response","request_seq":4,"success":true,"command":"next"})",
        R"({"seq":3,"type":"response","request_seq":5,"success":false,"command":"bogus","message":"Unsupported command: bogus"})",
        R"({"seq":4,"type":"event","event":"output","body":{"category":"stdout","output":"hi\n"}})",
        R"({"seq":5,"type":"response","request_seq":6,"success":true,"command":"continue","body":{"allThreadsContinued":true}})",
    };
    ASSERT_EQ(frames.size(), bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(frames[i],
                  "Content-Length: " + std::to_string(bodies[i].size()) + "\r\n\r\n" + bodies[i]);
}

TEST(DapWriteTest, TextThatIsNotUtf8IsSentReplaced) {
    std::string written;
    DapWriter writer([&](std::string_view f) { written = f; });
    writer.send_event("output", ordered_json{{"output", "a\xff"}});
    EXPECT_NE(written.find("\"a\xef\xbf\xbd\""), std::string::npos) << written;
}

}  // namespace
}  // namespace velto::core::dap
