// Requests as the handler answers them and the debugger commands it queues; the debug client's
// events and its answers to pending requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "veltocore/dap/dap_debug_client.hpp"
#include "veltocore/dap/dap_request_handler.hpp"

namespace velto::core::dap {
namespace {

// Wires a real writer, debug client and request handler together, with the client and the handler
// sharing one writer and one command queue. A test plays the editor through request() and the
// debugger through client->on_debug_event(), then reads what went to the editor with take() and
// what was asked of the debugger with queued().
class DapHandlerTest : public ::testing::Test {
  protected:
    // The handler is given the client, so the client has to be made first. The writer's sink holds
    // this, and what it collects goes into bodies.
    DapHandlerTest() {
        writer = std::make_shared<DapWriter>([this](std::string_view frame) {
            // The header ends at the first empty line; adding 4 steps over its CR LF CR LF so that
            // the JSON body alone is kept.
            const std::size_t body = frame.find("\r\n\r\n");
            bodies.emplace_back(frame.substr(body + 4));
        });
        client = std::make_shared<DapDebugClient>(writer, commands);
        handler = std::make_shared<DapRequestHandler>(commands, writer, client);
    }

    // Handles one request; the bodies written for it, without their seq.
    std::vector<std::string> request(std::int64_t seq, const std::string& command,
                                     const std::string& arguments = "") {
        // Empty text stands for a request without an arguments key, which the handler can tell
        // apart from an explicit empty object.
        DapRequest r{seq, "request", command, std::nullopt};
        if (!arguments.empty()) r.arguments = json::RawValue{arguments};
        handler->handle_request(std::move(r));
        return take();
    }
    // Cuts each body after its first comma, which relies on seq being the first key:
    // {"seq":3,"type":"event"} becomes "type":"event"}. That is why the expected strings close a
    // brace they never open. The list is emptied, so a later call shows just what was written
    // since.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        for (std::string& body : bodies) out.push_back(body.substr(body.find(',') + 1));
        bodies.clear();
        return out;
    }
    // Drains the queue into text, in the order the commands were queued. Breakpoint and evaluate
    // commands are spelled out; any other command becomes its index in the variant, so "3" is
    // Continue. Adding or moving an alternative in DebugCommand shifts these numbers and the
    // expectations that use them.
    std::vector<std::string> queued() {
        std::vector<std::string> out;
        while (std::optional<DebugCommand> c = commands->poll()) {
            std::visit(
                [&](const auto& command) {
                    using C = std::decay_t<decltype(command)>;
                    // An absent file prints as "-", which keeps it distinct from an empty file
                    // name: "set -:5" against "set :5".
                    if constexpr (std::is_same_v<C, debug_command::SetBreakpoint>)
                        out.push_back("set " + command.file.value_or("-") + ":" +
                                      std::to_string(command.line));
                    else if constexpr (std::is_same_v<C, debug_command::RemoveBreakpoint>)
                        out.push_back("remove " + command.file.value_or("-") + ":" +
                                      std::to_string(command.line));
                    else if constexpr (std::is_same_v<C, debug_command::Evaluate>)
                        out.push_back("evaluate " + command.expression);
                    else
                        out.push_back(std::to_string(DebugCommand(command).index()));
                },
                c->as_variant());
        }
        return out;
    }
    // Brings the client into the stopped state and throws away the stopped event this writes, so
    // that the test's next take() starts from nothing.
    void stop_thread() {
        client->on_debug_event(
            debug_event::Stopped{"main.bas", std::nullopt, stop_reason::Breakpoint{}, 3, 1});
        (void)take();
    }

