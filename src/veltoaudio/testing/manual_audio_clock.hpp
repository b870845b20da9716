// A clock for tests: it stands still until the test advances it, and waiting on it costs no
// real time (the clock jumps to the deadline), so timed sequences play out at once and exactly.
// With jumps turned off, waiting threads only look again until the test advances the clock.
#pragma once

#include <mutex>
#include <thread>

#include "veltoaudio/audio_clock.hpp"

namespace velto::audio::testing {

class ManualAudioClock final : public AudioClock {
  public:
    TimePoint now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void advance(std::chrono::nanoseconds step) {
        std::lock_guard lock(mutex_);
        now_ += step;
    }
    void wait_until(std::condition_variable&, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) override {
        {
            std::lock_guard guard(mutex_);
            if (jump_ && deadline > now_) now_ = deadline;
        }
        // Other threads get their turn, as they would while this one slept.
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
    void set_jump_on_wait(bool jump) {
        std::lock_guard lock(mutex_);
        jump_ = jump;
    }
    // Milliseconds since the clock was made.
    long long elapsed_ms() {
        std::lock_guard lock(mutex_);
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_).count();
    }

  private:
    std::mutex mutex_;
    TimePoint start_ = TimePoint{} + std::chrono::hours(1);
    TimePoint now_ = start_;
    bool jump_ = true;
};

}  // namespace velto::audio::testing
