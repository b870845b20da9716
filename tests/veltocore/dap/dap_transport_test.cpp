// Reading request frames (header rules and the one line a header fault leaves, bodies that are
// not requests, refused or ending the input, quoting of what the editor sent) and writing
// responses and events (envelope keys, sequence numbers, frame bytes).
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "veltobase/log.hpp"
#include "veltocore/dap/dap_transport.hpp"

namespace velto::core::dap {
namespace {

// The header cases write the length 46 by hand, so a change to this text means changing them as
// well. Its seq of 7 is how tests recognise that this very frame was read.
const std::string kBody = R"({"seq":7,"type":"request","command":"threads"})";  // 46 bytes

// Joins headers and body exactly as given, so that a case can state a wrong or malformed length.
std::string frame(std::string_view headers, std::string_view body = kBody) {
    return std::string(headers) + std::string(body);
}

// Builds a well-formed frame, with the length counted from the body in bytes.
std::string framed(std::string_view body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// The request of the next frame; none when the input ended or it was refused.
std::optional<DapRequest> request_of(DapInput& input) {
    std::optional<DapMessage> message = read_dap_message(input);
    if (!message || !std::holds_alternative<DapRequest>(*message)) return std::nullopt;
    return std::get<DapRequest>(std::move(*message));
}

// One input and its outcome. An input that is not read yet logs nothing is the ordinary end of the
// stream.
struct HeaderCase {
    const char* name;
    std::string input;
    bool reads;       // whether the request of kBody is read
    std::string log;  // what the one log line says when it is not read; empty: silence
};

TEST(DapReadTest, HeaderRules) {
    // Header faults share this ending, since after one of them it is unknown where the next frame
    // begins.
    const std::string ends = ": the input cannot be read further\n";
    const std::string no_length = "[dap] A message header has no \"Content-Length: \" line" + ends;
    const auto bad = [&](std::string_view value) {
        return "[dap] A message header has a bad Content-Length \"" + std::string(value) + "\"" +
               ends;
    };
    // The key must match "Content-Length: " exactly, with its case and its one space, so a second
    // space becomes part of the value and is quoted as " 46". The last valid length counts: with 3
    // then 46 the whole body is read. 18446744073709551616 is 2 to the 64th, one more than 64 bits
    // hold. The length 67108865 is one over the limit and is refused before the body is read;
    // otherwise the 46 bytes present would be reported as a body cut short.
    const std::vector<HeaderCase> cases = {
        {"plain", frame("Content-Length: 46\r\n\r\n"), true, ""},
        {"line feeds only", frame("Content-Length: 46\n\n"), true, ""},
        {"leading spaces", frame("   Content-Length: 46\r\n\r\n"), true, ""},
        {"plus sign", frame("Content-Length: +46\r\n\r\n"), true, ""},
        {"other headers around", frame("X-A: 1\r\nContent-Length: 46\r\nContent-Type: j\r\n\r\n"),
         true, ""},
        {"second length wins", frame("Content-Length: 3\r\nContent-Length: 46\r\n\r\n"), true, ""},
        {"invalid after valid keeps it", frame("Content-Length: 46\r\nContent-Length: x\r\n\r\n"),
         true, ""},
        {"lower case", frame("content-length: 46\r\n\r\n"), false, no_length},
        {"no space", frame("Content-Length:46\r\n\r\n"), false, no_length},
        {"missing", frame("Content-Type: j\r\n\r\n"), false, no_length},
        {"no length before the empty line", frame("\r\nContent-Length: 46\r\n\r\n"), false,
         no_length},
        {"two spaces", frame("Content-Length:  46\r\n\r\n"), false, bad(" 46")},
        {"minus", frame("Content-Length: -46\r\n\r\n"), false, bad("-46")},
        {"hex", frame("Content-Length: 0x2e\r\n\r\n"), false, bad("0x2e")},
        {"lone plus", frame("Content-Length: +\r\n\r\n"), false, bad("+")},
        {"overflow", frame("Content-Length: 18446744073709551616\r\n\r\n"), false,
         bad("18446744073709551616")},
        {"body cut short", std::string("Content-Length: 46\r\n\r\n") + kBody.substr(0, 20), false,
         "[dap] The input ended inside a message body" + ends},
        {"header cut short", "Content-Length: 46\r\n", false,
         "[dap] The input ended inside a message header" + ends},
        {"header not UTF-8", frame("X: \xff\r\nContent-Length: 46\r\n\r\n"), false,
         "[dap] A message header is not UTF-8 text" + ends},
        {"over the body cap", frame("Content-Length: 67108865\r\n\r\n"), false,
         "[dap] A message of 67108865 bytes is over the limit of 67108864 bytes" + ends},
        {"empty input", "", false, ""},
    };
    for (const HeaderCase& c : cases) {
        // Made anew for each case and before the read, so the lines counted below belong to this
        // input alone.
        log::Capture capture;
        DapInput input = DapInput::from_bytes(c.input);
        std::optional<DapMessage> message = read_dap_message(input);
        // Points into message, which therefore has to stay alive and unmoved while request is in
        // use.
        const auto* request = message ? std::get_if<DapRequest>(&*message) : nullptr;
        EXPECT_EQ(request != nullptr, c.reads) << c.name;
        if (request && c.reads) {
            EXPECT_EQ(request->seq, 7) << c.name;
            EXPECT_EQ(request->command, "threads") << c.name;
            EXPECT_FALSE(request->arguments) << c.name;
        }
        const std::vector<log::CapturedLine> lines = capture.take();
        if (c.log.empty()) {
            EXPECT_TRUE(lines.empty()) << c.name;
        } else {
            // An assertion, because the next check reads lines[0], which does not exist when
            // nothing was logged.
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_EQ(lines[0].text, c.log) << c.name;
            // Nothing after a header fault is read: the stream cannot be resynchronised.
            EXPECT_FALSE(read_dap_message(input)) << c.name;
        }
    }
}

TEST(DapReadTest, ReadsFramesOneAfterAnotherAndKeepsArgumentsAsGiven) {
    // The array form with a repeated key inside the arguments: the key stays for the strict
    // read of the arguments to refuse.
    const std::string body2 = R"([9,"request","launch",{"b":[1,-2,2.5,null,true,"\n"],"b":{}}])";
    // The two frames stand back to back with nothing between them, so the second can be found only
    // if the first read took exactly its 46 body bytes.
    DapInput input = DapInput::from_bytes(frame("Content-Length: 46\r\n\r\n") + framed(body2));
    ASSERT_TRUE(request_of(input));
    std::optional<DapRequest> next = request_of(input);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->seq, 9);
    EXPECT_EQ(next->command, "launch");
    ASSERT_TRUE(next->arguments);
    // The arguments keep their original text, with number forms, the escaped line feed and the
    // repeated key "b" untouched. Parsing them into an object and writing them out again could
    // lose the repeat.
    EXPECT_EQ(next->arguments->text, R"({"b":[1,-2,2.5,null,true,"\n"],"b":{}})");
    EXPECT_FALSE(read_dap_message(input));
}

TEST(DapReadTest, BodiesWithoutAReadableSeqEndTheInputWithTwoLogLines) {
    // Without one usable seq there is no request to answer. The value 9223372036854775808 is 2 to
    // the 63rd, one past the largest signed 64-bit number. A seq given twice counts as unreadable,
    // and so does a valid object with text after it.
    const std::vector<std::string> bodies = {
        R"({"seq":1,"type":"request","command":"x"} trailing)",
        R"({"seq":1.5,"type":"request","command":"x"})",
        R"({"seq":1,"seq":2,"type":"request","command":"x"})",
        R"({"seq":"1","type":"request","command":"x"})",
        R"({"seq":9223372036854775808,"type":"request","command":"x"})",
        R"({"type":"request","command":"x"})",
        "not json",
    };
    for (const std::string& body : bodies) {
        log::Capture capture;
        // A good frame follows the bad one, so an empty result shows that reading stopped and not
        // merely that the input ran out.
        DapInput input = DapInput::from_bytes(framed(body) + frame("Content-Length: 46\r\n\r\n"));
        EXPECT_FALSE(read_dap_message(input)) << body;
        const std::vector<log::CapturedLine> lines = capture.take();
        ASSERT_EQ(lines.size(), 2u) << body;
        EXPECT_TRUE(lines[0].text.starts_with("[dap] Failed to parse request: ")) << body;
        EXPECT_EQ(lines[1].text, "[dap] Raw JSON: " + body + "\n");
        EXPECT_EQ(lines[0].stream, log::Stream::err);
    }
}

TEST(DapReadTest, BodiesWithAReadableSeqAreRefusedAndTheNextFrameIsRead) {
    struct Case {
        std::string body;
        std::int64_t seq;
        std::string command;
    };
    // In these the seq can be read but something else is wrong: no command, arguments given twice,
    // a number as type, an array too short or too long. The command is passed along where it was
    // found and is empty otherwise. A negative seq is accepted and handed back as it is.
    const std::vector<Case> cases = {
        {R"({"seq":1,"type":"request"})", 1, ""},
        {R"({"seq":-4,"type":"request","command":"launch","arguments":{},"arguments":1})", -4,
         "launch"},
        {R"({"seq":5,"type":7,"command":"next"})", 5, "next"},
        {R"([6,"request"])", 6, ""},
        {R"([8,"request","pause",{},"extra"])", 8, "pause"},
    };
    for (const Case& c : cases) {
        log::Capture capture;
        DapInput input = DapInput::from_bytes(framed(c.body) + frame("Content-Length: 46\r\n\r\n"));
        std::optional<DapMessage> message = read_dap_message(input);
        ASSERT_TRUE(message) << c.body;
        const auto* rejected = std::get_if<RejectedRequest>(&*message);
        ASSERT_NE(rejected, nullptr) << c.body;
        EXPECT_EQ(rejected->seq, c.seq) << c.body;
        EXPECT_EQ(rejected->command, c.command) << c.body;
        EXPECT_TRUE(rejected->message.starts_with("Invalid request: ")) << rejected->message;
        EXPECT_EQ(capture.take().size(), 2u) << c.body;
        // The body's fault does not touch the framing: its length was valid, so the next frame
        // starts where expected and reads normally.
        std::optional<DapRequest> next = request_of(input);
        ASSERT_TRUE(next) << c.body;
        EXPECT_EQ(next->seq, 7);
    }
}

TEST(DapReadTest, ARefusedRequestIsAnsweredAndReadingGoesOn) {
    std::vector<std::string> frames;
    DapWriter writer([&](std::string_view f) { frames.emplace_back(f); });
    log::Capture capture;
    DapInput input = DapInput::from_bytes(framed(R"({"seq":3,"command":"next"})") +
                                          frame("Content-Length: 46\r\n\r\n"));
    // Unlike read_dap_message, this call answers a refused request on the writer itself and goes
    // on reading, so its first return is already the good request with seq 7. The refused body is
    // 26 characters long, and the missing type is reported at its closing brace.
    std::optional<DapRequest> request = read_dap_request(input, writer);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->seq, 7);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], framed(R"({"seq":1,"type":"response","request_seq":3,"success":false,)"
                                R"("command":"next","message":"Invalid request: missing field )"
                                R"(`type` at line 1 column 26"})"));
    // With the input used up the call returns nothing instead of waiting or repeating the last
    // request.
    EXPECT_FALSE(read_dap_request(input, writer));
}

