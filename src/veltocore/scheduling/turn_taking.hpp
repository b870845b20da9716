// Turns at the run's variables between the program's thread and one helper thread (the
// runtime tick), so that the program keeps its lock-free stores and compiled forms while the
// tick runs BASIC render routines, patterns and events.
//
// The program's thread holds the turn while it runs statements. The helper asks for it: it
// raises a bit of the run's unusual flag and waits; the program gives the turn at its next
// statement start or loop pass end (give_if_wanted) and waits to get it back. While the program
// waits for something else (DELAY, YIELD, INPUT, a pause), it is away and the helper takes the
// turn at once. The turn's mutex orders every access of one thread before the other's, which is
// all that plain (unlocked) counts and stores need.
//
// Other contexts (BASIC threads, timers, event handlers) take no turns: while any lives, every
// thread locks as it goes. A remote run's ticks take none either, beside the network thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace velto::core {

// Bits of a run's unusual flag.
inline constexpr std::uint32_t kUnusualRaised = 1;      // stop, end, debugger, network thread
inline constexpr std::uint32_t kUnusualTurnWanted = 2;  // a helper waits for the turn
inline constexpr std::uint32_t kUnusualContexts = 4;    // other contexts run BASIC
using UnusualFlag = std::atomic<std::uint32_t>;

class TurnTaking {
  public:
    explicit TurnTaking(UnusualFlag& unusual) : unusual_(unusual) {}
    TurnTaking(const TurnTaking&) = delete;
    TurnTaking& operator=(const TurnTaking&) = delete;

    // ---- the program's side

    // The calling thread is the program's and holds the turn from now on (before the helper
    // starts; again when a later helper starts).
    void begin();
    // At a statement start or a loop pass end of the program's thread: gives the turn when the
    // helper waits for it and takes it back after the helper's turn.
    [[gnu::always_inline]] void give_if_wanted() {
        if (unusual_.load(std::memory_order_acquire) & kUnusualTurnWanted) [[unlikely]]
            give();
    }
    // The program runs no more statements: the helper takes turns freely until it ends.
    void finish();

    // Lets the helper have turns while the program's thread waits for something else; a no-op
    // on any other thread (a render routine's DELAY runs on the helper during its own turn).
    class Away {
      public:
        explicit Away(TurnTaking& turns) : turns_(turns), left_(turns.leave()) {}
        ~Away() {
            if (left_) turns_.come_back();
        }
        Away(const Away&) = delete;
        Away& operator=(const Away&) = delete;

      private:
        TurnTaking& turns_;
        bool left_;
    };

    // ---- the helper's side

    // Waits for the turn; false (without it) once `running` says false first. A helper that
    // must have it (to drop what it holds at its end) passes nullptr and waits until it gets it.
    [[nodiscard]] bool take(const std::function<bool()>* running);
    void give_back();

    // Holds a turn taken with take and gives it back when it goes.
    class Held {
      public:
        explicit Held(TurnTaking& turns, const std::function<bool()>* running)
            : turns_(turns), held_(turns.take(running)) {}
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

  private:
    enum class Holder : std::uint8_t { Nobody, Program, Helper };

    void give();
    [[nodiscard]] bool leave();
    void come_back();
    [[nodiscard]] bool on_program_thread() const {
        return active_.load(std::memory_order_acquire) &&
               std::this_thread::get_id() == program_.load(std::memory_order_relaxed);
    }
    void want(bool wanted);  // under the mutex

    UnusualFlag& unusual_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Holder holder_ = Holder::Nobody;
    bool wanted_ = false;
    std::atomic<bool> active_{false};
    std::atomic<std::thread::id> program_{};
};

}  // namespace velto::core
