/*
 * Encodes one synthetic sound as WAV and as MP3, runs the lip-sync analysis on both and compares
 * the two cue lists. The WAV result is the reference, so no shapes or times are written out here.
 * A second test gives the audio file decoder plain text and then a video clip, and checks how its
 * error begins.
 */
#include <gtest/gtest.h>

#include "../video/media_clips.hpp"
#include "veltocore/audio/audio_file_decoder.hpp"
#include "veltocore/audio/lipsync.hpp"

namespace velto::core::testing {
namespace {

// Unpacks the script value into (time, shape) pairs, so that shapes can be compared exactly and
// times with a tolerance. Each cue must hold both keys.
std::vector<std::pair<double, std::string>> cues_of(const Value& result) {
    std::vector<std::pair<double, std::string>> out;
    for (const Value& cue : result.as_array().to_values())
        out.emplace_back(cue.as_object().get("TIME")->to_f64(),
                         cue.as_object().get("SHAPE$")->display());
    return out;
}

TEST(LipsyncDecoding, AnMp3GivesTheShapesOfItsWavWithinAFrame) {
    // Rest, a low vowel, rest, a hiss: several shape changes.
    const std::string source =
        "-f lavfi -i \"aevalsrc='if(between(t,0.3,0.8),0.5*sin(2*PI*700*t)+0.3*sin(2*PI*1100*t),"
        "if(between(t,1.1,1.6),0.4*sin(2*PI*5000*t),0))':s=44100:d=2\"";
    const auto wav = make_clip(source + " -c:a pcm_s16le", "wav");
    const auto mp3 = make_clip(source + " -c:a libmp3lame -b:a 192k", "mp3");
    ASSERT_FALSE(wav.empty() || mp3.empty()) << "ffmpeg could not make the clips";
    auto from_wav = analyze_lipsync(wav, 0.5f);
    auto from_mp3 = analyze_lipsync(mp3, 0.5f);
    ASSERT_TRUE(from_wav.ok()) << from_wav.error();
    ASSERT_TRUE(from_mp3.ok()) << from_mp3.error();
    const auto expected = cues_of(*from_wav);
    const auto got = cues_of(*from_mp3);
    // Two lists holding a single rest would agree without proving anything, so real changes are
    // required first.
    ASSERT_GT(expected.size(), 2u);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].second, expected[i].second) << i;
        // The tolerance is about 23 ms: one analysis window of 1024 samples at 44.1 kHz.
        EXPECT_NEAR(got[i].first, expected[i].first, 1024.0 / 44100.0) << i;
    }
}

TEST(LipsyncDecoding, UndecodableBytesNameTheStep) {
    const std::vector<std::uint8_t> text(200, 'x');
    auto garbage = decode_audio_file(text);
    ASSERT_FALSE(garbage.ok());
    EXPECT_TRUE(garbage.error().starts_with("Failed to detect audio format: ")) << garbage.error();
    // A video container is not among the sound formats.
    const auto video = make_clip(solid("red", 16, 16, 5, 0.4) + kMp4Video, "mp4");
    auto refused = decode_audio_file(video);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("Failed to detect audio format: ")) << refused.error();
}

}  // namespace
}  // namespace velto::core::testing
