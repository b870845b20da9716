// The output of a machine without a sound device: how long each kind of sound file plays, the
// silent backend's channels on the audio clock, and the mixer engine on it, whose clips, cues,
// songs and PLAY strings take their time as they would with sound.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "veltoaudio/engine/mixer_audio_engine.hpp"
#include "veltoaudio/silent/silent_backend.hpp"
#include "veltoaudio/silent/sound_length.hpp"
#include "veltoaudio/testing/manual_audio_clock.hpp"
#include "veltocache/base64.hpp"
#include "wav_samples.hpp"

namespace velto::audio {
namespace {

namespace ap = audioproto;
namespace ev = audioproto::event;
using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

Bytes read_data_file(const std::string& name) {
    std::ifstream in(std::string(VELTO_AUDIO_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// `count` MPEG frames of one header (their payload zeros), behind an optional ID3v2 tag.
Bytes mpeg_frames(std::uint8_t b1, std::uint8_t b2, std::size_t frame_bytes, int count,
                  bool id3 = false) {
    Bytes out;
    if (id3) {
        out = {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0};  // 128 bytes of tag follow
        out.resize(out.size() + 128, 0);
    }
    for (int i = 0; i < count; ++i) {
        const std::size_t at = out.size();
        out.resize(at + frame_bytes, 0);
        out[at] = 0xFF;
        out[at + 1] = b1;
        out[at + 2] = b2;
    }
    return out;
}

TEST(SoundLength, IsReadFromTheHeadersOfEveryKindOfSoundFile) {
    const struct {
        std::string what;
        Bytes bytes;
        double seconds;
        double tolerance;
    } cases[] = {
        {"WAV, 16-bit mono", testing::make_wav(std::vector<float>(4000, 0.1f)), 0.5, 1e-9},
        {"WAV, 24-bit stereo at 16 kHz",
         testing::make_wav(std::vector<float>(2 * 8000, 0.1f),
                           {testing::WavEncoding::Pcm24, 2, 16000}),
         0.5, 1e-9},
        // MPEG 1 layer III, 128 kbit/s at 44.1 kHz: 417-byte frames of 1152 samples.
        {"MP3 frames", mpeg_frames(0xFB, 0x90, 417, 100), 100 * 1152 / 44100.0, 1e-9},
        {"MP3 frames behind an ID3v2 tag", mpeg_frames(0xFB, 0x90, 417, 10, true),
         10 * 1152 / 44100.0, 1e-9},
        // MPEG 2 layer III, 32 kbit/s at 22.05 kHz: 104-byte frames of 576 samples.
        {"MPEG 2 frames", mpeg_frames(0xF3, 0x40, 104, 50), 50 * 576 / 22050.0, 1e-9},
        {"MP3 file", read_data_file("tone.mp3"), 1.55, 0.05},
        {"Ogg Vorbis file", read_data_file("tone.ogg"), 1.5, 0.01},
        {"Ogg Opus file", read_data_file("tone.opus"), 1.5, 0.01},
        {"FLAC file", read_data_file("tone.flac"), 1.5, 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        const std::optional<double> seconds = sound_length_seconds(c.bytes);
        ASSERT_TRUE(seconds.has_value());
        EXPECT_NEAR(*seconds, c.seconds, c.tolerance);
    }
}

TEST(SoundLength, BytesThatSayNothingHaveNoLength) {
    const Bytes none[] = {{},
                          {'R', 'I', 'F', 'F'},
                          Bytes(64, 0x20),
                          {'f', 'L', 'a', 'C', 0},
                          mpeg_frames(0xFB, 0xF0, 417, 3)};  // bit-rate index 15: no frame
    for (const Bytes& bytes : none) EXPECT_FALSE(sound_length_seconds(bytes).has_value());
}

class SilentBackendTest : public ::testing::Test {
  protected:
    SilentBackendTest() { EXPECT_TRUE(backend.open(44100, 2).ok()); }
    std::uint32_t chunk_of_seconds(double seconds) {
        const auto frames = static_cast<std::size_t>(seconds * 8000);
        return backend.load_chunk(testing::make_wav(std::vector<float>(frames, 0.0f))).value();
    }
    std::shared_ptr<testing::ManualAudioClock> clock =
        std::make_shared<testing::ManualAudioClock>();
    SilentBackend backend{clock};
};

TEST_F(SilentBackendTest, AChannelPlaysForTheChunksLengthTimesItsRepetitions) {
    const std::uint32_t second = chunk_of_seconds(1.0);
    const std::uint32_t unknown = backend.load_chunk(Bytes{1, 2, 3}).value();
    const int once = backend.play_chunk(second, 0, 1, 0).value();
    const int twice = backend.play_chunk(second, 1, 1, 0).value();
    // Both channels are taken: the third play finds none.
    EXPECT_FALSE(backend.play_chunk(unknown, 0, 1, 0).ok());
    clock->advance(milliseconds(999));
    EXPECT_TRUE(backend.is_playing(once));
    clock->advance(milliseconds(1));
    EXPECT_FALSE(backend.is_playing(once));
    EXPECT_TRUE(backend.is_playing(twice));
    // A free channel again: endless plays, and a chunk of no known length, end only when halted.
    const int endless = backend.play_chunk(second, -1, 1, 0).value();
    EXPECT_EQ(endless, once);
    clock->advance(milliseconds(1000));
    EXPECT_FALSE(backend.is_playing(twice));
    const int unknown_play = backend.play_chunk(unknown, 0, 1, 0).value();
    clock->advance(std::chrono::hours(5));
    EXPECT_TRUE(backend.is_playing(endless));
    EXPECT_TRUE(backend.is_playing(unknown_play));
    backend.halt_all();
    EXPECT_FALSE(backend.is_playing(endless));
    EXPECT_FALSE(backend.is_playing(unknown_play));
    backend.free_chunk(second);
    EXPECT_FALSE(backend.play_chunk(second, 0, 1, 0).ok());
}

TEST_F(SilentBackendTest, APausedChannelStillPlaysAndItsTimeStandsStill) {
    const int single = backend.play_chunk(chunk_of_seconds(1.0), 0, 1, 0).value();
    const int all = backend.play_chunk(chunk_of_seconds(1.0), 0, 1, 0).value();
    clock->advance(milliseconds(400));
    backend.pause_channel(single);
    backend.pause_all();
    clock->advance(milliseconds(5000));
    EXPECT_TRUE(backend.is_playing(single));
    backend.resume_channel(single);
    clock->advance(milliseconds(599));
    EXPECT_TRUE(backend.is_playing(single));
    EXPECT_TRUE(backend.is_playing(all));
    clock->advance(milliseconds(1));
    EXPECT_FALSE(backend.is_playing(single));
    backend.resume_all();
    EXPECT_TRUE(backend.is_playing(all));
    clock->advance(milliseconds(600));
    EXPECT_FALSE(backend.is_playing(all));
}

TEST(SilentBackend, ThePostMixCallbacksRunOnEmptyBuffersUntilRemoved) {
    SilentBackend backend;
    ASSERT_TRUE(backend.open(44100, 32).ok());
    std::atomic<int> calls{0};
    std::atomic<std::size_t> samples{0};
    ASSERT_TRUE(backend
                    .install_post_mix([&](std::span<std::int16_t> buffer) {
                        samples += buffer.size();
                        ++calls;
                    })
                    .ok());
    for (int i = 0; i < 300 && calls.load() < 2; ++i) std::this_thread::sleep_for(milliseconds(10));
    EXPECT_GE(calls.load(), 2);
    EXPECT_EQ(samples.load(), 0u);
    backend.remove_post_mix();
    const int after = calls.load();
    std::this_thread::sleep_for(milliseconds(250));
    EXPECT_EQ(calls.load(), after);
}

// The whole engine on the silent backend, on a manual clock.
class SilentEngineTest : public ::testing::Test {
  protected:
    SilentEngineTest() {
        engine = MixerAudioEngine::create(std::make_unique<SilentBackend>(clock), clock).value();
    }
    std::optional<AudioEvent> run(AudioCommand command) {
        return engine->execute_command(std::move(command));
    }
    std::vector<AudioEvent> step(milliseconds dt) {
        clock->advance(dt);
        return engine->update();
    }

    std::shared_ptr<testing::ManualAudioClock> clock =
        std::make_shared<testing::ManualAudioClock>();
    std::unique_ptr<MixerAudioEngine> engine;
};

TEST_F(SilentEngineTest, AClipReportsItsCuesAndItsEndOnTime) {
    const Bytes wav = testing::make_wav(std::vector<float>(8000, 0.0f));  // one second
    ASSERT_EQ(run(ap::LoadAudioData{"voice", cache::base64_encode(wav), std::nullopt,
                                    ap::AudioFormat::Wav}),
              AudioEvent(ev::SoundLoaded{"voice"}));
    ASSERT_EQ(run(ap::PlayMp3{"voice", 1.0f, false, {0.5f, 2.0f}}), std::nullopt);
    EXPECT_EQ(step(milliseconds(400)), std::vector<AudioEvent>{});
    EXPECT_EQ(step(milliseconds(200)), (std::vector<AudioEvent>{ev::Mp3Cue{"voice", 0.5f}}));
    EXPECT_EQ(run(ap::QueryPlaying{"voice"}), AudioEvent(ev::PlayingState{"voice", true}));
    // The cue at 2 s lies past the clip's end: the clip ends first, as it would on a device.
    EXPECT_EQ(step(milliseconds(500)), (std::vector<AudioEvent>{ev::PlaybackComplete{"voice"}}));
    EXPECT_EQ(step(milliseconds(2000)), std::vector<AudioEvent>{});
}

// The clock jumps to each deadline the string waits for: when the answer is there, the clock
// shows the string's length.
TEST_F(SilentEngineTest, APlayStringAnswersWhenItsNotesHaveTakenTheirTime) {
    AudioEngine::Outcome outcome = engine->handle_command(ap::PlayMml{"T120 L4 CDEF"});
    ASSERT_TRUE(outcome.reply_follows);
    std::optional<AudioEvent> reply;
    for (int i = 0; i < 5000 && !reply; ++i) {
        std::this_thread::sleep_for(milliseconds(1));
        reply = engine->take_following_reply();
    }
    EXPECT_EQ(reply, AudioEvent(ev::MmlComplete{}));
    EXPECT_EQ(clock->elapsed_ms(), 2000);  // four quarters at 120 beats a minute
}

TEST_F(SilentEngineTest, ASongPlaysForItsLength) {
    const std::string bank =
        R"({"songs": {"Theme": {"name": "t", "tempo": 120, "loop": false, "patterns": {"P":
            {"tracks": [{"channel": 1, "instrument": 1, "volume": 70, "notes": "L4 C D E F"}]}},
            "arrangement": [{"pattern": "P"}]}}})";
    ASSERT_EQ(run(ap::LoadMusicBank{bank}), std::nullopt);
    ASSERT_EQ(run(ap::PlayMusic{"theme", 0, std::nullopt}), std::nullopt);
    const auto length = std::get<ev::MusicLength>(run(ap::QueryMusicLength{"theme"})->as_variant());
    EXPECT_EQ(length.length_ticks, 16u);  // 2 s in ticks of 125 ms
    (void)step(milliseconds(1000));
    EXPECT_EQ(run(ap::QueryMusicPlaying{}), AudioEvent(ev::MusicPlayingState{true}));
    EXPECT_EQ(run(ap::QueryMusicPosition{}), AudioEvent(ev::MusicPosition{8}));
    // Its last notes ring on for their release, then it ends.
    (void)step(milliseconds(3000));
    EXPECT_EQ(run(ap::QueryMusicPlaying{}), AudioEvent(ev::MusicPlayingState{false}));
}

}  // namespace
}  // namespace velto::audio
