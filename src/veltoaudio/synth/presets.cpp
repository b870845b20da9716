/*
 * Turns a compact table of sounds into full instrument definitions and serves them by number. The
 * first lookup builds everything: preset_rows() writes out the table with the help of Layer's
 * chained setters and the small envelope, filter and LFO functions, then build_builtin_presets()
 * moves each row into the slot its number names. The result sits in one static vector, and later
 * lookups only read it. Adding a preset takes a new row and a matching kPresetCount.
 */
#include "veltoaudio/synth/presets.hpp"

#include <vector>

// Each row of the table names only what its preset sets; the rest keeps its default. GCC 12
// also misreads the optionals copied out of the table's brace lists as uninitialised.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace velto::audio {
namespace {

// Table notation: a layer is its wave and volume, then duty, octave, detune in cents and a
// layer glide; the rest of a row is what the preset sets beyond name, layers and envelope.
struct Layer {
    InstrumentLayer layer;
    // Left implicit on purpose of the notation: a bare {sine} or {saw, 0.7} in a row converts to a
    // Layer, with full volume when none is given.
    Layer(Waveform wave, double volume = 1.0) {
        layer.wave = wave;
        layer.volume = volume;
    }
    // The setters accept only temporaries, so they chain straight off a constructor, as in
    // Layer(saw, 0.2).oct(1).cents(6). Calling one on a named Layer does not compile, which keeps
    // a moved-from layer from being used by accident.
    Layer duty(double d) && {
        return with([&](InstrumentLayer& l) { l.duty_cycle = d; });
    }
    // Fractions reach harmonics that lie between octaves: 1.585 octaves is a ratio of 2^1.585,
    // about 3, and 2.585 is about 6.
    Layer oct(double o) && {
        return with([&](InstrumentLayer& l) { l.octave = o; });
    }
    // 1200 cents make an octave. Rows often pair opposite values so that two layers beat against
    // each other: -8 and 8 cents around 440 Hz are about 438 and 442 Hz, a beat of roughly 4 Hz.
    Layer cents(double c) && {
        return with([&](InstrumentLayer& l) { l.detune = c; });
    }
    // A glide for this layer alone, with absolute frequencies. Row 31 uses it to drop its triangle
    // from 220 to 140 Hz while its noise layer has no glide of its own.
    Layer hz(double from, double to, double time) && {
        return with([&](InstrumentLayer& l) {
            l.pitch_envelope = PitchEnvelope{from, to, time, true};
        });
    }

