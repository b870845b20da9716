// The operating-system threads of a run's procedures: BASIC threads, timers and the workers that
// run fired event handlers. Every one is started here with a large stack and kept in one list,
// so that the end of a run can wait for all of them before the program tree and the shared
// components go away. Threads that have finished are joined whenever a new one starts.
//
// Event handlers do not get a thread per firing: a firing queues a job, and at most
// kMaxHandlerWorkers workers run the queued jobs in order, so an event fired every frame cannot
// start threads without bound. Timers do not get a thread each either: the timer pool
// (timer_pool.hpp) runs them on a few workers.
#pragma once

#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "veltobase/result.hpp"

namespace velto::core {

class TimerPool;
struct TimerTask;

// Stack of a procedure thread; deep BASIC recursion is stopped with a runtime error before it
// runs out (Interpreter::enter_call). It holds about 90,000 levels of a routine that only calls
// itself, so that such a runaway recursion ends on the stack check ("Too many nested routine
// calls") before it has run the 100,000 statements of the statement budget.
inline constexpr std::size_t kProcedureStackBytes = std::size_t{44} << 20;
inline constexpr std::size_t kMaxHandlerWorkers = 32;
// Firings beyond this many waiting jobs are dropped with a warning.
inline constexpr std::size_t kMaxQueuedHandlers = 4096;

// Starts `body` on a new joinable thread with the given stack size; the body's exceptions are
// caught and logged. The error text names why the system refused the thread.
Result<pthread_t> start_thread(std::size_t stack_bytes, std::function<void()> body);

class ProcedureThreads {
  public:
    ProcedureThreads();
    ProcedureThreads(const ProcedureThreads&) = delete;
    ProcedureThreads& operator=(const ProcedureThreads&) = delete;
    // Joins what has finished and lets a thread still running end on its own (wait_all first).
    ~ProcedureThreads();

    // Starts a procedure thread; the error text when the system refuses one.
    Status spawn(std::function<void()> body);

    // Queues an event-handler job, starting a worker when none is free and fewer than
    // kMaxHandlerWorkers run; false when the queue is full or the run is ending.
    bool queue_handler(std::function<void()> job);

    // Queues a timer on the timer pool (timer_pool.hpp); the error text when it cannot run.
    Status start_timer(TimerTask task);

    // Refuses new threads, jobs and timers, drops queued jobs and timers that have not started,
    // and waits until every procedure thread has ended, joining the ended ones; true when none
    // is left. It gives up when no thread ended within `timeout`, or after kMaxShutdownRounds
    // such spans.
    bool wait_all(std::chrono::milliseconds timeout);
    static constexpr int kMaxShutdownRounds = 10;

    [[nodiscard]] std::size_t running() const;

  private:
    struct Core;
    std::shared_ptr<Core> core_;
    std::shared_ptr<TimerPool> timers_;
};

}  // namespace velto::core
