/*
 * Brings a debug session from its first request to a game ready to run, and later tells the editor
 * how the run begins and ends. A loop on the calling thread hands requests to one handler until a
 * launch is held and configuration is done; the game is then located, its folder made the working
 * directory and its source loaded. The resulting session keeps the unread input, which a reader
 * thread later takes over with the same handler, so the two loops never call it at the same time.
 */
#include "veltocore/dap/dap_session.hpp"

#include <chrono>
#include <system_error>

#include "veltocore/preprocess/source_file.hpp"
#include "veltocore/start/game_source.hpp"

namespace velto::core::dap {
namespace {

// A failure told to the editor: the text as "output" on stderr, then "terminated".
SessionEnd fail(DapWriter& writer, std::string text) {
    writer.send_event("output", ordered_json{{"category", "stderr"}, {"output", text + "\n"}});
    writer.send_event("terminated");
    return SessionEnd::game_failed;
}

}  // namespace

std::string launch_game_folder(const LaunchArguments& launch) {
    if (launch.game_dir) return *launch.game_dir;
    const std::filesystem::path program(launch.program);
    // A root is its own parent_path(), so it has to be caught here. "games/pong/main.bas" gives
    // "games/pong", "/main.bas" gives "/", and "main.bas" has an empty parent and becomes "."
    // below.
    if (!program.has_relative_path()) return ".";  // empty, or a root
    const std::filesystem::path parent = program.parent_path();
    return parent.empty() ? "." : parent.string();
}

Result<LaunchedGame> locate_launched_game(const LaunchArguments& launch) {
    namespace fs = std::filesystem;
    LaunchedGame game{launch_game_folder(launch), {}};
    std::error_code ec;
    const fs::file_status status = fs::status(game.folder, ec);
    if (!fs::is_directory(status)) {
        const std::error_code why =
            fs::exists(status) ? std::make_error_code(std::errc::not_a_directory)
                               : std::make_error_code(std::errc::no_such_file_or_directory);
        return make_error("Failed to change to game directory " + game.folder + ": " +
                          why.message());
    }
    std::string named = fs::path(launch.program).filename().string();
    if (named.empty()) named = launch.program;
    // The fixed names come first, so the program's own name counts only when neither exists:
    // launching "pong/other.bas" with a "pong/main.bas" beside it starts main.bas.
    for (const std::string& name : {std::string("main.velto"), std::string("main.bas"), named}) {
        // An empty name would join to the folder itself, which exists, and be taken for a source.
        if (!name.empty() && path_exists((fs::path(game.folder) / name).string())) {
            game.entry = name;
            return game;
        }
    }
    return make_error("No main.velto or main.bas found in " + game.folder);
}

DapStart start_dap_session(DapInput input, std::shared_ptr<DapWriter> writer) {
    auto commands = std::make_shared<DebugCommandQueue>();
    auto client = std::make_shared<DapDebugClient>(writer, commands);
    auto handler = std::make_shared<DapRequestHandler>(
        commands, writer, client, [](const LaunchArguments& launch) -> Status {
            Result<LaunchedGame> game = locate_launched_game(launch);
            if (!game) return std::move(game).take_error();
            return ok_status();
        });

    std::optional<LaunchArguments> launch;
    while (!launch) {
        std::optional<DapRequest> request = read_dap_request(input, *writer);
        if (!request) return SessionEnd::input_ended;
        // Noted now because the request is moved into the handler next.
        const bool disconnect = request->command == "disconnect";
        handler->handle_request(std::move(*request));
        if (disconnect)
            return handler->launch_refused() ? SessionEnd::game_failed : SessionEnd::disconnected;
        // The launch and the end of configuration may come in either order; the loop goes on until
        // both are there.
        if (handler->configuration_done()) launch = handler->take_launch_arguments();
    }

    // Looked for again: the folder may have gone since the launch was answered.
    Result<LaunchedGame> game = locate_launched_game(*launch);
    if (!game) return fail(*writer, game.error());
    std::error_code ec;
    // Must precede load_program, whose entry name is relative to this folder. The directory is
    // then read back because the launch may give a relative folder such as ".", while the session
    // needs an absolute one.
    std::filesystem::current_path(game->folder, ec);
    std::filesystem::path here;
    if (!ec) here = std::filesystem::current_path(ec);
    if (ec)
        return fail(*writer,
                    "Failed to change to game directory " + game->folder + ": " + ec.message());

    auto mark = std::chrono::steady_clock::now();
    Result<ast::Program> program = load_program(game->entry, mark);
    if (!program) return fail(*writer, program.error());

    std::shared_ptr<Debugger> debugger = Debugger::with_client(client);
    // Read before the launch arguments are moved into the session.
    debugger->set_stop_on_entry(launch->stop_on_entry);
    return DapSession{
        std::move(program).value(), std::move(*launch), std::move(debugger), std::move(writer),
        std::move(handler),         std::move(client),  std::move(here),     std::move(input)};
}

void dap_session_thread_main(DapInput input, std::shared_ptr<DapRequestHandler> handler,
                             std::shared_ptr<DapWriter> writer) {
    for (;;) {
        std::optional<DapRequest> request = read_dap_request(input, *writer);
        if (!request) return;
        const bool disconnect = request->command == "disconnect";
        handler->handle_request(std::move(*request));
        if (disconnect) return;
    }
}

Result<PlayerThread> DapSession::spawn_reader() {
    if (!input) return make_error("DAP reader already consumed");
    // Shared, so that copies of the thread's callable refer to one input. The session gives its
    // input up before the thread starts: if the start fails, a second call is refused as well.
    auto taken = std::make_shared<DapInput>(std::move(*input));
    input.reset();
    // Captures the shared pointers and not `this`, so the reader does not depend on where the
    // session lives or for how long.
    Result<PlayerThread> thread = PlayerThread::start(
        "dap-reader", [taken, handler = handler, writer = writer, over = input_over]() mutable {
            dap_session_thread_main(std::move(*taken), std::move(handler), std::move(writer));
            over->store(true);
        });
    if (!thread) return make_error("Failed to spawn DAP reader thread: " + thread.error());
    return thread;
}

void DapSession::send_stopped() {
    if (!launch.stop_on_entry) return;
    // The debugger keeps the queries that follow for the entry stop it is about to make.
    client->mark_stopped();
    // Sent after mark_stopped, so that queries the editor makes in reply find the client already
    // marked.
    writer->send_event("stopped", ordered_json{{"reason", "entry"},
                                               {"description", "Paused on entry"},
                                               {"threadId", 1},
                                               {"allThreadsStopped", true}});
}

void DapSession::send_exited(std::int64_t exit_code) {
    // No thread answers from here on.
    client->mark_running();
    writer->send_event("terminated");
    writer->send_event("exited", ordered_json{{"exitCode", exit_code}});
}

}  // namespace velto::core::dap
