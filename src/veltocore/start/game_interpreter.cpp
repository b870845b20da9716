#include "veltocore/start/game_interpreter.hpp"

#include "veltocore/eval/execute.hpp"
#include "veltocore/eval/interpreter.hpp"
#include "veltocore/eval/program_thread.hpp"

namespace velto::core {
namespace {

// Runs the program, then lets go of the program and the interpreter before the thread ends.
bool interpreter_thread_body(ast::Program program, std::shared_ptr<Interpreter> interpreter) {
    // Also ends and joins the BASIC threads, timers and event handlers, and writes the files of
    // handles left open.
    (void)run_program_to_end(program, *interpreter);
    const bool ended = interpreter->ended();
    interpreter.reset();
    program = ast::Program{};
    return ended;
}

}  // namespace

Result<StartedInterpreter> start_game_interpreter(ast::Program program, const InterpreterEnds& ends,
                                                  const std::filesystem::path& game_folder) {
    InterpreterOptions options;
    // Game files stay inside the game folder (for a cart, its extraction folder).
    options.game_directory = game_folder.string();
    options.graphics_channel = std::shared_ptr<gfxproto::GfxMessageChannel>(ends.graphics);
    options.audio_channel = std::shared_ptr<audioproto::AudioMessageChannel>(ends.audio);
    options.system = ends.system;
    options.video_channel = VideoChannelHandle(std::shared_ptr<VideoMessageChannel>(ends.video));
    std::shared_ptr<Interpreter> interpreter = Interpreter::create(std::move(options));

    // The host holds the flag through the interpreter, which then outlives its thread until the
    // host lets go of the flag.
    std::shared_ptr<std::atomic<bool>> stop(interpreter, &interpreter->shared().stop);
    Result<PlayerThread> thread = PlayerThread::start(
        "interpreter",
        [program = std::move(program), interpreter = std::move(interpreter)]() mutable {
            (void)interpreter_thread_body(std::move(program), std::move(interpreter));
        });
    if (!thread) return std::move(thread).take_error();
    return StartedInterpreter{std::move(thread).value(), std::move(stop)};
}

}  // namespace velto::core
