// The normal run: a game folder or cart becomes a running game. The game is prepared on the main
// thread (game_source.hpp), the channels, the video service thread and the audio engine are
// made, the interpreter thread runs the program and the host loop serves it until the run ends.
// Start-up errors print one "Error: " line and give exit code 1; a run that started gives the
// program's own exit code: 1 after a runtime error, 0 when it ended normally or was closed.
// Everything the run made, a cart's extraction folder included, is released before run_game
// returns, on every path.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "veltobase/log.hpp"
#include "veltocore/start/game_interpreter.hpp"
#include "veltocore/start/game_source.hpp"
#include "veltocore/start/game_start.hpp"
#include "veltocore/start/host_loop.hpp"
#include "veltocore/start/modes.hpp"
#include "veltocore/start/player_services.hpp"
#include "veltocore/start/splash.hpp"
#include "veltocore/start/startup_phases.hpp"
#include "veltocore/start/stop_signals.hpp"

namespace velto::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTag = "[veltoplayer]";

int start_failed(const std::string& line) {
    log::raw(line + "\n");
    return 1;
}

Result<std::string> read_text_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return make_error("Cannot open " + path.string() + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return make_error("Cannot read " + path.string());
    return text.str();
}

bool entry_exists(const char* name) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(name, ec)) && !ec;
}

// The store setup of "iap.json", when the game has one and this build has a store.
std::optional<StoreSetup> read_store_setup(StoreServices* store) {
    if (store == nullptr || !entry_exists("iap.json")) return std::nullopt;
    Result<std::string> text = read_text_file("iap.json");
    if (!text) {
        log::warning(kTag, "Failed to read iap.json: " + text.error());
        return std::nullopt;
    }
    Result<StoreSetup> setup = store->configure(*text);
    if (!setup) {
        log::warning(kTag, "Failed to parse iap.json: " + setup.error());
        return std::nullopt;
    }
    log::line(kTag, "IAP config loaded, platform: Desktop");
    const std::optional<StoreProvider> provider = setup->desktop_provider;
    if (!provider) {
        log::line(kTag, "No IAP provider configured for platform Desktop");
    } else {
        log::line(kTag, "IAP provider: " + std::string(provider_name(*provider)));
        if (*provider == StoreProvider::IapServer && setup->server_endpoint)
            log::line(kTag, "IAP Server endpoint configured");
        if (*provider == StoreProvider::Apple || *provider == StoreProvider::Google) {
            const std::size_t count = store->serve_local_products();
            log::line(kTag, "Loaded " + std::to_string(count) + " products for " +
                                std::string(provider_name(*provider)));
        }
    }
    return std::move(setup).value();
}

// The Apple and Google stores have no client on a desktop: their products show, and every
// request fails, saying so.
class UnavailableStore final : public PurchaseSender {
  public:
    explicit UnavailableStore(StoreProvider provider)
        : reason_(std::string(provider == StoreProvider::Apple ? "The Apple" : "The Google Play") +
                  " store is not available here") {}
    bool send(IapCommand command, StoreAnswer answer) override {
        if (answer) answer(store_failure(command, reason_));
        return true;
    }

  private:
    std::string reason_;
};

std::shared_ptr<PurchaseSender> start_purchase_client(StoreServices* store,
                                                      const std::optional<StoreSetup>& setup,
                                                      system::SystemHost& system_host) {
    if (setup && setup->desktop_provider && *setup->desktop_provider != StoreProvider::IapServer)
        return std::make_shared<UnavailableStore>(*setup->desktop_provider);
    if (!setup || setup->desktop_provider != StoreProvider::IapServer) return nullptr;
    if (!setup->server_endpoint) {
        log::warning(kTag, "IAP Server provider configured but no endpoint");
        return nullptr;
    }
    log::line(kTag,
              "Spawning IAP client for endpoint: " + endpoint_for_log(*setup->server_endpoint));
    return store->spawn_client(*setup->server_endpoint, system::event_sink(system_host));
}

