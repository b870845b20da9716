// `veltoplayer --dap [folder]` fed whole conversations on standard input: standard output must
// hold exactly the expected frames, standard error the log lines, and the exit code says whether
// the session started (or ended cleanly before a launch). The game is the one the launch request
// names, never the command line's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::kGames;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::run_process;
using velto::testing::Sandbox;
using velto::testing::start_process;
using velto::testing::StartedProcess;
using velto::testing::wait_process;

// The length counts the bytes of the body alone, without the header or the blank line: the body {}
// becomes "Content-Length: 2", a blank line, then {}.
std::string framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The arguments are raw JSON spliced in as they stand, so callers must pass a well-formed value.
// An empty string leaves the key out altogether, which differs from sending {}.
std::string request(int seq, const std::string& command, const std::string& arguments = "") {
    std::string body =
        R"({"seq":)" + std::to_string(seq) + R"(,"type":"request","command":")" + command + "\"";
    if (!arguments.empty()) body += R"(,"arguments":)" + arguments;
    return framed(body + "}");
}

// The expected standard output: the bodies framed, their seq numbered from 1.
std::string responses(const std::vector<std::string>& bodies) {
    std::string out;
    int seq = 1;
    // Each body starts just after the seq field and brings its own closing brace. Responses and
    // events share one count, so the order of the list is part of what is compared.
    for (const std::string& body : bodies)
        out += framed(R"({"seq":)" + std::to_string(seq++) + "," + body);
    return out;
}

// The request_seq is fixed at 1, so this matches an initialize request sent with seq 1; a test
// that uses another number has to replace it.
const std::string kInitializeBody =
    R"("type":"response","request_seq":1,"success":true,"command":"initialize","body":{"supportsConfigurationDoneRequest":true,"supportsFunctionBreakpoints":false,"supportsConditionalBreakpoints":false,"supportsEvaluateForHovers":true,"supportsStepBack":false,"supportsSetVariable":false,"supportsTerminateRequest":true,"exceptionBreakpointFilters":[]}})";
const std::string kInitialized = R"("type":"event","event":"initialized"})";
const std::string kFailed = "[veltoplayer] DAP initialization failed\n";

// Escapes quotes, backslashes and line feeds; other bytes pass through unchanged. It serves both
// to build requests and to spell expected messages, so paths and multi-line texts compare in their
// JSON form.
std::string quoted_json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    return out + "\"";
}

// The request carries the path of main.bas inside the game's folder and no gameDir, so the player
// has to find the folder from the program's path.
std::string launch_arguments(const fs::path& game, bool stop_on_entry = false) {
    return R"({"program":)" + quoted_json((game / "main.bas").string()) +
           (stop_on_entry ? R"(,"stopOnEntry":true})" : "}");
}

// A pipe may take fewer bytes than offered, so the loop goes on from the first unwritten byte. On
// an error it returns quietly, and the caller notices through the output that fails to appear.
void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) return;
        done += static_cast<std::size_t>(wrote);
    }
}

