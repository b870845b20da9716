// The run's mode word: one atomic word of the run's shared components that tells every context
// what its statements must do beyond their own work. A statement start reads it once; while the
// bits it looks at are clear, the statement records its position, counts against the budget and
// runs, with nothing else to ask. The locking bits are read where shared state is touched.
//
// Bits are raised with a sequentially consistent read-modify-write by whoever changes what they
// stand for, before or together with the change (a stop request, a debugger attached, a context
// forked); a statement start that sees one takes its slow path, which looks at the precise flags
// and clears what no longer holds (the contexts gone, the turn given).
#pragma once

#include <atomic>
#include <cstdint>

namespace velto::core {

using ModeWord = std::atomic<std::uint32_t>;

namespace mode {

// The run is asked to stop (the host, a runtime error, the debugger's terminate).
inline constexpr std::uint32_t kStop = 1u << 0;
// A debugger is attached: each statement asks it whether to pause, and other threads may list
// this thread's locals, so a thread's own scopes are written under their lock.
inline constexpr std::uint32_t kDebugger = 1u << 1;
// VELTOCORE_TRACE is set: each statement writes its trace line.
inline constexpr std::uint32_t kTrace = 1u << 2;
// The pause flag is set: statements wait before they start.
inline constexpr std::uint32_t kPause = 1u << 3;
// The runtime tick waits for its turn at the variables (scheduling/turn_taking.hpp).
inline constexpr std::uint32_t kTurnWanted = 1u << 4;
// The last context beside the program's has gone: the next statement start of a thread that
// may run alone lowers kShared again.
inline constexpr std::uint32_t kContextsGone = 1u << 5;
// Other threads reach the run's variables (BASIC threads, timers, event handlers, the network
// thread of a remote run): globals, the name table and the table of thread scopes are read and
// written under their locks, and counts shared by contexts are atomic increments.
inline constexpr std::uint32_t kShared = 1u << 6;

// What a statement start looks at: everything but the locking bit, which a second context
// raises without slowing every statement down.
inline constexpr std::uint32_t kAtStatement =
    kStop | kDebugger | kTrace | kPause | kTurnWanted | kContextsGone;

}  // namespace mode

// Reads of the mode word on the paths that decide how to touch shared state.
[[nodiscard, gnu::always_inline]] inline bool shares_variables(const ModeWord& word) noexcept {
    return (word.load(std::memory_order_acquire) & mode::kShared) != 0;
}

}  // namespace velto::core
