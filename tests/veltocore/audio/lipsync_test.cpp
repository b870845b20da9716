/*
 * Follows a sound through the lip-sync stages: WAV bytes become one stream of floats, the floats
 * become one cue per frame, and smoothing reduces those to the cues where the mouth changes. Each
 * stage is tested on its own, and the last check runs them together through analyze_lipsync. Cue
 * lists are compared as short texts such as "X@0 E@3", which changes_of builds.
 */
#include <gtest/gtest.h>

#include "veltocore/audio/lipsync.hpp"
#include "veltocore/audio/wav_decoder.hpp"
#include "wav_samples.hpp"

namespace velto::core::testing {
namespace {

TEST(WavDecoder, EncodingsAndChannelsBecomeOneFloatStream) {
    // Silence, both signs and full scale; integer encodings may not reproduce 1.0 exactly, hence a
    // tolerance per case.
    const std::vector<float> ramp = {0.0f, 0.5f, -0.5f, 1.0f};
    struct Case {
        WavSpec spec;
        float tolerance;
    };
    const Case cases[] = {
        {{.encoding = WavEncoding::Pcm16}, 1e-4f},
        {{.encoding = WavEncoding::Pcm8}, 1e-2f},
        {{.encoding = WavEncoding::Pcm24}, 1e-6f},
        {{.encoding = WavEncoding::Float32}, 0.0f},
        {{.encoding = WavEncoding::Float64}, 0.0f},
        {{.encoding = WavEncoding::Pcm16, .extensible = true}, 1e-4f},
        {{.encoding = WavEncoding::Float32, .extra_chunk = "odd"}, 0.0f},
    };
    for (const Case& c : cases) {
        const auto audio = decode_wav(make_wav(ramp, c.spec));
        ASSERT_TRUE(audio.ok()) << audio.error();
        EXPECT_EQ(audio->sample_rate, 8000u);
        ASSERT_EQ(audio->samples.size(), ramp.size());
        // The comparison with Pcm8 counts as 1 or 0, so 8-bit samples alone get a further 0.01.
        // Their total of 0.02 is about two and a half steps of 1/128, while the float encodings
        // without extra allowance must match exactly.
        for (std::size_t i = 0; i < ramp.size(); ++i)
            EXPECT_NEAR(audio->samples[i], ramp[i],
                        c.tolerance + 1e-2f * (c.spec.encoding == WavEncoding::Pcm8))
                << i;
    }
    // Two channels are averaged: opposite channels cancel.
    const WavSpec stereo{.encoding = WavEncoding::Float32, .channels = 2, .rate = 44100};
    // The samples are interleaved: (0.5, -0.5) averages to 0 and (0.25, 0.75) to 0.5. These values
    // are exact in binary, so plain equality works.
    const auto mixed = decode_wav(make_wav({0.5f, -0.5f, 0.25f, 0.75f}, stereo));
    ASSERT_TRUE(mixed.ok());
    EXPECT_EQ(mixed->samples, (std::vector<float>{0.0f, 0.5f}));
}

TEST(WavDecoder, FailuresNameTheStep) {
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // Apart from the text, each case spoils one header field, so the message shows which check
    // stopped the decoding.
    const Case cases[] = {
        {text, "Failed to detect audio format: the data is not a WAV file"},
        {make_wav({0.1f}, {.channels = 0}), "No audio tracks found"},
        {make_wav({0.1f}, {.rate = 0}), "Unknown sample rate"},
        {make_wav({0.1f}, {.format_tag_override = 2}),
         "Failed to create decoder: unsupported WAV encoding (format 2, 16 bits)"},
    };
    for (const Case& c : cases) {
        const auto audio = decode_wav(c.bytes);
        ASSERT_FALSE(audio.ok()) << c.message;
        EXPECT_EQ(audio.error(), c.message);
    }
    // A well-formed WAV without samples is an error, not an empty cue list.
    EXPECT_EQ(analyze_lipsync(make_wav({}), 0.5f).error(), "No audio samples decoded");
}

// Makes one raw cue per letter, a tenth of a second apart, so a letter's index is its time in
// tenths.
std::vector<LipsyncCue> cues_of(std::string_view shapes) {
    std::vector<LipsyncCue> out;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        out.push_back({static_cast<float>(i) / 10.0f, shapes[i]});
    return out;
}

// Rounding to tenths undoes the division in cues_of and absorbs its float error: the cue at index
// 5 prints as @5.
std::string changes_of(const std::vector<LipsyncCue>& cues) {
    std::string out;
    for (const LipsyncCue& c : cues)
        out += std::string(1, c.shape) + "@" + std::to_string(std::lround(c.time * 10)) + " ";
    return out;
}

TEST(Lipsync, SmoothingDropsBlipsAndShortRunsAndKeepsChanges) {
    // An inner run of one or two cues is absorbed by the run before it, and a run of three
    // survives. In XXXEEFFFF the two E cues go to X, so F starts at 5; in XXXEEEFFF the E run
    // stands and starts at 3.
    const std::pair<std::string_view, std::string_view> cases[] =
        {
            {"EEAEE", "E@0 "},
            {"EEEAAEEE", "E@0 "},
            {"EEEABEEE", "E@0 "},     // B takes the A before it, then the lone A joins the E run
            {"EEEEEAA", "E@0 A@5 "},  // a short last run stays
            {"AAEEE", "A@0 E@2 "},    // so does a short first run
            {"XXXEEFFFF", "X@0 F@5 "},
            {"XXXEEEFFF", "X@0 E@3 F@6 "},
            {"A", "A@0 "},
            {"", ""},
        };
    for (const auto& [shapes, expected] : cases)
        EXPECT_EQ(changes_of(smooth_lipsync_cues(cues_of(shapes))), expected) << shapes;
}

TEST(Lipsync, FramesAreClassifiedAtTheirStartTimes) {
    // Digital silence: every frame rests, and one cue remains.
    EXPECT_EQ(changes_of(smooth_lipsync_cues(
                  classify_lipsync_frames(std::vector<float>(8000, 0.0f), 8000, 0.5f))),
              "X@0 ");
    // A window covers 1024 samples and advances by 512, so 2048 samples hold (2048 - 1024) / 512 +
    // 1 = 3 windows; one starting at 1536 would run past the end.
    const auto frames = classify_lipsync_frames(std::vector<float>(2048, 0.0f), 8000, 0.5f);
    ASSERT_EQ(frames.size(), 3u);  // starts 0, 512, 1024
    // The time is the start of the window in seconds: 1024 / 8000.
    EXPECT_FLOAT_EQ(frames[2].time, 0.128f);
    // One sample short of a window gives no frame at all, however loud the sound.
    EXPECT_TRUE(classify_lipsync_frames(std::vector<float>(1023, 0.5f), 8000, 0.5f).empty());
}

// Half a second of partials (hertz, amplitude): the strongest ones stand for a vowel's formants.
std::vector<float> mix(std::uint32_t rate, std::vector<std::pair<double, double>> partials) {
    std::vector<float> out(rate / 2, 0.0f);
    // The partials are summed without scaling. The amplitudes used below add up to at most 0.7,
    // which keeps the sum within -1 to 1.
    for (const auto& [hertz, amplitude] : partials) {
        const std::vector<float> part = tone(hertz, amplitude, out.size(), rate);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] += part[i];
    }
    return out;
}

TEST(Lipsync, FormantsChooseTheMouth) {
    struct Case {
        std::vector<float> samples;
        // The hiss case needs 44100, since a rate of 8000 cannot carry anything above 4 kHz.
        std::uint32_t rate;
        std::string expected;
    };
    const Case cases[] = {
        // A middle first formant and a low second one.
        {mix(8000, {{440, 0.5}, {1000, 0.2}}), 8000, "B@0 "},
        // An open mouth: a high first formant.
        {mix(8000, {{700, 0.5}, {1100, 0.2}}), 8000, "A@0 "},
        // Lips together: both formants low, little in the middle band.
        {mix(8000, {{320, 0.5}, {1000, 0.1}}), 8000, "F@0 "},
        // A spread mouth: a high second formant.
        {mix(8000, {{350, 0.5}, {2000, 0.2}}), 8000, "C@0 "},
        // Hiss: most energy above 4 kHz.
        {mix(44100, {{6000, 0.5}, {1000, 0.15}}), 44100, "D@0 "},
        // Too quiet at the default sensitivity.
        {mix(8000, {{440, 0.005}}), 8000, "X@0 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(changes_of(smooth_lipsync_cues(classify_lipsync_frames(c.samples, c.rate, 0.5f))),
                  c.expected);
    // The first case again, now from WAV bytes to the script value. The samples are made at 8000
    // Hz to match the default rate of make_wav.
    const Value shapes =
        analyze_lipsync(make_wav(mix(8000, {{440, 0.5}, {1000, 0.2}})), 0.5f).value();
    EXPECT_EQ(shapes.display(), "[{SHAPE$: B, TIME: 0}]");
}

}  // namespace
}  // namespace velto::core::testing