    // Declared ahead of the writer, and so destroyed after it, because the writer's sink appends
    // here.
    std::vector<std::string> bodies;
    // Made by its initializer because the constructor body already hands it to the client and the
    // handler.
    std::shared_ptr<DebugCommandQueue> commands = std::make_shared<DebugCommandQueue>();
    std::shared_ptr<DapWriter> writer;
    std::shared_ptr<DapDebugClient> client;
    std::shared_ptr<DapRequestHandler> handler;
};

TEST_F(DapHandlerTest, ImmediateAnswers) {
    struct Case {
        std::string command, arguments;
        std::vector<std::string> written;
    };
    // The cases run on one handler in this order, with no debugger stop before them. The columns
    // in the messages count characters of the arguments text: {"gameDir":"/g"} is 16 long, and the
    // missing program is noticed at its closing brace. For setBreakpoints, column 54 is the brace
    // that closes the breakpoint without a line. Missing arguments are read as the word null,
    // hence column 4 for evaluate.
    const std::vector<Case> cases = {
        {"initialize",
         R"({"clientID":"x"})",
         {R"("type":"response","request_seq":1,"success":true,"command":"initialize","body":{"supportsConfigurationDoneRequest":true,"supportsFunctionBreakpoints":false,"supportsConditionalBreakpoints":false,"supportsEvaluateForHovers":true,"supportsStepBack":false,"supportsSetVariable":false,"supportsTerminateRequest":true,"exceptionBreakpointFilters":[]}})",
          R"("type":"event","event":"initialized"})"}},
        {"scopes",
         "",
         {R"("type":"response","request_seq":1,"success":true,"command":"scopes","body":{"scopes":[{"name":"Locals","variablesReference":1,"expensive":false},{"name":"Globals","variablesReference":2,"expensive":false}]}})"}},
        {"continue",
         "",
         {R"("type":"response","request_seq":1,"success":true,"command":"continue","body":{"allThreadsContinued":true}})"}},
        {"setExceptionBreakpoints",
         R"({"filters":[]})",
         {R"("type":"response","request_seq":1,"success":true,"command":"setExceptionBreakpoints"})"}},
        {"restart",
         "",
         {R"("type":"response","request_seq":1,"success":false,"command":"restart","message":"Unsupported command: restart"})"}},
        {"launch",
         R"({"gameDir":"/g"})",
         {R"("type":"response","request_seq":1,"success":false,"command":"launch","message":"Invalid launch arguments: missing field `program` at line 1 column 16"})"}},
        {"setBreakpoints",
         R"({"source":{"path":"a.bas"},"breakpoints":[{"column":2}]})",
         {R"("type":"response","request_seq":1,"success":false,"command":"setBreakpoints","message":"Invalid arguments: missing field `line` at line 1 column 54"})"}},
        {"evaluate",
         "",
         {R"("type":"response","request_seq":1,"success":false,"command":"evaluate","message":"Invalid arguments: invalid type: null, expected struct EvaluateArguments at line 1 column 4"})"}},
        // Nothing is stopped: the queries are answered at once.
        {"threads",
         "",
         {R"("type":"response","request_seq":1,"success":true,"command":"threads","body":{"threads":[{"id":1,"name":"Main"}]}})"}},
        {"stackTrace",
         R"({"threadId":1})",
         {R"("type":"response","request_seq":1,"success":true,"command":"stackTrace","body":{"stackFrames":[],"totalFrames":0}})"}},
        {"variables",
         R"({"variablesReference":2})",
         {R"("type":"response","request_seq":1,"success":true,"command":"variables","body":{"variables":[]}})"}},
        {"evaluate",
         R"({"expression":"x"})",
         {R"("type":"response","request_seq":1,"success":false,"command":"evaluate","message":"Not paused"})"}},
    };
    // The whole list is compared, so the order counts too: initialize must write its response
    // before the initialized event.
    for (const Case& c : cases) {
        EXPECT_EQ(request(1, c.command, c.arguments), c.written) << c.command;
    }
    // Refused requests, and queries answered at once because nothing is stopped, must leave no
    // command behind; a stray one would later produce a debugger event that no request is waiting
    // for.
    EXPECT_EQ(queued(), std::vector<std::string>{"3"});  // the Continue
}

TEST_F(DapHandlerTest, ExecutionRequestsQueueTheirCommands) {
    // These are answered at once, one body each, without waiting for the debugger to act, and they
    // work although nothing has stopped.
    for (const char* command : {"next", "stepIn", "stepOut", "pause", "disconnect", "terminate"})
        EXPECT_EQ(request(2, command).size(), 1u) << command;
    // The commands come out in request order. disconnect and terminate both end up as command 15.
    EXPECT_EQ(queued(), (std::vector<std::string>{"5", "4", "6", "7", "15", "15"}));
}

// Follows one handler through four requests, since what a request removes depends on what earlier
// ones set. Breakpoint ids keep counting across requests: 1 and 2 for the first, 3 for the second,
// 4 for the third.
TEST_F(DapHandlerTest, SetBreakpointsReplacesTheSetOfItsFileName) {
    EXPECT_EQ(
        request(1, "setBreakpoints",
                R"({"source":{"path":"/a/main.bas"},"breakpoints":[{"line":10},{"line":20}]})"),
        std::vector<std::string>{
            R"("type":"response","request_seq":1,"success":true,"command":"setBreakpoints","body":{"breakpoints":[{"id":1,"verified":true,"line":10,"source":{"name":"main.bas","path":"/a/main.bas"}},{"id":2,"verified":true,"line":20,"source":{"name":"main.bas","path":"/a/main.bas"}}]}})"});
    // Another folder's file of the same name has the same key.
    EXPECT_EQ(request(2, "setBreakpoints",
                      R"({"source":{"path":"C:\\b\\main.bas"},"breakpoints":[{"line":20}]})")
                  .size(),
              1u);
    // Without a path the key is the empty string; the name "x" is not used in its place, so the
    // answer has an empty source name and no path. This set is separate from that of main.bas and
    // leaves it alone.
    EXPECT_EQ(
        request(3, "setBreakpoints", R"({"source":{"name":"x"},"breakpoints":[{"line":5}]})"),
        std::vector<std::string>{
            R"("type":"response","request_seq":3,"success":true,"command":"setBreakpoints","body":{"breakpoints":[{"id":4,"verified":true,"line":5,"source":{"name":""}}]}})"});
    // A missing breakpoints key counts as an empty list, which clears the file. A null there is an
    // error instead, as the last request of this test shows.
    EXPECT_EQ(
        request(4, "setBreakpoints", R"({"source":{"path":"main.bas"}})"),
        std::vector<std::string>{
            R"("type":"response","request_seq":4,"success":true,"command":"setBreakpoints","body":{"breakpoints":[]}})"});
    EXPECT_EQ(queued(),
              (std::vector<std::string>{"set main.bas:10", "set main.bas:20", "remove main.bas:10",
                                        "remove main.bas:20", "set main.bas:20", "set :5",
                                        "remove main.bas:20"}));
    // A request that fails queues nothing.
    EXPECT_EQ(request(5, "setBreakpoints", R"({"source":{"path":"a"},"breakpoints":null})").size(),
              1u);
    EXPECT_TRUE(queued().empty());
}

TEST_F(DapHandlerTest, LaunchIsTakenOnceAndTheLatestWins) {
    EXPECT_EQ(request(1, "launch", R"({"program":"/g/a.bas"})").size(), 1u);
    // Arguments may also come as an array in field order: program, gameDir, stopOnEntry. This
    // launch replaces the one before it, which nobody had taken yet.
    EXPECT_EQ(request(2, "launch", R"(["/g2/b.bas",null,true])").size(), 1u);
    EXPECT_FALSE(handler->configuration_done());
    (void)request(3, "configurationDone");
    EXPECT_TRUE(handler->configuration_done());
    // Taking hands the launch over and empties the slot, so the second take below finds nothing
    // until another launch arrives.
    std::optional<LaunchArguments> launch = handler->take_launch_arguments();
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->program, "/g2/b.bas");
    EXPECT_TRUE(launch->stop_on_entry);
    EXPECT_FALSE(handler->take_launch_arguments());
    // A null stopOnEntry is refused; a null gameDir is absent.
    EXPECT_NE(request(4, "launch", R"({"program":"p","stopOnEntry":null})")[0].find("false"),
              std::string::npos);
    (void)request(5, "launch", R"({"program":"p","gameDir":null})");
    EXPECT_FALSE(handler->take_launch_arguments()->game_dir);
}

