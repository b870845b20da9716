// The splash step in-process, with scripted engines and short splash programs: how it ends (a
// closed window, the exit question, a broken or failing program), the hand-over that clears it
// before the game starts in the same window, what it answers a purchase, its start-up phases,
// the gate that keeps its late threads off the game's channels, and the built-in program itself.
#include "veltocore/start/splash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "game_folder_rig.hpp"
#include "veltocore/ast/build.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltocore/start/splash_gate.hpp"
#include "veltogfx/profiler.hpp"
#include "veltogfx_protocol/default_palette.hpp"

namespace velto::core {
namespace {

using testing::FakeAudioEngine;
using testing::FakeGraphicsEngine;
using testing::GameFolderRig;
namespace ev = gfxproto::event;

constexpr std::string_view kComplete = "[veltoplayer] Splash complete, starting game\n";

// A splash that opens its window, changes the palette, shows a sprite and stays a moment, so
// that the test's window events arrive while it runs.
constexpr std::string_view kShortSplash =
    "SCREEN 640, 480\n"
    "PALETTE 20, 255, 0, 0\n"
    "ENABLE SPRITE 3\n"
    "SET SPRITE 3, 0, 0, \"logo\" LAYER 1\n"
    "DELAY 300\n";

// The game writes a file, so the test knows it ran, and what it saw of the keyboard.
constexpr std::string_view kGame =
    "SAVETEXT \"ran.txt\", \"[\" + INKEY$ + \"]\" + STR$(KEYDOWN(\"A\"))\n";

// One run with a scripted graphics engine (made once, at the first window request) and a
// scripted audio engine; both note the hand-over's calls in one list.
class SplashRun {
  public:
    SplashRun() {
        graphics->reply_for = [this](const GfxCommand& command) {
            if (std::holds_alternative<gfxproto::Shutdown>(command)) note("graphics Shutdown");
            if (std::holds_alternative<gfxproto::CreateWindow>(command))
                return GraphicsEngine::Outcome{{}, GfxEvent(ev::Ready{})};
            return GraphicsEngine::Outcome{{}, GfxEvent(ev::Ack{})};
        };
        audio->reply_for = [this](const AudioCommand& command) {
            if (std::holds_alternative<audioproto::StopAll>(command)) note("audio StopAll");
            if (std::holds_alternative<audioproto::Shutdown>(command)) note("audio Shutdown");
            return AudioEngine::Outcome{};
        };
        services.display = true;
        services.create_graphics_engine = [this]() -> Result<std::unique_ptr<GraphicsEngine>> {
            if (engines_made++ != 0) return make_error("a second engine");
            return std::unique_ptr<GraphicsEngine>(std::make_unique<Forwarding>(graphics));
        };
        services.create_audio_engine = [this]() -> Result<std::unique_ptr<AudioEngine>> {
            return std::unique_ptr<AudioEngine>(std::make_unique<ForwardingAudio>(audio));
        };
        game.write("main.bas", std::string(kGame));
        game.options.splash.source = kShortSplash;
        game.options.splash.duration = 0.2;
    }

    std::pair<int, std::string> run() { return game.run(services); }

    [[nodiscard]] bool game_ran() const { return !game.read("ran.txt").empty(); }

    // The graphics commands executed after the engine's Shutdown.
    std::vector<GfxCommand> after_shutdown() {
        std::lock_guard lock(graphics->mutex);
        const auto shutdown = std::find_if(
            graphics->executed.begin(), graphics->executed.end(),
            [](const auto& c) { return std::holds_alternative<gfxproto::Shutdown>(c); });
        if (shutdown == graphics->executed.end()) return {};
        return {shutdown + 1, graphics->executed.end()};
    }

    std::vector<std::string> noted() {
        std::lock_guard lock(mutex_);
        return noted_;
    }

    GameFolderRig game;
    PlayerServices services;
    // The run owns the engines it makes; these stay for the test to look at after it.
    std::shared_ptr<FakeGraphicsEngine> graphics = std::make_shared<FakeGraphicsEngine>();
    std::shared_ptr<FakeAudioEngine> audio = std::make_shared<FakeAudioEngine>();
    int engines_made = 0;