// Waits until the process's standard output holds `needle`.
bool wait_for_output(const StartedProcess& started, const std::string& needle) {
    // The limit turns a player that hangs or says nothing into a failed expectation after 15
    // seconds. The steady clock keeps it independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        // The whole capture is read again on each pass, so a needle that was half written at one
        // poll is found at a later one.
        if (velto::testing::read_whole(started.out).find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The whole conversation is handed over in advance and then the input ends. Tests whose game must
// keep running use start_process with an open pipe instead.
ProcessRun dap(const std::string& input) {
    ProcessOptions options;
    options.stdin_text = input;
    // Any folder will do: the game is the launched one.
    return run_process(VELTOPLAYER_BIN, {"--dap", kGames.string()}, options);
}

// One initialize request brings two messages, the response and then the initialized event. As the
// input ends with no launch, the run counts as failed although the request itself succeeded.
TEST(DapMode, InitializeAnswersTwiceAndEndOfInputFailsTheSession) {
    const ProcessRun run = dap(request(1, "initialize", R"({"adapterID":"velto"})"));
    EXPECT_EQ(run.out, responses({kInitializeBody, kInitialized}));
    EXPECT_EQ(run.err, kFailed);
    EXPECT_EQ(run.exit_code, 1);
}

TEST(DapMode, HeaderRulesOnTheWire) {
    const std::string body = R"({"seq":1,"type":"request","command":"initialize"})";
    // The body is 49 bytes long, which is 0x31: the hex case below states the true length, so it
    // is the notation that gets refused.
    const std::string len = std::to_string(body.size());
    const std::string ends = ": the input cannot be read further\n";
    const std::string no_length = "[dap] A message header has no \"Content-Length: \" line" + ends;
    struct Case {
        const char* name;
        std::string input;
        std::string log;  // empty: answered
    };
    // The accepted cases show that indentation, a plus sign and bare line feeds do no harm. With
    // two lengths, taking the first would cut the body after 2 bytes, so an answer proves that the
    // last one counts. The refused cases carry a body that would be answered under a good header.
    const std::vector<Case> cases = {
        {"line feeds only", "Content-Length: " + len + "\n\n" + body, ""},
        {"other headers and a plus", "X-Y: z\r\n  Content-Length: +" + len + "\r\n\r\n" + body, ""},
        {"second length wins", "Content-Length: 2\r\nContent-Length: " + len + "\r\n\r\n" + body,
         ""},
        {"lower case only", "content-length: " + len + "\r\n\r\n" + body, no_length},
        {"no space", "Content-Length:" + len + "\r\n\r\n" + body, no_length},
        {"missing", "Content-Type: json\r\n\r\n" + body, no_length},
        {"negative", "Content-Length: -" + len + "\r\n\r\n" + body,
         "[dap] A message header has a bad Content-Length \"-" + len + "\"" + ends},
        {"hex", "Content-Length: 0x31\r\n\r\n" + body,
         "[dap] A message header has a bad Content-Length \"0x31\"" + ends},
    };
    for (const Case& c : cases) {
        const ProcessRun run = dap(c.input);
        // An accepted header is answered in full, a refused one gets no frame at all. Both kinds
        // end with kFailed and exit code 1, since no case launches a game.
        EXPECT_EQ(run.out, c.log.empty() ? responses({kInitializeBody, kInitialized}) : "")
            << c.name;
        EXPECT_EQ(run.err, c.log + kFailed) << c.name;
        EXPECT_EQ(run.exit_code, 1) << c.name;
    }
}

TEST(DapMode, UndecodableBodyEndsTheInputWithTwoLogLines) {
    // The object is complete JSON with a seq of its own; the text after it is what makes the body
    // undecodable.
    const std::string bad = R"({"seq":2,"type":"request","command":"x"} tail)";
    const ProcessRun run = dap(request(1, "initialize") + framed(bad) + request(3, "initialize"));
    // The second initialize has no answer here, which shows that reading stopped at the bad body.
    EXPECT_EQ(run.out, responses({kInitializeBody, kInitialized}));
    // A result of 0 from rfind with position 0 means that the log starts with this text. The
    // parser's reason after it is left open, while the next check fixes the raw body and the
    // closing line.
    EXPECT_EQ(run.err.rfind("[dap] Failed to parse request: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\n[dap] Raw JSON: " + bad + "\n" + kFailed), std::string::npos)
        << run.err;
    EXPECT_EQ(run.exit_code, 1);
}

TEST(DapMode, ABadBodyWithAReadableSeqIsRefusedAndTheSessionGoesOn) {
    // A body of two megabytes with no command: refused, and the log quotes only its start.
    const std::string bad =
        R"({"seq":2,"type":"request","arguments":")" + std::string(2 << 20, 'x') + "\"}";
    const ProcessRun run = dap(framed(bad) + request(3, "initialize"));
    // The refusal takes seq 1 and has an empty command, as none could be read. The column equals
    // the body's size because the missing field is noticed at the closing brace. In
    // kInitializeBody the first ":1," belongs to request_seq, so the replacement turns it into the
    // answer to request 3.
    EXPECT_EQ(
        run.out,
        responses({R"("type":"response","request_seq":2,"success":false,"command":"",)"
                   R"("message":"Invalid request: missing field `command` at line 1 column )" +
                       std::to_string(bad.size()) + "\"}",
                   std::string(kInitializeBody).replace(kInitializeBody.find(":1,"), 3, ":3,"),
                   kInitialized}));
    // The bound is far below the two megabytes sent, so a log that quoted the body in full would
    // fail. The failure texts are cut to 1000 characters for the same reason.
    EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 1000);
    EXPECT_TRUE(run.err.ends_with(" bytes in all)\n" + kFailed)) << run.err.substr(0, 1000);
    EXPECT_EQ(run.exit_code, 1);
}

