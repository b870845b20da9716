/*
 * Counts the calls that are past the gate and lets the hand-over wait until they have left. One
 * mutex guards both the open flag and the count, so a call is either refused or counted before
 * close() looks at the count. Each successful enter() needs exactly one leave().
 */
#include "veltocore/start/splash_gate.hpp"

#include <algorithm>

namespace velto::core {

bool SplashGate::enter() {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    ++inside_;
    return true;
}

void SplashGate::leave() {
    std::lock_guard lock(mutex_);
    // Only the last call out wakes close(), whose wait ends at a count of zero.
    if (--inside_ == 0) idle_.notify_all();
}

bool SplashGate::open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool SplashGate::close(const std::function<void()>& drain, std::chrono::milliseconds limit,
                       std::chrono::milliseconds step) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(mutex_);
    open_ = false;
    while (inside_ != 0) {
        // Unlocked while draining, because the calls that drain releases need this mutex in
        // leave().
        lock.unlock();
        if (drain) drain();
        lock.lock();
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) break;
        // Sleeps for the shorter of step and the time left: with 5 ms left and a step of 20 ms it
        // waits 5 ms.
        idle_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(step, until - now),
                       [&] { return inside_ == 0; });
    }
    return inside_ == 0;
}

namespace {

template <typename Command, typename Event>
std::shared_ptr<MessageChannel<Command, Event>> gated(
    const std::shared_ptr<SplashGate>& gate,
    const std::shared_ptr<MessageChannel<Command, Event>>& end) {
    if (!end) return nullptr;
    return std::make_shared<GatedChannel<Command, Event>>(gate, end);
}

}  // namespace

InterpreterEnds gated_ends(const std::shared_ptr<SplashGate>& gate, const InterpreterEnds& ends) {
    return InterpreterEnds{gated(gate, ends.graphics), gated(gate, ends.audio),
                           gated(gate, ends.system), gated(gate, ends.video)};
}

}  // namespace velto::core
