#include "veltocore/scheduling/turn_taking.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

namespace velto::core {
namespace {

// Waits re-check their condition this often, so that a stop seen by `running` ends a wait even
// when nobody signals: the waiter that watches the holder's slice often, the others (a run may
// start thousands of threads at once) seldom.
constexpr std::chrono::milliseconds kRecheck{2};
constexpr std::chrono::milliseconds kOtherWaitersRecheck{50};

// Tells the processor that this is a spin-wait loop (saves power and the sibling thread's time).
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The processor this thread runs on, or -1 where the system does not say (then no one spins:
// a spin on the processor the other side needs only keeps it from running).
inline int current_processor() {
#if defined(__linux__)
    return sched_getcpu();
#else
    return -1;
#endif
}

}  // namespace

void TurnTaking::begin() {
    // A run has one program thread: a tick started again from the tick's own routines keeps it.
    if (active_.load(std::memory_order_acquire) && !on_program_thread()) return;
    if (!held_here()) {
        std::unique_lock lock(mutex_);
        open_ = false;
        (void)acquire(lock, nullptr, false);
    }
    program_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    active_.store(true, std::memory_order_release);
}

void TurnTaking::finish() {
    if (!on_program_thread()) return;
    std::lock_guard lock(mutex_);
    active_.store(false, std::memory_order_release);
    // Every other context has been told to stop: they end side by side, each locking the
    // variables as it goes, instead of one turn after another.
    open_ = true;
    if (held_here()) release_locked();
    free_.notify_all();
}

void TurnTaking::give() {
    if (!held_here()) return;
    std::unique_lock lock(mutex_);
    if (waiting_ == 0 || open_) {
        want(false);
        return;
    }
    const Away::Left left = leaving();
    const std::uint64_t before = handovers_;
    release_locked();
    // A waiting context takes the turn (or gives up on it when it stops) before this one asks
    // for it again. A waiter that spins for it takes it within the spin.
    bool spun = false;
    while (waiting_ > 0 && handovers_ == before) {
        if (!spun && spinning_) {
            spun = true;
            (void)spin_until_changed(lock, changes_.load(std::memory_order_relaxed));
            continue;
        }
        taken_.wait_for(lock, kRecheck);
    }
    (void)acquire(lock, nullptr, left.locking);
    returning(left);
}

TurnTaking::Away::Left TurnTaking::leave() {
    if (!held_here()) return {};
    std::lock_guard lock(mutex_);
    const Away::Left left = leaving();
    release_locked();
    return left;
}

void TurnTaking::come_back(const Away::Left& left) {
    std::unique_lock lock(mutex_);
    (void)acquire(lock, nullptr, left.locking);
    returning(left);
}

TurnTaking::Away::Left TurnTaking::leaving() {
    Away::Left left{detail::t_turn_depth, detail::t_turn_locking};
    if (budget_.counter) {
        const std::uint64_t now = budget_.counter->load(std::memory_order_relaxed);
        left.own = now > detail::t_turn_own_from ? now - detail::t_turn_own_from : 0;
        left.rests = left.own <= budget_.limit;
        if (left.rests) resting_.fetch_add(1, std::memory_order_seq_cst);
    }
    return left;
}

void TurnTaking::returning(const Away::Left& left) {
    detail::t_turn_depth = left.depth;
    if (!budget_.counter) return;
    // Still counted while it waited to come back: the others ran in the meantime.
    if (left.rests) resting_.fetch_sub(1, std::memory_order_seq_cst);
    detail::t_turn_own_from = budget_.counter->load(std::memory_order_relaxed) - left.own;
}

bool TurnTaking::budget_rests(bool others_count) const noexcept {
    if (!budget_.counter) return false;
    if (held_here()) {
        const std::uint64_t now = budget_.counter->load(std::memory_order_relaxed);
        if (now <= detail::t_turn_own_from || now - detail::t_turn_own_from <= budget_.limit)
            return true;
    }
    return others_count && resting_.load(std::memory_order_seq_cst) != 0;
}

bool TurnTaking::take(const std::function<bool()>* running, bool locking) {
    std::unique_lock lock(mutex_);
    if (held_here()) {
        ++detail::t_turn_depth;
        return true;
    }
    return acquire(lock, running, locking);
}

void TurnTaking::give_back() {
    std::lock_guard lock(mutex_);
    if (!held_here()) return;
    if (--detail::t_turn_depth == 0) release_locked();
}

void TurnTaking::share_with_other_threads() {
    exclusive_.store(false, std::memory_order_seq_cst);
    if (held_here()) detail::t_exclusive_turn = false;
}

bool TurnTaking::acquire(std::unique_lock<std::mutex>& lock, const std::function<bool()>* running,
                         bool locking) {
    // Once the turn is open every holder locks, so that holders may share it.
    if (open_) locking = true;
    ++waiting_;
    bool watcher = false;
    // The holder (by its take's number) this waiter has spun for already.
    std::uint64_t spun_for = handovers_ - 1;
    // Someone else waits: one of them watches the slice of the turn just taken or left.
    const auto pass_on = [&] {
        if (watcher) watching_ = false;
        taken_.notify_all();
        if (waiting_ > 0) free_.notify_one();
    };
    for (;;) {
        if (open_ && !held_) {
            --waiting_;
            if (watcher) watching_ = false;
            ++sharing_;
            ++handovers_;
            changes_.fetch_add(1, std::memory_order_relaxed);
            if (waiting_ == 0) want(false);
            hold_here(locking, true);
            return true;
        }
        if (!held_ && sharing_ == 0) {
            --waiting_;
            pass_on();
            held_ = true;
            ++handovers_;
            changes_.fetch_add(1, std::memory_order_relaxed);
            held_since_ = Clock::now();
            holder_cpu_ = current_processor();
            // The others ask again once this turn has had its slice.
            want(false);
            hold_here(locking, false);
            return true;
        }
        if (running && !(*running)()) {
            --waiting_;
            if (waiting_ == 0) want(false);
            pass_on();
            return false;
        }
        if (!watching_) watching_ = watcher = true;
        if (!watcher) {
            free_.wait_for(lock, kOtherWaitersRecheck);
            continue;
        }
        const auto held_for = Clock::now() - held_since_;
        if (held_for >= kSlice) want(true);
        // A holder that was asked gives at its next statement start, and one that only yields
        // gives back soon: one short spin for each holder before the sleep.
        if (held_ && spun_for != handovers_ && holder_cpu_ != current_processor()) {
            spun_for = handovers_;
            spinning_ = true;
            (void)spin_until_changed(lock, changes_.load(std::memory_order_relaxed));
            spinning_ = false;
            continue;
        }
        if (held_for >= kSlice) {
            free_.wait_for(lock, kRecheck);
        } else {
            free_.wait_for(lock, std::min<Clock::duration>(kSlice - held_for, kRecheck));
        }
    }
}

bool TurnTaking::spin_until_changed(std::unique_lock<std::mutex>& lock, std::uint64_t seen) {
    lock.unlock();
    const auto until = Clock::now() + kSpin;
    bool changed = false;
    for (unsigned round = 1;; ++round) {
        if (changes_.load(std::memory_order_relaxed) != seen) {
            changed = true;
            break;
        }
        // The clock is read every few pauses only (a pause takes tens of nanoseconds).
        if (round % 16 == 0 && Clock::now() >= until) break;
        relax();
    }
    lock.lock();
    return changed;
}

void TurnTaking::hold_here(bool locking, bool shared) {
    detail::t_turn_held = this;
    detail::t_turn_depth = 1;
    detail::t_turn_locking = locking;
    detail::t_turn_shared = shared;
    detail::t_exclusive_turn = !locking && exclusive_.load(std::memory_order_acquire);
    // A turn taken afresh counts from the last reset: the holder has all the statements since
    // then to itself (one that comes back to the turn goes on with its own count instead).
    if (budget_.mark) detail::t_turn_own_from = budget_.mark->load(std::memory_order_relaxed);
}

void TurnTaking::release_locked() {
    if (detail::t_turn_shared)
        --sharing_;
    else
        held_ = false;
    changes_.fetch_add(1, std::memory_order_relaxed);
    detail::t_turn_held = nullptr;
    detail::t_turn_depth = 0;
    detail::t_turn_locking = false;
    detail::t_turn_shared = false;
    detail::t_exclusive_turn = false;
    // An open turn lets every waiter in at once.
    if (open_)
        free_.notify_all();
    else
        free_.notify_one();
}

void TurnTaking::want(bool wanted) {
    if (wanted == wanted_) return;
    wanted_ = wanted;
    if (wanted)
        unusual_.fetch_or(kUnusualTurnWanted, std::memory_order_seq_cst);
    else
        unusual_.fetch_and(~kUnusualTurnWanted, std::memory_order_seq_cst);
}

}  // namespace velto::core
