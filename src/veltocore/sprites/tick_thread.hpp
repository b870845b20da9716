// The runtime tick thread: started by the first SCREEN (or SCREEN TEXT) of a run, it runs
// `frame_tick` once per tick interval until END, the end of the run, or the run's stop. In
// multiplayer each player slot's context has a thread of its own. The thread is a procedure
// thread of the run, so the end of the run waits for it.
//
// The loop is a thin driver over a clock and a sleep that tests replace, so that its turns can
// be checked without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace velto::core {

class TickClock {
  public:
    virtual ~TickClock() = default;
    [[nodiscard]] virtual std::chrono::steady_clock::time_point now() = 0;
    // Sleeps about that long; may return early once the loop is to end.
    virtual void sleep(std::chrono::microseconds duration) = 0;
};

struct TickLoop {
    std::function<bool()> running;  // false once the thread is to end
    std::function<bool()> paused;   // none: never paused (a player slot's thread)
    std::function<void()> tick;     // counts the tick and runs it
};

// Whether the thread of a context with that player slot does the primary work (behaviours,
// frame and cue events, render routines): the ordinary thread and that of slot 0.
[[nodiscard]] inline bool primary_tick(std::optional<std::uint8_t> player_slot) {
    return !player_slot || *player_slot == 0;
}

inline constexpr std::chrono::milliseconds kTickPauseStep{50};
inline constexpr std::chrono::milliseconds kTickMinimumSleep{1};

// Ticks at least `interval` apart, measured between the starts of the turns that tick. A late
// tick is not made up, and every turn sleeps at least kTickMinimumSleep, so an overrunning tick
// never makes the thread spin. While paused it only sleeps in kTickPauseStep steps, and the
// next tick comes one interval after the last of them.
void run_tick_loop(const TickLoop& loop, TickClock& clock, std::chrono::microseconds interval);

}  // namespace velto::core
