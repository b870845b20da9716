// The host loop's graphics side: the terminal without a window, the engine's creation on the first
// window request, request replies, window events, line input, and the loop's arithmetic.
#include "veltocore/start/host_loop.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "host_loop_rig.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltocore/start/run_shutdown.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"

namespace velto::core {
namespace {

using testing::answered;
using testing::FakeGraphicsEngine;
using testing::LoopRig;
using testing::ProgramEnds;
namespace ev = gfxproto::event;

// ---- without a window

TEST(HostLoopTerminal, PrintWritesLinesAndFlushesTextWithoutLineBreak) {
    LoopRig rig;
    rig.run([](ProgramEnds& ends) {
        (void)ends.graphics->send(gfxproto::Print{.text = "first"});
        (void)ends.graphics->send(gfxproto::Cls{});  // dropped without a window
        (void)ends.graphics->send(gfxproto::Print{.text = "Score: ", .no_newline = true});
        (void)ends.graphics->send(gfxproto::Print{.text = "42"});
    });
    EXPECT_EQ(rig.console.out, "first\nScore: 42\n");
    EXPECT_EQ(rig.console.flushed_at, std::vector<std::size_t>{13});
}

struct LineInputCase {
    const char* label;
    std::optional<std::string> prompt;
    std::vector<std::string> stdin_lines;
    std::optional<std::string> read_error;
    std::string written;  // to standard output
    GfxEvent answer;
    std::string err;
    bool stops = false;  // the run is ended
};

void PrintTo(const LineInputCase& c, std::ostream* os) {
    *os << c.label;
}

class HostLoopConsoleInput : public ::testing::TestWithParam<LineInputCase> {};

// At the end of standard input the run ends: a command loop fed from a pipe would otherwise
// ask for ever.
TEST_P(HostLoopConsoleInput, AnswersWithTheLineOrEndsTheRunAtTheEndOfInput) {
    const LineInputCase& c = GetParam();
    LoopRig rig;
    rig.console.lines.assign(c.stdin_lines.begin(), c.stdin_lines.end());
    rig.console.read_error = c.read_error;
    GfxEvent answer;
    ::testing::internal::CaptureStderr();
    rig.run([&](ProgramEnds& ends) {
        answer =
            answered(ends.graphics->send_blocking(gfxproto::StartLineInput{.prompt = c.prompt}));
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(rig.console.out, c.written);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(rig.stop->load(), c.stops);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HostLoopConsoleInput,
    ::testing::Values(LineInputCase{"prompt_and_line",
                                    "Your name? ",
                                    {"Ada\n"},
                                    {},
                                    "Your name? ",
                                    ev::LineInputComplete{"Ada"},
                                    ""},
                      LineInputCase{"trailing_space_and_crlf",
                                    {},
                                    {"  two words \t\r\n"},
                                    {},
                                    "",
                                    ev::LineInputComplete{"  two words"},
                                    ""},
                      LineInputCase{"unicode_space_at_end",
                                    {},
                                    {"tea\u3000\u00a0\n"},
                                    {},
                                    "",
                                    ev::LineInputComplete{"tea"},
                                    ""},
                      LineInputCase{"end_of_input",
                                    "? ",
                                    {},
                                    {},
                                    "? ",
                                    ev::LineInputCancelled{},
                                    "[veltoplayer] End of standard input\n",
                                    true},
                      LineInputCase{
                          "read_error",
                          {},
                          {},
                          "Input/output error",
                          "",
                          ev::LineInputComplete{""},
                          "[native] ERROR: Failed to read line input: Input/output error\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HostLoopTerminal, OtherRequestsBeforeAnyWindowAreRefused) {
    LoopRig rig;
    GfxEvent reply;
    rig.run([&](ProgramEnds& ends) {
        reply = answered(ends.graphics->send_blocking(gfxproto::BeginFrame{}));
    });
    EXPECT_EQ(reply, GfxEvent(ev::Error{"Graphics engine not initialized",
                                        "Hold on — I need a screen to draw on first! Use "
                                        "`SCREEN` to set one up.",
                                        std::nullopt, std::nullopt}));
}

TEST(HostLoopTerminal, FailedEngineCreationAnswersTheWindowRequestAndTheTerminalGoesOn) {
    LoopRig rig;
    int attempts = 0;
    rig.create_graphics_engine = [&]() -> Result<std::unique_ptr<GraphicsEngine>> {
        ++attempts;
        return make_error("no display");
    };
    GfxEvent first, second;
    ::testing::internal::CaptureStderr();
    rig.run([&](ProgramEnds& ends) {
        (void)ends.graphics->send(gfxproto::CreateWindow{.width = 640, .height = 480});
        first = answered(
            ends.graphics->send_blocking(gfxproto::CreateWindow{.width = 640, .height = 480}));
        (void)ends.graphics->send(gfxproto::Print{.text = "still here"});
        second = answered(
            ends.graphics->send_blocking(gfxproto::CreateWindow{.width = 320, .height = 200}));
    });
    const std::string lines =
        "[native] Creating GpuRenderer...\n[native] Failed to create GfxEngine: no display\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), lines + lines);
    // A plain window command never creates the engine; each request tries again.
    EXPECT_EQ(attempts, 2);
    const GfxEvent failure(
        ev::Error{"no display", "I ran into trouble setting up the graphics: no display",
                  "CreateWindow", "Check that your graphics drivers are up to date"});
    EXPECT_EQ(first, failure);
    EXPECT_EQ(second, failure);
    EXPECT_EQ(rig.console.out, "still here\n");
    EXPECT_EQ(rig.engine_slot, nullptr);
}

// ---- with a window

TEST(HostLoopWindow, FirstWindowRequestCreatesTheEngineWhichRunsTheRewrittenRequest) {
    LoopRig rig;
    rig.window_size = WindowSize{1, 1280, 960};
    rig.fullscreen = true;
    FakeGraphicsEngine* created = nullptr;
    rig.create_graphics_engine = [&]() -> Result<std::unique_ptr<GraphicsEngine>> {
        auto engine = std::make_unique<FakeGraphicsEngine>();
        engine->reply_for = [](const GfxCommand&) {
            return GraphicsEngine::Outcome{{ev::Ready{1280u, 960u}},
                                           GfxEvent(ev::Ready{1280u, 960u})};
        };
        created = engine.get();
        return std::unique_ptr<GraphicsEngine>(std::move(engine));
    };
    GfxEvent reply;
    ::testing::internal::CaptureStderr();
    rig.run([&](ProgramEnds& ends) {
        reply = answered(ends.graphics->send_blocking(
            gfxproto::CreateWindow{.title = "Game", .width = 640, .height = 480, .native = false}));
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[native] Creating GpuRenderer...\n");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(rig.engine_slot.get(), created);
    const auto windows = created->executed_of<gfxproto::CreateWindow>();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], (gfxproto::CreateWindow{"Game", 640, 480, 2.0f, 2.0f, false, true}));
    EXPECT_EQ(reply, GfxEvent(ev::Ready{1280u, 960u}));
    EXPECT_GT(created->presented, 0);
    // The engine's own events reach the interpreter's queue.
    const std::vector<GfxEvent> queued = rig.queued_events();
    EXPECT_NE(std::find(queued.begin(), queued.end(), GfxEvent(ev::Ready{1280u, 960u})),
              queued.end());
}

TEST(HostLoopWindow, RequestRepliesErrorsAndMissingReplies) {
    LoopRig rig;
    FakeGraphicsEngine& engine = rig.with_engine();
    engine.reply_for = [](const GfxCommand& command) {
        GraphicsEngine::Outcome outcome;
        if (std::holds_alternative<gfxproto::LoadFont>(command))
            outcome.reply = ev::Error{"bad font file", "That font looks broken!", "LoadFont", {}};
        else if (std::holds_alternative<gfxproto::Cls>(command))
            outcome.reply = ev::Error{"layer 9 missing", {}, {}, {}};
        else if (std::holds_alternative<gfxproto::BeginFrame>(command))
            outcome.reply = ev::Ack{};
        return outcome;
    };
    std::vector<GfxEvent> replies;
    ::testing::internal::CaptureStderr();
    rig.run([&](ProgramEnds& ends) {
        replies.push_back(answered(ends.graphics->send_blocking(gfxproto::LoadFont{})));
        replies.push_back(answered(ends.graphics->send_blocking(gfxproto::Cls{})));
        replies.push_back(answered(ends.graphics->send_blocking(gfxproto::BeginFrame{})));
        replies.push_back(answered(ends.graphics->send_blocking(gfxproto::EndFrame{})));
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[native] GFX ERROR: That font looks broken!\n[native] Technical: bad font file\n"
              "[native] GFX ERROR: layer 9 missing\n");
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0],
              GfxEvent(ev::Error{"bad font file", "That font looks broken!", "LoadFont", {}}));
    EXPECT_EQ(replies[2], GfxEvent(ev::Ack{}));
    EXPECT_EQ(replies[3], GfxEvent(ev::Error{"No response from graphics engine", {}, {}, {}}));
}

TEST(HostLoopWindow, FrameIsPresentedOnlyWhileNoFrameIsOpen) {
    LoopRig rig;
    FakeGraphicsEngine& engine = rig.with_engine();
    engine.depth = 1;
    rig.run([](ProgramEnds&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    EXPECT_GT(engine.rendered, 0);
    EXPECT_EQ(engine.presented, 0);
}

TEST(HostLoopWindow, ClosingTheWindowStopsTheRunAndDropsTheRestOfTheBatch) {
    LoopRig rig;
    FakeGraphicsEngine& engine = rig.with_engine();
    engine.batches.push_back({ev::KeyDown{"A", 4, 0}, ev::WindowClosed{}, ev::KeyDown{"B", 5, 0}});
    bool stopped = false;
    const HostLoopEnd end = rig.run([&](ProgramEnds& ends) { stopped = ends.wait_for_stop(); });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(end.closed);
    EXPECT_EQ(rig.queued_events(), std::vector<GfxEvent>{GfxEvent(ev::KeyDown{"A", 4, 0})});
}

struct EscapeCase {
    const char* label;
    bool escape_exit;
    bool confirm;
    int questions;
    bool closed;
    bool key_reaches_program;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.label;
}

class HostLoopEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(HostLoopEscape, AsksOrPassesTheKeyOn) {
    const EscapeCase& c = GetParam();
    LoopRig rig;
    rig.escape_exit = c.escape_exit;
    FakeGraphicsEngine& engine = rig.with_engine();
    engine.confirm_exit = c.confirm;
    engine.batches.push_back({ev::KeyDown{"Escape", 41, 0}});
    reset_input_state();
    const HostLoopEnd end = rig.run([&](ProgramEnds& ends) {
        // Runs until the user's answer is known: a confirmed exit sets the stop flag.
        if (c.closed)
            (void)ends.wait_for_stop();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    EXPECT_EQ(engine.exit_questions, c.questions);
    EXPECT_EQ(end.closed, c.closed);
    EXPECT_EQ(rig.stop->load(), c.closed);
    EXPECT_EQ(!rig.queued_events().empty(), c.key_reaches_program);
    EXPECT_EQ(input_state().is_key_down("Escape"), c.key_reaches_program);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HostLoopEscape,
    ::testing::Values(EscapeCase{"confirmed", true, true, 1, true, false},
                      EscapeCase{"declined_leaves_no_trace", true, false, 1, false, false},
                      EscapeCase{"no_escape_exit_is_a_plain_key", false, true, 0, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HostLoopWindow, LineInputIsAnsweredByTheWindowsLaterEvent) {
    struct Case {
        GfxEvent window_event;
        std::string answer;
    };
    for (const Case& c :
         {Case{ev::LineInputComplete{"typed"}, "typed"}, Case{ev::LineInputCancelled{}, ""}}) {
        LoopRig rig;
        FakeGraphicsEngine& engine = rig.with_engine();
        GfxEvent answer;
        rig.run([&](ProgramEnds& ends) {
            std::thread user([&] {
                // The user finishes typing once the input has started.
                while (engine.executed_of<gfxproto::StartLineInput>().empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::lock_guard lock(engine.mutex);
                engine.batches.push_back({c.window_event});
            });
            answer =
                answered(ends.graphics->send_blocking(gfxproto::StartLineInput{.prompt = "?"}));
            user.join();
        });
        EXPECT_EQ(answer, GfxEvent(ev::LineInputComplete{c.answer}));
        EXPECT_TRUE(rig.queued_events().empty()) << "line input events are not queued";
    }
}

TEST(HostLoopWindow, ALineStillAwaitedWhenTheRunEndsIsAnsweredThatNoneComes) {
    LoopRig rig;
    FakeGraphicsEngine& engine = rig.with_engine();
    std::atomic<bool> end{false};
    rig.end_request = &end;
    GfxEvent answer;
    const auto start = std::chrono::steady_clock::now();
    rig.run([&](ProgramEnds& ends) {
        std::thread editor([&] {
            while (engine.executed_of<gfxproto::StartLineInput>().empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            end.store(true);
        });
        answer = answered(ends.graphics->send_blocking(gfxproto::StartLineInput{}));
        editor.join();
    });
    EXPECT_EQ(answer, GfxEvent(ev::LineInputCancelled{}));
    // Answered at once, not after the wait for the program to end has run out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kInterpreterExitLimit);
}

TEST(HostLoopWindow, NewerLineInputClosesTheOneStillWaiting) {
    LoopRig rig;
    FakeGraphicsEngine& engine = rig.with_engine();
    Result<GfxEvent> first = make_error("not answered");
    GfxEvent second;
    rig.run([&](ProgramEnds& ends) {
        std::thread waiting(
            [&] { first = ends.graphics->send_blocking(gfxproto::StartLineInput{}); });
        while (engine.executed_of<gfxproto::StartLineInput>().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::thread user([&] {
            while (engine.executed_of<gfxproto::StartLineInput>().size() < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard lock(engine.mutex);
            engine.batches.push_back({ev::LineInputComplete{"second"}});
        });
        second = answered(ends.graphics->send_blocking(gfxproto::StartLineInput{}));
        user.join();
        waiting.join();
    });
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), "GfxChannel recv response failed: reply dropped");
    EXPECT_EQ(second, GfxEvent(ev::LineInputComplete{"second"}));
}

TEST(HostLoopWindow, RemoteModeForwardsWindowInputAsEventFrames) {
    LoopRig rig;
    std::vector<std::vector<std::uint8_t>> sent;
    rig.remote = [&](std::vector<std::uint8_t> bytes) { sent.push_back(std::move(bytes)); };
    FakeGraphicsEngine& engine = rig.with_engine();
    const GfxEvent key(ev::KeyDown{"Left", 80, 2});
    engine.batches.push_back({key, ev::LineInputCancelled{}});
    rig.run([](ProgramEnds&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    ASSERT_EQ(sent.size(), 1u);
    const std::optional<MessageFrame> frame = decode_frame(sent[0]);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->flags, frame_flag::event);
    EXPECT_EQ(frame->kind, frame_kind::graphics);
    EXPECT_EQ(frame->id, 0u);
    Result<GfxEvent> decoded = gfxproto::gfx_event_from_proto(frame->payload);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), key);
}

// ---- the end of the program

TEST(HostLoopEnd, WhatTheProgramSentJustBeforeItEndedIsStillServed) {
    // Many short runs: the program's last command races the loop's test of its end.
    for (int i = 0; i < 50; ++i) {
        LoopRig rig;
        rig.run(
            [](ProgramEnds& ends) { (void)ends.graphics->send(gfxproto::Print{.text = "bye"}); });
        ASSERT_EQ(rig.console.out, "bye\n") << "run " << i;
    }
}

// ---- arithmetic

TEST(HostLoopArithmetic, FrameRateGauge) {
    struct Case {
        std::uint32_t gauge;
        double seconds;
        std::uint32_t next;
    };
    for (const Case& c : {Case{600, 0.002, 780},                  // (600 * 9 + 2400) / 10
                          Case{600, 0.0009, 600},                 // under a millisecond: unchanged
                          Case{0, 0.015625, 640},                 // the first measured turn sets it
                          Case{0, 0.001, 2400},                   // capped at 240 frames per second
                          Case{4294967295u, 0.001, 3865470805u},  // no overflow of gauge * 9
                          Case{100, std::nan(""), 100}}) {
        EXPECT_EQ(next_fps_gauge(c.gauge, c.seconds), c.next) << c.gauge << " " << c.seconds;
    }
}

TEST(HostLoopArithmetic, WindowRequestTakesTheCommandLineSize) {
    struct Case {
        WindowSize window;
        std::uint32_t width, height;
        float scale_x, scale_y;
    };
    for (const Case& c :
         {Case{{1, 1280, 960}, 640, 480, 2.0f, 2.0f}, Case{{1, 1280, 960}, 320, 200, 4.0f, 4.8f},
          Case{{1, 640, 480}, 0, 0, 1.0f, 1.0f},  // a native screen
          Case{{1, 800, 600}, 0, 300, 1.0f, 2.0f}}) {
        const gfxproto::CreateWindow out = window_request_for(
            gfxproto::CreateWindow{"T", c.width, c.height, 9.0f, 9.0f, true, false}, c.window,
            true);
        EXPECT_EQ(
            out, (gfxproto::CreateWindow{"T", c.width, c.height, c.scale_x, c.scale_y, true, true}))
            << c.width << "x" << c.height;
        EXPECT_TRUE(std::isfinite(out.scale_x) && std::isfinite(out.scale_y));
    }
}

TEST(HostLoopArithmetic, LineEndTrimming) {
    struct Case {
        std::string line, trimmed;
    };
    for (const Case& c : {Case{"abc\n", "abc"}, Case{"  lead kept\r\n", "  lead kept"},
                          Case{"\t \n", ""}, Case{"", ""}, Case{"x\u2028\u205f", "x"},
                          Case{"cut\xe3\x80", "cut\xe3\x80"},  // a cut sequence is not space
                          Case{"caf\xc3\xa9 ", "caf\xc3\xa9"}}) {
        EXPECT_EQ(trim_line_end(c.line), c.trimmed);
    }
}

}  // namespace
}  // namespace velto::core