// No failure line is logged and the exit code is 0, unlike a disconnect that follows a refused
// launch, which still exits with 1.
TEST(DapMode, DisconnectBeforeAnyLaunchIsACleanEnd) {
    const ProcessRun run = dap(request(1, "initialize") + request(2, "disconnect"));
    EXPECT_EQ(
        run.out,
        responses({kInitializeBody, kInitialized,
                   R"("type":"response","request_seq":2,"success":true,"command":"disconnect"})"}));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
}

TEST(DapMode, FailedAndBodilessResponsesAndBreakpointIds) {
    const ProcessRun run =
        dap(request(1, "setBreakpoints",
                    R"({"source":{"path":"/x/main.bas"},"breakpoints":[{"line":3},{"line":7}]})") +
            request(2, "setBreakpoints",
                    R"({"source":{"path":"main.bas"},"breakpoints":[{"line":7}]})") +
            request(3, "setExceptionBreakpoints", R"({"filters":[]})") + request(4, "source") +
            request(5, "launch", R"({"noDebug":true})") + request(6, "setBreakpoints", R"({})"));
    // The error columns count within the arguments value, not the whole request: {"noDebug":true}
    // is 16 characters long and {} is 2, and both errors are reported at the closing brace.
    EXPECT_EQ(
        run.out,
        responses({
            R"("type":"response","request_seq":1,"success":true,"command":"setBreakpoints","body":{"breakpoints":[{"id":1,"verified":true,"line":3,"source":{"name":"main.bas","path":"/x/main.bas"}},{"id":2,"verified":true,"line":7,"source":{"name":"main.bas","path":"/x/main.bas"}}]}})",
            R"("type":"response","request_seq":2,"success":true,"command":"setBreakpoints","body":{"breakpoints":[{"id":3,"verified":true,"line":7,"source":{"name":"main.bas","path":"main.bas"}}]}})",
            R"("type":"response","request_seq":3,"success":true,"command":"setExceptionBreakpoints"})",
            R"("type":"response","request_seq":4,"success":false,"command":"source","message":"Unsupported command: source"})",
            R"("type":"response","request_seq":5,"success":false,"command":"launch","message":"Invalid launch arguments: missing field `program` at line 1 column 16"})",
            R"("type":"response","request_seq":6,"success":false,"command":"setBreakpoints","message":"Invalid arguments: missing field `source` at line 1 column 2"})",
        }));
    EXPECT_EQ(run.exit_code, 1);
}

TEST(DapMode, ALaunchOfAGameThatIsNotThereIsRefusedWithTheReason) {
    Sandbox sandbox;
    const fs::path empty = sandbox.root() / "empty";
    fs::create_directories(empty);
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // player starts.
    std::ofstream(sandbox.root() / "file.txt") << "x";
    struct Case {
        const char* name;
        std::string launch;
        std::string message;
    };
    // The first two cases name a gameDir, and the message is about that folder, not the program.
    // The third has none, so the folder comes from the program's path; the message names the
    // folder searched, not the absent game.bas.
    const std::vector<Case> cases = {
        {"missing folder", R"({"program":"x","gameDir":"/no/such/folder"})",
         "Failed to change to game directory /no/such/folder: No such file or directory"},
        {"a file for a folder",
         R"({"program":"x","gameDir":)" + quoted_json((sandbox.root() / "file.txt").string()) + "}",
         "Failed to change to game directory " + (sandbox.root() / "file.txt").string() +
             ": Not a directory"},
        {"no main source", R"({"program":)" + quoted_json((empty / "game.bas").string()) + "}",
         "No main.velto or main.bas found in " + empty.string()},
    };
    for (const Case& c : cases) {
        // The session goes on after the refusal; the editor then disconnects.
        const ProcessRun run = dap(request(1, "configurationDone") +
                                   request(2, "launch", c.launch) + request(3, "disconnect"));
        EXPECT_EQ(
            run.out,
            responses({
                R"("type":"response","request_seq":1,"success":true,"command":"configurationDone"})",
                R"("type":"response","request_seq":2,"success":false,"command":"launch","message":)" +
                    quoted_json(c.message) + "}",
                R"("type":"response","request_seq":3,"success":true,"command":"disconnect"})",
            }))
            << c.name;
        // The disconnect is answered with success, yet the run fails: after a refused launch the
        // end no longer counts as clean.
        EXPECT_EQ(run.err, kFailed) << c.name;
        EXPECT_EQ(run.exit_code, 1) << c.name;
    }
}

