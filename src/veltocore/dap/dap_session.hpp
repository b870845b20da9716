// A debug adapter session: `start_dap_session` serves the editor's configuration requests until
// it has both launched and finished configuring, then prepares the launched game (its folder
// becomes the working directory; its main source is preprocessed, parsed and built) and the
// debugger it will run under. A launch of a game that is not there is refused in its response;
// a game that does not preprocess or parse is told to the editor as an "output" and a
// "terminated" event. The session then starts the request reader thread and sends the entry
// stop and the end events of the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "veltobase/result.hpp"
#include "veltocore/ast/program.hpp"
#include "veltocore/dap/dap_debug_client.hpp"
#include "veltocore/dap/dap_request_handler.hpp"
#include "veltocore/dap/dap_transport.hpp"
#include "veltocore/debug/debugger.hpp"
#include "veltocore/start/player_threads.hpp"

namespace velto::core::dap {

struct DapSession {
    ast::Program program;
    LaunchArguments launch;
    std::shared_ptr<Debugger> debugger;
    std::shared_ptr<DapWriter> writer;
    std::shared_ptr<DapRequestHandler> handler;
    std::shared_ptr<DapDebugClient> client;
    // The game folder, absolute; the game's files stay inside it.
    std::filesystem::path game_folder;
    std::optional<DapInput> input;  // until spawn_reader takes it
    // Set when the reader thread has ended: the editor disconnected or went away, and the run
    // ends with it.
    std::shared_ptr<std::atomic<bool>> input_over = std::make_shared<std::atomic<bool>>(false);

    // Starts the "dap-reader" thread on the rest of the input; it ends with the input, an
    // undecodable request or after "disconnect". Fails when the input was taken already or the
    // thread cannot be created.
    [[nodiscard]] Result<PlayerThread> spawn_reader();
    // The entry stop, when the launch asked for one.
    void send_stopped();
    // "terminated", then "exited" with the code.
    void send_exited(std::int64_t exit_code);
};

// Why a session ended before its game started.
enum class SessionEnd : std::uint8_t {
    input_ended,   // the input ended, or could not be read on, before a game was launched
    disconnected,  // the editor disconnected without launching a game: a clean end
    game_failed,   // the launched game could not be prepared, or its launch was refused
};

using DapStart = std::variant<DapSession, SessionEnd>;

// Reads requests from `input` and writes to `writer` until the game is launched and prepared.
[[nodiscard]] DapStart start_dap_session(DapInput input, std::shared_ptr<DapWriter> writer);

// The reader thread's body: requests until the input ends or "disconnect" has been handled.
void dap_session_thread_main(DapInput input, std::shared_ptr<DapRequestHandler> handler,
                             std::shared_ptr<DapWriter> writer);

// The folder the launch names: gameDir, else the program's parent folder; the current folder
// (".") when the program is a bare file name or has no parent at all.
[[nodiscard]] std::string launch_game_folder(const LaunchArguments& launch);

// The game a launch names: its folder, and the main source in it ("main.velto", else
// "main.bas", else the program's own file name).
struct LaunchedGame {
    std::string folder;
    std::string entry;  // relative to the folder
};
// Fails with the message the editor is given: the folder or the main source is not there.
[[nodiscard]] Result<LaunchedGame> locate_launched_game(const LaunchArguments& launch);

}  // namespace velto::core::dap