  private:
    // Shared body of the setters: changes the layer in place, then moves the whole object into the
    // returned one, which the next setter in the chain works on.
    template <typename Fn>
    Layer with(Fn&& fn) {
        fn(layer);
        return std::move(*this);
    }
};

// Rows fill this with designated initialisers, which C++ requires in declaration order. Reordering
// the fields breaks rows such as 41, which names percussion, fixed, pitch and filter in turn.
// Whatever a row leaves out stays false or empty.
struct Extras {
    bool percussion = false;
    // In Hz. Where a row sets it, it equals the start of that row's absolute glide, such as 2000
    // for the fall from 2000 to 100 Hz in row 40; keep the two in step when editing.
    std::optional<double> fixed;
    std::optional<PitchEnvelope> pitch;
    std::optional<FilterDefinition> filter;
    std::optional<LFODefinition> vibrato;
    // Filling this field does not choose the LFO's target: lfo() defaults to vibrato, so a row
    // must also pass LfoTarget::Tremolo, as row 47 does.
    std::optional<LFODefinition> tremolo;
};

// Rows give these fields by position, so their order is part of the table's notation.
struct Row {
    // The index in the finished list. It decides where the preset lands, not the row's place in
    // the table.
    std::uint32_t number;
    const char* label;
    ADSREnvelope envelope;
    std::vector<Layer> layers;
    // The default lets a row end after its layers, as row 0 does.
    Extras extras{};
};

constexpr Waveform sine = Waveform::Sine, square = Waveform::Square, triangle = Waveform::Triangle,
                   saw = Waveform::Sawtooth, pulse = Waveform::Pulse, noise = Waveform::Noise;

// Both ends are frequencies, so the glide takes the same path whatever note is played: hz(165, 45,
// 0.06) falls from 165 to 45 Hz in 60 ms.
PitchEnvelope hz(double from, double to, double time) {
    return {from, to, time, true};
}
// Both ends multiply the played frequency: times(0.6, 1, 0.04) on a 100 Hz note rises from 60 to
// 100 Hz in 40 ms. An end of 1 matches the factor PitchEnvelopeState gives once a relative glide
// is over.
PitchEnvelope times(double from, double to, double time) {
    return {from, to, time, false};
}
// The last member is the filter's envelope, left empty here and in the two functions below; a row
// that wants one has to add it afterwards. Biquad::configure() limits q to 0.1 to 30, and the
// table's values lie within that.
FilterDefinition lowpass(double cutoff, double q) {
    return {FilterType::Lowpass, cutoff, q, std::nullopt};
}
FilterDefinition highpass(double cutoff, double q) {
    return {FilterType::Highpass, cutoff, q, std::nullopt};
}
FilterDefinition bandpass(double cutoff, double q) {
    return {FilterType::Bandpass, cutoff, q, std::nullopt};
}
// The target comes last here, though it is first in the struct, so that vibrato rows can omit it.
// Without a delay the field stays empty rather than zero.
LFODefinition lfo(double rate, double depth, std::optional<double> delay = std::nullopt,
                  LfoTarget type = LfoTarget::Vibrato) {
    return {type, rate, depth, delay};
}

// Numbers must be unique and below kPresetCount. A repeated number raises no error: the later row
// simply overwrites the earlier one.
std::vector<Row> preset_rows() {
    FilterDefinition swept = lowpass(3000, 1);
    // Built ahead of the table because lowpass() cannot take an envelope; row 41 uses it.
    swept.envelope = FilterEnvelope{0.001, 0.3, 0.2, 0.2, 1.5};
    // clang-format off
    return {
        {0, "Basic Beep", {0.005, 0.1, 0.7, 0.1}, {{sine}}},
        {1, "Square 50%", {0.003, 0.08, 0.85, 0.08}, {Layer(square, 0.8).duty(0.5)}},
        {2, "Square 25%", {0.003, 0.08, 0.85, 0.08}, {Layer(pulse, 0.85).duty(0.25)}},
        {3, "Square 12.5%", {0.003, 0.08, 0.85, 0.08}, {Layer(pulse, 0.9).duty(0.125)}},
        {4, "Chip Triangle", {0.001, 0.02, 1, 0.05}, {{triangle}}},
        {5, "Sawtooth", {0.005, 0.1, 0.8, 0.1}, {{saw, 0.7}}},
        {6, "Square Vibrato", {0.005, 0.1, 0.8, 0.1}, {{square, 0.8}}, {.vibrato = lfo(6, 8, 0.05)}},
        {7, "Triangle Pad", {0.25, 0.15, 0.75, 0.4}, {{triangle}}},
        {8, "Chip Noise", {0.005, 0.15, 0.4, 0.1}, {{noise, 0.7}}, {.filter = bandpass(3000, 1)}},
        {9, "PWM", {0.005, 0.1, 0.8, 0.15}, {{square, 0.8}}, {.vibrato = lfo(0.8, 8)}},
        {10, "Piano", {0.002, 1.2, 0.15, 0.4},
         {{triangle}, Layer(sine, 0.6).oct(1), Layer(sine, 0.3).oct(2), Layer(sine, 0.1).oct(3)}},
        {11, "Electric Piano", {0.001, 1.5, 0.08, 0.5},
         {{sine}, Layer(sine, 0.7).oct(1).cents(2), Layer(sine, 0.35).oct(2.585).cents(-3),
          Layer(sine, 0.15).oct(3)}},
        {12, "Guitar", {0.001, 0.8, 0.05, 0.3},
         {{saw, 0.6}, {triangle, 0.5}, Layer(sine, 0.2).oct(1)}, {.filter = lowpass(2500, 1.5)}},
        {13, "Bass Guitar", {0.003, 0.25, 0.6, 0.15}, {{triangle}, Layer(sine, 0.4).oct(1)},
         {.filter = lowpass(1200, 1)}},
        {14, "Strings", {0.25, 0.15, 0.85, 0.5},
         {Layer(saw, 0.4).cents(-8), Layer(saw, 0.4).cents(8), Layer(saw, 0.25).oct(1).cents(-3),
          Layer(saw, 0.25).oct(1).cents(3)},
         {.vibrato = lfo(5.5, 6, 0.3)}},
        {15, "Brass", {0.08, 0.12, 0.75, 0.15},
         {{saw, 0.8}, Layer(saw, 0.4).oct(1), Layer(square, 0.2).oct(2)},
         {.filter = lowpass(3500, 2.5)}},
        {16, "Flute", {0.08, 0.05, 0.85, 0.12}, {{sine}, Layer(sine, 0.08).oct(1), {noise, 0.03}},
         {.filter = lowpass(6000, 0.5), .vibrato = lfo(5.5, 10, 0.25)}},
        {17, "Organ", {0.003, 0.02, 1, 0.03},
         {{sine}, Layer(sine, 0.8).oct(1), Layer(sine, 0.5).oct(1.585), Layer(sine, 0.6).oct(2)}},
        {18, "Synth Lead", {0.005, 0.15, 0.7, 0.15},
         {{saw, 0.7}, Layer(pulse, 0.4).duty(0.25).cents(5)}, {.filter = lowpass(3000, 4)}},
        {19, "Synth Pad", {0.5, 0.3, 0.8, 0.8},
         {Layer(saw, 0.35).cents(-10), Layer(saw, 0.35).cents(10), Layer(triangle, 0.4).oct(-1)},
         {.filter = lowpass(2000, 1.5), .vibrato = lfo(0.3, 3, 0.5)}},
        {20, "FM Synth", {0.005, 0.4, 0.5, 0.25}, {{sine}, Layer(sine, 0.5).oct(1)},
         {.vibrato = lfo(6, 40)}},
        {21, "Distorted Square", {0.003, 0.18, 0.65, 0.12}, {{square, 0.8}},
         {.filter = lowpass(2500, 6)}},
        {22, "Brass Stab", {0.01, 0.1, 0.4, 0.12}, {{saw, 0.8}, Layer(saw, 0.5).oct(1).cents(3)},
         {.filter = lowpass(4000, 2)}},
        {23, "String Ensemble", {0.3, 0.2, 0.8, 0.6},
         {Layer(saw, 0.35).cents(-12), Layer(saw, 0.35).cents(12), Layer(saw, 0.2).oct(1).cents(-6),
          Layer(saw, 0.2).oct(1).cents(6)},
         {.vibrato = lfo(5, 5, 0.4)}},
        {24, "Recorder", {0.06, 0.08, 0.85, 0.15}, {{sine}, Layer(sine, 0.05).oct(2)},
         {.vibrato = lfo(6, 8, 0.2)}},
        {25, "Choir Pad", {0.35, 0.15, 0.8, 0.5},
         {Layer(triangle, 0.45).cents(-10), Layer(triangle, 0.45).cents(10), Layer(sine, 0.25).oct(1)},
         {.filter = lowpass(3000, 1), .vibrato = lfo(5, 8, 0.3)}},
        {26, "Synth Bass", {0.003, 0.2, 0.55, 0.12}, {Layer(square, 0.9).oct(-1), {triangle, 0.3}},
         {.pitch = times(0.6, 1, 0.04), .filter = lowpass(1500, 2)}},
        {27, "Acid Bass", {0.003, 0.12, 0.25, 0.08}, {{saw, 0.85}}, {.filter = lowpass(700, 9)}},
        {28, "PWM Synth", {0.01, 0.2, 0.75, 0.25}, {{square, 0.85}}, {.vibrato = lfo(0.3, 10)}},
        {29, "Vocoder", {0.02, 0.15, 0.65, 0.15}, {{saw, 0.9}, Layer(square, 0.2).oct(1)},
         {.filter = bandpass(1200, 5)}},
        {30, "Kick Drum", {0.001, 0.18, 0, 0.08}, {{sine}, Layer(triangle, 0.3).oct(1)},
         {.percussion = true, .pitch = hz(165, 45, 0.06)}},
        {31, "Snare Drum", {0.001, 0.14, 0, 0.06},
         {Layer(triangle, 0.5).hz(220, 140, 0.025), {noise, 0.75}},
         {.percussion = true, .filter = highpass(800, 1.2)}},
        {32, "Closed Hi-Hat", {0.001, 0.04, 0, 0.02}, {{noise, 0.8}},
         {.percussion = true, .filter = highpass(8000, 2.5)}},
        {33, "Open Hi-Hat", {0.001, 0.25, 0.2, 0.2}, {{noise, 0.8}},
         {.percussion = true, .filter = highpass(6500, 1.8)}},
        {34, "Tom High", {0.001, 0.22, 0, 0.1}, {{sine}},
         {.percussion = true, .pitch = hz(320, 200, 0.07)}},
        {35, "Tom Low", {0.001, 0.28, 0, 0.12}, {{sine}},
         {.percussion = true, .pitch = hz(180, 75, 0.1)}},
        {36, "Velto Cymbal", {0.001, 0.9, 0.15, 0.6}, {{noise, 0.9}},
         {.percussion = true, .filter = bandpass(7000, 0.8)}},
        {37, "Ride Cymbal", {0.001, 0.35, 0.25, 0.25}, {{noise, 0.7}},
         {.percussion = true, .filter = highpass(5500, 1.2)}},
        {38, "Clap", {0.001, 0.12, 0, 0.06}, {{noise, 0.9}},
         {.percussion = true, .filter = bandpass(1800, 3.5)}},
        {39, "Shaker", {0.015, 0.1, 0, 0.06}, {{noise, 0.5}},
         {.percussion = true, .filter = highpass(4500, 0.8)}},
        {40, "Laser Zap", {0, 0.15, 0, 0.02}, {Layer(square, 0.9).duty(0.5)},
         {.percussion = true, .fixed = 2000, .pitch = hz(2000, 100, 0.15)}},
        {41, "Explosion", {0.001, 0.5, 0, 0.2}, {{triangle, 0.8}, {noise}},
         {.percussion = true, .fixed = 200, .pitch = hz(200, 30, 0.4), .filter = swept}},
        {42, "Power-up", {0.005, 0.4, 0.3, 0.15},
         {Layer(square, 0.75).duty(0.5), Layer(square, 0.4).duty(0.25).oct(1).cents(5)},
         {.pitch = times(0.25, 4, 0.4), .vibrato = lfo(12, 15, 0.1)}},
        {43, "Coin Pickup", {0.001, 0.15, 0, 0.05}, {Layer(square, 0.8).duty(0.5)},
         {.percussion = true, .fixed = 988, .pitch = hz(988, 1319, 0.06)}},
        {44, "Jump Sound", {0.001, 0.1, 0, 0.04}, {Layer(square, 0.85).duty(0.25)},
         {.percussion = true, .fixed = 150, .pitch = hz(150, 500, 0.1)}},
        {45, "Damage Sound", {0.001, 0.2, 0, 0.1}, {Layer(square, 0.8).duty(0.5), {noise, 0.3}},
         {.percussion = true, .fixed = 500, .pitch = hz(500, 80, 0.2), .filter = lowpass(1500, 1.5)}},
        {46, "Door Creak", {0.2, 0.3, 0.5, 0.4}, {Layer(saw, 0.65).oct(-1)},
         {.filter = bandpass(600, 3), .vibrato = lfo(2.5, 80)}},
        {47, "Wind Sound", {0.5, 0.5, 0.7, 0.8}, {{noise, 0.6}},
         {.filter = bandpass(400, 2), .tremolo = lfo(0.2, 0.4, std::nullopt, LfoTarget::Tremolo)}},
        {48, "Water Drop", {0.001, 0.08, 0, 0.04}, {{sine, 0.85}},
         {.percussion = true, .fixed = 1500, .pitch = hz(1500, 400, 0.06)}},
        {49, "Bubble Pop", {0.001, 0.05, 0, 0.02}, {{sine, 0.8}},
         {.percussion = true, .fixed = 1800, .pitch = hz(1800, 600, 0.04)}},
        {50, "Alien Voice", {0.02, 0.25, 0.6, 0.25}, {{saw, 0.8}}, {.vibrato = lfo(10, 150)}},
        {51, "Arcade Lead", {0.001, 0.08, 0.85, 0.08}, {Layer(pulse, 0.85).duty(0.125)}},
        {52, "Arcade Arpeggio", {0.001, 0.03, 0.9, 0.03}, {Layer(pulse, 0.85).duty(0.125)}},
        {53, "Arcade Bass", {0.001, 0.02, 1, 0.05}, {{triangle}}},
        {54, "Arcade Kick", {0.001, 0.1, 0, 0.04}, {{triangle}},
         {.percussion = true, .pitch = hz(185, 52, 0.08)}},
        {55, "Arcade Pulse Bass", {0.001, 0.12, 0.65, 0.08}, {Layer(pulse, 0.85).duty(0.25)}},
        {56, "Arcade Snare", {0.001, 0.1, 0, 0.06},
         {Layer(triangle, 0.5).hz(250, 150, 0.02), {noise, 0.7}},
         {.percussion = true, .filter = highpass(900, 1.2)}},
        {57, "Arcade Echo Lead", {0.001, 0.12, 0.7, 0.15},
         {Layer(pulse, 0.85).duty(0.25), Layer(pulse, 0.35).duty(0.25).cents(8)}},
        {58, "Arcade Tom", {0.001, 0.12, 0, 0.06}, {{triangle}},
         {.percussion = true, .pitch = times(1.5, 1, 0.07)}},
        {59, "Gothic Lead", {0.005, 0.12, 0.75, 0.12}, {{square, 0.85}},
         {.vibrato = lfo(6.5, 12, 0.08)}},
        {60, "Gothic Strings", {0.12, 0.15, 0.75, 0.25},
         {Layer(pulse, 0.4).duty(0.25).cents(-6), Layer(pulse, 0.4).duty(0.25).cents(6)},
         {.vibrato = lfo(5.5, 10, 0.2)}},
        {61, "Gothic Bass", {0.003, 0.15, 0.6, 0.1}, {{triangle}, Layer(pulse, 0.2).duty(0.5).oct(1)}},
        {62, "Gothic Organ", {0.04, 0.08, 0.95, 0.15},
         {Layer(sine, 0.4).oct(-1), {sine}, Layer(sine, 0.6).oct(1), Layer(sine, 0.35).oct(1.585),
          Layer(sine, 0.25).oct(2)}},
        {63, "Gothic Melody", {0.005, 0.1, 0.75, 0.12}, {Layer(pulse, 0.85).duty(0.25)},
         {.vibrato = lfo(5.5, 10, 0.12)}},
        {64, "Gothic Bell", {0.001, 1, 0.08, 0.6},
         {{sine}, Layer(sine, 0.55).oct(1).cents(3), Layer(sine, 0.3).oct(2.7).cents(-5)}},
        {65, "Gothic Dark Pad", {0.45, 0.25, 0.7, 0.6},
         {Layer(pulse, 0.35).duty(0.25).cents(-8), Layer(pulse, 0.35).duty(0.25).cents(8),
          Layer(triangle, 0.4).oct(-1)},
         {.filter = lowpass(1400, 1.5)}},
        {66, "Gothic Staccato", {0.001, 0.06, 0, 0.03}, {{square, 0.85}}},
    };
    // clang-format on
}

// Each row is laid over a default-constructed definition, so a member not assigned here keeps the
// default of InstrumentDefinition.
std::vector<InstrumentDefinition> build_builtin_presets() {
    // All slots exist from the start, which lets rows arrive in any order. A number without a row
    // would remain a default definition with no label from the table.
    std::vector<InstrumentDefinition> presets(kPresetCount);
    for (Row& row : preset_rows()) {
        // at() checks the range: a row numbered 67 with the count still 67 throws
        // std::out_of_range instead of writing past the end.
        InstrumentDefinition& d = presets.at(row.number);
        d.name = row.label;
        d.envelope = row.envelope;
        // Drops any layers a default definition brings along; otherwise the row's layers would be
        // added after them.
        d.layers.clear();
        // Moving is fine because the rows are a temporary that lives just as long as the outer
        // loop.
        for (Layer& layer : row.layers) d.layers.push_back(std::move(layer.layer));
        d.percussion = row.extras.percussion;
        // Empty optionals are assigned as well, so a feature the row leaves out is off even if the
        // default definition had it on.
        d.fixed_frequency = row.extras.fixed;
        d.pitch_envelope = row.extras.pitch;
        d.filter = row.extras.filter;
        d.vibrato = row.extras.vibrato;
        d.tremolo = row.extras.tremolo;
    }
    return presets;
}

}  // namespace

std::span<const InstrumentDefinition> builtin_presets() {
    // Initialising a local static is thread-safe, so simultaneous first callers wait for one
    // build. The vector is const and never resized, so spans and pointers into it stay valid until
    // static destruction at program exit.
    static const std::vector<InstrumentDefinition> presets = build_builtin_presets();
    return presets;
}

const InstrumentDefinition* builtin_preset(std::uint32_t number) {
    // The comparison must come first, since indexing a span is unchecked. Number 66 yields the
    // last preset and 67 a null pointer, which callers have to test for.
    return number < kPresetCount ? &builtin_presets()[number] : nullptr;
}

}  // namespace velto::audio
