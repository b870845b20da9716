// TimerPool: the timers of a run (CALL TIMER) served by a few worker threads instead of a thread
// each. Timers wait in one queue ordered by their next deadline; one idle worker watches the
// earliest deadline and, when it comes, takes that timer and hands the watch to another. A
// timer runs on one worker at a time, on its own interpreter context, and is queued again after
// its run: its next deadline is a period after the last one, or a period after now when that
// has passed already (missed periods are not made up).
//
// At most `max_running` workers start a timer's run while as many run one. A worker whose timer
// waits (DELAY, INPUT: see wait_observer.hpp) does not count meanwhile, and an idle worker, or a
// new one, takes the due timers, so a waiting timer holds up no other. A few idle workers stay
// a while for the next waits; the pool keeps none while there are no timers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core {

struct TimerTask {
    double period_ms = 0;
    bool repeat = true;
    // True once the timer must not run again (its stop flag or the run's stop); tested often
    // and under the pool's lock, so it only reads atomics.
    std::function<bool()> stopped;
    // One run of the timer's SUB.
    std::function<void()> run;
    // Once, after the last run (or when the timer ends without any).
    std::function<void()> done;
    // On the worker thread as it ends, after the last run it made of any timer of the run
    // (drops what the interpreter keeps for the thread).
    std::function<void()> thread_ends;
};

class TimerPool : public std::enable_shared_from_this<TimerPool> {
  public:
    // Starts a worker thread with the body; an error when the system refuses one.
    using Spawn = std::function<Status(std::function<void()>)>;

    TimerPool(Spawn spawn, std::size_t max_running);
    ~TimerPool();
    TimerPool(const TimerPool&) = delete;
    TimerPool& operator=(const TimerPool&) = delete;

    // Queues the timer for its first run a period from now; an error when the run is ending or
    // no worker could start.
    Status start(TimerTask task);
    // No run starts any more: the queued timers end (their `done` runs here) and the workers
    // leave once their run is over.
    void close();

    // Timers queued or running, and worker threads alive.
    [[nodiscard]] std::size_t timers() const;
    [[nodiscard]] std::size_t workers() const;

    // Workers that may run BASIC at once on this machine.
    [[nodiscard]] static std::size_t default_max_running();

  private:
    struct Timer;
    class Worker;

    void worker_main();
    Status spawn_worker_locked();
    void push_locked(std::unique_ptr<Timer> timer);
    std::unique_ptr<Timer> pop_locked();
    // Takes every stopped timer out of the queue into `ended`.
    void sweep_locked(std::vector<std::unique_ptr<Timer>>& ended);
    // Workers neither running a timer nor waiting in one: starting, watching or idle.
    [[nodiscard]] std::size_t idle_locked() const { return workers_ - busy_ - waiting_; }
    void wait_begins();
    void wait_ends();

    Spawn spawn_;
    const std::size_t max_running_;
    mutable std::mutex mutex_;
    std::condition_variable leader_wake_;        // the deadline watcher: an earlier timer, a stop
    std::condition_variable follower_wake_;      // idle workers: the watch is free
    std::vector<std::unique_ptr<Timer>> queue_;  // a heap, earliest deadline first
    std::size_t running_timers_ = 0;
    std::size_t workers_ = 0;
    std::size_t busy_ = 0;       // workers running a timer that does not wait
    std::size_t waiting_ = 0;    // workers whose timer waits
    std::size_t followers_ = 0;  // idle workers that do not watch
    bool watched_ = false;       // an idle worker watches the earliest deadline
    bool closing_ = false;
    double last_sweep_ = 0;
};

}  // namespace velto::core
