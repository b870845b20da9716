// The null audio engine answers as an engine with no sound device: loads succeed, nothing plays.
#include <gtest/gtest.h>

#include "veltoaudio/null/null_audio_engine.hpp"

namespace velto::audio {
namespace {

namespace ap = audioproto;
namespace ev = audioproto::event;

// Both kinds of load, by file and by inline data, must answer with SoundLoaded carrying the
// requested name, since a caller matches the reply to its load by that name.
TEST(NullAudioEngine, LoadsSucceedUnderTheirNames) {
    NullAudioEngine engine;
    const AudioEngine::Outcome wav = engine.handle_command(ap::LoadWav{"boom.wav", "BOOM"});
    ASSERT_TRUE(wav.reply.has_value());
    // get_if gives a null pointer when the reply holds another event, so the assertion below ends
    // the test before the name is read.
    const auto* loaded = std::get_if<ev::SoundLoaded>(&*wav.reply);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name, "BOOM");
    // Only the name is filled in here, and the load is still expected to succeed.
    ap::LoadAudioData data;
    data.name = "TUNE";
    const AudioEngine::Outcome inline_data = engine.handle_command(data);
    ASSERT_TRUE(inline_data.reply.has_value());
    EXPECT_EQ(std::get<ev::SoundLoaded>(*inline_data.reply).name, "TUNE");
}

TEST(NullAudioEngine, QueriesAnswerThatNothingPlays) {
    NullAudioEngine engine;
    const auto playing = engine.handle_command(ap::QueryPlaying{"BOOM"}).reply;
    ASSERT_TRUE(playing.has_value());
    EXPECT_FALSE(std::get<ev::PlayingState>(*playing).playing);
    const auto music = engine.handle_command(ap::QueryMusicPlaying{}).reply;
    ASSERT_TRUE(music.has_value());
    EXPECT_FALSE(std::get<ev::MusicPlayingState>(*music).playing);
    const auto length = engine.handle_command(ap::QueryMusicLength{"SONG"}).reply;
    ASSERT_TRUE(length.has_value());
    EXPECT_EQ(std::get<ev::MusicLength>(*length).length_ticks, 0u);
}

TEST(NullAudioEngine, PlayingHasNoReplyAndNoClipEverEnds) {
    NullAudioEngine engine;
    ap::PlayWav play;
    play.name = "BOOM";
    const AudioEngine::Outcome outcome = engine.handle_command(play);
    EXPECT_FALSE(outcome.reply.has_value());
    EXPECT_TRUE(outcome.events.empty());
    // Updating right after a play must report no completion, because the clip was never started.
    EXPECT_TRUE(engine.update().empty());
    // Initialize only announces the bus: it asks for nothing.
    EXPECT_FALSE(engine.handle_command(ap::Initialize{}).reply.has_value());
    // A string, unlike a clip, is answered at once with MmlComplete, so a caller that waits for
    // its end is not held up.
    EXPECT_TRUE(
        std::holds_alternative<ev::MmlComplete>(*engine.handle_command(ap::PlayMml{}).reply));
}

}  // namespace
}  // namespace velto::audio
