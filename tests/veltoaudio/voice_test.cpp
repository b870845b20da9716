/*
 * Runs single voices and their building blocks frame by frame, without the synthesizer, and
 * compares the output with values worked out by hand. layer and flat build an instrument whose
 * envelope stays at 1, play sends it through a fresh Voice, and lefts keeps one side for
 * comparing. A voice is given its instrument, then its sample slots, then a note, and a call of
 * render moves it on by one frame of 1/44100 s. Later tests drive Oscillator, SamplePlayer,
 * PitchEnvelopeState, Lfo and Biquad directly.
 */
#include "veltoaudio/synth/voice.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "veltoaudio/synth/presets.hpp"

namespace velto::audio {
namespace {

InstrumentLayer layer(Waveform wave, double volume = 1.0) {
    InstrumentLayer l;
    l.wave = wave;
    l.volume = volume;
    return l;
}

// An instrument that holds full level from the first frame on: the amplitude is 1 after one
// frame of attack and stays there.
InstrumentDefinition flat(std::vector<InstrumentLayer> layers) {
    InstrumentDefinition d;
    d.layers = std::move(layers);
    // In order attack, decay, sustain and release. With a sustain of 1 the decay has nowhere to
    // fall to.
    d.envelope = {1e-9, 1, 1, 0.1};
    return d;
}

// Slots pair with layers by position; without them the layers sound through their oscillators. The
// voice is not released here, so the frames show attack, decay and sustain only.
std::vector<StereoFrame> play(const InstrumentDefinition& def, double frequency, std::size_t frames,
                              double velocity = 1.0,
                              std::span<const std::optional<SampleSlot>> slots = {}) {
    Voice voice;
    voice.set_instrument(def);
    voice.bind_samples(slots);
    voice.note_on(0, 69, velocity, frequency);
    std::vector<StereoFrame> out;
    for (std::size_t i = 0; i < frames; ++i) out.push_back(voice.render());
    return out;
}

std::vector<double> lefts(const std::vector<StereoFrame>& frames) {
    std::vector<double> out;
    for (const StereoFrame& f : frames) out.push_back(f.left);
    return out;
}

TEST(Voice, EnvelopeStagesAndStates) {
    InstrumentDefinition def = flat({layer(Waveform::Sine)});
    def.envelope = {0, 0.001, 1.5, 0.01};  // attack 0 is 0.0001 s; sustain 1.5 is 1.0
    Voice voice;
    EXPECT_EQ(voice.render().left, 0.0);  // a free voice is silent
    voice.set_instrument(def);
    voice.note_on(2, 60, 1.0, 440);
    EXPECT_EQ(voice.state(), VoiceState::Playing);
    // 0.0001 s are 4.41 frames, so four frames stay below 1 and the fifth reaches it.
    for (int i = 0; i < 4; ++i) {
        (void)voice.render();
        EXPECT_LT(voice.amp_level(), 1.0) << i;
    }
    (void)voice.render();
    EXPECT_EQ(voice.amp_level(), 1.0);  // about 5 frames of attack
    // The decay of 0.001 s is over after about 45 of these frames. Without the limit, the level
    // would have moved on towards 1.5.
    for (int i = 0; i < 100; ++i) (void)voice.render();
    EXPECT_EQ(voice.amp_level(), 1.0);  // the sustain is held at 1

    voice.release();
    EXPECT_EQ(voice.state(), VoiceState::Releasing);
    int frames = 0;
    while (voice.state() != VoiceState::Free && frames < 10000) {
        (void)voice.render();
        ++frames;
    }
    EXPECT_EQ(frames, 442);  // 0.01 s of release, then the frame that frees it
    EXPECT_EQ(voice.channel(), 2);
    EXPECT_EQ(voice.note(), 60);

    // A fast release lasts 0.005 s; a stolen voice ramps up from the level it had.
    voice.note_on(0, 60, 1.0, 440);
    for (int i = 0; i < 50; ++i) (void)voice.render();
    voice.fast_release();
    frames = 0;
    while (voice.amp_level() > 0.3) {
        (void)voice.render();
        ++frames;
    }
    // The level is about 0.297 here. An attack from 0 would reach only 1 / 4.41 = 0.227 in one
    // frame, so passing 0.3 shows that the ramp starts from the old level. A drop to 0 would be
    // heard as a click.
    voice.note_on(0, 62, 1.0, 440);
    (void)voice.render();
    EXPECT_GT(voice.amp_level(), 0.3);
    EXPECT_EQ(frames, 155);  // 0.7 of 220.5 frames
    voice.reset();
    EXPECT_EQ(voice.state(), VoiceState::Free);
    EXPECT_EQ(voice.amp_level(), 0.0);
}

TEST(Voice, FilterEnvelopeSustainIsHeldAtTwo) {
    auto with_sustain = [](double sustain) {
        InstrumentDefinition def = flat({layer(Waveform::Sawtooth)});
        def.filter = FilterDefinition{FilterType::Lowpass, 500, 1,
                                      FilterEnvelope{0.001, 0.001, sustain, 0.01, 3.0}};
        return lefts(play(def, 220, 2000));
    };
    EXPECT_EQ(with_sustain(3.0), with_sustain(2.0));
    // Shows that the sustain is heard at all; otherwise the equality above would prove nothing.
    EXPECT_NE(with_sustain(1.5), with_sustain(2.0));
}

TEST(Voice, PanIsEqualPower) {
    for (const double pan : {-1.0, 0.0, 1.0}) {
        InstrumentDefinition def = flat({layer(Waveform::Square)});
        def.pan = pan;
        // The tenth frame is past the attack and well before the square's next edge at about frame
        // 50, so the wave stands at its full level.
        const StereoFrame f = play(def, 440, 10).back();
        const double out = pan == 0.0 ? f.left / std::cos(std::numbers::pi / 4) : f.left + f.right;
        if (pan < 0) {
            EXPECT_EQ(f.right, 0.0);
        } else if (pan > 0) {
            // The cosine of pi / 2 comes out near 6e-17 in floating point, hence a tolerance here
            // and an exact 0 at the other extreme.
            EXPECT_NEAR(f.left, 0.0, 1e-15);
        } else {
            EXPECT_NEAR(f.left, f.right, 1e-15);
            EXPECT_NEAR(f.left, 0.7071067811865476, 1e-15);
        }
        EXPECT_NEAR(std::fabs(out), 1.0, 1e-12) << pan;
    }
}

TEST(Voice, InstrumentVolumeWeighsTheVelocity) {
    InstrumentDefinition half = flat({layer(Waveform::Triangle)});
    half.volume = 0.5;
    InstrumentDefinition full = flat({layer(Waveform::Triangle)});
    const auto a = lefts(play(half, 300, 200, 0.8));
    const auto b = lefts(play(full, 300, 200, 0.4));
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-15) << i;
}

TEST(Voice, LayersAreSummedAndFrequencyModulationReachesCarriers) {
    const auto one = lefts(play(flat({layer(Waveform::Sine)}), 440, 200));
    const auto three = lefts(play(
        flat({layer(Waveform::Sine), layer(Waveform::Sine), layer(Waveform::Sine)}), 440, 200));
    // The sum is divided by the square root of the number of layers: three equal sines give 3 /
    // 1.732, or 1.732 times one of them.
    for (std::size_t i = 0; i < one.size(); ++i)
        EXPECT_NEAR(three[i], one[i] * 3 / std::sqrt(3.0), 1e-12) << i;

    // A modulator is not heard: with depth 0 the pair sounds like its carrier alone.
    InstrumentLayer modulator = layer(Waveform::Sine);
    modulator.fm_target = 0;
    modulator.octave = 1;
    // Equal to the bit, so the modulator is also left out of the number of layers; if counted, it
    // would divide the carrier by the square root of 2.
    EXPECT_EQ(lefts(play(flat({layer(Waveform::Sine), modulator}), 440, 200)), one);
    modulator.fm_depth = 2.0;
    const auto modulated = lefts(play(flat({layer(Waveform::Sine), modulator}), 440, 200));
    EXPECT_NE(modulated, one);
    // Aimed at no carrier, a modulator reaches nothing.
    modulator.fm_target = 7;
    EXPECT_EQ(lefts(play(flat({layer(Waveform::Sine), modulator}), 440, 200)), one);
}

TEST(Voice, HugeAndInfiniteFrequenciesRenderInBoundedTime) {
    for (const Waveform wave : {Waveform::Sine, Waveform::Square, Waveform::Noise}) {
        InstrumentDefinition fixed = flat({layer(wave)});
        fixed.percussion = true;
        // Takes the place of the 440 passed to play. 1e300 is still finite, so its frames need
        // only be finite, while the infinite frequency further down has to give exact silence.
        fixed.fixed_frequency = 1e300;
        for (const StereoFrame& f : play(fixed, 440, 1000))
            ASSERT_TRUE(std::isfinite(f.left) && std::isfinite(f.right));

        InstrumentLayer high = layer(wave);
        high.octave = 5000;  // 2^5000 is infinite
        for (const StereoFrame& f : play(flat({high}), 440, 100)) ASSERT_EQ(f.left, 0.0);
    }
}

// Frames rendered one at a time, or in runs through render_add, are the same to the bit: a note
// held, then released until the voice is free.
std::vector<double> held_and_released(const InstrumentDefinition& def,
                                      std::span<const std::optional<SampleSlot>> slots,
                                      std::size_t run) {
    Voice voice;
    voice.set_instrument(def);
    voice.bind_samples(slots);
    voice.note_on(0, 57, 0.9, 220.0);
    constexpr std::size_t kRelease = 6000;
    std::vector<double> left(30000, 0.0), right(30000, 0.0);
    for (std::size_t at = 0; at < left.size();) {
        if (at == kRelease) voice.release();
        std::size_t n = std::min(run, left.size() - at);
        // at must land exactly on kRelease, or the voice would never be released. With runs of
        // 257, 23 of them end at 5911 and the next is cut to 89.
        if (at < kRelease) n = std::min(n, kRelease - at);  // runs stop at the release
        if (run == 1) {
            const StereoFrame f = voice.render();
            left[at] = f.left;
            right[at] = f.right;
        } else {
            voice.render_add(&left[at], &right[at], n);
        }
        at += n;
    }
    // Right is put behind left, so that one comparison of 60000 values covers both sides.
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

TEST(Voice, RunsRenderTheSameFramesAsSingleFrames) {
    std::vector<InstrumentDefinition> instruments(builtin_presets().begin(),
                                                  builtin_presets().end());
    // A made-up instrument with many features at once: a modulator, a sampled layer, a moving
    // band-pass and tremolo. Each keeps state from frame to frame that a run has to advance
    // exactly as single frames do.
    InstrumentDefinition fm = flat({layer(Waveform::Sine), layer(Waveform::Triangle)});
    fm.layers[1].fm_target = 0;
    fm.layers[1].fm_depth = 3;
    fm.layers.push_back(layer(Waveform::Sine));
    fm.layers.back().sample = LayerSample{"s", 60, std::nullopt};
    fm.envelope = {0.01, 0.05, 0, 0.02};  // a held level of 0
    fm.filter =
        FilterDefinition{FilterType::Bandpass, 900, 3, FilterEnvelope{0.01, 0.02, 0.5, 0.01, 4}};
    fm.tremolo = LFODefinition{LfoTarget::Tremolo, 4, 0.5, 0.01};
    instruments.push_back(fm);
    auto sample = std::make_shared<DecodedSample>(DecodedSample{{}, 22050, 1});
    for (int i = 0; i < 5000; ++i) sample->frames.push_back(std::sin(i * 0.05f));
    const std::optional<SampleSlot> slots[] = {std::nullopt, std::nullopt,
                                               SampleSlot{sample, true, 100, 4000, false, 60}};
    for (const InstrumentDefinition& def : instruments) {
        const auto single = held_and_released(def, slots, 1);
        EXPECT_EQ(held_and_released(def, slots, 1000), single) << def.name;
        // 257 divides neither 6000 nor 30000, so these runs are cut short at the release and at
        // the end, and most of their borders fall on other frames than those of 1000.
        EXPECT_EQ(held_and_released(def, slots, 257), single) << def.name;
    }
}

TEST(Oscillator, SquareEdgesAreBandLimited) {
    Oscillator square(Waveform::Square, 0.5, {});
    std::vector<double> out;
    for (int i = 0; i < 1000; ++i) out.push_back(square.next_sample(440, 0));
    int edges = 0;
    for (std::size_t i = 2; i < out.size(); ++i) {  // the first frame starts on an edge
        // Two neighbours of opposite sign mark an edge, and on both sides of it the value must
        // have been pulled in from full level.
        if ((out[i] > 0) == (out[i - 1] > 0)) continue;
        ++edges;
        EXPECT_LT(std::fabs(out[i]), 1.0) << i;
        EXPECT_LT(std::fabs(out[i - 1]), 1.0) << i;
    }
    // A period is 44100 / 440 = 100.2 frames, which puts an edge every 50.1 frames and frame 25 in
    // the middle of the first half.
    EXPECT_GE(edges, 19);     // 440 Hz: about 20 edges in 1000 frames
    EXPECT_EQ(out[25], 1.0);  // far from an edge the wave is flat
}

TEST(Oscillator, NoiseShiftsAtItsFrequency) {
    Oscillator every(Waveform::Noise, 0.5, {});
    Oscillator half(Waveform::Noise, 0.5, {});
    std::vector<double> fast;
    std::uint16_t lfsr = 1;
    for (int i = 0; i < 200; ++i) {
        fast.push_back(every.next_sample(44100, 0));
        // A 15-bit shift register kept beside the oscillator: its two lowest bits, XORed, enter at
        // bit 14. From 1 it goes to 16384, whose low bit is 0, so the first value is -1.
        lfsr = static_cast<std::uint16_t>((lfsr >> 1) | (((lfsr ^ (lfsr >> 1)) & 1) << 14));
        EXPECT_EQ(fast.back(), (lfsr & 1) ? 1.0 : -1.0) << i;
    }
    EXPECT_EQ(half.next_sample(22050, 0), 0.0);  // no shift yet
    for (int i = 0; i < 100; ++i) {
        // At half the rate a shift comes on every second frame, so each value of the fast noise is
        // heard twice.
        EXPECT_EQ(half.next_sample(22050, 0), fast[i]) << i;
        EXPECT_EQ(half.next_sample(22050, 0), fast[i]) << i;
    }
    // A whole period of the register per frame brings it back where it was.
    Oscillator period(Waveform::Noise, 0.5, {});
    // 32767 is 2^15 - 1, the number of shifts after which the register repeats. It stands at 1
    // again after each frame, and that low bit gives 1.0.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(period.next_sample(44100.0 * 32767, 0), 1.0);
    EXPECT_EQ(period.next_sample(INFINITY, 0), 0.0);
}

std::shared_ptr<const DecodedSample> ramp(std::size_t frames) {
    auto s = std::make_shared<DecodedSample>();
    // Frame i holds the value i, so an output tells directly which position was read.
    for (std::size_t i = 0; i < frames; ++i) s->frames.push_back(static_cast<float>(i));
    s->sample_rate = 44100;
    s->channels = 1;
    return s;
}

TEST(SamplePlayer, SteppingLoopsAndTheEnd) {
    // Note 81 over a base of 69 reads two source frames per output frame.
    {
        const std::optional<SampleSlot> slots[] = {SampleSlot{ramp(100), false, 0, 0, false, 69}};
        InstrumentDefinition def = flat({layer(Waveform::Sine)});
        Voice voice;
        voice.set_instrument(def);
        voice.bind_samples(slots);
        voice.note_on(0, 81, 1.0, 880);
        std::vector<double> out;
        for (int i = 0; i < 60; ++i) out.push_back(voice.render().left);
        EXPECT_NEAR(out[10] / out[5], 2.0, 1e-9);  // positions 20 and 10
        // Output 49 reads position 98, still inside the sample; output 50 would read position 100,
        // just past the end.
        EXPECT_NE(out[49], 0.0);
        for (int i = 50; i < 60; ++i) EXPECT_EQ(out[i], 0.0) << i;  // finished after 100 frames
    }
    {
        SamplePlayer looping(ramp(3000), true, 1000, 2000, false);
        for (int i = 0; i < 1400; ++i) (void)looping.next_sample(1.5);
        EXPECT_EQ(looping.position(), 1100.0);  // 2100 wraps to 1000 plus the overshoot
        EXPECT_FALSE(looping.finished());
    }
    {
        // A loop end not above its start never wraps nor finishes.
        SamplePlayer linear(ramp(10), true, 5, 5, false);
        // The last argument chooses the Gaussian reader. Past the end, linear reading gives 0
        // while the Gaussian one holds the last frame, 9.
        SamplePlayer gaussian(ramp(10), true, 5, 5, true);
        double l = 0, g = 0;
        for (int i = 0; i < 30; ++i) {
            l = linear.next_sample(1.0);
            g = gaussian.next_sample(1.0);
        }
        EXPECT_EQ(l, 0.0);
        EXPECT_FLOAT_EQ(g, 9.0);
        EXPECT_FALSE(linear.finished());
    }
    {
        // Linear interpolation between two frames; Gaussian weights sum to one.
        SamplePlayer linear(ramp(10), false, 0, 0, false);
        (void)linear.next_sample(0.25);
        // The first call read position 0 and then stepped to 0.25, a quarter of the way from value
        // 0 to value 1.
        EXPECT_FLOAT_EQ(static_cast<float>(linear.next_sample(0.25)), 0.25f);
        SamplePlayer flat_sample(
            std::make_shared<DecodedSample>(DecodedSample{std::vector<float>(8, 0.5f), 44100, 1}),
            false, 0, 0, true);
        (void)flat_sample.next_sample(0.3);
        EXPECT_FLOAT_EQ(static_cast<float>(flat_sample.next_sample(0.3)), 0.5f);
    }
}

TEST(PitchEnvelope, GlidesAndThenHolds) {
    PitchEnvelopeState relative = PitchEnvelopeState::from({2.0, 1.0, 0.1, false});
    EXPECT_EQ(relative.next_value(), 1.0);  // stopped until a note starts it
    relative.restart();
    double value = 0;
    for (int i = 1; i <= 4410; ++i) {
        value = relative.next_value();
        if (i == 2205) {
            // The glide is geometric: after 2205 of 4410 frames the factor is the square root of
            // 2, not 1.5.
            EXPECT_NEAR(value, std::sqrt(2.0), 1e-9);
        }
    }
    EXPECT_NEAR(value, 1.0, 1e-9);
    EXPECT_EQ(relative.next_value(), 1.0);  // back to the note pitch

    PitchEnvelopeState absolute = PitchEnvelopeState::from({165, 45, 0.06, true});
    absolute.restart();
    for (int i = 1; i <= 2646; ++i) {
        value = absolute.next_value();
        if (i == 1323) {
            EXPECT_NEAR(value, 165 * std::pow(45.0 / 165.0, 0.5), 1e-9);
        }
    }
    EXPECT_EQ(absolute.next_value(), 45.0);

    PitchEnvelopeState linear = PitchEnvelopeState::from({100, 0, 0.0001, true});
    linear.restart();
    // A glide to 0 has no geometric path, so it runs in a straight line. The time of 0.0001 s is
    // raised to 0.001 s, or 44.1 frames, and the first frame gives 100 - 2.27 = 97.73.
    EXPECT_NEAR(linear.next_value(), 100 - 100 * (1 / 44100.0) / 0.001, 1e-9);  // time >= 0.001
}

TEST(Lfo, WaitsForItsDelayThenFadesIn) {
    Lfo lfo{.rate = 5, .depth = 1, .delay = 0.01};
    int silent = 0;
    while (silent < 1000) {
        const double value = lfo.next_value();
        if (lfo.phase != 0) break;
        EXPECT_EQ(value, 0.0);
        ++silent;
    }
    EXPECT_NEAR(silent, 441, 1);        // 0.01 s, give or take the rounding of the elapsed time
    EXPECT_EQ(lfo.phase, 5 / 44100.0);  // the phase moves only after the delay
    double peak = 0;
    // One second holds five cycles, enough for the fade to finish and for a crest to reach the
    // full depth.
    for (int i = 0; i < 44100; ++i) peak = std::max(peak, lfo.next_value());
    EXPECT_NEAR(peak, 1.0, 1e-6);
}

TEST(Biquad, ResponsesAtTheExtremes) {
    auto settle = [](FilterType type, double cutoff, double input) {
        Biquad filter;
        filter.configure({type, cutoff, 0.7, std::nullopt});
        double y = 0;
        // Only the last of 20000 outputs is returned: by then the swing at the start has died away
        // and the response to a constant is left.
        for (int i = 0; i < 20000; ++i) y = filter.process(input);
        return y;
    };
    EXPECT_NEAR(settle(FilterType::Lowpass, 1000, 1.0), 1.0, 1e-9);  // passes a constant
    EXPECT_EQ(settle(FilterType::Highpass, 1000, 1.0), 0.0);         // tiny values become 0
    EXPECT_EQ(settle(FilterType::Bandpass, 1000, 1.0), 0.0);
    EXPECT_NEAR(settle(FilterType::Notch, 1000, 1.0), 1.0, 1e-9);
    // Cutoffs beyond the range are held inside it.
    EXPECT_EQ(settle(FilterType::Lowpass, 50000, 0.5), settle(FilterType::Lowpass, 21950, 0.5));
    Biquad off;
    EXPECT_EQ(off.process(0.25), 0.25);
}

}  // namespace
}  // namespace velto::audio
