// The mixer backend of a machine without a sound device: nothing is heard, but every sound takes
// the time it would take. A chunk keeps only its length (sound_length.hpp; a file that does not
// say plays until it is stopped), a channel plays it on the audio clock, with pauses, and the
// post-mix callbacks run every 100 ms on a buffer of no samples, so that the synthesizer takes
// its messages as it would on a device, without rendering any sound.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "veltoaudio/audio_backend.hpp"
#include "veltoaudio/audio_clock.hpp"

namespace velto::audio {

class SilentBackend final : public AudioBackend {
  public:
    explicit SilentBackend(std::shared_ptr<AudioClock> clock = steady_audio_clock());
    ~SilentBackend() override;
    SilentBackend(const SilentBackend&) = delete;
    SilentBackend& operator=(const SilentBackend&) = delete;

    Status open(int frequency, int channels) override;
    Result<std::uint32_t> load_chunk(std::span<const std::uint8_t> bytes) override;
    void free_chunk(std::uint32_t handle) override;
    Result<int> play_chunk(std::uint32_t handle, int loops, float volume, float pan) override;
    void halt_channel(int channel) override;
    void halt_all() override;
    void pause_channel(int channel) override;
    void resume_channel(int channel) override;
    void pause_all() override;
    void resume_all() override;
    void set_channel_volume(int, float) override {}
    void set_volume_all(float) override {}
    bool is_playing(int channel) override;
    Status install_post_mix(PostMixCallback callback) override;
    void remove_post_mix() override;
    Status install_post_mix_with_state(PostMixCallback callback) override;
    void remove_post_mix_with_state() override;
    void close() override;

  private:
    using TimePoint = AudioClock::TimePoint;
    struct Chunk {
        std::optional<double> seconds;  // none: plays until stopped
    };
    struct Channel {
        bool busy = false;
        std::optional<double> seconds;  // of the whole play, repetitions included
        TimePoint started{};
        std::optional<TimePoint> paused_at;
        AudioClock::TimePoint::duration paused_for{};
    };
    // The callbacks and the thread that runs them, shared with that thread.
    struct Mix {
        std::mutex mutex;
        std::condition_variable wake;
        PostMixCallback first;
        PostMixCallback second;
        bool closing = false;
    };

    Channel* channel_at(int channel);
    void pause(Channel& channel, TimePoint now);
    void resume(Channel& channel, TimePoint now);
    void start_mixing();
    void stop_mixing();

    std::shared_ptr<AudioClock> clock_;
    std::vector<std::optional<Chunk>> chunks_;  // entry h is handle h; freed entries are empty
    std::vector<Channel> channels_;
    std::shared_ptr<Mix> mix_ = std::make_shared<Mix>();
    std::thread mixer_;
    bool open_ = false;
};

}  // namespace velto::audio
