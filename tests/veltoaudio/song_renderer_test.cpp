/*
 * Renders small songs to WAV images in memory and checks header, length, loop folding,
 * repeatability and refusals. A test writes its song as JSON, mostly through one_pattern_bank, and
 * Fixture loads it into a MusicManager that shares an instrument bank and a sample store with the
 * test. Fixture::render returns the image, which u16_at, u32_at and samples_of take apart. Some
 * tests swap instruments in the shared bank between renderings, under its mutex. Expected sizes
 * follow from 44100 frames per second, 4 bytes per frame and a 44 byte header.
 */
#include "veltoaudio/song_renderer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "veltoaudio/synth/dsp_math.hpp"
#include "veltoaudio/wav_reader.hpp"
#include "wav_samples.hpp"

namespace velto::audio::testing {
namespace {

// One song "S" whose tracks, each given as its MML notes, play once together.
std::string one_pattern_bank(const std::vector<std::string>& notes, int instrument = 1,
                             int volume = 105, const std::string& tempo = "120",
                             const std::string& repeat = "1") {
    std::string tracks;
    // Channels count from 1, so {"C", "C1"} fills channels 1 and 2. The notes enter the JSON
    // unescaped and must hold no quote or backslash.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i) tracks += ", ";
        tracks += R"({"channel": )" + std::to_string(i + 1) + R"(, "instrument": )" +
                  std::to_string(instrument) + R"(, "volume": )" + std::to_string(volume) +
                  R"(, "notes": ")" + notes[i] + R"("})";
    }
    // tempo and repeat are pasted in as bare text, so they must be valid JSON numbers.
    return R"({"songs": {"S": {"name": "s", "tempo": )" + tempo +
           R"(, "patterns": {"P": {"tracks": [)" + tracks + R"(]}}, "arrangement": [["P", )" +
           repeat + "]]}}}";
}

// Loads one bank for a test. Members are built in the order they are declared, so bank and samples
// must stand before music, which is initialised from them.
struct Fixture {
    std::shared_ptr<SharedInstrumentBank> bank = std::make_shared<SharedInstrumentBank>();
    std::shared_ptr<SampleStore> samples = SampleStore::new_shared();
    MusicManager music{bank, samples};

    explicit Fixture(const std::string& json) {
        const auto status = music.load_bank(json);
        // The fatal ASSERT macros return from the function and cannot be used in a constructor, so
        // a failed load is reported and the test goes on.
        EXPECT_TRUE(status.ok()) << status.error();
    }
    std::vector<std::uint8_t> render(bool loop, std::string_view key = "S") const {
        auto bytes = render_song_wav(music, key, loop);
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        return bytes.ok() ? std::move(bytes).value() : std::vector<std::uint8_t>{};
    }
};

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Little-endian. The top byte is widened to unsigned first, because shifting a byte of 128 or
    // more by 24 as an int would reach the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::vector<std::int16_t> samples_of(const std::vector<std::uint8_t>& image) {
    std::vector<std::int16_t> out;
    // Values start after the 44 byte header and alternate left and right. Testing at + 1 ends the
    // loop at once on an empty image and drops an odd last byte.
    for (std::size_t at = 44; at + 1 < image.size(); at += 2)
        out.push_back(static_cast<std::int16_t>(u16_at(image, at)));
    return out;
}

TEST(SongRenderer, WaveImageOfOneNote) {
    const Fixture f(one_pattern_bank({"C"}));
    const auto image = f.render(false);
    // 500 ms of note and 500 ms of tail: 44100 frames of 4 bytes.
    ASSERT_EQ(image.size(), 44u + 176400u);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
    EXPECT_EQ(u32_at(image, 4), 176400u + 36u);
    EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32_at(image, 16), 16u);
    EXPECT_EQ(u16_at(image, 20), 1);
    EXPECT_EQ(u16_at(image, 22), 2);
    EXPECT_EQ(u32_at(image, 24), 44100u);
    EXPECT_EQ(u32_at(image, 28), 176400u);
    EXPECT_EQ(u16_at(image, 32), 4);
    EXPECT_EQ(u16_at(image, 34), 16);
    EXPECT_EQ(std::string(image.begin() + 36, image.begin() + 40), "data");
    EXPECT_EQ(u32_at(image, 40), 176400u);

    // The engine's own reader takes it back; the note sounds and the tail ends in silence.
    const auto file = parse_wav(image);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->check().ok());
    EXPECT_EQ(file->format->channels, 2);
    const auto samples = samples_of(image);
    // 44100 values are 22050 stereo frames, the 500 ms of the note. The 20000 values checked next
    // are the last 227 ms or so of the tail.
    EXPECT_NE(*std::max_element(samples.begin(), samples.begin() + 44100), 0);
    EXPECT_TRUE(std::all_of(samples.end() - 20000, samples.end(), [](auto s) { return s == 0; }));
}

