// The clock that paces video playback: the steady clock in a run, a manual one in tests, so
// that pacing is checked without waiting.
#pragma once

#include <chrono>
#include <thread>

namespace velto::core {

class PlaybackClock {
  public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = std::chrono::nanoseconds;

    virtual ~PlaybackClock() = default;
    virtual TimePoint now() = 0;
    virtual void sleep_until(TimePoint when) = 0;
    virtual void sleep_for(Duration duration) = 0;

    // The steady clock, shared by every playback of a run.
    static PlaybackClock& steady();
};

}  // namespace velto::core
