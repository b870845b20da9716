// The records shared by the video service and its playback threads: one loaded video, and the
// flags by which the service steers one playback.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "veltocore/channels/video_channel.hpp"

namespace velto::core {

struct VideoEntry {
    std::string name;
    std::vector<std::uint8_t> video_bytes;
    std::optional<std::vector<std::uint8_t>> audio_wav;  // 44.1 kHz 16-bit stereo WAV image
    double duration_secs = 0;
    double framerate = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool has_audio = false;
};

struct PlaybackControl {
    static constexpr std::int64_t kNoSeek = -1;
    std::atomic<std::int64_t> seek_target_us{kNoSeek};
    std::atomic<bool> paused{false};
    std::atomic<bool> stop{false};
    // Where the picture is: the time of the next frame in microseconds from the video's start,
    // kept by the playback thread; the service resumes the video's sound from there.
    std::atomic<std::int64_t> position_us{0};
};

// The queue from one playback thread to the service. The service drops its handle when it stops
// or replaces the playback, and what the thread posts after that is lost with it.
class PlaybackEvents {
  public:
    void post(VideoEvent event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::deque<VideoEvent> take_all() {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }

  private:
    std::mutex mutex_;
    std::deque<VideoEvent> events_;
};

}  // namespace velto::core