TEST(DapReadTest, LogLinesQuoteAtMost200BytesOfABody) {
    // A string of a megabyte where a number belongs: the reader's error would hold it too.
    const std::string big(1 << 20, 'x');
    const std::string body = "{\"seq\":\"" + big + "\",\"type\":\"request\",\"command\":\"x\"}";
    log::Capture capture;
    DapInput input = DapInput::from_bytes(framed(body));
    EXPECT_FALSE(read_dap_message(input));
    const std::vector<log::CapturedLine> lines = capture.take();
    ASSERT_EQ(lines.size(), 2u);
    // The limit of 300 leaves room for the fixed words around 200 quoted bytes. It covers the
    // parse error line as well, which could otherwise repeat the megabyte.
    for (const log::CapturedLine& line : lines) EXPECT_LT(line.text.size(), 300u) << line.text;
    // The body opens with 8 bytes, {"seq":", so 192 of the x characters fill the quote up to 200.
    // The count behind it is that of the whole body.
    EXPECT_EQ(lines[1].text, "[dap] Raw JSON: {\"seq\":\"" + big.substr(0, 192) + "... (" +
                                 std::to_string(body.size()) + " bytes in all)\n");
}

TEST(DapReadTest, QuotedTextStaysOnOneLineAndCutsBetweenCharacters) {
    // Line breaks and tabs become two-character escapes and other control bytes become \x with two
    // hex digits, so text from the editor cannot start a log line of its own.
    EXPECT_EQ(quoted_for_log("a\nb\r\tc\x01\x7f"), "a\\nb\\r\\tc\\x01\\x7f");
    // 199 bytes, then a two-byte character that would end past the 200th.
    const std::string text = std::string(199, 'a') + "\xc3\xa9" + "z";
    // A cut at 200 would split the two-byte character, so the quote stops at 199. The total still
    // counts everything: 199 + 2 + 1 = 202.
    EXPECT_EQ(quoted_for_log(text), std::string(199, 'a') + "... (202 bytes in all)");
}

