// The monotonic clock that paces the typewriter and blinks the line input's cursor. The engine
// reads it through a function, so that tests set the time instead of waiting for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace velto::gfx {

using TypingClock = std::chrono::steady_clock;
using TypingTime = TypingClock::time_point;
using TypingClockReader = std::function<TypingTime()>;

// Whole milliseconds from `since` to `now`; 0 when the clock reads earlier.
[[nodiscard]] inline std::int64_t elapsed_ms(TypingTime since, TypingTime now) {
    if (now <= since) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
}

}  // namespace velto::gfx