// While the program is stopped, a query is not answered at once: it is kept as pending in the
// client and a command goes to the debugger. The matching debugger event later completes it under
// the original request_seq. The test sends all the queries first and delivers the events
// afterwards, to show that answers find their own requests.
TEST_F(DapHandlerTest, WhileStoppedQueriesWaitForTheDebuggersAnswers) {
    stop_thread();
    EXPECT_TRUE(request(1, "threads").empty());
    EXPECT_TRUE(request(2, "threads").empty());
    EXPECT_TRUE(request(3, "variables", R"({"variablesReference":1})").empty());
    EXPECT_TRUE(request(4, "evaluate", R"({"expression":"score"})").empty());
    EXPECT_TRUE(request(5, "evaluate", R"({"expression":"nope"})").empty());
    EXPECT_TRUE(request(6, "stackTrace").empty());
    // Scopes hands out reference 1 for locals and 2 for globals. Other numbers are answered at
    // once with an empty list and ask nothing of the debugger, even while it is stopped.
    for (const int reference : {0, 3, -1})
        EXPECT_EQ(
            request(7, "variables", R"({"variablesReference":)" + std::to_string(reference) + "}"),
            std::vector<std::string>{
                R"("type":"response","request_seq":7,"success":true,"command":"variables","body":{"variables":[]}})"});
    // Both threads requests queue a command of their own (14 twice), while the three unknown
    // references add nothing beside the single 10 for locals.
    EXPECT_EQ(queued(), (std::vector<std::string>{"14", "14", "10", "evaluate score",
                                                  "evaluate nope", "13"}));

    // One event completes one request, the oldest of its kind: this answers request 1 and leaves
    // request 2 waiting.
    client->on_debug_event(debug_event::Threads{{ThreadRecord{"ThreadId(1)", "current", 0, 0},
                                                 ThreadRecord{"ThreadId(2)", "thread-2", 1, 1}}});
    client->on_debug_event(debug_event::Variables{{VariableRecord{"X", "5", "Integer", "local"}}});
    // The debugger reports the name as SCORE although the request said score; the answer must
    // still reach request 4.
    client->on_debug_event(debug_event::Evaluated{"SCORE", "10", "Integer", true});
    // The final false marks a name that was not found, which turns into a failed response instead
    // of an empty result.
    client->on_debug_event(debug_event::Evaluated{"NOPE", "", "", false});
    // Frame ids count from 0 in the order given. The second frame has no file, so its source key
    // is left out altogether.
    client->on_debug_event(debug_event::StackTrace{
        {StackFrameRecord{"TICK", "/g/main.bas", 12, 0}, StackFrameRecord{"main", {}, 0, 0}}});
    // Nothing pending for these: dropped.
    client->on_debug_event(debug_event::Variables{});
    // Confirming a breakpoint writes nothing, because the setBreakpoints request was already
    // answered as verified when it came in.
    client->on_debug_event(debug_event::BreakpointSet{"main.bas", 3, true});
    EXPECT_EQ(
        take(),
        (std::vector<std::string>{
            R"("type":"response","request_seq":1,"success":true,"command":"threads","body":{"threads":[{"id":1,"name":"current"},{"id":2,"name":"thread-2"}]}})",
            R"("type":"response","request_seq":3,"success":true,"command":"variables","body":{"variables":[{"name":"X","value":"5","type":"Integer","variablesReference":0}]}})",
            R"("type":"response","request_seq":4,"success":true,"command":"evaluate","body":{"result":"10","type":"Integer","variablesReference":0}})",
            R"("type":"response","request_seq":5,"success":false,"command":"evaluate","message":"Variable 'NOPE' not found"})",
            R"("type":"response","request_seq":6,"success":true,"command":"stackTrace","body":{"stackFrames":[{"id":0,"name":"TICK","source":{"name":"main.bas","path":"/g/main.bas"},"line":12,"column":1},{"id":1,"name":"main","line":0,"column":1}],"totalFrames":2}})"}));
    // The newer threads request is still pending.
    client->on_debug_event(debug_event::Threads{});
    // An empty thread list is answered with the single thread Main, id 1, the same answer that
    // threads gets when nothing is stopped.
    EXPECT_EQ(
        take(),
        std::vector<std::string>{
            R"("type":"response","request_seq":2,"success":true,"command":"threads","body":{"threads":[{"id":1,"name":"Main"}]}})"});

    // A request is registered and withdrawn by its seq but looked up by its command name, so
    // withdrawing 9 must also make the lookup by name come up empty.
    client->register_pending(9, "threads");
    client->unregister_pending(9);
    EXPECT_FALSE(client->take_pending("threads"));
}

