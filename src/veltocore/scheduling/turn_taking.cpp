#include "veltocore/scheduling/turn_taking.hpp"

namespace velto::core {
namespace {

// Waits re-check their condition this often, so that a stop seen by `running` ends a wait even
// when nobody signals.
constexpr std::chrono::milliseconds kRecheck{2};

}  // namespace

void TurnTaking::begin() {
    // A run has one program thread: a tick started again from the tick's own routines keeps it.
    if (active_.load(std::memory_order_acquire) && !on_program_thread()) return;
    std::unique_lock lock(mutex_);
    while (holder_ == Holder::Helper) changed_.wait_for(lock, kRecheck);
    program_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    holder_ = Holder::Program;
    active_.store(true, std::memory_order_release);
}

void TurnTaking::finish() {
    if (!on_program_thread()) return;
    std::lock_guard lock(mutex_);
    active_.store(false, std::memory_order_release);
    if (holder_ == Holder::Program) holder_ = Holder::Nobody;
    changed_.notify_all();
}

void TurnTaking::give() {
    if (!on_program_thread()) return;
    std::unique_lock lock(mutex_);
    if (!wanted_ || holder_ != Holder::Program) return;
    holder_ = Holder::Nobody;
    changed_.notify_all();
    // The helper takes the turn (or gives up on it when it stops) and gives it back.
    while (holder_ != Holder::Nobody || wanted_) changed_.wait_for(lock, kRecheck);
    holder_ = Holder::Program;
}

bool TurnTaking::leave() {
    if (!on_program_thread()) return false;
    std::lock_guard lock(mutex_);
    if (holder_ != Holder::Program) return false;
    holder_ = Holder::Nobody;
    changed_.notify_all();
    return true;
}

void TurnTaking::come_back() {
    std::unique_lock lock(mutex_);
    // A helper that asked while the program was away has its turn first.
    while (holder_ != Holder::Nobody || wanted_) changed_.wait_for(lock, kRecheck);
    holder_ = Holder::Program;
}

bool TurnTaking::take(const std::function<bool()>* running) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (holder_ == Holder::Nobody) {
            holder_ = Holder::Helper;
            want(false);
            return true;
        }
        if (running && !(*running)()) {
            want(false);
            changed_.notify_all();
            return false;
        }
        want(true);
        changed_.wait_for(lock, kRecheck);
    }
}

void TurnTaking::give_back() {
    std::lock_guard lock(mutex_);
    holder_ = Holder::Nobody;
    changed_.notify_all();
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
