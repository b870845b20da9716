#include "veltocore/scheduling/turn_taking.hpp"

namespace velto::core {
namespace {

// Waits re-check their condition this often, so that a stop seen by `running` ends a wait even
// when nobody signals: the waiter that watches the holder's slice often, the others (a run may
// start thousands of threads at once) seldom.
constexpr std::chrono::milliseconds kRecheck{2};
constexpr std::chrono::milliseconds kOtherWaitersRecheck{50};

}  // namespace

void TurnTaking::begin() {
    // A run has one program thread: a tick started again from the tick's own routines keeps it.
    if (active_.load(std::memory_order_acquire) && !on_program_thread()) return;
    if (!held_here()) {
        std::unique_lock lock(mutex_);
        (void)acquire(lock, nullptr, false);
    }
    program_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    active_.store(true, std::memory_order_release);
}

void TurnTaking::finish() {
    if (!on_program_thread()) return;
    std::lock_guard lock(mutex_);
    active_.store(false, std::memory_order_release);
    if (held_here()) release_locked();
}

void TurnTaking::give() {
    if (!held_here()) return;
    std::unique_lock lock(mutex_);
    if (waiting_ == 0) {
        want(false);
        return;
    }
    const std::uint32_t depth = depth_;
    const bool locking = locking_;
    const std::uint64_t before = handovers_;
    release_locked();
    // A waiting context takes the turn (or gives up on it when it stops) before this one asks
    // for it again.
    while (waiting_ > 0 && handovers_ == before) taken_.wait_for(lock, kRecheck);
    (void)acquire(lock, nullptr, locking);
    depth_ = depth;
}

TurnTaking::Away::Left TurnTaking::leave() {
    if (!held_here()) return {};
    std::lock_guard lock(mutex_);
    const Away::Left left{depth_, locking_};
    release_locked();
    return left;
}

void TurnTaking::come_back(const Away::Left& left) {
    std::unique_lock lock(mutex_);
    (void)acquire(lock, nullptr, left.locking);
    depth_ = left.depth;
}

bool TurnTaking::take(const std::function<bool()>* running, bool locking) {
    std::unique_lock lock(mutex_);
    if (held_here()) {
        ++depth_;
        return true;
    }
    return acquire(lock, running, locking);
}

void TurnTaking::give_back() {
    std::lock_guard lock(mutex_);
    if (!held_here()) return;
    if (--depth_ == 0) release_locked();
}

void TurnTaking::share_with_other_threads() {
    exclusive_.store(false, std::memory_order_seq_cst);
    if (held_here()) detail::t_exclusive_turn = false;
}

bool TurnTaking::acquire(std::unique_lock<std::mutex>& lock, const std::function<bool()>* running,
                         bool locking) {
    ++waiting_;
    bool watcher = false;
    // Someone else waits: one of them watches the slice of the turn just taken or left.
    const auto pass_on = [&] {
        if (watcher) watching_ = false;
        taken_.notify_all();
        if (waiting_ > 0) free_.notify_one();
    };
    for (;;) {
        if (!held_) {
            --waiting_;
            pass_on();
            held_ = true;
            depth_ = 1;
            locking_ = locking;
            ++handovers_;
            held_since_ = Clock::now();
            // The others ask again once this turn has had its slice.
            want(false);
            detail::t_turn_held = this;
            detail::t_exclusive_turn = !locking && exclusive_.load(std::memory_order_acquire);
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
        if (held_for >= kSlice) {
            want(true);
            free_.wait_for(lock, kRecheck);
        } else {
            free_.wait_for(lock, std::min<Clock::duration>(kSlice - held_for, kRecheck));
        }
    }
}

void TurnTaking::release_locked() {
    held_ = false;
    depth_ = 0;
    detail::t_turn_held = nullptr;
    detail::t_exclusive_turn = false;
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
