/*
 * Covers the path of a sample from WAV bytes to playback data: decode_wav_mono turns a file of any
 * tested encoding into mono float frames or an error text, and SampleStore keeps decoded samples
 * under their names. The WAV files are built in memory, some of them deliberately damaged, so no
 * data files are needed.
 */
#include "veltoaudio/synth/sample_store.hpp"

#include <gtest/gtest.h>

#include "wav_samples.hpp"

namespace velto::audio::testing {
namespace {

TEST(DecodeWavMono, EncodingsBecomeMonoFrames) {
    // The 1.0 is why integer encodings need a tolerance: the largest 16-bit value decodes to 32767
    // / 32768, about 0.00003 short, and the largest 8-bit one to 127 / 128, about 0.008 short.
    const std::vector<float> ramp = {0.0f, 0.5f, -0.5f, 1.0f};
    const std::pair<WavSpec, float> cases[] = {
        {{.encoding = WavEncoding::Pcm8}, 2e-2f},
        {{.encoding = WavEncoding::Pcm16}, 1e-4f},
        {{.encoding = WavEncoding::Pcm24}, 1e-6f},
        {{.encoding = WavEncoding::Float32}, 0.0f},
        {{.encoding = WavEncoding::Float64}, 0.0f},
        {{.encoding = WavEncoding::Pcm16, .rate = 22050, .extensible = true}, 1e-4f},
    };
    for (const auto& [spec, tolerance] : cases) {
        const auto sample = decode_wav_mono(make_wav(ramp, spec));
        ASSERT_TRUE(sample.ok()) << sample.error();
        // The rate is passed through as the file states it; decoding does not resample, as the
        // unchanged frame count below also shows.
        EXPECT_EQ(sample->sample_rate, spec.rate);
        EXPECT_EQ(sample->channels, 1);
        ASSERT_EQ(sample->frames.size(), ramp.size());
        for (std::size_t i = 0; i < ramp.size(); ++i)
            EXPECT_NEAR(sample->frames[i], ramp[i], tolerance) << i;
    }
    // Integers are divided by 2^(bits - 1): the 16-bit minimum is exactly -1.
    const auto full = decode_wav_mono(make_wav({-1.0f}, {.encoding = WavEncoding::Float32}));
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->frames, std::vector<float>{-1.0f});
}

TEST(DecodeWavMono, ChannelsAreAveragedAndAnIncompleteFrameDropped) {
    // Ten values in three channels make three whole frames and a lone 0.5, which must not become a
    // fourth frame. The second frame is -0.3, 0 and 0.3, so its average is 0.
    const std::vector<float> samples = {0.3f, 0.6f, 0.9f, -0.3f, 0.0f,
                                        0.3f, 1.0f, 1.0f, 1.0f,  0.5f};
    const auto sample = decode_wav_mono(
        make_wav(samples, {.encoding = WavEncoding::Float32, .channels = 3, .rate = 44100}));
    ASSERT_TRUE(sample.ok()) << sample.error();
    // This is the channel count of the file, kept although the frames are already mixed down to
    // one.
    EXPECT_EQ(sample->channels, 3);
    ASSERT_EQ(sample->frames.size(), 3u);
    EXPECT_FLOAT_EQ(sample->frames[0], (0.3f + 0.6f + 0.9f) / 3.0f);
    EXPECT_FLOAT_EQ(sample->frames[1], 0.0f);
    EXPECT_FLOAT_EQ(sample->frames[2], 1.0f);
}

TEST(DecodeWavMono, FailuresCarryTheirThreeTexts) {
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    // The RIFF size field is zero too, yet the expected text names the missing format chunk, so a
    // wrong size alone does not decide the error.
    std::vector<std::uint8_t> no_format = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    put_tag(no_format, "data");
    put32(no_format, 2);
    put16(no_format, 0);
    std::vector<std::uint8_t> cut = make_wav({0.1f, 0.2f, 0.3f});
    // Three 16-bit samples declare six bytes of data; without the last byte only five are there.
    cut.pop_back();
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {text, "WAV parse error: the data is not a WAV file"},
        {no_format, "WAV parse error: the file has no format chunk"},
        {make_wav({0.1f}, {.format_tag_override = 2}),
         "WAV parse error: unsupported WAV encoding (format 2, 16 bits)"},
        {make_wav({0.1f}, {.channels = 0}), "WAV has zero channels"},
        {cut, "WAV decode error: the data chunk ends before its declared size"},
    };
    for (const auto& [bytes, message] : cases) {
        const auto sample = decode_wav_mono(bytes);
        ASSERT_FALSE(sample.ok()) << message;
        EXPECT_EQ(sample.error(), message);
    }
}

TEST(SampleStore, NamesAreExactAndInsertsReplace) {
    auto store = SampleStore::new_shared();
    store->insert("kick.wav", DecodedSample{{0.5f}, 8000, 1});
    EXPECT_EQ(store->get("kick.wav")->frames, std::vector<float>{0.5f});
    EXPECT_EQ(store->get("Kick.wav"), nullptr);
    EXPECT_EQ(store->get("kick"), nullptr);
    // Holding the pointer across the second insert shows that replacing a name swaps the stored
    // sample. If insert overwrote it in place, `earlier` would change to the two new frames.
    const auto earlier = store->get("kick.wav");
    store->insert("kick.wav", DecodedSample{{0.25f, 0.75f}, 44100, 2});
    EXPECT_EQ(store->get("kick.wav")->frames.size(), 2u);
    EXPECT_EQ(earlier->frames, std::vector<float>{0.5f});  // a player keeps what it holds
}

}  // namespace
}  // namespace velto::audio::testing
