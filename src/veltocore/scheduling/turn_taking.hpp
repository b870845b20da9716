// Turns at the run's variables: one context at a time runs BASIC. The program's thread, its BASIC
// threads, timers and event handlers and the runtime tick each hold the run's turn while they run
// statements, so the run's variables, arrays and objects are touched by one thread at a time, and
// the compiled forms and in-place stores stay on however many contexts a run has.
//
// A context that wants the turn waits; once the holder has had it for a time slice (kSlice), the
// waiter raises a bit of the run's unusual flag, and the holder gives the turn at its next
// statement start or loop pass end (give_if_wanted), then waits to get it back. While a holder
// waits for something else (DELAY, YIELD, INPUT, a pause, a system request), it is away and a
// waiter takes the turn at once. The turn's mutex orders every access of one thread before the
// next holder's, which is all that plain (unlocked) stores need.
//
// Once the program is over (finish), every other context has been told to stop: the turn is
// open, and they hold it side by side as locking holders, so that a run with thousands of
// contexts ends without handing the turn from one to the next thousands of times.
//
// A holder that takes the turn as a locking one still locks the variables as it goes, as does
// every holder of a run whose variables other threads reach outside the turns (a debugger;
// share_with_other_threads) and every holder of the open turn. The
// others (the program's thread, the runtime tick, BASIC threads, timers and event handlers)
// hold an exclusive turn: no lock, in-place stores (concurrency.hpp).
//
// The turns also keep what the statement budget asks of them when it runs out (budget_rests):
// how many statements the calling thread has run in its own turns since its own last reset of
// the budget, and how many contexts are away from the turn (waiting, or handed it over) having
// run no more than a budget of their own since theirs. Turns order the contexts, so the
// statements counted between a holder's take and its give are all its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "veltocore/scheduling/wait_observer.hpp"
#include "veltocore/value/concurrency.hpp"

namespace velto::core {

// Bits of a run's unusual flag.
inline constexpr std::uint32_t kUnusualRaised = 1;      // stop, end, debugger
inline constexpr std::uint32_t kUnusualTurnWanted = 2;  // a context waits for the turn
// A BASIC thread or event handler was asked to stop (it must see its flag at its next statement
// start), or contexts share the variables without turns; lowered once the stopped contexts (in
// the second case all the other contexts) have gone.
inline constexpr std::uint32_t kUnusualContexts = 4;
using UnusualFlag = std::atomic<std::uint32_t>;

class TurnTaking;

namespace detail {
// The turn the calling thread holds, if any: its takes not yet given back, whether it locks the
// variables and whether it shares the (open) turn with others.
inline constinit thread_local const TurnTaking* t_turn_held = nullptr;
inline constinit thread_local std::uint32_t t_turn_depth = 0;
inline constinit thread_local bool t_turn_locking = false;
inline constinit thread_local bool t_turn_shared = false;
// The statement counter's value from which the holder's own statements count: moved on at its
// resets of the budget, and past the others' statements when it comes back to the turn.
inline constinit thread_local std::uint64_t t_turn_own_from = 0;
}  // namespace detail

// The run's statement counter and yield mark and the most statements allowed between two resets,
// as the turns see them (the counter and mark are the interpreter's).
struct StatementBudgetView {
    const std::atomic<std::uint64_t>* counter = nullptr;
    const std::atomic<std::uint64_t>* mark = nullptr;
    std::uint64_t limit = UINT64_MAX;
};

class TurnTaking {
  public:
    // How long a holder keeps the turn while others wait, before it is asked to give it.
    static constexpr std::chrono::microseconds kSlice{1000};
    // How long a context waiting for a hand-over spins before it sleeps, once for each holder
    // and only while the holder runs on another processor (on the same one the spin would only
    // keep it from running): a holder asked for the turn gives it at its next statement start,
    // and a context that only yields (DO / YIELD / LOOP) gives it back two statements later, so
    // most hand-overs end within the spin, without a sleep and a wake-up (which on a busy
    // machine can cost the sleeper its processor for milliseconds).
    static constexpr std::chrono::microseconds kSpin{20};

    explicit TurnTaking(UnusualFlag& unusual, StatementBudgetView budget = {})
        : unusual_(unusual), budget_(budget) {}
    // A thread that still holds the turn (a run dropped without its end) holds nothing after.
    ~TurnTaking() {
        if (held_here()) {
            detail::t_turn_held = nullptr;
            detail::t_turn_depth = 0;
            detail::t_turn_locking = false;
            detail::t_turn_shared = false;
            detail::t_exclusive_turn = false;
        }
    }
    TurnTaking(const TurnTaking&) = delete;
    TurnTaking& operator=(const TurnTaking&) = delete;

    // ---- the program's side

    // The calling thread is the program's and holds the turn from now on (it waits for a
    // holder to give it). A call from another thread while the program's is active (a tick
    // started again from the tick's own routines) changes nothing.
    void begin();
    // At a statement start or a loop pass end of the holder: gives the turn when another context
    // waits for it and takes it back after that context's turn.
    [[gnu::always_inline]] void give_if_wanted() {
        if (unusual_.load(std::memory_order_acquire) & kUnusualTurnWanted) [[unlikely]]
            give();
    }
    // The program runs no more statements and the other contexts have been told to stop: the
    // turn is open, and they hold it side by side, locking, until they end.
    void finish();

