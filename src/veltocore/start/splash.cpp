#include "veltocore/start/splash.hpp"

#include <thread>

#include "veltobase/log.hpp"
#include "veltocore/ast/build.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/files/sandbox_file_access.hpp"
#include "veltocore/files/vfs_overlay_file_access.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltocore/start/game_interpreter.hpp"
#include "veltocore/start/run_shutdown.hpp"
#include "veltocore/start/splash_gate.hpp"
#include "veltocore/start/startup_phases.hpp"
#include "veltogfx_protocol/default_palette.hpp"

namespace velto::core {
namespace {

constexpr std::string_view kTag = "[veltoplayer]";
// The version text the splash shows; the same as the VERSION$ of every program.
constexpr std::string_view kSplashVersion = "1.26.1";

std::shared_ptr<FileAccess> splash_files(const SplashProgram& splash) {
    // The splash is the player's own code: its other paths are not confined to a game folder.
    VfsFileTable files;
    files.emplace("splash.png", Bytes(splash.image.begin(), splash.image.end()));
    return std::make_shared<VfsOverlayFileAccess>(std::move(files),
                                                  std::make_shared<SandboxFileAccess>());
}

// Everything still queued on the channels, dropped unanswered: a dropped request closes its reply
// slot, so a sender waiting for it goes on.
void drop_leftovers(RunChannels& channels) {
    (void)channels.graphics.host.drain_commands();
    (void)channels.graphics.host.drain_requests();
    (void)channels.audio.host.drain_commands();
    (void)channels.audio.host.drain_requests();
    (void)channels.system.host.drain_commands();
    (void)channels.system.host.drain_requests();
}

// Waits, dropping what arrives, until no thread of the splash runs any more (the thread that ran
// the program has been joined or detached by the host loop); false when the time is up first.
bool wait_for_splash_threads(Interpreter& splash, const std::function<void()>& drop,
                             std::chrono::steady_clock::time_point until) {
    while (splash.schedule().procedures.running() != 0) {
        if (std::chrono::steady_clock::now() >= until) return false;
        drop();
        std::this_thread::sleep_for(kFinalDrainStep);
    }
    return true;
}

// The engine as the game finds it: Shutdown frees what the splash loaded and drew, and the
// palette and the sprites, which Shutdown keeps, go back to where a new engine starts.
void reset_engine(GraphicsEngine& engine, const SpriteWorld& splash_sprites) {
    (void)engine.handle_command(gfxproto::Shutdown{});
    const gfxproto::PaletteTable& table = gfxproto::kDefaultPalette;
    for (std::size_t index = 0; index < table.size(); ++index) {
        const gfxproto::PaletteRgba& colour = table[index];
        (void)engine.handle_command(gfxproto::SetPalette{static_cast<std::uint8_t>(index), colour.r,
                                                         colour.g, colour.b, colour.a});
    }
    for (int layer = 0; layer <= 255; ++layer)
        for (std::uint16_t id : splash_sprites.sprites_on_layer(static_cast<std::uint8_t>(layer)))
            (void)engine.handle_command(gfxproto::DisableSprite{id});
}

// The hand-over after a splash that did not end the run. The gate closes first, so that nothing
// the splash's threads still send can arrive after the channels have been drained.
void hand_over(GameRun& run, SplashGate& gate, Interpreter& splash) {
    splash.request_stop();
    const auto drop = [&run] { drop_leftovers(run.channels); };
    const auto until = std::chrono::steady_clock::now() + kSplashThreadsLimit;
    const bool idle = gate.close(drop, kSplashThreadsLimit, kFinalDrainStep);
    if (!wait_for_splash_threads(splash, drop, until) || !idle) {
        log::warning(kTag, "The splash's threads did not end in time");
        note_thread_left_running();
    }
    if (GraphicsEngine* engine = run.engine_slot.get())
        reset_engine(*engine, *splash.shared().sprites);
    if (AudioEngine* audio = settled_audio(run)) (void)audio->handle_command(audioproto::StopAll{});
    drop_leftovers(run.channels);
    reset_input_state();
    log::line(kTag, "Splash complete, starting game");
}

}  // namespace

bool splash_host_loop(HostLoopParts parts) {
    parts.purchases = nullptr;
    parts.remote = {};
    parts.error_screen = false;  // the game starts without its splash
    return host_loop(std::move(parts)).closed;
}

SplashResult run_splash(GameRun& run, std::chrono::steady_clock::time_point& mark) {
    const SplashProgram& splash = run.options.splash;
    lap_startup_phase(mark, "pre_splash");

    // The splash talks to the game's channels through a gate that the hand-over closes.
    const auto gate = std::make_shared<SplashGate>();
    InterpreterOptions options = interpreter_options(gated_ends(
        gate, InterpreterEnds{run.channels.graphics.interpreter, run.channels.audio.interpreter,
                              run.channels.system.interpreter, run.channels.video.interpreter}));
    options.file_access = splash_files(splash);
    std::shared_ptr<Interpreter> interpreter = Interpreter::create(std::move(options));
    if (run.game_name) interpreter->graphics_bus().set_window_title(*run.game_name);
    interpreter->assign_variable("SPLASHDURATION", Value::from_float(splash.duration));
    interpreter->assign_variable("SPLASHSKIPAFTER", Value::from_float(splash.skip_after));
    interpreter->assign_variable("VERSION$", Value::from_text(kSplashVersion));

    ParseResult parsed = parse(Rule::program, splash.source);
    if (const auto* failure = std::get_if<ParseError>(&parsed)) {
        log::line(kTag, "Splash parse error: " + failure->display());
        log::line(kTag, "Skipping splash due to parse error");
        return SplashResult::go_on;
    }
    Result<ast::Program> program = ast::build_program(std::get<ParseTree>(parsed));
    if (!program) {
        log::line(kTag, "Splash parse error: " + program.error());
        log::line(kTag, "Skipping splash due to parse error");
        return SplashResult::go_on;
    }
    lap_startup_phase(mark, "splash_parse");

    Result<StartedInterpreter> started =
        start_interpreter_thread("splash interpreter", std::move(program).value(), interpreter);
    if (!started) {
        // The game can start without its splash.
        log::warning(kTag, "Failed to start the splash: " + started.error());
        return SplashResult::go_on;
    }
    lap_startup_phase(mark, "splash_spawn");
    start_audio(run);  // beside the splash

    // The purchase client, if any, is the game's: the splash never reaches it.
    const bool closed = splash_host_loop(host_loop_parts(run, std::move(started).value()));
    if (closed) {
        finish_audio(run);
        return SplashResult::end_run;
    }
    hand_over(run, *gate, *interpreter);
    return SplashResult::go_on;
}

}  // namespace velto::core
