#include "veltocore/start/game_interpreter.hpp"

#include "veltocore/eval/execute.hpp"
#include "veltocore/eval/interpreter.hpp"
#include "veltocore/eval/program_thread.hpp"

namespace velto::core {
namespace {

// Runs the program to its end, which also ends and joins the BASIC threads, timers and event
// handlers and writes the files of handles left open, then lets go of the interpreter. The
// program tree is kept for the life of the process, in case a thread that could not be joined
// still reads its statements.
bool interpreter_thread_body(ast::Program program, std::shared_ptr<Interpreter> interpreter) {
    const auto* kept = new ast::Program(std::move(program));  // never freed, on purpose
    (void)run_program_to_end(*kept, *interpreter);
    const bool ended = interpreter->ended();
    interpreter.reset();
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