// The game's music bank goes straight to the audio engine, before any host loop runs.
void load_music_bank(AudioEngine* audio) {
    if (audio == nullptr || !entry_exists("music.vbm")) return;
    Result<std::string> text = read_text_file("music.vbm");
    if (!text) {
        log::warning(kTag, "Failed to read music.vbm: " + text.error());
        return;
    }
    AudioEngine::Outcome outcome =
        audio->handle_command(audioproto::LoadMusicBank{std::move(text).value()});
    if (outcome.reply) {
        if (const auto* error = std::get_if<audioproto::event::Error>(&*outcome.reply)) {
            log::warning(kTag, "Failed to load music.vbm: " + error->message);
            return;
        }
    }
    log::line(kTag, "Loaded music.vbm");
}

void shut_down_audio(AudioEngine* audio) {
    if (audio != nullptr) (void)audio->handle_command(audioproto::Shutdown{});
}

}  // namespace

AudioEngine* settled_audio(GameRun& run) {
    if (run.audio_startup) {
        run.audio_engine = run.audio_startup->take();
        run.audio_startup.reset();
    }
    return run.audio_engine.get();
}

void finish_audio(GameRun& run) {
    if (settled_audio(run) == nullptr) return;
    if (!run.services.audio_shutdown_in_background) {
        shut_down_audio(run.audio_engine.get());
        return;
    }
    // The window closes first, so that the main thread makes no SDL call beside the shutdown.
    run.engine_slot.reset();
    auto engine = std::shared_ptr<AudioEngine>(std::move(run.audio_engine));
    Result<PlayerThread> closing =
        PlayerThread::start("audio shutdown", [engine] { shut_down_audio(engine.get()); });
    if (!closing) {
        shut_down_audio(engine.get());
        return;
    }
    closing->detach();
    // The process then ends without its static destructors (finish_process).
    note_thread_left_running();
}

system::SystemEvent store_failure(const IapCommand& command, std::string reason) {
    if (const auto* purchase = std::get_if<iap::Purchase>(&command))
        return system::PurchaseResult{false, std::move(reason), purchase->product_id};
    if (std::holds_alternative<iap::Restore>(command))
        return system::RestoreResult{false, std::move(reason), {}};
    if (std::holds_alternative<iap::Login>(command))
        return system::LoginResult{false, std::nullopt, std::move(reason)};
    return system::LogoutResult{false};
}

std::string_view provider_name(StoreProvider provider) {
    switch (provider) {
        case StoreProvider::Apple:
            return "Apple";
        case StoreProvider::Google:
            return "Google";
        case StoreProvider::IapServer:
            return "IapServer";
    }
    return "IapServer";
}

std::string endpoint_for_log(std::string_view endpoint) {
    // Credentials in the authority and the query stay out of the log.
    std::string shown(endpoint.substr(0, endpoint.find_first_of("?#")));
    const std::size_t scheme = shown.find("://");
    const std::size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t path = shown.find('/', authority);
    const std::size_t at = shown.rfind('@', path == std::string::npos ? shown.size() : path);
    if (at != std::string::npos && at >= authority) shown.erase(authority, at + 1 - authority);
    return shown;
}

RunChannels RunChannels::create() {
    return RunChannels{gfxproto::GfxChannel::create(), audioproto::AudioChannel::create(),
                       system::SystemChannel::create(), VideoChannel::create()};
}

HostLoopParts host_loop_parts(GameRun& run, StartedInterpreter started) {
    return HostLoopParts{.graphics = run.channels.graphics.host,
                         .audio = run.channels.audio.host,
                         .system = run.channels.system.host,
                         .engine_slot = run.engine_slot,
                         .audio_engine = run.audio_engine.get(),
                         .audio_startup = run.audio_startup.get(),
                         .interpreter_thread = std::move(started.thread),
                         .stop = std::move(started.stop),
                         .window_size = run.options.window_size,
                         .fullscreen = run.options.fullscreen,
                         .escape_exit = run.options.escape_exit,
                         .purchases = run.purchases,
                         .remote = {},
                         .create_graphics_engine = run.services.create_graphics_engine,
                         .console = run.options.console,
                         .end_request = run.end_request,
                         // A debugged run's editor shows the error itself.
                         .error_screen = run.debugger == nullptr};
}

