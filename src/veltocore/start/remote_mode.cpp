// `--remote <url>`: the game runs locally while it takes part in a multiplayer room. The game is
// prepared as for a normal run (a cart extracted into a private folder that goes on every way
// out, file access confined to the game folder), then the room client connects, sends "ready"
// and waits for "net_joined"; the networked interpreter, the NetState sync thread and the host
// loop, which also sends every input event to the server, then run the game. There is no splash,
// video service or store in this mode. Start-up failures print one line and give exit code 1
// (2 when the game folder cannot be entered); each wait of the join has kRoomWait. A run that
// started gives 0, or 1 when the server went other than by a normal close.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "veltobase/log.hpp"
#include "veltobase/quoted_text.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/eval/state/error_report.hpp"
#include "veltocore/files/cart_reader.hpp"
#include "veltocore/net/net_state.hpp"
#include "veltocore/net/net_sync.hpp"
#include "veltocore/net/room_client.hpp"
#include "veltocore/net/room_config.hpp"
#include "veltocore/net/room_join.hpp"
#include "veltocore/start/game_interpreter.hpp"
#include "veltocore/start/game_source.hpp"
#include "veltocore/start/game_start.hpp"
#include "veltocore/start/host_loop.hpp"
#include "veltocore/start/modes.hpp"
#include "veltocore/start/stop_signals.hpp"

namespace velto::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTag = "[remote]";

int failed(const std::string& line, int code = 1) {
    log::raw(line + "\n");
    return code;
}

struct RemoteGame {
    std::optional<ExtractionFolder> extracted;
    std::optional<FolderRemovedOnAbort> removed_on_abort;
    fs::path folder;
    std::optional<fs::path> save_folder;
};

Result<RemoteGame> open_remote_game(const std::string& game_path) {
    RemoteGame game;
    const std::string shown = quoted_text(game_path);
    if (!is_cart_path(game_path)) {
        std::error_code ec;
        if (!fs::is_directory(game_path, ec))
            return make_error("Error: " + shown + " is not a directory or veltocart file");
        game.folder = game_path;
        return game;
    }
    log::line(kTag, "Extracting VeltoCart...");
    Result<CartReader> cart = CartReader::open(game_path);
    if (!cart) return make_error("Error: Failed to open VeltoCart " + shown + ": " + cart.error());
    Result<ExtractionFolder> folder = ExtractionFolder::create();
    if (!folder) return make_error("Error: Failed to create temp dir: " + folder.error());
    game.folder = folder->path();
    game.extracted.emplace(std::move(folder).value());
    game.removed_on_abort.emplace(game.folder);
    if (Status extracted = cart->extract_all(game.folder); !extracted)
        return make_error("Error: Failed to extract VeltoCart: " + extracted.error());
    game.save_folder = cart_save_folder(cart->manifest());
    return game;
}

// "music.vbm" goes to the audio engine; in this mode a bank that cannot be read or loaded is
// passed over silently.
void load_music_quietly(AudioEngine* audio) {
    if (audio == nullptr) return;
    std::ifstream in("music.vbm", std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return;
    (void)audio->handle_command(audioproto::LoadMusicBank{text.str()});
}

bool stop_signalled() {
    return stop_signal_received() != 0;
}

// A server that goes ends the run: a normal close (1000) as END does, with its line; any other
// end as a runtime error does, its report being that line (the host shows it, and the run's
// exit status becomes 1).
DisconnectHandler lost_server_handler(std::shared_ptr<system::SystemMessageChannel> system,
                                      std::shared_ptr<std::atomic<bool>> lost) {
    return [system = std::move(system), lost = std::move(lost)](const remote::Disconnected& end) {
        const std::string line = disconnect_line(end);
        if (end.normal()) {
            log::raw(line + "\n");
            return;
        }
        lost->store(true);
        ErrorReport report;
        report.message = line.substr(kTag.size() + 1);
        report.friendly_message = line;
        (void)system->send(system::RuntimeError{std::move(report)});
        (void)system->send(system::Exit{1});
    };
}

}  // namespace

