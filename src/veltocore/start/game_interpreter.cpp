#include "veltocore/start/game_interpreter.hpp"

#include "veltocore/eval/execute.hpp"
#include "veltocore/eval/interpreter.hpp"

namespace velto::core {
namespace {

// The interpreter's system sink over the system channel: exits and runtime-error reports go to
// the host. The purchase requests of the interpreter's own messages have no host form yet.
class ChannelSystemSink final : public SystemRequestSink {
  public:
    explicit ChannelSystemSink(std::shared_ptr<system::SystemChannel> channel)
        : channel_(std::move(channel)) {}

    Status send(SystemCommand command) override {
        if (const auto* exit = std::get_if<ExitCommand>(&command))
            return channel_->send(system::Exit{exit->code});
        if (auto* error = std::get_if<RuntimeErrorCommand>(&command))
            return channel_->send(system::RuntimeError{std::move(error->report)});
        return make_error("In-app purchases not available");
    }

    Result<SystemEvent> send_blocking(SystemCommand) override {
        return make_error("In-app purchases not available");
    }

  private:
    std::shared_ptr<system::SystemChannel> channel_;
};

// Runs the program, then lets go of the program and the interpreter before the thread ends.
bool interpreter_thread_body(ast::Program program, std::shared_ptr<Interpreter> interpreter) {
    run_program(program, *interpreter);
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
    options.system = std::make_shared<ChannelSystemSink>(ends.system);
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
