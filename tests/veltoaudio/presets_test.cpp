/*
 * Checks the built-in instrument presets from three sides: rules that hold for each row, exact
 * settings of chosen rows, and the sound of a few rows rendered through a Voice. Each rendering
 * starts from a fresh voice, so two results can differ only through the preset and the note, and
 * whole buffers can be compared for equality.
 */
#include "veltoaudio/synth/presets.hpp"

#include <gtest/gtest.h>

#include <set>

#include "veltoaudio/synth/instrument_bank.hpp"
#include "veltoaudio/synth/voice.hpp"

namespace velto::audio {
namespace {

// Collects the left channel of the first `frames` samples after the note starts. The preset number
// must exist: the lookup gives null for an unknown one, and the result is dereferenced here.
std::vector<double> render(std::uint32_t preset, std::uint8_t note, int frames = 4000) {
    Voice voice;
    voice.set_instrument(*builtin_preset(preset));
    voice.note_on(0, note, 1.0, note_frequency(note));
    std::vector<double> out;
    for (int i = 0; i < frames; ++i) out.push_back(voice.render().left);
    return out;
}

TEST(Presets, EveryPresetIsAPlayableDefinition) {
    ASSERT_EQ(builtin_presets().size(), kPresetCount);
    std::set<std::string> labels;
    int tremolos = 0;
    for (const InstrumentDefinition& p : builtin_presets()) {
        EXPECT_FALSE(p.layers.empty()) << p.name;
        // Volume and pan stay neutral on the preset itself, so differences in loudness have to
        // come from its layers.
        EXPECT_EQ(p.volume, 1.0) << p.name;
        EXPECT_EQ(p.pan, 0.0) << p.name;
        for (const InstrumentLayer& l : p.layers) {
            EXPECT_FALSE(l.fm_target || l.fm_depth || l.harmonics || l.sample) << p.name;
            EXPECT_GT(l.volume, 0.0) << p.name;
        }
        // A fixed frequency is only heard on percussion; every preset that has one is.
        if (p.fixed_frequency) {
            EXPECT_EQ(p.percussion, true) << p.name;
        }
        // has_value adds 0 or 1, so the sum counts the presets with a tremolo; the single one
        // expected is number 47, whose values the next test checks.
        tremolos += p.tremolo.has_value();
        labels.insert(p.name);
    }
    // A set drops duplicates, so this size is reached only when no two presets share a name.
    EXPECT_EQ(labels.size(), kPresetCount);
    EXPECT_EQ(tremolos, 1);
    EXPECT_EQ(builtin_preset(67), nullptr);
    const auto bank = InstrumentBank::with_presets();
    // This compares addresses: the bank must hand out the very preset object that the direct
    // lookup gives, not a copy of it.
    EXPECT_EQ(bank.find_instrument(66), builtin_preset(66));
    EXPECT_EQ(bank.find_instrument(67), nullptr);
}

TEST(Presets, RowsWithEveryKindOfSetting) {
    const InstrumentDefinition& square = *builtin_preset(1);
    ASSERT_EQ(square.layers.size(), 1u);
    EXPECT_EQ(square.layers[0].wave, Waveform::Square);
    EXPECT_EQ(square.layers[0].volume, 0.8);
    EXPECT_EQ(square.layers[0].duty_cycle, 0.5);
    EXPECT_EQ(square.envelope, (ADSREnvelope{0.003, 0.08, 0.85, 0.08}));

    const InstrumentDefinition& kick = *builtin_preset(30);
    EXPECT_EQ(kick.percussion, true);
    EXPECT_EQ(kick.pitch_envelope, (PitchEnvelope{165, 45, 0.06, true}));
    ASSERT_EQ(kick.layers.size(), 2u);
    EXPECT_EQ(kick.layers[1].wave, Waveform::Triangle);
    EXPECT_EQ(kick.layers[1].octave, 1.0);
    EXPECT_EQ(kick.layers[1].volume, 0.3);

    const InstrumentDefinition& snare = *builtin_preset(31);
    EXPECT_FALSE(snare.fixed_frequency.has_value());
    // The glide sits on the first layer and not on the instrument, which leaves the snare's other
    // sound free to follow the played note.
    EXPECT_EQ(snare.layers[0].pitch_envelope, (PitchEnvelope{220, 140, 0.025, true}));
    EXPECT_EQ(snare.filter, (FilterDefinition{FilterType::Highpass, 800, 1.2, std::nullopt}));

    const InstrumentDefinition& explosion = *builtin_preset(41);
    EXPECT_EQ(explosion.fixed_frequency, 200.0);
    EXPECT_EQ(explosion.filter->envelope, (FilterEnvelope{0.001, 0.3, 0.2, 0.2, 1.5}));

    const InstrumentDefinition& power = *builtin_preset(42);
    EXPECT_EQ(power.pitch_envelope, (PitchEnvelope{0.25, 4, 0.4, false}));
    EXPECT_EQ(power.vibrato, (LFODefinition{LfoTarget::Vibrato, 12, 15, 0.1}));
    EXPECT_EQ(power.layers[1].duty_cycle, 0.25);
    EXPECT_EQ(power.layers[1].detune, 5.0);

    EXPECT_EQ(builtin_preset(47)->tremolo,
              (LFODefinition{LfoTarget::Tremolo, 0.2, 0.4, std::nullopt}));
    EXPECT_EQ(builtin_preset(62)->layers.size(), 5u);
    EXPECT_EQ(builtin_preset(62)->layers[3].octave, 1.585);
    EXPECT_EQ(builtin_preset(11)->layers[2].detune, -3.0);
}

TEST(Presets, DrumsFollowTheirOwnPitch) {
    // The kick's absolute glide and the fixed-frequency coin sound the same at every note.
    EXPECT_EQ(render(30, 40), render(30, 80));
    // Equality covers all 4000 samples bit for bit, so the note number may not influence even the
    // phase or the level.
    EXPECT_EQ(render(43, 40), render(43, 80));
    // The snare's noise layer follows the note.
    EXPECT_NE(render(31, 40), render(31, 80));
    // The power-up's relative glide returns to the note pitch: two notes an octave apart stay
    // apart.
    EXPECT_NE(render(42, 60), render(42, 72));
}

}  // namespace
}  // namespace velto::audio