int run_with_music(GameRun& run, ast::Program program) {
    const InterpreterEnds ends{run.channels.graphics.interpreter, run.channels.audio.interpreter,
                               run.channels.system.interpreter, run.channels.video.interpreter};
    if (run.game_name) {
        // Every window the game makes from now on carries the game's name.
        (void)run.channels.graphics.interpreter->send(gfxproto::SetWindowTitle{*run.game_name});
    }
    Result<StartedInterpreter> started =
        start_game_interpreter(std::move(program), ends, run.game_folder, run.debugger,
                               std::nullopt, run.game_name, run.save_folder);
    if (!started) {
        finish_audio(run);
        return start_failed("Error: Failed to start the interpreter thread: " + started.error());
    }
    // Only now: the device's libraries load under the loader's lock, which a thread start waits
    // for.
    start_audio(run);
    if (run.on_interpreter_started) run.on_interpreter_started();

    const HostLoopEnd end = host_loop(host_loop_parts(run, std::move(started).value()));
    run.program_exit_code = end.exit_code;
    finish_audio(run);
    // Releasing the sender closes the purchase client's queue.
    run.purchases.reset();
    return end.exit_code;
}

std::unique_ptr<AudioEngine> start_audio_engine(const PlayerServices& services,
                                                std::string_view tag) {
    return make_audio_engine(services.create_audio_engine, tag);
}

Status start_video_service(GameRun& run) {
    Result<PlayerThread> video = PlayerThread::start(
        "video service",
        [service = std::make_shared<VideoServiceEndpoint>(std::move(run.channels.video.host)),
         graphics = std::shared_ptr<gfxproto::GfxMessageChannel>(run.channels.graphics.interpreter),
         audio = std::shared_ptr<audioproto::AudioMessageChannel>(run.channels.audio.interpreter),
         body = run.services.run_video_service]() {
            if (body) body(std::move(*service), graphics, audio);
        });
    if (!video) return make_error("Error: Failed to start the video service: " + video.error());
    video->detach();  // it serves the video channel until the process ends
    return ok_status();
}

void start_audio(GameRun& run) {
    if (run.audio_begun) return;
    run.audio_begun = true;
    if (!run.services.create_audio_engine) return;
    // The device and the music bank are ready before any audio command is served: the host
    // loop leaves the audio channel alone until then.
    run.audio_startup = AudioStartup::start(
        [create = run.services.create_audio_engine] {
            const auto start = std::chrono::steady_clock::now();
            Result<std::unique_ptr<AudioEngine>> made = create();
            record_startup_phase(
                "audio_device",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count(),
                gfx::PhaseKind::beside);
            return made;
        },
        [](AudioEngine& engine) { load_music_bank(&engine); });
}

int run_game(const std::string& game_path, const GameRunOptions& options,
             const PlayerServices& services) {
    auto mark = std::chrono::steady_clock::now();

    // Declared first, so that a cart's extraction folder goes last, on every way out.
    Result<GameFolder> game = open_game_folder(game_path, mark);
    if (!game) return start_failed(game.error());
    Result<fs::path> folder = enter_game_folder(game->folder);
    if (!folder) return start_failed(folder.error());
    Result<std::string> entry = find_entry_file(game->folder);
    if (!entry) return start_failed(entry.error());
    const std::optional<StoreSetup> store_setup = read_store_setup(services.store.get());
    Result<ast::Program> program = load_program(*entry, mark);
    if (!program) return start_failed(program.error());
    // Stopped while the game was being prepared: nothing of it runs.
    if (stop_signal_received() != 0) return 0;

    GameRun run{options, services, RunChannels::create(), *folder, game->game_name};
    run.save_folder = game->save_folder;
    if (Status started = start_video_service(run); !started) return start_failed(started.error());
    lap_startup_phase(mark, "video_start");
    run.purchases =
        start_purchase_client(services.store.get(), store_setup, run.channels.system.host);

    if (options.no_splash) {
        log::line(kTag, "Splash skipped (--no-splash flag)");
    } else if (!services.display) {
        // A terminal run: the splash would only fail to open its window.
        log::info("veltoplayer", "Splash skipped: no display");
    } else if (run_splash(run, mark) == SplashResult::end_run) {
        return 0;
    }
    return run_with_music(run, std::move(program).value());
}

}  // namespace velto::core