    // Lets the others have turns while the calling thread waits for something else; a no-op on
    // a thread that holds no turn. On a thread that serves procedures in turn, the wait is
    // announced (wait_observer.hpp).
    class Away {
      public:
        explicit Away(TurnTaking& turns) : turns_(turns), left_(turns.leave()) {}
        ~Away() {
            if (left_.depth != 0) turns_.come_back(left_);
        }
        Away(const Away&) = delete;
        Away& operator=(const Away&) = delete;

      private:
        struct Left {
            std::uint32_t depth = 0;  // takes to restore, 0 when no turn was held
            bool locking = false;
            std::uint64_t own = 0;  // statements of its own since its last reset of the budget
            bool rests = false;     // counted in resting_ while away
        };
        friend class TurnTaking;
        AnnouncedWait announced_;
        TurnTaking& turns_;
        Left left_;
    };

    // ---- any other context's side (BASIC threads, timers, event handlers, the tick)

    // Waits for the turn; false (without it) once `running` says false first. A context that
    // must have it (to drop what it holds at its end) passes nullptr and waits until it gets it.
    // A thread that holds the turn already takes it once more. A `locking` holder locks the
    // variables as it goes.
    [[nodiscard]] bool take(const std::function<bool()>* running, bool locking = false);
    void give_back();

    // Holds a turn taken with take and gives it back when it goes.
    class Held {
      public:
        explicit Held(TurnTaking& turns, const std::function<bool()>* running, bool locking = false)
            : turns_(turns), held_(turns.take(running, locking)) {}
        ~Held() {
            if (held_) turns_.give_back();
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        [[nodiscard]] explicit operator bool() const noexcept { return held_; }

      private:
        TurnTaking& turns_;
        bool held_;
    };

    // Whether the calling thread holds this turn.
    [[nodiscard]] bool held_here() const noexcept { return detail::t_turn_held == this; }
    // Threads outside the turns reach the variables too: holders lock from their next turn on
    // (the calling thread at once).
    void share_with_other_threads();

    // ---- the statement budget

    // The calling thread reset the budget: its own statements count from here.
    void note_budget_reset() noexcept {
        if (held_here() && budget_.counter)
            detail::t_turn_own_from = budget_.counter->load(std::memory_order_relaxed);
    }
    // The budget ran out in the calling thread: whether the run still gives the processor back
    // somewhere, so that the budget starts again instead of ending the run. It does while the
    // calling thread has run no more than a budget of its own statements since its own last
    // reset (the others' used up the shared count), or, when `others_count`, while another
    // context is away from the turn, in a wait or handing it over, having run no more than that
    // since its own.
    [[nodiscard]] bool budget_rests(bool others_count = true) const noexcept;

  private:
    using Clock = std::chrono::steady_clock;

    void give();
    // Gives up the turn for a wait; what to restore when it comes back.
    [[nodiscard]] Away::Left leave();
    void come_back(const Away::Left& left);
    [[nodiscard]] bool on_program_thread() const {
        return active_.load(std::memory_order_acquire) &&
               std::this_thread::get_id() == program_.load(std::memory_order_relaxed);
    }
    // Under the mutex: waits until the turn is free and takes it; false when `running` says
    // false first.
    bool acquire(std::unique_lock<std::mutex>& lock, const std::function<bool()>* running,
                 bool locking);
    // Lets go of the mutex and spins until the turn changes hands (changes_ moves from `seen`)
    // or kSpin has passed; holds the mutex again after. True when it changed.
    bool spin_until_changed(std::unique_lock<std::mutex>& lock, std::uint64_t seen);
    void hold_here(bool locking, bool shared);  // the calling thread's marks of a holder
    // Under the mutex, before a holder lets go for a wait or a hand-over: its own statements
    // since its last reset, and whether it counts among the resting while away.
    [[nodiscard]] Away::Left leaving();
    // Under the mutex, once it holds the turn again: its own count goes on from where it left.
    void returning(const Away::Left& left);
    void release_locked();
    void want(bool wanted);  // under the mutex

    UnusualFlag& unusual_;
    const StatementBudgetView budget_;
    // Contexts away from the turn that have run no more than a budget of their own statements
    // since their last reset of it (budget_rests).
    std::atomic<std::uint32_t> resting_{0};
    std::mutex mutex_;
    // Waiters for the turn are woken one at a time (a release wakes one, which takes it); one of
    // them at a time watches the holder's slice. A holder that gave the turn waits on `taken_`.
    std::condition_variable free_;
    std::condition_variable taken_;
    bool watching_ = false;
    bool held_ = false;            // by one holder alone
    std::uint32_t sharing_ = 0;    // holders of the open turn
    bool open_ = false;            // the program is over (finish)
    std::uint32_t waiting_ = 0;    // contexts waiting for the turn
    std::uint64_t handovers_ = 0;  // turns taken so far
    // Counts every take and every release (changed under the mutex, read by spinners without).
    std::atomic<std::uint64_t> changes_{0};
    Clock::time_point held_since_{};
    int holder_cpu_ = -1;    // the processor the sole holder took the turn on
    bool spinning_ = false;  // a waiter spins for the turn (it takes it within microseconds)
    bool wanted_ = false;
    std::atomic<bool> exclusive_{true};
    std::atomic<bool> active_{false};
    std::atomic<std::thread::id> program_{};
};

}  // namespace velto::core
