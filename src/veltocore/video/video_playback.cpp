/*
 * Plays one video on the calling thread: opens its bytes, decodes packet by packet, sends scaled
 * frames to the graphics channel and sleeps until each next frame is due. A pass covers the file
 * once, and looping opens the file again for a new pass. Other threads steer it through the atomic
 * fields of the control record, which are read between packets and, for stop, between frames as
 * well. Timing rests on a start time and a frame index, and seeking and pausing work by moving
 * these. The end or an error is posted as an event, while a requested stop posts nothing.
 */
#include "veltocore/video/video_playback.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "veltomedia/media_log.hpp"
#include "veltomedia/video_stream.hpp"

namespace velto::core {
namespace {

using Duration = PlaybackClock::Duration;
using media::VideoStream;

// Caps the frame count used for timing so that the product in scheduled() stays within 64 bits at
// usual rates: with 33 ms frames the cap gives about 1.4e17 ns, and the limit is about 9.2e18.
constexpr std::uint64_t kMaxScheduledFrames = 4'294'967'295ULL;
// Timestamps rounded to their stream's time base may fall a little short of a frame's start.
constexpr std::int64_t kTimestampSlackUs = 1000;

std::string failure_text(const VideoStream::Failure& failure) {
    using Step = VideoStream::Failure::Step;
    switch (failure.step) {
        case Step::Open:
            return "Failed to open video: " + failure.text;
        case Step::NoStream:
            return "No video stream found";
        case Step::Context:
            return "Codec context: " + failure.text;
        case Step::Decoder:
            return "Video decoder: " + failure.text;
        case Step::Scaler:
            return "Failed to create scaler: " + failure.text;
    }
    return failure.text;
}

// Casting a double that is out of range is undefined, so the ends are handled first. The negated
// test also catches NaN, which compares false with everything.
std::uint64_t saturating_u64(double value) {
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// The upper limit is rounded to 2^63 when stored as a double, hence the >=: every value below it
// fits the cast.
std::int64_t saturating_i64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// One pass over the file; how it ended.
enum class PassEnd { Finished, Stopped, Failed };

// The state of one trip through an opened stream. It holds references to the stream, entry,
// control, request and clock, which must all outlive it.
class Pass {
  public:
    Pass(VideoStream& stream, const VideoEntry& entry, gfxproto::GfxMessageChannel& graphics,
         PlaybackControl& control, const PlaybackRequest& request, std::uint32_t width,
         std::uint32_t height, PlaybackClock& clock)
        : stream_(stream),
          entry_(entry),
          graphics_(graphics),
          control_(control),
          request_(request),
          width_(width),
          height_(height),
          clock_(clock),
          frame_(frame_duration(entry.framerate)) {}

    // Feeds packets to the decoder until the file ends, then empties the decoder. The error text
    // is set only when the result is Failed.
    PassEnd run(std::string& error) {
        start_ = clock_.now();
        frame_index_ = 0;
        control_.position_us.store(0);
        for (;;) {
            const VideoStream::Packet packet = stream_.read_packet();
            if (packet == VideoStream::Packet::End) break;
            if (stopped()) return PassEnd::Stopped;
            // The exchange reads and clears the request in one step, so a seek stored just
            // afterwards is kept for the next packet. Of several seeks stored between two packets,
            // the last one counts.
            if (const std::int64_t target =
                    control_.seek_target_us.exchange(PlaybackControl::kNoSeek);
                target != PlaybackControl::kNoSeek) {
                // This packet was read at the old position, so it is dropped before the stream
                // moves and never reaches the decoder.
                stream_.drop_packet();
                seek(static_cast<double>(target) / 1'000'000.0);
                continue;
            }
            if (control_.paused.load()) wait_while_paused();
            // Tested again because a stop also ends the wait during a pause.
            if (stopped()) return PassEnd::Stopped;
            if (packet == VideoStream::Packet::Other) {
                stream_.drop_packet();
                continue;
            }
            const int sent = stream_.send_packet();
            // Dropped before the result is looked at, so the packet is released on the error path
            // too.
            stream_.drop_packet();
            if (sent < 0) {
                error = "Send packet: " + media::error_text(sent);
                return PassEnd::Failed;
            }
            if (PassEnd end = take_frames(error); end != PassEnd::Finished) return end;
        }
        // Tells the decoder that no more packets follow. It may still hold frames back, and the
        // last take_frames shows them.
        if (const int sent = stream_.send_end(); sent < 0) {
            error = "Send EOF: " + media::error_text(sent);
            return PassEnd::Failed;
        }
        return take_frames(error);
    }

  private:
    bool stopped() const { return control_.stop.load(); }

    // The pause does not count as playing time: the schedule moves by its length, so the frames
    // due during it are not sent back to back afterwards.
    void wait_while_paused() {
        const PlaybackClock::TimePoint began = clock_.now();
        // Sleeps in short steps so that a resume or a stop is noticed within about 10 ms.
        while (control_.paused.load() && !stopped())
            clock_.sleep_for(std::chrono::milliseconds(10));
        start_ += clock_.now() - began;
    }

    // The file can only be entered at a key frame, which may lie long before the target (a clip
    // with one key frame has it at 0): the frames from there to the target are decoded and not
    // shown, and the picture goes on from the target.
    void seek(double seconds) {
        const std::int64_t target = saturating_i64(seconds * 1'000'000.0);
        stream_.seek_us(target);
        // The start is placed in the past so that the target frame is due now. At 30 frames a
        // second, a seek to 2.5 s gives index 75 and a start 75 frame lengths, about 2.5 s, before
        // now.
        frame_index_ = saturating_u64(std::round(seconds * entry_.framerate));
        start_ = clock_.now() - scheduled(frame_index_);
        control_.position_us.store(target);
        show_from_us_ = target;
    }

    // A frame decoded on the way to a seek's target, which is not shown.
    bool before_seek_target() {
        if (!show_from_us_) return false;
        const std::optional<std::int64_t> at = stream_.frame_time_us();
        // Example at 30 frames a second (33333 us each) with a target of 2500000: a frame stamped
        // 2467000 ends at 2500333, which is within the slack of 1000, and is skipped. The next, at
        // 2500000, ends at 2533333 and is shown.
        const std::int64_t frame_us =
            std::chrono::duration_cast<std::chrono::microseconds>(frame_).count();
        // The frame on screen at the target is the last one that starts at or before it.
        if (at && *at + frame_us <= *show_from_us_ + kTimestampSlackUs) return true;
        // The frame shown may start before the target, so the index is taken from its own time. A
        // seek to 2.52 s at 30 frames a second first gives index 76, but the frame on screen
        // starts at 2.5 s and is number 75. A frame without a time keeps the index set by the
        // seek.
        if (at && entry_.framerate > 0)
            frame_index_ =
                saturating_u64(std::round(static_cast<double>(*at) / 1e6 * entry_.framerate));
        // Set anew because decoding the skipped frames took time; otherwise the first frames shown
        // would be late and follow each other without a wait.
        start_ = clock_.now() - scheduled(frame_index_);
        // From here on frames pass without a check, until the next seek sets a target.
        show_from_us_.reset();
        return false;
    }

    Duration scheduled(std::uint64_t frames) const {
        return frame_ * static_cast<std::int64_t>(std::min(frames, kMaxScheduledFrames));
    }

    // Shows every frame the decoder has ready, which may be none for a given packet. Finished
    // means here that the decoder has no more to give for now, not that the video is over.
    PassEnd take_frames(std::string& error) {
        while (stream_.receive_frame()) {
            if (stopped()) return PassEnd::Stopped;
            // Comes before the scaling, so a frame skipped on the way to a target costs only its
            // decoding.
            if (before_seek_target()) continue;
            if (const int scaled = stream_.scale_into(pixels_); scaled < 0) {
                error = "Scale frame: " + media::error_text(scaled);
                return PassEnd::Failed;
            }
            (void)graphics_.send(gfxproto::GfxCommand(gfxproto::VideoFrame{
                pixels_, static_cast<std::uint32_t>(request_.layer), width_, height_}));
            // Counted after sending, so the position and the due time below belong to the next
            // frame. The wait thus holds the current frame for its full length, the last one
            // included, before the pass ends.
            ++frame_index_;
            control_.position_us.store(
                std::chrono::duration_cast<std::chrono::microseconds>(scheduled(frame_index_))
                    .count());
            // Measured from the start and not from the previous frame, so small delays do not add
            // up: at 25 frames a second the tenth wait ends 400 ms after the start. When decoding
            // is late there is no sleep, and playback catches up.
            const PlaybackClock::TimePoint due = start_ + scheduled(frame_index_);
            if (due > clock_.now()) clock_.sleep_until(due);
        }
        return PassEnd::Finished;
    }

    VideoStream& stream_;
    const VideoEntry& entry_;
    gfxproto::GfxMessageChannel& graphics_;
    PlaybackControl& control_;
    const PlaybackRequest& request_;
    std::uint32_t width_;
    std::uint32_t height_;
    PlaybackClock& clock_;
    // Set once from the entry's rate; the schedule, the seek check and the position all use this
    // length.
    Duration frame_;
    PlaybackClock::TimePoint start_{};
    std::uint64_t frame_index_ = 0;
    std::optional<std::int64_t> show_from_us_;  // a seek's target, until a frame reaches it
    std::vector<std::uint8_t> pixels_;
};

}  // namespace

// A rate of 25 gives 40 ms. Zero, negative and NaN rates all fail the test and get 33 ms, which
// also avoids a division by zero.
Duration frame_duration(double framerate) {
    if (framerate > 0)
        return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / framerate));
    return std::chrono::milliseconds(33);
}