TEST(DapMode, ABareProgramNameIsTheGameInTheCurrentFolder) {
    if (velto::testing::kOnNullEngines) GTEST_SKIP() << "the default screen takes the prints";
    ProcessOptions options;
    options.stdin_pipe = true;
    // The program's name has no folder part and the command line gives none, so the working
    // directory is what leads to the game.
    options.working_directory = kGames / "print_lines";
    StartedProcess started = start_process(VELTOPLAYER_BIN, {"--dap"}, options);
    write_all(started.stdin_pipe,
              request(1, "configurationDone") + request(2, "launch", R"({"program":"main.bas"})"));
    // The pipe stays open until the exited event is seen, and wait_process then collects the exit
    // code and the full output.
    EXPECT_TRUE(wait_for_output(started, R"("event":"exited")"));
    ::close(started.stdin_pipe);
    const ProcessRun run = wait_process(started);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find(R"("output":"Hello\n")"), std::string::npos) << run.out;
}

TEST(DapMode, GamesThatDoNotPrepareAreToldAsOutputThenTerminatedAndNothingMoreIsRead) {
    struct Case {
        const char* name;
        std::string launch;
        std::string output;  // the start of the "output" text
        // The syntax error's text goes on after the given start, so that case is matched by its
        // beginning; the import error is compared to the last byte.
        bool whole;          // the output is exactly that
    };
    const std::vector<Case> cases = {
        {"missing import", launch_arguments(kGames / "import_missing"),
         "I can't find that file — is the path right? (Import file not found: helpers/missing "
         "(tried helpers/missing.bas))\n",
         true},
        {"syntax error", launch_arguments(kGames / "syntax_error"),
         "## Velto-tan here!\n\n**Location:** `main.bas` line 2, column 5\n", false},
    };
    for (const Case& c : cases) {
        // configurationDone first: the session starts right after the launch.
        const ProcessRun run = dap(request(1, "configurationDone") +
                                   request(2, "launch", c.launch) + request(3, "initialize"));
        // The launch itself is answered with success, because the game's trouble shows up only
        // after it, as an output event.
        const std::string head = responses({
            R"("type":"response","request_seq":1,"success":true,"command":"configurationDone"})",
            R"("type":"response","request_seq":2,"success":true,"command":"launch"})",
        });
        // This has to be an ASSERT: the substr below throws when the output is shorter than the
        // head.
        ASSERT_EQ(run.out.substr(0, head.size()), head) << c.name;
        const std::string output_start =
            R"({"seq":3,"type":"event","event":"output","body":{"category":"stderr","output":)";
        const std::string rest = run.out.substr(head.size());
        // Skips the header of the first frame after the head, so the comparisons start at its JSON
        // body whatever its length is.
        const std::size_t body = rest.find("\r\n\r\n") + 4;
        EXPECT_EQ(rest.substr(body, output_start.size()), output_start) << c.name << rest;
        const std::string text = quoted_json(c.output);
        if (c.whole) {
            // The two braces close the event's body and the message. Nothing may follow the
            // terminated frame, so an answer to the initialize request would fail here.
            EXPECT_EQ(rest.substr(body),
                      output_start + text + "}}" +
                          framed(R"({"seq":4,"type":"event","event":"terminated"})"))
                << c.name;
        } else {
            // Dropping the last character removes the closing quote that quoted_json adds, so the
            // expected text can match as the beginning of a longer string.
            EXPECT_NE(rest.find(text.substr(0, text.size() - 1)), std::string::npos) << c.name;
            const std::string end = framed(R"({"seq":4,"type":"event","event":"terminated"})");
            EXPECT_TRUE(rest.ends_with(end)) << c.name << rest;
        }
        EXPECT_EQ(run.err, kFailed) << c.name;
        EXPECT_EQ(run.exit_code, 1) << c.name;
    }
}

