// A debug adapter session: `start_dap_session` serves the editor's configuration requests until
// it has both launched and finished configuring, then prepares the launched game (its folder
// becomes the working directory; its main source is preprocessed, parsed and built) and the
// debugger it will run under. Failures are told to the editor as an "output" and a
// "terminated" event. The session then starts the request reader thread and sends the entry
// stop and the end events of the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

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

    // Starts the "dap-reader" thread on the rest of the input; it ends with the input, an
    // undecodable request or after "disconnect". Fails when the input was taken already or the
    // thread cannot be created.
    [[nodiscard]] Result<PlayerThread> spawn_reader();
    // The entry stop, when the launch asked for one.
    void send_stopped();
    // "terminated", then "exited" with the code.
    void send_exited(std::int64_t exit_code);
};

// Reads requests from `input` and writes to `writer` until the game is launched; none when the
// input ended first or the game could not be prepared.
[[nodiscard]] std::optional<DapSession> start_dap_session(DapInput input,
                                                          std::shared_ptr<DapWriter> writer);

// The reader thread's body: requests until the input ends or "disconnect" has been handled.
void dap_session_thread_main(DapInput input, std::shared_ptr<DapRequestHandler> handler);

// The folder the launch names: gameDir, else the program's parent folder ("." for none).
[[nodiscard]] std::string launch_game_folder(const LaunchArguments& launch);

}  // namespace velto::core::dap
