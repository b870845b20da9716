// Locks and reference counts of interpreter state, with a process-wide switch that keeps them free
// while a single thread owns all of it.
//
// A run starts with one thread touching values, arrays, objects and the variable registry. Until a
// second thread may touch them, an uncontended lock or atomic increment only costs time on the
// hot path. `enable_concurrency()` flips every lock and count below to real atomics, for the rest
// of the process. Whoever lets a second thread reach interpreter state must call it *before*
// starting that thread (fork_context and the networked interpreter do); the thread
// start then orders every earlier plain access before the new thread's first one. The runtime
// tick of a one-context run is the exception: it reaches that state only in turns with the
// program's thread (scheduling/turn_taking.hpp), whose lock orders the accesses instead.
//
// Every context of a run (the program, its BASIC threads, timers, event handlers, the tick) runs
// BASIC only while it holds the run's turn, so the run's variables, arrays and objects are never
// touched by two threads at once even once concurrency is enabled. A thread that holds the turn
// of a run without threads of another kind (no debugger) is marked here
// (`holds_exclusive_turn`): the locks made as `turn_guarded` (variables, cells, members) stay
// untaken for it and fast paths may read and write in place. Counts stay atomic, since values
// may still be let go outside a turn.
#pragma once

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <utility>

namespace velto::core {

namespace detail {
inline std::atomic<bool> g_concurrency{false};
}  // namespace detail

[[nodiscard]] inline bool concurrency_enabled() noexcept {
    return detail::g_concurrency.load(std::memory_order_relaxed);
}

// Never switched back off: a thread that saw true keeps locking.
inline void enable_concurrency() noexcept {
    detail::g_concurrency.store(true, std::memory_order_seq_cst);
}

namespace detail {
// Set by TurnTaking while the calling thread holds a turn that excludes every other thread from
// the run's variables.
inline constinit thread_local bool t_exclusive_turn = false;
}  // namespace detail

[[nodiscard, gnu::always_inline]] inline bool holds_exclusive_turn() noexcept {
    return detail::t_exclusive_turn;
}

// Whether the run's variables, cells and members must be read and written under their locks on
// this thread: only while another thread may reach them at the same time.
[[nodiscard, gnu::always_inline]] inline bool variables_locked() noexcept {
    return concurrency_enabled() && !detail::t_exclusive_turn;
}

// Reference count of a shared payload; starts at 1 for the creating handle.
class RefCount {
  public:
    void add() noexcept {
        if (concurrency_enabled()) {
            count_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        const std::uint32_t count = count_.load(std::memory_order_relaxed);
        if (count < kPermanent) [[likely]]
            count_.store(count + 1, std::memory_order_relaxed);
    }
    // n references at once, as n calls of add() would count them.
    void add(std::uint32_t n) noexcept {
        if (concurrency_enabled()) {
            count_.fetch_add(n, std::memory_order_relaxed);
            return;
        }
        const std::uint32_t count = count_.load(std::memory_order_relaxed);
        if (count < kPermanent) [[likely]]
            count_.store(count + n < kPermanent ? count + n : kPermanent,
                         std::memory_order_relaxed);
    }
    // True when this was the last reference.
    [[nodiscard]] bool release() noexcept {
        if (concurrency_enabled()) return count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
        const std::uint32_t count = count_.load(std::memory_order_relaxed);
        if (count >= kPermanent) [[unlikely]]
            return false;
        count_.store(count - 1, std::memory_order_relaxed);
        return count == 1;
    }
    [[nodiscard]] std::uint32_t count() const noexcept {
        return count_.load(std::memory_order_relaxed);
    }
    // For a payload made once for the whole process and shared by every interpreter, also by
    // independent ones on different threads: plain counting leaves it alone, and atomic
    // counting never brings it near zero (that would take a billion live copies).
    void make_permanent() noexcept { count_.store(kPermanent, std::memory_order_relaxed); }

  private:
    static constexpr std::uint32_t kPermanent = std::uint32_t{1} << 30;
    std::atomic<std::uint32_t> count_{1};
};

// A read-write lock that is only taken once concurrency is enabled. Guards remember whether they
// locked, so a switch while a guard is alive cannot unbalance it. A lock made `turn_guarded`
// guards state that only the holder of the run's turn touches (see above): it is not taken by a
// thread that holds an exclusive turn.
class SharedLock {
  public:
    struct TurnGuarded {};
    SharedLock() = default;
    explicit SharedLock(TurnGuarded) noexcept : turn_guarded_(true) {}
    explicit SharedLock(bool turn_guarded) noexcept : turn_guarded_(turn_guarded) {}

    std::shared_mutex& native() noexcept { return mutex_; }
    [[nodiscard, gnu::always_inline]] bool needed() const noexcept {
        return concurrency_enabled() && !(turn_guarded_ && detail::t_exclusive_turn);
    }

  private:
    std::shared_mutex mutex_;
    bool turn_guarded_ = false;
};

class ReadGuard {
  public:
    explicit ReadGuard(SharedLock& lock) noexcept : lock_(&lock), locked_(lock.needed()) {
        if (locked_) lock_->native().lock_shared();
    }
    ~ReadGuard() {
        if (locked_) lock_->native().unlock_shared();
    }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

  private:
    SharedLock* lock_;
    bool locked_;
};

class WriteGuard {
  public:
    // Inline: on the hot paths of a run with one context, the guard is only the test.
    [[gnu::always_inline]] explicit WriteGuard(SharedLock& lock) noexcept
        : lock_(&lock), locked_(lock.needed()) {
        if (locked_) [[unlikely]]
            lock_->native().lock();
    }
    ~WriteGuard() {
        if (locked_) lock_->native().unlock();
    }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

  private:
    SharedLock* lock_;
    bool locked_;
};

// A value behind its own lock: `read` hands a copy, `write` runs a change under the write side.
// A `kTurnGuarded` one is state that only the holder of the run's turn touches (a context's own
// state, which other threads read only beside a debugger): see SharedLock.
template <typename T, bool kTurnGuarded = false>
class Guarded {
  public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    [[nodiscard]] T get() const {
        ReadGuard guard(lock_);
        return value_;
    }
    void set(T value) {
        WriteGuard guard(lock_);
        value_ = std::move(value);
    }
    template <typename F>
    decltype(auto) read(F&& f) const {
        ReadGuard guard(lock_);
        return f(value_);
    }
    template <typename F>
    decltype(auto) write(F&& f) {
        WriteGuard guard(lock_);
        return f(value_);
    }

  private:
    mutable SharedLock lock_{kTurnGuarded};
    T value_{};
};

// A context's own state (see Guarded).
template <typename T>
using OwnGuarded = Guarded<T, true>;

}  // namespace velto::core