  private:
    // The engines as the run owns them, forwarding to the test's.
    class Forwarding final : public GraphicsEngine {
      public:
        explicit Forwarding(std::shared_ptr<FakeGraphicsEngine> inner) : inner_(std::move(inner)) {}
        std::vector<GfxEvent> poll_events() override { return inner_->poll_events(); }
        Outcome handle_command(GfxCommand command) override {
            return inner_->handle_command(std::move(command));
        }
        void render_frame() override { inner_->render_frame(); }
        std::uint32_t frame_depth() const override { return inner_->frame_depth(); }
        void present() override { inner_->present(); }
        void collect_pixel_reads() override {}
        std::vector<GfxEvent> take_pending_events() override { return {}; }
        bool confirm_exit_dialog() override { return inner_->confirm_exit_dialog(); }
        std::optional<LoginCredentials> show_login_dialog() override { return std::nullopt; }
        void profiler_begin_frame() override {}
        void profiler_end_frame() override {}
        std::string take_profile_report() override { return {}; }

      private:
        std::shared_ptr<FakeGraphicsEngine> inner_;
    };
    class ForwardingAudio final : public AudioEngine {
      public:
        explicit ForwardingAudio(std::shared_ptr<FakeAudioEngine> inner)
            : inner_(std::move(inner)) {}
        Outcome handle_command(AudioCommand command) override {
            return inner_->handle_command(std::move(command));
        }
        std::vector<AudioEvent> update() override { return {}; }
        std::optional<AudioEvent> take_following_reply() override { return std::nullopt; }

      private:
        std::shared_ptr<FakeAudioEngine> inner_;
    };

    void note(std::string what) {
        std::lock_guard lock(mutex_);
        noted_.push_back(std::move(what));
    }

    std::mutex mutex_;
    std::vector<std::string> noted_;
};

TEST(SplashHandOver, ClearsTheSplashInOrderAndTheGameStartsInTheSameWindow) {
    SplashRun run;
    // Pressed while the splash runs.
    run.graphics->batches.push_back({ev::KeyDown{"A", 4, 0}});
    const auto [code, err] = run.run();
    EXPECT_EQ(code, 0);
    EXPECT_NE(err.find(kComplete), std::string::npos) << err;

    // The engine, then the sounds; the game's own Shutdown comes at its end.
    EXPECT_EQ(run.noted(),
              (std::vector<std::string>{"graphics Shutdown", "audio StopAll", "audio Shutdown"}));
    // After Shutdown: the built-in palette, every entry in order, and the splash's sprite off;
    // then the game, whose first window request finds the splash's engine.
    const std::vector<GfxCommand> after = run.after_shutdown();
    const gfxproto::PaletteTable& table = gfxproto::kDefaultPalette;
    ASSERT_GE(after.size(), table.size() + 2);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto* entry = std::get_if<gfxproto::SetPalette>(&after[i]);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(*entry, (gfxproto::SetPalette{static_cast<std::uint8_t>(i), table[i].r,
                                                table[i].g, table[i].b, table[i].a}));
    }
    EXPECT_EQ(after[table.size()], GfxCommand(gfxproto::DisableSprite{3}));
    const auto window = std::find_if(
        after.begin() + static_cast<long>(table.size()), after.end(),
        [](const GfxCommand& c) { return std::holds_alternative<gfxproto::CreateWindow>(c); });
    EXPECT_NE(window, after.end()) << "the game asked for no window";
    EXPECT_EQ(run.engines_made, 1);

