/*
 * Supplies one steady clock for the whole process, made on the first call and shared by later
 * callers; it keeps no state of its own between calls.
 */
#include "veltoaudio/audio_clock.hpp"

namespace velto::audio {
namespace {

class SteadyAudioClock final : public AudioClock {
  public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) override {
        wake.wait_until(lock, deadline);
    }
};

}  // namespace

std::shared_ptr<AudioClock> steady_audio_clock() {
    static const auto clock = std::make_shared<SteadyAudioClock>();
    return clock;
}

}  // namespace velto::audio
