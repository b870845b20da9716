/*
 * Drives the video service through its message channel, as an interpreter would, and checks the
 * events that come back, the frames sent to graphics and the commands sent to audio. ServiceRun
 * holds the service thread, the recorders and a manual clock, so playbacks take their time from
 * that clock and not from real waiting. A test loads a clip as a data URI, sends commands and then
 * waits for an event, which also tells it that the work before that event is done. The conversion
 * of sound to WAV and its cutting at a moment are tested directly, without a service.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <span>
#include <thread>

#include "media_clips.hpp"
#include "veltocache/base64.hpp"
#include "veltocore/video/video_load.hpp"
#include "veltocore/video/video_service.hpp"

namespace velto::core::testing {
namespace {

using Gfx = RecordingGfxChannel<ManualPlaybackClock>;

// Made once, on first use, and shared by the tests, as running ffmpeg is slow. The result is empty
// if ffmpeg fails.
const std::vector<std::uint8_t>& clip_with_sound() {
    static const auto bytes =
        make_clip(test_pattern(64, 48, 10, 1.0) + " " + sine(1.0) + kMp4Video + kMp4Sound, "mp4");
    return bytes;
}
const std::vector<std::uint8_t>& webm_without_sound() {
    static const auto bytes = make_clip(solid("red", 32, 32, 10, 0.5) + kWebmVideo, "webm");
    return bytes;
}

// The type in the prefix stays video/mp4 also for the WebM, AVI and sound-only bytes that tests
// pass in, so what those loads give depends on the bytes.
std::string data_uri(const std::vector<std::uint8_t>& bytes) {
    return "data:video/mp4;base64," + cache::base64_encode(bytes);
}

// The service on a thread of its own, as in a run, with a manual clock for its playbacks.
struct ServiceRun {
    // Declared first because the graphics recorder and the service keep using it: members are
    // destroyed in reverse order, so the clock goes last.
    ManualPlaybackClock clock;
    std::shared_ptr<Gfx> graphics = std::make_shared<Gfx>(&clock);
    std::shared_ptr<VideoSoundRecorder> audio = std::make_shared<VideoSoundRecorder>();
    VideoChannel::Ends ends = VideoChannel::create();
    std::atomic<bool> done{false};
    std::thread thread;

    ServiceRun() {
        // The host end moves into the thread, and the test keeps only the interpreter end. The
        // service is built and destroyed on that thread, so join() also waits for its destructor.
        thread = std::thread([this, host = std::move(ends.host)]() mutable {
            VideoService service(std::move(host), graphics, audio, clock);
            // Waiting first: the wake-up the destructor sends after `done` is either still
            // pending (the wait returns) or drained by a turn that began after `done` was set.
            while (!done.load()) {
                service.wait();
                service.turn();
            }
        });
    }
    ~ServiceRun() {
        // The flag has to be set before the wake-up is sent. The other way round, a turn could use
        // up the message, find done still false, and wait for a message that never comes, leaving
        // join() stuck.
        done.store(true);
        (void)ends.interpreter->send(video::Resume{"wake"});
        thread.join();
    }
    VideoMessageChannel& channel() { return *ends.interpreter; }

    VideoEvent load(const std::string& name, std::optional<std::string> data,
                    std::optional<std::string> path = std::nullopt) {
        auto reply = channel().send_blocking(video::LoadVideo{name, std::move(data), path, {}});
        EXPECT_TRUE(reply.ok());
        // If the channel itself failed, the check above has already marked the test as failed;
        // Ready just gives the caller an event to go on with.
        return reply.ok() ? *reply : VideoEvent(video::Ready{});
    }
    VideoEvent next_event() {
        auto event = channel().recv_event();
        EXPECT_TRUE(event.ok());
        return event.ok() ? *event : VideoEvent(video::Ready{});
    }
    // Blocking commands get a prefix, so one comparison covers the kind, the order and the way of
    // sending.
    std::vector<std::string> audio_log() {
        std::vector<std::string> out;
        for (const auto& sent : audio->sent())
            out.push_back(std::string(sent.blocking ? "blocking " : "") +
                          std::string(sent.command.kind_name()));
        return out;
    }
};

// Anything but a load error gives "<loaded>", so a load that unexpectedly succeeds shows up as a
// readable mismatch.
std::string load_error(const VideoEvent& event) {
    if (const auto* failed = std::get_if<video::VideoLoadError>(&event.as_variant()))
        return failed->message;
    return "<loaded>";
}

TEST(VideoService, EveryLoadFailureHasItsMessage) {
    ASSERT_FALSE(clip_with_sound().empty()) << "ffmpeg could not make the clip";
    // Eleven bytes, one short of the size that passes the first check. With one more zero, header
    // has twelve bytes and gets as far as being opened, where it fails with another message.
    const std::vector<std::uint8_t> tiny = {0, 0, 0, 0, 'f', 't', 'y', 'p', 0, 0, 0};
    std::vector<std::uint8_t> header = tiny;
    header.push_back(0);
    // Thirteen bytes, so it is not refused for its size but for its format.
    std::vector<std::uint8_t> avi = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 0};
    // A Matroska file with a sound stream alone: it opens, and fails only when a video stream is
    // looked for.
    const auto sound_only = make_clip(sine(0.3) + " -c:a libvorbis", "mka");
    struct Case {
        std::optional<std::string> data;
        std::optional<std::string> path;
        std::string message;  // the whole text, or its beginning when it ends in ": "
    };
    const Case cases[] = {
        {"data:video/mp4;base64,@@@@", {}, "Failed to decode video data: "},
        {{}, {}, "No video data or path provided"},
        {{}, "/nonexistent/clip.mp4", "Failed to read video file '/nonexistent/clip.mp4': "},
        {data_uri(tiny), {}, "Video file too small"},
        {data_uri(header), {}, "Failed to open video: "},
        {data_uri(avi), {}, "Unsupported video format \u2014 only MP4 and WebM are supported"},
        {data_uri(sound_only), {}, "No video stream found"},
    };
    // One service takes all the rows under the same name, so a failed load must leave it able to
    // answer the next.
    ServiceRun run;
    for (const Case& c : cases) {
        const std::string message = load_error(run.load("v", c.data, c.path));
        // What follows such a prefix is the detail of the failure, so the row asks only that there
        // is some.
        if (c.message.ends_with(": "))
            EXPECT_TRUE(message.starts_with(c.message) && message.size() > c.message.size())
                << message;
        else
            EXPECT_EQ(message, c.message);
    }
}

TEST(VideoService, LoadGivesTheFiguresAndTheSoundAsA44kStereoWav) {
    ServiceRun run;
    const VideoEvent event = run.load("intro", data_uri(clip_with_sound()));
    const auto* loaded = std::get_if<video::VideoLoaded>(&event.as_variant());
    ASSERT_NE(loaded, nullptr) << load_error(event);
    EXPECT_EQ(loaded->name, "intro");
    EXPECT_EQ(loaded->width, 64u);
    EXPECT_EQ(loaded->height, 48u);
    EXPECT_DOUBLE_EQ(loaded->framerate, 10.0);
    EXPECT_NEAR(loaded->duration_secs, 1.0, 0.1);
    EXPECT_TRUE(loaded->has_audio);

    const VideoEvent webm = run.load("red", data_uri(webm_without_sound()));
    const auto* silent = std::get_if<video::VideoLoaded>(&webm.as_variant());
    ASSERT_NE(silent, nullptr) << load_error(webm);
    EXPECT_FALSE(silent->has_audio);

    auto samples = extract_video_audio(clip_with_sound());
    ASSERT_TRUE(samples.ok()) << samples.error();
    // 44100 frames a second, times 2 channels, times 2 bytes a sample, is 176400 bytes a second.
    // The tolerance leaves room for the encoder, which works in whole blocks of samples.
    EXPECT_NEAR(static_cast<double>(samples->size()) / 176400.0, 1.0, 0.1);
    const auto wav = pcm_to_wav_bytes(*samples);
    // Numbers are little-endian: 0x44 0xAC is 44100 frames a second, and 0x10 0xB1 2 0 is 176400
    // bytes a second. The 4 after it is the bytes in a frame and the 16 the bits in a sample.
    // Bytes 4 to 7 hold a length that depends on the clip, so the loop skips them.
    const std::uint8_t expected_header[] = {'R', 'I', 'F', 'F', 0,    0,    0,   0,   'W',  'A',
                                            'V', 'E', 'f', 'm', 't',  ' ',  16,  0,   0,    0,
                                            1,   0,   2,   0,   0x44, 0xAC, 0,   0,   0x10, 0xB1,
                                            2,   0,   4,   0,   16,   0,    'd', 'a', 't',  'a'};
    ASSERT_EQ(wav.size(), samples->size() + 44);
    for (std::size_t i = 0; i < sizeof expected_header; ++i)
        if (i < 4 || i >= 8) EXPECT_EQ(wav[i], expected_header[i]) << "byte " << i;
    const auto n = static_cast<std::uint32_t>(samples->size());
    // The RIFF length leaves out the first 8 bytes of the file: 44 - 8 = 36 bytes of header, plus
    // the samples. The length at byte 40 counts the samples alone.
    EXPECT_EQ(wav[4] | wav[5] << 8 | wav[6] << 16 | wav[7] << 24, n + 36);
    EXPECT_EQ(wav[40] | wav[41] << 8 | wav[42] << 16 | static_cast<std::uint32_t>(wav[43]) << 24,
              n);
}

TEST(VideoService, TheSoundAfterAMomentIsTheWavOfTheFramesLeftThen) {
    std::vector<std::uint8_t> samples(10 * 4);  // ten stereo frames
    // The 40 bytes all differ, so a cut at a wrong frame or inside a frame cannot pass unnoticed.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i);
    const std::vector<std::uint8_t> wav = pcm_to_wav_bytes(samples);
    // The rows use half frames, such as 3.5, so that rounding in the division cannot tip the
    // moment into a neighbouring frame. There 3.5 falls in frame 3, the cut is at byte 12, and 28
    // bytes of sound are left.
    const auto frame = [](double n) { return n / 44100; };  // seconds at the start of frame n
    const auto from_frame = [&](std::size_t n) {
        return std::optional(pcm_to_wav_bytes(std::span(samples).subspan(n * 4)));
    };
    // Moments before the start and NaN give the whole sound, while moments past the last frame
    // give nullopt, not a WAV without samples. 1e300 seconds is a frame number that no integer
    // type can hold, and it has to end as nullopt too.
    const struct {
        const char* what;
        double seconds;
        std::optional<std::vector<std::uint8_t>> rest;
    } cases[] = {
        {"the start", 0, wav},
        {"before the start", -3, wav},
        {"not a number", std::nan(""), wav},
        {"inside the fourth frame", frame(3.5), from_frame(3)},
        {"inside the last frame", frame(9.5), from_frame(9)},
        {"the end", frame(10.5), std::nullopt},
        {"far past the end", 1e300, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wav_after(wav, c.seconds), c.rest);
    }
    // A frame cut short at the end is left out; a header alone, or less, has no sound.
    std::vector<std::uint8_t> ragged = wav;
    // Two bytes are half a stereo frame, so the data is ten frames and a half. From frame 7 on,
    // three whole frames remain.
    ragged.insert(ragged.end(), {0xAA, 0xBB});
    EXPECT_EQ(wav_after(ragged, frame(7.5)), from_frame(7));
    EXPECT_EQ(wav_after(pcm_to_wav_bytes({}), 0), std::nullopt);
    // One byte less than the 44 of a header.
    EXPECT_EQ(wav_after(std::vector<std::uint8_t>(43), 0), std::nullopt);
}

TEST(VideoService, CommandsSteerThePlaybackAndTheVideosSound) {
    ServiceRun run;
    ASSERT_TRUE(std::holds_alternative<video::VideoLoaded>(
        run.load("intro", data_uri(clip_with_sound())).as_variant()));
    ASSERT_TRUE(run.channel().send(video::Play{"intro", 2, 8, 8, false, false}).ok());
    EXPECT_EQ(run.next_event(), VideoEvent(video::VideoFinished{"intro"}));
    // The load is blocking so that the sound is in place before PlayWav asks for it.
    EXPECT_EQ(run.audio_log(), (std::vector<std::string>{"blocking LoadAudioData", "PlayWav"}));
    const auto sent = run.audio->sent();
    const auto& load = std::get<audioproto::LoadAudioData>(sent[0].command.as_variant());
    EXPECT_EQ(load.name, "__video_audio_intro");
    const auto wav = cache::base64_decode(*load.data);
    ASSERT_TRUE(wav && wav->size() > 44);
    EXPECT_EQ(std::string(wav->begin(), wav->begin() + 4), "RIFF");
    // One second at 10 frames a second.
    EXPECT_EQ(run.graphics->frames().size(), 10u);

    // Pause stops the sound; resume and seek of a video that no longer plays send nothing.
    for (VideoCommand command :
         {VideoCommand(video::Pause{"intro"}), VideoCommand(video::Resume{"intro"}),
          VideoCommand(video::Seek{"intro", -3.0})})
        ASSERT_TRUE(run.channel().send(std::move(command)).ok());
    // Stop unloads: the next Play names a video that is not loaded.
    ASSERT_TRUE(run.channel().send(video::Stop{"intro"}).ok());
    // The error answering this Play is also the sign that the commands sent before it have been
    // handled, so the audio log can be compared straight after.
    ASSERT_TRUE(run.channel().send(video::Play{"intro", 0, 8, 8, false, true}).ok());
    EXPECT_EQ(run.next_event(), VideoEvent(video::VideoError{"intro", "Video 'intro' not loaded"}));
    // The first StopWav is from Pause; the second, with UnloadSound, is from Stop.
    EXPECT_EQ(run.audio_log(), (std::vector<std::string>{"blocking LoadAudioData", "PlayWav",
                                                         "StopWav", "StopWav", "UnloadSound"}));
}

// The WAV images the service loaded as the video's sound, in order.
std::vector<std::vector<std::uint8_t>> sounds_loaded(VideoSoundRecorder& audio) {
    // Data that cannot be decoded is kept as an empty image, so the count still matches the loads
    // and the comparison of contents fails instead.
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& sent : audio.sent())
        if (const auto* load = std::get_if<audioproto::LoadAudioData>(&sent.command.as_variant()))
            out.push_back(cache::base64_decode(*load->data).value_or(std::vector<std::uint8_t>{}));
    return out;
}

// Waits (a few seconds at most) until the audio engine has been sent `count` commands of a kind.
bool wait_for_audio(ServiceRun& run, std::string_view kind, std::size_t count) {
    for (int i = 0; i < 5000; ++i) {
        std::size_t seen = 0;
        for (const auto& sent : run.audio->sent()) seen += sent.command.kind_name() == kind;
        if (seen >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// After a pause, and after a seek, the sound goes on where the picture goes on: the video's
// sound is played again from that point (a pause during which the video was sought resumes the
// sound at the seek's target).
TEST(VideoService, TheSoundComesBackWhereThePictureGoesOn) {
    // Frames are 100 ms apart. Paused after the third, sent at 0.2 s, the picture goes on with the
    // frame at 0.3 s and all 10 are sent. A seek to 0.7 s after 2 frames leaves those at 0.7, 0.8
    // and 0.9 s, so 5 in all. A seek to 0.6 s while paused after 3 leaves 4 more, so 7.
    const struct {
        const char* what;
        std::size_t at_frame;        // when the picture stops (pause) or jumps (seek)
        std::optional<double> seek;  // seconds
        bool pause;
        double sound_from;  // seconds into the video's sound
        std::size_t frames;
    } cases[] = {
        {"pause and resume", 3, std::nullopt, true, 0.3, 10},
        {"seek", 2, 0.7, false, 0.7, 5},
        {"seek during a pause", 3, 0.6, true, 0.6, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceRun run;
        ASSERT_TRUE(std::holds_alternative<video::VideoLoaded>(
            run.load("intro", data_uri(clip_with_sound())).as_variant()));
        // Runs inside the playback's send, so the playback stands still at this frame until the
        // service has acted on the command. Without the waits, more frames could go out first and
        // the counts would vary from run to run.
        run.graphics->on_frame = [&](std::size_t count) {
            // An exact match makes the callback act once, not again on later frames.
            if (count != c.at_frame) return;
            if (c.pause) {
                ASSERT_TRUE(run.channel().send(video::Pause{"intro"}).ok());
                ASSERT_TRUE(wait_for_audio(run, "StopWav", 1));
            } else {
                ASSERT_TRUE(run.channel().send(video::Seek{"intro", *c.seek}).ok());
                // The first PlayWav belongs to Play, the second to the seek.
                ASSERT_TRUE(wait_for_audio(run, "PlayWav", 2));
            }
        };
        ASSERT_TRUE(run.channel().send(video::Play{"intro", 0, 8, 8, false, false}).ok());
        // The manual clock reaches 600 ms only once the callback has sent Pause, so Resume cannot
        // overtake it. By then the clock is well past 0.3 s, so a sound position taken from the
        // time gone by, pause included, would be caught.
        if (c.pause) {
            // Paused: the playback's clock moves on in its 10 ms pause steps.
            for (int i = 0; i < 5000 && run.clock.elapsed() < std::chrono::milliseconds(600); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Sent before Resume, so that the sound starts once, at the target, and not first at
            // the point of the pause.
            if (c.seek) ASSERT_TRUE(run.channel().send(video::Seek{"intro", *c.seek}).ok());
            ASSERT_TRUE(run.channel().send(video::Resume{"intro"}).ok());
        }
        EXPECT_EQ(run.next_event(), VideoEvent(video::VideoFinished{"intro"}));
        EXPECT_EQ(run.graphics->frames().size(), c.frames);
        const auto sounds = sounds_loaded(*run.audio);
        ASSERT_EQ(sounds.size(), 2u);
        EXPECT_EQ(sounds[1], wav_after(sounds[0], c.sound_from));
        // From 0.3 s, 13230 frames of 4 bytes are gone, so the second image is 52920 bytes
        // shorter. Its header is as long as the first one's.
        EXPECT_EQ(sounds[1].size(),
                  sounds[0].size() - static_cast<std::size_t>(c.sound_from * 44100) * 4);
        EXPECT_EQ(run.audio_log().back(), "PlayWav");
    }
}

TEST(VideoService, MutedOrSilentVideosSendNoSound) {
    ServiceRun run;
    ASSERT_TRUE(std::holds_alternative<video::VideoLoaded>(
        run.load("a", data_uri(clip_with_sound())).as_variant()));
    ASSERT_TRUE(std::holds_alternative<video::VideoLoaded>(
        run.load("b", data_uri(webm_without_sound())).as_variant()));
    ASSERT_TRUE(run.channel().send(video::Play{"a", 0, 8, 8, false, true}).ok());
    // Zero width and height make the playback use the video's own size.
    ASSERT_TRUE(run.channel().send(video::Play{"b", 0, 0, 0, false, false}).ok());
    // Both videos play at the same time and either may finish first, so the names are collected in
    // a set.
    std::set<std::string> finished;
    for (int i = 0; i < 2; ++i) {
        const VideoEvent event = run.next_event();
        const auto* done = std::get_if<video::VideoFinished>(&event.as_variant());
        ASSERT_NE(done, nullptr) << render_event(event);
        finished.insert(done->name);
    }
    EXPECT_EQ(finished, (std::set<std::string>{"a", "b"}));
    // Muting does not merely skip PlayWav: the sound is not loaded either.
    EXPECT_TRUE(run.audio_log().empty());
}

TEST(VideoService, BlockingRequestsOtherThanLoadAreRefused) {
    ServiceRun run;
    auto reply = run.channel().send_blocking(video::Play{"x", 0, 0, 0, false, false});
    // The refusal is an ordinary event, so the channel's result is ok and the error is inside the
    // reply, with an empty video name.
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(*reply, VideoEvent(video::VideoError{"", "Unexpected blocking request"}));
    // Nothing was played: no event waits.
    auto none = run.channel().try_recv_event();
    // Had the Play been carried out, an error that 'x' is not loaded would have been posted as an
    // event.
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
}

}  // namespace
}  // namespace velto::core::testing