// Sends the debugger's events straight to the client and compares the whole sequence written, so a
// lost, extra or reordered event fails the test.
TEST_F(DapHandlerTest, DebuggerEventsBecomeProtocolEvents) {
    client->on_debug_event(
        debug_event::Stopped{"main.bas", "PRINT 1", stop_reason::Breakpoint{}, 12, 3});
    EXPECT_TRUE(client->is_stopped());
    // With neither a file nor a source line there is nothing to build a text from, so the key is
    // left out rather than sent empty.
    client->on_debug_event(
        debug_event::Stopped{std::nullopt, std::nullopt, stop_reason::Step{}, 4, 0});
    // For an exception the message fills both description and text; it takes the place of the file
    // and line, although a file is given.
    client->on_debug_event(
        debug_event::Stopped{"main.bas", std::nullopt, stop_reason::Exception{"Boom"}, 4, 0});
    // Apart from writing its event, this clears the stopped state, after which queries are
    // answered at once again.
    client->on_debug_event(debug_event::Continued{});
    EXPECT_FALSE(client->is_stopped());
    // Debugger notes go out under the category stderr, with a line feed added at the end.
    client->on_debug_event(debug_event::Output{"note"});
    // The reason is dropped: the terminated event is sent without a body.
    client->on_debug_event(debug_event::Terminated{"User terminated"});
    EXPECT_EQ(
        take(),
        (std::vector<std::string>{
            R"("type":"event","event":"stopped","body":{"reason":"breakpoint","threadId":1,"text":"main.bas:12","allThreadsStopped":true}})",
            R"("type":"event","event":"stopped","body":{"reason":"step","threadId":1,"allThreadsStopped":true}})",
            R"("type":"event","event":"stopped","body":{"reason":"exception","description":"Boom","threadId":1,"text":"Boom","allThreadsStopped":true}})",
            R"("type":"event","event":"continued","body":{"threadId":1,"allThreadsContinued":true}})",
            R"("type":"event","event":"output","body":{"category":"stderr","output":"note\n"}})",
            R"("type":"event","event":"terminated"})"}));
}

TEST(DapPathTest, LastComponentAndSourceKey) {
    // Both slash styles separate folders, whatever the platform, and a trailing slash is skipped,
    // so "a/b/" gives "b". A path whose end is no name, such as "a/.." or "/", is its own key.
    // Breakpoint sets are filed under this key, so files of one name in different folders share a
    // set.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b/main.bas", "main.bas"},
        {"C:\\g\\main.bas", "main.bas"},
        {"main.bas", "main.bas"},
        {"a/b/", "b"},
        {"a/..", "a/.."},
        {"", ""},
        {"/", "/"},
    };
    for (const auto& [path, key] : cases) EXPECT_EQ(source_key(path), key) << path;
    // An absent path and an empty one share the empty key.
    EXPECT_EQ(source_key(std::nullopt), "");
}

}  // namespace
}  // namespace velto::core::dap
