// The interpreter thread: runs a program on an interpreter from its first statement to the end
// of every procedure thread it started. The game start builds the interpreter and calls
// ProgramThread::start; the host loop polls finished(), calls request_stop() when the window
// closes or the player exits, and joins the thread before the channels and the program go.
//
// At the end of run_program the thread also sets the stop flag, so a BASIC thread or timer that
// is still inside a loop ends at its next statement, then waits until every procedure thread
// has ended (giving up when none ended for kProcedureShutdownTimeout: ProcedureThreads::wait_all),
// and finally writes the files of handles the program left open.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "veltobase/result.hpp"
#include "veltocore/ast/program.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// Stack of the interpreter thread; deep BASIC recursion ends with a runtime error before it
// runs out.
inline constexpr std::size_t kInterpreterStackBytes = std::size_t{256} << 20;
inline constexpr std::chrono::milliseconds kProcedureShutdownTimeout{2000};

// What the interpreter thread does, on the calling thread: run_program, stop, wait for the
// procedure threads, close the open file handles. False when a procedure thread did not end in
// time (it is left running; end the process with quick_exit rather than returning from main).
bool run_program_to_end(const ast::Program& program, Interpreter& interpreter,
                        std::chrono::milliseconds procedure_timeout = kProcedureShutdownTimeout);

class ProgramThread {
  public:
    // Starts the thread; the error text when the system refuses one. The program and the
    // interpreter are kept alive until the thread has ended.
    [[nodiscard]] static Result<std::unique_ptr<ProgramThread>> start(
        std::shared_ptr<const ast::Program> program, std::shared_ptr<Interpreter> interpreter);

    ProgramThread(const ProgramThread&) = delete;
    ProgramThread& operator=(const ProgramThread&) = delete;
    // Stops the run and joins, waiting at most the shutdown time.
    ~ProgramThread();

    // Sets the stop flag: every context ends before its next statement, waits end early.
    void request_stop();
    [[nodiscard]] bool finished() const;
    // Waits for the end of the thread and joins it; false when it is still running.
    bool join_for(std::chrono::milliseconds timeout);
    // True when every procedure thread ended in time (meaningful once finished).
    [[nodiscard]] bool ended_cleanly() const;

  private:
    // Shared with the thread, which may outlive this object when it does not end in time.
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool clean = false;
    };

    ProgramThread() = default;

    std::shared_ptr<Interpreter> interpreter_;
    std::shared_ptr<State> state_;
    pthread_t thread_{};
    bool joined_ = false;
};

}  // namespace velto::core
