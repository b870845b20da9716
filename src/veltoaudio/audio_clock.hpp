// The time source of the audio engine and its players: the steady clock in a run, a manual one
// in tests (testing/manual_audio_clock.hpp), so that fades, cues and note timing are checked
// without waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velto::audio {

class AudioClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~AudioClock() = default;
    [[nodiscard]] virtual TimePoint now() = 0;
    // Waits with `lock` released until the deadline or a notification of `wake`; may return
    // early, so callers test their condition again.
    virtual void wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                            TimePoint deadline) = 0;
};

[[nodiscard]] std::shared_ptr<AudioClock> steady_audio_clock();

}  // namespace velto::audio