TEST(DapReadTest, InvalidUtf8InTheBodyIsReplaced) {
    const std::string body = "{\"seq\":1,\"type\":\"r\xff\",\"command\":\"x\"}";
    DapInput input = DapInput::from_bytes(framed(body));
    std::optional<DapRequest> request = request_of(input);
    ASSERT_TRUE(request);
    // The byte 0xFF, which UTF-8 never contains, becomes the three bytes of U+FFFD and the request
    // is still read. In a header the same byte ends the input.
    EXPECT_EQ(request->type, "r\xef\xbf\xbd");
}

TEST(DapWriteTest, EnvelopesShareOneNumberingAndLeaveOutAbsentKeys) {
    std::vector<std::string> frames;
    DapWriter writer([&](std::string_view f) { frames.emplace_back(f); });
    // Events, responses and errors draw on one counter per writer that starts at 1; request_seq is
    // copied from the request and has no effect on it. Calls without a body leave the key out
    // instead of sending null.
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
    // An assertion, because the loop below indexes frames by the number of expected bodies.
    ASSERT_EQ(frames.size(), bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(frames[i],
                  "Content-Length: " + std::to_string(bodies[i].size()) + "\r\n\r\n" + bodies[i]);
}

TEST(DapWriteTest, TextThatIsNotUtf8IsSentReplaced) {
    std::string written;
    DapWriter writer([&](std::string_view f) { written = f; });
    // Program output may hold any bytes, while JSON text has to be UTF-8. The stray 0xFF therefore
    // goes out as U+FFFD, and the event is neither dropped nor sent with invalid text.
    writer.send_event("output", ordered_json{{"output", "a\xff"}});
    EXPECT_NE(written.find("\"a\xef\xbf\xbd\""), std::string::npos) << written;
}

}  // namespace
}  // namespace velto::core::dap
