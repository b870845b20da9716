// The normal run of a game folder or cart, with the engines of a given PlayerServices: the
// executable's factory (player/engine_factory.cpp) makes them, tests hand in their own.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "veltocore/ast/program.hpp"
#include "veltocore/start/audio_startup.hpp"
#include "veltocore/start/game_interpreter.hpp"
#include "veltocore/start/host_loop.hpp"
#include "veltocore/start/player_options.hpp"
#include "veltocore/start/player_services.hpp"
#include "veltocore/start/splash_program.hpp"

namespace velto::core {

class Console;
class Debugger;

struct GameRunOptions {
    WindowSize window_size;
    bool fullscreen = false;
    bool escape_exit = true;
    bool no_splash = false;
    Console* console = nullptr;  // none: standard output and standard input
    // The program shown before the game (splash.hpp); the player's own unless a test gives one.
    SplashProgram splash = SplashProgram::embedded();
};

// The four channels between the interpreters and the host, each with its two ends.
struct RunChannels {
    gfxproto::GfxChannel::Ends graphics;
    audioproto::AudioChannel::Ends audio;
    system::SystemChannel::Ends system;
    VideoChannel::Ends video;

    [[nodiscard]] static RunChannels create();
};

// What one run holds on the main thread. Released in reverse order: the audio engine, then the
// graphics engine (which closes the window), then the channels.
struct GameRun {
    const GameRunOptions& options;
    const PlayerServices& services;
    RunChannels channels;
    std::filesystem::path game_folder;
    std::optional<std::string> game_name;  // becomes the window title
    std::unique_ptr<GraphicsEngine> engine_slot{};
    std::unique_ptr<AudioEngine> audio_engine{};
    // The audio engine while it starts beside the program; empty once `settled_audio` took it.
    std::unique_ptr<AudioStartup> audio_startup{};
    bool audio_begun = false;  // start_audio has run
    std::shared_ptr<PurchaseSender> purchases{};
    // A debugged run (--dap): the debugger the interpreter runs under, and what happens once
    // the interpreter thread has started, before the host loop.
    std::shared_ptr<Debugger> debugger{};
    std::function<void()> on_interpreter_started{};
    // A cart game's save folder: what the game writes goes there.
    std::optional<std::filesystem::path> save_folder{};
    // Ends the run when set by another thread (host_loop.hpp); none: not used.
    const std::atomic<bool>* end_request = nullptr;
    // What the program exited with, once run_with_music has returned.
    int program_exit_code = 0;
};

// Returns the process exit code: the program's own once the game ran (1 after a runtime error),
// 1 after a start-up error (printed).
int run_game(const std::string& game_path, const GameRunOptions& options,
             const PlayerServices& services);

// The run's audio engine from the services: when the sound device cannot be opened, one warning
// under `tag` and the silent engine, whose sounds take their time without being heard; none when
// the services make no audio engine at all.
[[nodiscard]] std::unique_ptr<AudioEngine> start_audio_engine(const PlayerServices& services,
                                                              std::string_view tag);

// Starts the video service thread (detached). Fails with the whole error line when the thread
// cannot be created.
[[nodiscard]] Status start_video_service(GameRun& run);

// Starts the audio engine, once per run: it opens its device and loads the game's music bank
// beside the program (a failure of audio only warns). Called once the program's thread runs.
void start_audio(GameRun& run);

// The run's audio engine once its start has finished (waiting for it): null without audio.
AudioEngine* settled_audio(GameRun& run);

// What the host loop serving that interpreter thread takes from the run: its host ends, engines,
// window options, purchase client and console.
[[nodiscard]] HostLoopParts host_loop_parts(GameRun& run, StartedInterpreter started);

// Hands the audio engine Shutdown and lets go of it; with `audio_shutdown_in_background` the
// window is closed first and the shutdown runs on a thread that the process does not wait for.
void finish_audio(GameRun& run);

// Loads the music bank, starts the interpreter thread on the program and serves it with the host
// loop until the run ends; then shuts the audio engine down. Returns the program's exit code.
int run_with_music(GameRun& run, ast::Program program);

// A store endpoint as the log shows it: without user name, password, query or fragment.
[[nodiscard]] std::string endpoint_for_log(std::string_view endpoint);

}  // namespace velto::core
