#include "veltocore/start/game_interpreter.hpp"

#include "veltocore/eval/execute.hpp"
#include "veltocore/eval/interpreter.hpp"
#include "veltocore/start/system_forwarder.hpp"

namespace velto::core {
namespace {

// The interpreter's system sink over the system channel. Exits and runtime-error reports go to
// the host; the purchase requests of the stand-in messages have no host side yet.
class ForwardingSystemSink final : public SystemRequestSink {
  public:
    explicit ForwardingSystemSink(std::shared_ptr<SystemForwarder> forwarder)
        : forwarder_(std::move(forwarder)) {}

    Status send(SystemCommand command) override {
        bool sent = false;
        if (const auto* exit = std::get_if<ExitCommand>(&command)) {
            sent = forwarder_->exit(exit->code);
        } else if (auto* error = std::get_if<RuntimeErrorCommand>(&command)) {
            ErrorReport& report = error->report;
            sent = forwarder_->runtime_error({std::move(report.keyword), std::move(report.message),
                                              std::move(report.friendly_message),
                                              std::move(report.file), std::move(report.hint),
                                              report.line, report.column});
        } else {
            return make_error("In-app purchases not available");
        }
        if (!sent) return make_error("SystemChannel send failed: channel closed");
        return ok_status();
    }

    Result<SystemEvent> send_blocking(SystemCommand) override {
        return make_error("In-app purchases not available");
    }

  private:
    std::shared_ptr<SystemForwarder> forwarder_;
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
    options.graphics_channel = ends.graphics;
    options.audio_channel = ends.audio;
    options.system = std::make_shared<ForwardingSystemSink>(make_system_forwarder(ends.system));
    options.video_channel = VideoChannelHandle(ends.video);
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