int run_remote_mode(const PlayerOptions& options, const PlayerServices& services) {
    // As in a normal run, Ctrl-C, a kill or a closed terminal stop the run in order.
    if (Status signals = install_stop_signals(); !signals)
        log::warning(kTag, "Failed to handle stop signals: " + signals.error());
    // Declared first, so that a cart's extraction folder goes last, on every way out.
    Result<RemoteGame> game = open_remote_game(options.game_path.value_or(""));
    if (!game) return failed(game.error());
    std::error_code ec;
    fs::current_path(game->folder, ec);
    const fs::path folder = ec ? fs::path() : fs::current_path(ec);
    if (ec)
        return failed(
            "Error: Cannot cd to " + quoted_text(game->folder.string()) + ": " + ec.message(), 2);
    Result<std::string> entry = find_entry_file(game->folder);
    if (!entry) return failed(entry.error());
    auto mark = std::chrono::steady_clock::now();
    Result<ast::Program> program = load_program(*entry, mark);
    if (!program) return failed(program.error());
    log::line(kTag, "Program loaded and parsed");

    log::line(kTag, "Connecting to server: " + *options.remote_url);
    Result<std::unique_ptr<RemoteClient>> client = RemoteClient::connect(
        *options.remote_url, options.token, options.player_name, kRoomWait, stop_signalled);
    // A stop signal during the attempt ends the run as the signal ends any run.
    if (!client && stop_signalled()) return 0;
    if (!client) return failed("Error: Failed to connect to server: " + client.error());
    (*client)->send_ready();
    const JoinOutcome outcome =
        wait_for_join(**client, room_url_for_log(*options.remote_url), kRoomWait, stop_signalled);
    switch (outcome.kind) {
        case JoinOutcome::Kind::Joined:
            break;
        case JoinOutcome::Kind::Failed:
            return 1;
        case JoinOutcome::Kind::Stopped:
            return 0;
    }
    const room::Joined joined = outcome.joined;
    log::line(kTag, "Joined as slot " + std::to_string(joined.slot) + " (max " +
                        std::to_string(joined.max_players) + ")");

    RunChannels channels = RunChannels::create();
    std::unique_ptr<AudioEngine> audio = start_audio_engine(services, kTag);
    load_music_quietly(audio.get());

    auto net = std::make_shared<NetState>(remote_room_config(*program, joined.max_players));
    net->add_player(joined.slot, options.player_name.value_or("Player"));

    const InterpreterEnds ends{channels.graphics.interpreter, channels.audio.interpreter,
                               channels.system.interpreter, nullptr};
    Result<StartedInterpreter> started =
        start_game_interpreter(std::move(program).value(), ends, folder, nullptr,
                               NetworkedRun{net, joined.slot}, std::nullopt, game->save_folder);
    if (!started) {
        if (audio) (void)audio->handle_command(audioproto::Shutdown{});
        return failed("Error: Failed to start the interpreter thread: " + started.error());
    }
    const std::shared_ptr<std::atomic<bool>> stop = started->stop;
    const auto lost = std::make_shared<std::atomic<bool>>(false);
    ws::WebSocketSender outgoing = (*client)->outgoing();
    Result<PlayerThread> sync = PlayerThread::start(
        "NetState sync",
        [client = std::shared_ptr<RemoteClient>(std::move(client).value()), stop, net,
         on_disconnect = lost_server_handler(channels.system.interpreter, lost)] {
            run_netstate_sync(*client, *stop, *net, on_disconnect);
        });
    if (!sync) {
        stop->store(true);
        log::raw("Error: Failed to start the NetState sync thread: " + sync.error() + "\n");
    } else {
        log::line(kTag, "Local interpreter started with NetState sync");
    }

    std::unique_ptr<GraphicsEngine> engine_slot;
    const HostLoopEnd end =
        host_loop(HostLoopParts{.graphics = channels.graphics.host,
                                .audio = channels.audio.host,
                                .system = channels.system.host,
                                .engine_slot = engine_slot,
                                .audio_engine = audio.get(),
                                .interpreter_thread = std::move(started->thread),
                                .stop = started->stop,
                                .window_size = options.window_size,
                                .fullscreen = options.fullscreen,
                                .escape_exit = options.escape_exit,
                                .purchases = nullptr,
                                .remote =
                                    [outgoing](std::vector<std::uint8_t> frame) {
                                        (void)outgoing.send_binary(std::move(frame));
                                    },
                                .create_graphics_engine = services.create_graphics_engine,
                                .console = nullptr});
    // The sync thread ends within a few milliseconds of the flag and closes the connection.
    stop->store(true);
    if (sync) (void)sync->join();
    if (audio) (void)audio->handle_command(audioproto::Shutdown{});
    // A lost server ends the run as an error whatever the program was doing.
    return lost->load() ? 1 : end.exit_code;
}

}  // namespace velto::core