void run_video_playback(PlaybackEvents& events, const VideoEntry& entry,
                        gfxproto::GfxMessageChannel& graphics, PlaybackControl& control,
                        const PlaybackRequest& request, PlaybackClock& clock) {
    const media::MediaLogScope log_scope("[veltovideo]");
    std::uint32_t width = static_cast<std::uint32_t>(request.width);
    std::uint32_t height = static_cast<std::uint32_t>(request.height);
    // If either side is zero or negative, both are replaced: a request for 640 by 0 plays at the
    // video's own size. This also discards the huge values that the casts above make of negative
    // numbers.
    if (request.width <= 0 || request.height <= 0) {
        width = entry.width;
        height = entry.height;
    }
    for (;;) {
        if (control.stop.load()) return;
        // Opened again for each pass, so a loop starts with a new decoder at the beginning of the
        // file.
        auto opened = VideoStream::open(entry.video_bytes, width, height);
        if (auto* failure = std::get_if<VideoStream::Failure>(&opened)) {
            events.post(video::VideoError{entry.name, failure_text(*failure)});
            return;
        }
        std::string error;
        Pass pass(std::get<VideoStream>(opened), entry, graphics, control, request, width, height,
                  clock);
        switch (pass.run(error)) {
            case PassEnd::Stopped:
                return;
            case PassEnd::Failed:
                events.post(video::VideoError{entry.name, error});
                return;
            case PassEnd::Finished:
                break;
        }
        // A stop that arrives as the last frame ends is caught here, so that playback neither
        // reports a finish nor begins another pass.
        if (control.stop.load()) return;
        if (!request.loop) {
            events.post(video::VideoFinished{entry.name});
            return;
        }
    }
}

}  // namespace velto::core
