#include "veltocore/eval/walker/program_thread.hpp"

#include "veltobase/log.hpp"
#include "veltocore/eval/walker/execute.hpp"

namespace velto::core {

bool run_program_to_end(const ast::Program& program, Interpreter& interpreter,
                        std::chrono::milliseconds procedure_timeout) {
    // This thread holds the turn at the run's variables (turn_taking.hpp) from here on, and
    // gives it up for good when the program is over, also when it fails: the other contexts
    // (the runtime tick, BASIC threads, timers) may then end, and run their last routines,
    // without waiting for this thread. The stop comes first: the contexts then share the turn,
    // and the stop keeps every one of them on the tree walker, which locks what it touches.
    struct ProgramTurn {
        Interpreter& interpreter;
        explicit ProgramTurn(Interpreter& i) : interpreter(i) {
            interpreter.shared().turns.begin();
        }
        ~ProgramTurn() {
            interpreter.request_stop();
            interpreter.shared().turns.finish();
        }
        ProgramTurn(const ProgramTurn&) = delete;
        ProgramTurn& operator=(const ProgramTurn&) = delete;
    };
    {
        const ProgramTurn turn(interpreter);
        run_program(program, interpreter);
    }
    const bool clean = interpreter.schedule().procedures.wait_all(procedure_timeout);
    if (!clean) velto::log::warning("[VeltoCore]", "A BASIC thread did not end in time");
    interpreter.file_handles().close_all(interpreter.file_access());
    return clean;
}

Result<std::unique_ptr<ProgramThread>> ProgramThread::start(
    std::shared_ptr<const ast::Program> program, std::shared_ptr<Interpreter> interpreter) {
    enable_concurrency();
    std::unique_ptr<ProgramThread> run(new ProgramThread());
    run->interpreter_ = interpreter;
    run->state_ = std::make_shared<State>();
    auto started = start_thread(
        kInterpreterStackBytes, [program = std::move(program), interpreter = std::move(interpreter),
                                 state = run->state_]() mutable {
            bool clean = false;
            try {
                clean = run_program_to_end(*program, *interpreter);
            } catch (const std::exception& failure) {
                velto::log::warning(
                    "[VeltoCore]", std::string("The interpreter thread failed: ") + failure.what());
                interpreter->request_stop();
            }
            // The program and the interpreter go before the end is announced.
            interpreter.reset();
            program.reset();
            std::lock_guard lock(state->mutex);
            state->finished = true;
            state->clean = clean;
            state->done.notify_all();
        });
    if (!started) return std::move(started).take_error();
    run->thread_ = *started;
    return run;
}

ProgramThread::~ProgramThread() {
    request_stop();
    if (!join_for(kProcedureShutdownTimeout * 2)) {
        velto::log::warning("[VeltoCore]", "The interpreter thread did not end in time");
        pthread_detach(thread_);
    }
}

void ProgramThread::request_stop() {
    interpreter_->request_stop();
}

bool ProgramThread::finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

bool ProgramThread::ended_cleanly() const {
    std::lock_guard lock(state_->mutex);
    return state_->clean;
}

bool ProgramThread::join_for(std::chrono::milliseconds timeout) {
    if (joined_) return true;
    {
        std::unique_lock lock(state_->mutex);
        if (!state_->done.wait_for(lock, timeout, [&] { return state_->finished; })) return false;
    }
    pthread_join(thread_, nullptr);
    joined_ = true;
    return true;
}

}  // namespace velto::core
