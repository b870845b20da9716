#include <gtest/gtest.h>

#include <cmath>

#include "media_clips.hpp"
#include "veltocore/video/video_load.hpp"
#include "veltocore/video/video_playback.hpp"

namespace velto::core::testing {
namespace {

using namespace std::chrono_literals;
using Gfx = RecordingGfxChannel<ManualPlaybackClock>;

// A 32x24 clip at 10 frames per second, one second long, a key frame every 5 frames.
const std::vector<std::uint8_t>& ten_frames() {
    static const auto bytes = make_clip(test_pattern(32, 24, 10, 1.0) + kMp4Video + " -g 5", "mp4");
    return bytes;
}

// The same clip with its only key frame at the start.
const std::vector<std::uint8_t>& one_key_frame() {
    static const auto bytes =
        make_clip(test_pattern(32, 24, 10, 1.0) + kMp4Video + " -g 100 -bf 0", "mp4");
    return bytes;
}

struct PlaybackRun {
    ManualPlaybackClock clock;
    Gfx graphics{&clock};
    PlaybackControl control;
    PlaybackEvents events;
    std::deque<VideoEvent> posted;

    void play(const PlaybackRequest& request,
              const std::vector<std::uint8_t>& clip = ten_frames()) {
        auto entry = load_video_entry("clip", clip);
        ASSERT_TRUE(entry.ok()) << entry.error();
        run_video_playback(events, *entry, graphics, control, request, clock);
        posted = events.take_all();
    }
    std::vector<std::chrono::nanoseconds> times() {
        std::vector<std::chrono::nanoseconds> out;
        for (const auto& sent : graphics.frames()) out.push_back(sent.at);
        return out;
    }
};

void expect_spacing(const std::vector<std::chrono::nanoseconds>& times, std::size_t from,
                    std::chrono::nanoseconds gap) {
    for (std::size_t i = from + 1; i < times.size(); ++i)
        EXPECT_NEAR((times[i] - times[i - 1]).count(), gap.count(), 1e6) << "frame " << i;
}

TEST(VideoPlayback, SendsEveryFrameAtTheClipsRateAndFinishes) {
    ASSERT_FALSE(ten_frames().empty()) << "ffmpeg could not make the clip";
    PlaybackRun run;
    run.play({.layer = 3, .width = 16, .height = 12});
    const auto frames = run.graphics.frames();
    ASSERT_EQ(frames.size(), 10u);
    for (const auto& sent : frames) {
        EXPECT_EQ(sent.frame.layer, 3u);
        EXPECT_EQ(sent.frame.width, 16u);
        EXPECT_EQ(sent.frame.height, 12u);
        EXPECT_EQ(sent.frame.data.size(), 16u * 12u * 4u);
    }
    EXPECT_EQ(frames.front().at, 0ns);
    expect_spacing(run.times(), 0, 100ms);
    ASSERT_EQ(run.posted.size(), 1u);
    EXPECT_EQ(run.posted.front(), VideoEvent(video::VideoFinished{"clip"}));
}

TEST(VideoPlayback, ZeroTargetSizeFallsBackToTheVideosSize) {
    for (const auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}}) {
        PlaybackRun run;
        run.play({.width = w, .height = h});
        ASSERT_FALSE(run.graphics.frames().empty());
        EXPECT_EQ(run.graphics.frames().front().frame.width, 32u);
        EXPECT_EQ(run.graphics.frames().front().frame.height, 24u);
    }
}

// The file is entered at the key frame before the target, and the frames up to the target are
// decoded without being shown: the picture goes on from the target, on the schedule of its frame,
// also in a clip whose only key frame is its first.
TEST(VideoPlayback, SeekGoesOnFromTheTargetItself) {
    ASSERT_FALSE(one_key_frame().empty()) << "ffmpeg could not make the clip";
    PlaybackRun whole;
    whole.play({.width = 8, .height = 8}, one_key_frame());
    ASSERT_EQ(whole.graphics.frames().size(), 10u);
    const struct {
        const std::vector<std::uint8_t>* clip;
        std::int64_t target_us;
        std::size_t first;  // the frame on screen at the target
    } cases[] = {
        {&one_key_frame(), 500'000, 5},
        {&one_key_frame(), 550'000, 5},
        {&one_key_frame(), 850'000, 8},
        {&ten_frames(), 700'000, 7},  // key frames at 0 and 0.5 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target_us);
        PlaybackRun run;
        run.control.seek_target_us.store(c.target_us);
        run.play({.width = 8, .height = 8}, *c.clip);
        const auto frames = run.graphics.frames();
        ASSERT_EQ(frames.size(), 10 - c.first);
        if (c.clip == &one_key_frame())
            EXPECT_EQ(frames.front().frame.data, whole.graphics.frames()[c.first].frame.data);
        expect_spacing(run.times(), 0, 100ms);
        EXPECT_EQ(run.control.position_us.load(), 1'000'000);  // the end of the clip
    }
}

TEST(VideoPlayback, StopEndsWithoutAnEventAndLoopNeverFinishes) {
    for (const bool loop : {false, true}) {
        PlaybackRun run;
        const std::size_t stop_at = loop ? 25 : 3;
        run.graphics.on_frame = [&](std::size_t count) {
            if (count == stop_at) run.control.stop.store(true);
        };
        run.play({.width = 8, .height = 8, .loop = loop});
        EXPECT_EQ(run.graphics.frames().size(), stop_at) << loop;
        EXPECT_TRUE(run.posted.empty()) << loop;
    }
}

TEST(VideoPlayback, ResumeMovesTheScheduleByThePause) {
    PlaybackRun run;
    int pause_steps = 0;
    run.graphics.on_frame = [&](std::size_t count) {
        if (count == 3) run.control.paused.store(true);
    };
    run.clock.on_sleep = [&] {
        if (run.control.paused.load() && ++pause_steps == 20) run.control.paused.store(false);
    };
    run.play({.width = 8, .height = 8});
    const auto times = run.times();
    ASSERT_EQ(times.size(), 10u);
    EXPECT_EQ(pause_steps, 20);
    // The frame after the pause waits out the pause, and the rest keep the clip's rate: none is
    // sent back to back to catch up.
    EXPECT_GT(times[9] - times[0], 1050ms);  // 0.9 s of frames plus the pause
    expect_spacing(times, 4, 100ms);
}

TEST(VideoPlayback, FailuresArePostedAsVideoError) {
    PlaybackRun run;
    VideoEntry entry{.name = "bad", .video_bytes = {0, 0, 0, 0, 'f', 't', 'y', 'p', 0, 0, 0, 0}};
    run_video_playback(run.events, entry, run.graphics, run.control, {}, run.clock);
    const auto posted = run.events.take_all();
    ASSERT_EQ(posted.size(), 1u);
    const auto* error = std::get_if<video::VideoError>(&posted.front().as_variant());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->name, "bad");
    EXPECT_TRUE(error->message.starts_with("Failed to open video: ")) << error->message;
}

TEST(VideoPlayback, FrameDurationFallsBackTo33Ms) {
    EXPECT_EQ(frame_duration(0), 33ms);
    EXPECT_EQ(frame_duration(-5), 33ms);
    EXPECT_EQ(frame_duration(std::nan("")), 33ms);
    EXPECT_EQ(frame_duration(25), 40ms);
}

}  // namespace
}  // namespace velto::core::testing