TEST(SongRenderer, LengthsOfOneShotAndLoopRenderings) {
    struct Case {
        std::vector<std::string> notes;
        bool loop;
        std::size_t frames;
    };
    // At tempo 120 a quarter lasts 500 ms, or 22050 frames. A one-shot ends 500 ms after its last
    // note stops, while a loop lasts the whole duration of the track, rests included. For "MS C"
    // played once that is 375 + 500 = 875 ms, or 38587.5 frames, cut to 38587.
    const Case cases[] = {
        {{"C R"}, false, 44100},  // trailing rests are not played once
        {{"C R"}, true, 44100},   // 1000 ms: 66150 frames folded to 44100
        {{"C R R"}, false, 44100},    {{"C R R"}, true, 66150},
        {{"C", "C1"}, false, 110250},  // the longest track: 2000 ms and the tail
        {{"MS C"}, false, 38587},      // the gate of 375 ms, not the duration
        {{"MS C"}, true, 22050},
    };
    for (const Case& c : cases) {
        const Fixture f(one_pattern_bank(c.notes));
        EXPECT_EQ(f.render(c.loop).size(), 44 + 4 * c.frames) << c.notes[0] << " " << c.loop;
    }
}

TEST(SongRenderer, LoopFoldsTheTailOntoTheStart) {
    // A chord of 200 ms on a bell that rings long after: shorter than its 500 ms tail, so only
    // the first 200 ms of the tail are folded and the rest dropped. The one-shot rendering is
    // the same frames unfolded.
    const Fixture f(one_pattern_bank({"L8 [C E G B > C E G B]"}, 64, 105, "150"));
    const auto once = samples_of(f.render(false));
    const auto looped = samples_of(f.render(true));
    // Counts values, not frames: 200 ms are 8820 frames of two values. once holds 61738 values, so
    // the index j + k, at most 35279, stays inside it.
    const std::size_t j = 2 * 8820;
    ASSERT_EQ(once.size(), 2u * 30869);  // 700 / 1000 * 44100 rounds just below 30870
    ASSERT_EQ(looped.size(), j);
    int saturated = 0;
    for (std::size_t k = 0; k < j; ++k) {
        // Added as int, where two 16-bit values cannot overflow, so the clamp sees the true sum.
        const int sum = once[k] + once[j + k];
        saturated += sum > 32767 || sum < -32768;
        ASSERT_EQ(looped[k], std::clamp(sum, -32768, 32767)) << k;
    }
    EXPECT_GT(saturated, 0);  // the folding saturates instead of wrapping
}

TEST(SongRenderer, SameSongSameBytes) {
    const Fixture f(R"({"songs": {"S": {"name": "s", "tempo": 140, "patterns": {
        "A": {"tracks": [{"channel": 1, "instrument": 18, "volume": 90, "notes": "L8 O5 CEGE [CEG]4 R8 V7 <B"},
                         {"channel": 2, "instrument": 30, "volume": 100, "notes": "C4 I31 C4 I32 C8 C8"}]},
        "B": {"tracks": [{"channel": 3, "instrument": 41, "volume": 80, "notes": "O2 C2"}]}},
        "arrangement": [["A", 2, ["B"]], ["B"]]}}})");
    const auto first = f.render(true);
    // Renderings are repeated on the same manager, so state carried over from one call to the next
    // would show up as different bytes.
    EXPECT_EQ(f.render(true), first);
    const auto once = f.render(false);
    EXPECT_EQ(f.render(false), once);
    EXPECT_NE(once, first);
}

TEST(SongRenderer, SilentTracksGiveSilenceOfTheirLength) {
    const Fixture f(one_pattern_bank({"C C"}, 1, 6));  // volume 6 is V0
    const auto image = f.render(false);
    // Two quarters and the tail make 1500 ms. A note at zero volume still counts towards the
    // length, unlike a rest: "R R" is refused as having no notes.
    EXPECT_EQ(image.size(), 44u + 4 * 66150);
    const auto samples = samples_of(image);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](auto s) { return s == 0; }));
}

