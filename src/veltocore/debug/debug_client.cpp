#include "veltocore/debug/debug_client.hpp"

namespace velto::core {

void DebugCommandQueue::push(DebugCommand command) {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
    pending_.store(true, std::memory_order_release);
}

std::optional<DebugCommand> DebugCommandQueue::poll() {
    std::lock_guard lock(mutex_);
    if (commands_.empty()) return std::nullopt;
    DebugCommand next = std::move(commands_.front());
    commands_.pop_front();
    // The flag follows the queue under its lock, so a push never leaves it false.
    pending_.store(!commands_.empty(), std::memory_order_release);
    return next;
}

}  // namespace velto::core
