#include "veltocore/start/game_interpreter.hpp"

#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/eval/walker/program_thread.hpp"

namespace velto::core {
namespace {

// Runs the program to its end: its BASIC threads and timers stopped and waited for, the files it
// left open written. The program tree goes with the thread, unless a BASIC thread did not end in
// time: that thread still reads its statements from it, so the tree is kept for the life of the
// process, and the process must not run its static destructors under that thread.
void interpreter_thread_body(ast::Program program, std::shared_ptr<Interpreter> interpreter) {
    auto kept = std::make_unique<ast::Program>(std::move(program));
    if (!run_program_to_end(*kept, *interpreter)) {
        (void)kept.release();
        note_thread_left_running();
    }
    interpreter.reset();
}

}  // namespace

InterpreterOptions interpreter_options(const InterpreterEnds& ends) {
    InterpreterOptions options;
    options.graphics_channel = ends.graphics;
    options.audio_channel = ends.audio;
    // Exits, runtime-error reports and purchase requests go straight to the host.
    options.system = ends.system;
    if (ends.video) options.video_channel = VideoChannelHandle(ends.video);
    return options;
}

Result<StartedInterpreter> start_interpreter_thread(std::string name, ast::Program program,
                                                    std::shared_ptr<Interpreter> interpreter) {
    // The host holds the flag through the interpreter, which then outlives its thread until the
    // host lets go of the flag.
    std::shared_ptr<std::atomic<bool>> stop(interpreter, &interpreter->shared().stop);
    Result<PlayerThread> thread = PlayerThread::start(
        std::move(name),
        [program = std::move(program), interpreter = std::move(interpreter)]() mutable {
            interpreter_thread_body(std::move(program), std::move(interpreter));
        },
        kInterpreterStackBytes);
    if (!thread) return std::move(thread).take_error();
    return StartedInterpreter{std::move(thread).value(), std::move(stop)};
}

Result<StartedInterpreter> start_game_interpreter(
    ast::Program program, const InterpreterEnds& ends, const std::filesystem::path& game_folder,
    std::shared_ptr<Debugger> debugger, std::optional<NetworkedRun> networked,
    std::optional<std::string> window_title,
    const std::optional<std::filesystem::path>& save_folder) {
    InterpreterOptions options = interpreter_options(ends);
    // Game files stay inside the game folder (for a cart, its extraction folder under its save
    // folder).
    options.game_directory = game_folder.string();
    if (save_folder) options.save_directory = save_folder->string();
    std::shared_ptr<Interpreter> interpreter =
        networked ? Interpreter::create_networked(std::move(networked->net), networked->slot,
                                                  std::move(options))
                  : Interpreter::create(std::move(options));
    if (debugger) interpreter->set_debugger(std::move(debugger));
    if (window_title) interpreter->graphics_bus().set_window_title(std::move(*window_title));
    return start_interpreter_thread("interpreter", std::move(program), std::move(interpreter));
}

}  // namespace velto::core