TEST(SongRenderer, InstrumentsAndSamplesOfTheBank) {
    Fixture f(one_pattern_bank({"C C"}, 5));
    const auto preset = f.render(false);

    // A loaded instrument takes the preset's place, and its volume weighs its notes.
    auto quiet = parse_instrument_definition(R"({"name": "q", "volume": 0.5,
        "layers": [{"wave": "sawtooth", "volume": 0.7, "detune": 0, "octave": 0}],
        "envelope": {"attack": 0.005, "decay": 0.1, "sustain": 0.8, "release": 0.1}})");
    ASSERT_TRUE(quiet.ok()) << quiet.error();
    {
        std::unique_lock lock(f.bank->mutex);
        f.bank->bank.set_instrument(5, std::move(quiet).value());
    }
    const auto halved = samples_of(f.render(false));
    const auto full = samples_of(preset);
    // Single values may go either way where the two waves differ, so only a count is asked for:
    // over 40000 of the 132300 values in 1500 ms of stereo.
    int louder = 0;
    for (std::size_t i = 0; i < full.size(); ++i) louder += std::abs(full[i]) > std::abs(halved[i]);
    EXPECT_GT(louder, 40000);

    // A bound sample replaces the oscillator of its layer.
    f.samples->insert("tone.wav", DecodedSample{tone(440, 0.9, 44100, 44100), 44100, 1});
    {
        std::unique_lock lock(f.bank->mutex);
        f.bank->bank.bind_sample(5, std::nullopt, {"tone.wav", std::nullopt, 69});
    }
    const auto sampled = f.render(false);
    EXPECT_NE(samples_of(sampled), halved);
    EXPECT_EQ(f.render(false), sampled);
}

// No clock is read: a voice that stepped through its periods one by one would not finish at 1e300,
// and the test would hang. An octave of 1e6 makes the frequency overflow to infinity.
TEST(SongRenderer, ExtremeFrequenciesRenderInBoundedTime) {
    Fixture f(one_pattern_bank({"C8 D8", "E8"}, 40));
    for (
        const char* json : {
            R"({"name": "far", "percussion": true, "fixedFrequency": 1e300,
                 "layers": [{"wave": "noise", "volume": 1, "detune": 0, "octave": 0},
                            {"wave": "square", "volume": 1, "detune": 0, "octave": 0}],
                 "envelope": [0.001, 0.1, 0.5, 0.1]})",
            R"({"name": "up", "layers": [{"wave": "sawtooth", "volume": 1, "detune": 0, "octave": 1e6}],
                 "envelope": [0.001, 0.1, 0.5, 0.1]})"}) {
        auto def = parse_instrument_definition(json);
        ASSERT_TRUE(def.ok()) << def.error();
        {
            std::unique_lock lock(f.bank->mutex);
            f.bank->bank.set_instrument(40, std::move(def).value());
        }
        EXPECT_EQ(f.render(false).size(), 44u + 4 * 44100);
    }
}

TEST(SongRenderer, Refusals) {
    // An arrangement that names an unknown pattern still loads and counts as a song without notes.
    // 301 repeats of a 2 s whole note lie just above the limit of 600 s; 4294967295 repeats have
    // to be refused from the computed length, since such a song could never be held in memory.
    const std::pair<std::string, std::string> cases[] = {
        {one_pattern_bank({"R R"}), "Song has no notes"},
        {R"({"songs": {"S": {"name": "s", "patterns": {}, "arrangement": [["Missing"]]}}})",
         "Song has no notes"},
        {one_pattern_bank({"C"}, 1, 105, "120", "4294967295"),
         "Song is longer than 10 minutes, the longest that is rendered"},
        {one_pattern_bank({"C1"}, 1, 105, "120", "301"),  // 602 s
         "Song is longer than 10 minutes, the longest that is rendered"},
    };
    for (const auto& [json, message] : cases) {
        const Fixture f(json);
        for (const bool loop : {false, true}) {
            const auto bytes = render_song_wav(f.music, "s", loop);
            ASSERT_FALSE(bytes.ok()) << json;
            EXPECT_EQ(bytes.error(), message) << json;
        }
    }
    const Fixture f(one_pattern_bank({"C"}));
    EXPECT_EQ(render_song_wav(f.music, "Nope", true).error(), "Song 'Nope' not found");
}

TEST(SongRenderer, SoftClipKnee) {
    EXPECT_EQ(soft_clip(0.5), 0.5);
    EXPECT_EQ(soft_clip(-0.25), -0.25);
    // Up to 0.5 values pass unchanged. Above it the curve is 0.5 + 0.5 * (1 - exp(-(x - 0.5) /
    // 0.5)), about 0.816 at 1 and 0.997 at 3, and the negative side mirrors it.
    EXPECT_NEAR(soft_clip(1.0), 0.5 + 0.5 * (1 - std::exp(-1.0)), 1e-15);
    EXPECT_NEAR(soft_clip(-1.0), -0.8160602794142788, 1e-15);
    EXPECT_LT(soft_clip(3.0), 1.0);
}

}  // namespace
}  // namespace velto::audio::testing