    // The key pressed during the splash is gone when the game looks.
    EXPECT_EQ(run.game.read("ran.txt"), "[]0");
}

// How a splash ends decides whether the game runs.
TEST(SplashEnd, AClosedWindowOrAConfirmedExitEndsTheRunWithoutTheGame) {
    struct Case {
        const char* what;
        std::vector<GfxEvent> batch;
        bool escape_exit;
        bool confirm;
        bool game_runs;
        int questions;
    };
    const std::vector<Case> cases{
        {"window closed", {ev::WindowClosed{}}, true, true, false, 0},
        {"Escape, exit confirmed", {ev::KeyDown{"Escape", 41, 0}}, true, true, false, 1},
        {"Escape, exit declined", {ev::KeyDown{"Escape", 41, 0}}, true, false, true, 1},
        {"Escape with --no-escape-exit", {ev::KeyDown{"Escape", 41, 0}}, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SplashRun run;
        run.graphics->batches.push_back(c.batch);
        run.graphics->confirm_exit = c.confirm;
        run.game.options.escape_exit = c.escape_exit;
        // Long enough that only the event can end it early.
        run.game.options.splash.source = "SCREEN 640, 480\nDELAY 1500\n";
        const auto [code, err] = run.run();
        EXPECT_EQ(code, 0) << c.what;
        EXPECT_EQ(run.game_ran(), c.game_runs) << c.what;
        EXPECT_EQ(run.graphics->exit_questions, c.questions) << c.what;
        EXPECT_EQ(err.find(kComplete) != std::string::npos, c.game_runs) << c.what << ": " << err;
        if (!c.game_runs) {
            // No hand-over: the audio engine is shut down, the graphics engine left as it is.
            EXPECT_EQ(run.noted(), std::vector<std::string>{"audio Shutdown"}) << c.what;
        } else {
            // The Escape of the splash is not the game's.
            EXPECT_EQ(run.game.read("ran.txt"), "[]0") << c.what;
        }
    }
}

TEST(SplashEnd, ABrokenOrFailingSplashStillLetsTheGameStart) {
    {
        SplashRun run;
        run.game.options.splash.source = "SCREEN 640, 480\nIF THEN\n";
        const auto [code, err] = run.run();
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(run.game_ran());
        EXPECT_EQ(err.rfind("[veltoplayer] Splash parse error: ", 0), 0u) << err;
        EXPECT_NE(err.find("\n[veltoplayer] Skipping splash due to parse error\n"),
                  std::string::npos)
            << err;
        // Nothing ran, so nothing is reset: the game's window is the first.
        EXPECT_EQ(err.find(kComplete), std::string::npos) << err;
        EXPECT_TRUE(run.after_shutdown().empty());
        EXPECT_EQ(run.graphics->executed_of<gfxproto::CreateWindow>().size(), 1u);
    }
    {
        SplashRun run;
        run.game.options.splash.source = "SCREEN 640, 480\nX = 1 \\ 0\nDELAY 5000\n";
        const auto [code, err] = run.run();
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(run.game_ran());
        // The report is printed as any program's, and the hand-over follows.
        EXPECT_NE(err.find("divide by zero"), std::string::npos) << err;
        EXPECT_NE(err.find(kComplete), std::string::npos) << err;
    }
}

TEST(SplashEnd, APurchaseRequestIsAnsweredNotAvailable) {
    SplashRun run;
    const std::filesystem::path answer = run.game.folder() / "answer.txt";
    const std::string splash =
        "SUB ONPURCHASE(ID$, OK, MSG$)\n"
        "  SAVETEXT \"" +
        answer.string() +
        "\", ID$ + \"|\" + MSG$\n"
        "END SUB\n"
        "CALL EVENT ONPURCHASE() AS \"purchase\"\n"
        "SCREEN 640, 480\n"
        "PURCHASE NEW \"gold\"\n"
        "DELAY 300\n";
    run.game.options.splash.source = splash;
    EXPECT_EQ(run.run().first, 0);
    EXPECT_EQ(run.game.read("answer.txt"), "gold|In-app purchases not available");
}

TEST(SplashStart, WithoutADisplayOrWithNoSplashNothingOfTheSplashHappens) {
    struct Case {
        bool display;
        bool no_splash;
        std::string err;
    };
    const std::vector<Case> cases{
        // A terminal run says nothing about the splash.
        {false, false, "[native] Creating GpuRenderer...\n"},
        {true, true,
         "[veltoplayer] Splash skipped (--no-splash flag)\n[native] Creating GpuRenderer...\n"},
    };
    for (const Case& c : cases) {
        SplashRun run;
        run.services.display = c.display;
        run.game.options.no_splash = c.no_splash;
        const auto [code, err] = run.run();
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(run.game_ran());
        EXPECT_EQ(err, c.err);
        // The game's window is the first, and nothing is reset.
        EXPECT_EQ(run.graphics->executed_of<gfxproto::CreateWindow>().size(), 1u);
        EXPECT_TRUE(run.graphics->executed_of<gfxproto::Shutdown>().empty());
    }
}

TEST(SplashStart, ItsThreePhasesAreLappedWhenProfiling) {
    gfx::profiler_testing::set_profiling(true);
    gfx::profiler_testing::clear_startup_phases();
    SplashRun run;
    const int code = run.run().first;
    std::vector<std::string> names;
    // Work beside the program (the audio device's start) is recorded whenever it ends.
    for (const gfx::StartupPhase& phase : gfx::snapshot_startup_phases())
        if (phase.kind != gfx::PhaseKind::beside) names.push_back(phase.name);
    gfx::profiler_testing::set_profiling(false);
    gfx::profiler_testing::clear_startup_phases();
    EXPECT_EQ(code, 0);
    const auto at = std::find(names.begin(), names.end(), "pre_splash");
    ASSERT_NE(at, names.end());
    ASSERT_GE(names.end() - at, 3);
    EXPECT_EQ(*(at + 1), "splash_parse");
    EXPECT_EQ(*(at + 2), "splash_spawn");
}

// ---- the gate

TEST(SplashGate, OnceClosedNothingMoreReachesTheChannel) {
    gfxproto::GfxChannel::Ends channel = gfxproto::GfxChannel::create();
    auto gate = std::make_shared<SplashGate>();
    GatedChannel<GfxCommand, GfxEvent> end(gate, channel.interpreter);
    ASSERT_TRUE(end.send(gfxproto::Cls{}).ok());
    EXPECT_EQ(channel.host.drain_commands().size(), 1u);

    // A request that waits for its reply is inside the gate; closing drains it and so lets it go.
    Result<GfxEvent> waited = make_error("unset");
    std::thread waiter([&] { waited = end.send_blocking(gfxproto::BeginFrame{}); });
    channel.host.wait_for_work(std::chrono::seconds(5));
    EXPECT_TRUE(gate->close([&] { (void)channel.host.drain_requests(); },
                            std::chrono::milliseconds(2000), std::chrono::milliseconds(1)));
    waiter.join();
    EXPECT_FALSE(waited.ok());

    EXPECT_FALSE(end.send(gfxproto::Cls{}).ok());
    EXPECT_FALSE(end.send_blocking(gfxproto::BeginFrame{}).ok());
    EXPECT_FALSE(end.try_recv_event().ok());
    EXPECT_TRUE(channel.host.drain_commands().empty());
    EXPECT_TRUE(channel.host.drain_requests().empty());
}

TEST(SplashGate, ACallThatDoesNotLeaveInTimeIsReported) {
    // A send that the other side never lets go of until the test says so.
    class Stuck final : public gfxproto::GfxMessageChannel {
      public:
        Status send(GfxCommand) override {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            return ok_status();
        }
        Result<GfxEvent> send_blocking(GfxCommand) override { return make_error("no"); }
        Result<std::optional<GfxEvent>> try_recv_event() override {
            return std::optional<GfxEvent>{};
        }
        Result<GfxEvent> recv_event() override { return make_error("no"); }
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool release = false;
    };
    auto stuck = std::make_shared<Stuck>();
    auto gate = std::make_shared<SplashGate>();
    GatedChannel<GfxCommand, GfxEvent> end(gate, stuck);
    std::thread sender([&] { (void)end.send(gfxproto::Cls{}); });
    {
        std::unique_lock lock(stuck->mutex);
        stuck->changed.wait(lock, [&] { return stuck->entered; });
    }
    int drains = 0;
    EXPECT_FALSE(gate->close([&] { ++drains; }, std::chrono::milliseconds(50),
                             std::chrono::milliseconds(5)));
    EXPECT_GE(drains, 1);
    {
        std::lock_guard lock(stuck->mutex);
        stuck->release = true;
    }
    stuck->changed.notify_all();
    sender.join();
}

// ---- the built-in program

TEST(SplashProgram, TheBuiltInProgramParsesAndBuilds) {
    const SplashProgram splash = SplashProgram::embedded();
    ParseResult parsed = parse(Rule::program, splash.source);
    const auto* failure = std::get_if<ParseError>(&parsed);
    ASSERT_EQ(failure, nullptr) << failure->display();
    EXPECT_TRUE(ast::build_program(std::get<ParseTree>(parsed)).ok());
    EXPECT_EQ(splash.duration, 3.0);
    EXPECT_EQ(splash.skip_after, -1.0);
}

TEST(SplashProgram, TheBuiltInLogoIsA640By480RgbaPng) {
    const std::span<const std::uint8_t> png = SplashProgram::embedded().image;
    ASSERT_GE(png.size(), 33u);
    const auto big_endian = [&](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
               std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    };
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(big_endian(16), 640u);
    EXPECT_EQ(big_endian(20), 480u);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // RGBA
}

}  // namespace
}  // namespace velto::core
