// Clips made at test time with the ffmpeg command (no media are committed), and the recording
// channels and manual clock the video tests drive the service and playbacks with.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltocore/video/playback_clock.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core::testing {

// Stream buffer iterators copy raw bytes, so whitespace and zero bytes survive. A file that cannot
// be opened gives an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs ffmpeg with `inputs_and_codecs`, writing `file`; whether it did.
inline bool write_clip(const std::filesystem::path& file, const std::string& inputs_and_codecs) {
    // With -nostdin ffmpeg does not wait for the terminal, and -y lets it replace an existing file
    // instead of asking. The quotes keep a path with spaces in one piece.
    const std::string command =
        "ffmpeg -nostdin -y -loglevel error " + inputs_and_codecs + " '" + file.string() + "'";
    return std::system(command.c_str()) == 0;
}

// Runs ffmpeg with `inputs_and_codecs` and gives the bytes of the file it wrote; empty on failure.
inline std::vector<std::uint8_t> make_clip(const std::string& inputs_and_codecs,
                                           const std::string& extension) {
    static int counter = 0;
    // The process id keeps test programs that run side by side apart, and the counter keeps the
    // clips of one process apart. The extension matters too, since ffmpeg picks the container by
    // it.
    const auto path =
        std::filesystem::temp_directory_path() / ("velto-clip-" + std::to_string(::getpid()) + "-" +
                                                  std::to_string(counter++) + "." + extension);
    if (!write_clip(path, inputs_and_codecs)) return {};
    auto bytes = read_file_bytes(path);
    std::filesystem::remove(path);
    return bytes;
}

// Sources of ffmpeg's lavfi device.
inline std::string test_pattern(int width, int height, int rate, double seconds) {
    // For example, test_pattern(32, 24, 10, 1.0) gives "-f lavfi -i
    // testsrc=size=32x24:rate=10:duration=1.000000". There is no space at the end, so two sources
    // need one put between them.
    return "-f lavfi -i testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) +
           ":rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds);
}
inline std::string solid(const std::string& colour, int width, int height, int rate,
                         double seconds) {
    return "-f lavfi -i color=c=" + colour + ":size=" + std::to_string(width) + "x" +
           std::to_string(height) + ":rate=" + std::to_string(rate) +
           ":duration=" + std::to_string(seconds);
}
inline std::string sine(double seconds, int frequency = 440) {
    return "-f lavfi -i sine=frequency=" + std::to_string(frequency) +
           ":duration=" + std::to_string(seconds);
}
// The codec options begin with a space so that they can be appended straight to a source. In the
// sound options, -shortest ends the file with the shorter of its streams.
inline const std::string kMp4Video = " -c:v mpeg4 -pix_fmt yuv420p";
inline const std::string kMp4Sound = " -c:a aac -shortest";
inline const std::string kWebmVideo = " -c:v libvpx -pix_fmt yuv420p";
inline const std::string kWebmSound = " -c:a libvorbis -shortest";

// Every graphics command sent, with the manual clock's time of sending.
template <typename Clock>
class RecordingGfxChannel final : public gfxproto::GfxMessageChannel {
  public:
    // The channel does not own the clock, which has to outlive it. Without a clock, frames are
    // stamped with zero.
    explicit RecordingGfxChannel(Clock* clock = nullptr) : clock_(clock) {}
    struct Sent {
        gfxproto::VideoFrame frame;
        std::chrono::nanoseconds at;
    };
    Status send(gfxproto::GfxCommand command) override {
        // Only video frames are kept; other commands are accepted and dropped. The frame is moved
        // out of the command, which is the channel's own copy.
        if (auto* frame = std::get_if<gfxproto::VideoFrame>(&command.as_variant())) {
            std::lock_guard lock(mutex_);
            frames_.push_back(
                {std::move(*frame), clock_ ? clock_->elapsed() : std::chrono::nanoseconds{}});
            // Runs on the sender's thread with mutex_ still held, so the callback must not call
            // frames() or send another frame on this channel: the mutex is not recursive and the
            // thread would block on itself. Blocking in the callback holds the sender at this
            // frame, which tests use to act at an exact point.
            if (on_frame) on_frame(frames_.size());
        }
        return ok_status();
    }
    Result<gfxproto::GfxEvent> send_blocking(gfxproto::GfxCommand) override {
        return make_error("not served");
    }
    // An empty optional means that no event is waiting, which is not an error.
    Result<std::optional<gfxproto::GfxEvent>> try_recv_event() override {
        return std::optional<gfxproto::GfxEvent>{};
    }
    Result<gfxproto::GfxEvent> recv_event() override { return make_error("not served"); }

    // Returns a copy made under the lock, so a test can read it while a playback is still sending.
    std::vector<Sent> frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::function<void(std::size_t)> on_frame;  // called with the count of frames so far

  private:
    Clock* clock_;
    std::mutex mutex_;
    std::vector<Sent> frames_;
};

// Every audio command, blocking or not, in order; blocking ones are answered at once.
class VideoSoundRecorder final : public audioproto::AudioMessageChannel {
  public:
    Status send(audioproto::AudioCommand command) override {
        std::lock_guard lock(mutex_);
        sent_.push_back({std::move(command), false});
        return ok_status();
    }
    // Ready is the answer whatever the command was, so a caller that waits for a load goes on at
    // once.
    Result<audioproto::AudioEvent> send_blocking(audioproto::AudioCommand command) override {
        std::lock_guard lock(mutex_);
        sent_.push_back({std::move(command), true});
        return audioproto::AudioEvent(audioproto::event::Ready{});
    }
    Result<std::optional<audioproto::AudioEvent>> try_recv_event() override {
        return std::optional<audioproto::AudioEvent>{};
    }
    Result<audioproto::AudioEvent> recv_event() override { return make_error("not served"); }

    struct Sent {
        audioproto::AudioCommand command;
        bool blocking;
    };
    std::vector<Sent> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }

  private:
    std::mutex mutex_;
    std::vector<Sent> sent_;
};

// A clock whose sleeps return at once and move time on; `on_sleep` sees every sleep.
class ManualPlaybackClock final : public PlaybackClock {
  public:
    TimePoint now() override {
        std::lock_guard lock(mutex_);
        return origin_ + elapsed_;
    }
    void sleep_until(TimePoint when) override {
        {
            std::lock_guard lock(mutex_);
            // Time never runs backwards here: a deadline already passed leaves the clock as it is.
            // From 200 ms, a sleep until 300 ms sets 300 ms, and one until 100 ms changes nothing.
            if (when > origin_ + elapsed_) elapsed_ = when - origin_;
        }
        // Called after the lock is released, so the callback may read this clock.
        if (on_sleep) on_sleep();
    }
    void sleep_for(Duration duration) override {
        {
            std::lock_guard lock(mutex_);
            elapsed_ += duration;
        }
        if (on_sleep) on_sleep();
        // Since no real time passes, a loop that polls with short sleeps would spin; yielding
        // gives other threads a chance to run and change what it polls.
        std::this_thread::yield();
    }
    std::chrono::nanoseconds elapsed() {
        std::lock_guard lock(mutex_);
        return elapsed_;
    }
    std::function<void()> on_sleep;

  private:
    std::mutex mutex_;
    // The real time at construction is only the base of now(); tests measure with elapsed(), which
    // starts at zero.
    TimePoint origin_ = Clock::now();
    std::chrono::nanoseconds elapsed_{0};
};

}  // namespace velto::core::testing