TEST(DapMode, GameRunsWithItsPrintsAsOutputEventsAndEndsWithTerminatedAndExited) {
    if (velto::testing::kOnNullEngines) GTEST_SKIP() << "the default screen takes the prints";
    // The launch comes after configurationDone; the folder on the command line is another. The
    // input stays open until the game has ended: closing it would end the game.
    ProcessOptions options;
    options.stdin_pipe = true;
    StartedProcess started = start_process(VELTOPLAYER_BIN, {"--dap", kGames.string()}, options);
    // The threads request is sent along with the launch, so its answer can land before, between or
    // after the prints. It is therefore searched for below instead of being given a fixed place.
    write_all(started.stdin_pipe,
              request(1, "initialize") + request(2, "configurationDone") +
                  request(3, "launch", launch_arguments(kGames / "print_lines")) +
                  request(4, "threads"));
    EXPECT_TRUE(wait_for_output(started, R"("event":"exited")"));
    ::close(started.stdin_pipe);
    const ProcessRun run = wait_process(started);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string head = responses({
        kInitializeBody,
        kInitialized,
        R"("type":"response","request_seq":2,"success":true,"command":"configurationDone"})",
        R"("type":"response","request_seq":3,"success":true,"command":"launch"})",
    });
    // The first four messages have a fixed order. Stopping here on a mismatch also protects the
    // substr that cuts them off.
    ASSERT_EQ(run.out.substr(0, head.size()), head) << run.out;
    const std::string rest = run.out.substr(head.size());
    // The reader answers while the game runs; the prints arrive in order.
    for (const std::string& part :
         {std::string(R"("command":"threads","body":{"threads":[{"id":1,"name":"Main"}]})"),
          std::string(R"("event":"output","body":{"category":"stdout","output":"Hello\n"})")}) {
        EXPECT_NE(rest.find(part), std::string::npos) << part << "\n" << rest;
    }
    const std::size_t a = rest.find(R"("output":"Hello\n")");
    const std::size_t b = rest.find(R"("output":"A B\n")");
    const std::size_t c = rest.find(R"("output":"no line break")");
    // A text that is not found gives npos, the largest value, so a missing first or second print
    // already breaks the ordering. The last one would pass it and needs its own check.
    EXPECT_TRUE(a < b && b < c && c != std::string::npos) << rest;
    // The number 10 fixes the total: four messages in the head, the threads answer, three prints,
    // terminated as 9 and exited as 10. One more or one fewer output event would shift it.
    EXPECT_TRUE(
        rest.ends_with(R"("type":"event","event":"terminated"})" +
                       framed(R"({"seq":)" + std::to_string(10) +
                              R"(,"type":"event","event":"exited","body":{"exitCode":0}})")))
        << rest;
    // Other log lines are allowed on standard error; what must not appear is a complaint from the
    // protocol reader.
    EXPECT_EQ(run.err.find("[dap]"), std::string::npos) << run.err;
}

TEST(DapMode, WithoutAGamePathTheAdapterServesTheProtocol) {
    ProcessOptions options;
    options.stdin_text = request(1, "initialize");
    // No folder is passed here, and the outcome is the same as in the runs through dap(): the
    // missing path is not treated as a usage error, and the run fails just because no launch
    // follows.
    const ProcessRun run = run_process(VELTOPLAYER_BIN, {"--dap"}, options);
    EXPECT_EQ(run.out, responses({kInitializeBody, kInitialized}));
    EXPECT_EQ(run.err, kFailed);
    EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
