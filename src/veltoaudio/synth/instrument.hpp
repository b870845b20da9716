// What a synthesizer instrument is: layers of oscillators or samples, an amplitude envelope and
// optional filter, vibrato, tremolo and pitch glide. Built-in presets, the instrument bank file
// and single loaded instruments all produce these; voices play them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::audio {

enum class Waveform : std::uint8_t { Sine, Square, Triangle, Sawtooth, Pulse, Noise, Custom };
enum class FilterType : std::uint8_t { Lowpass, Highpass, Bandpass, Notch };
// Accepted and kept; what an LFO modulates follows from where it stands (vibrato, tremolo).
enum class LfoTarget : std::uint8_t { Vibrato, Tremolo, Pwm, Filter };

struct ADSREnvelope {
    double attack = 0;   // seconds from silence to full level
    double decay = 0;    // seconds from full level to the sustain level
    double sustain = 0;  // level held while the note is held
    double release = 0;  // seconds of the fade after the note ends
    bool operator==(const ADSREnvelope&) const = default;
};

// A factor on the cutoff: 1, up to peak in the attack, to sustain in the decay, back to 1.
struct FilterEnvelope {
    double attack = 0;
    double decay = 0;
    double sustain = 0;
    double release = 0;
    std::optional<double> peak;
    bool operator==(const FilterEnvelope&) const = default;
};

struct FilterDefinition {
    FilterType type = FilterType::Lowpass;
    double cutoff = 0;     // Hz
    double resonance = 0;  // quality factor Q
    std::optional<FilterEnvelope> envelope;
    bool operator==(const FilterDefinition&) const = default;
};

struct LFODefinition {
    LfoTarget type = LfoTarget::Vibrato;
    double rate = 0;   // Hz
    double depth = 0;  // cents for vibrato, a gain fraction for tremolo
    std::optional<double> delay;
    bool operator==(const LFODefinition&) const = default;
};

// A glide from start to end over time seconds: frequencies in Hz when absolute, otherwise
// factors on the played frequency.
struct PitchEnvelope {
    double start = 0;
    double end = 0;
    double time = 0;
    std::optional<bool> absolute;
    bool operator==(const PitchEnvelope&) const = default;
};

struct LayerSample {
    std::string wav_path;         // the sample's name in the SampleStore
    std::uint8_t base_note = 69;  // MIDI note at which the sample plays at its recorded speed
    std::optional<std::pair<std::uint32_t, std::uint32_t>> loop_points;  // frames
    bool operator==(const LayerSample&) const = default;
};

struct InstrumentLayer {
    Waveform wave = Waveform::Square;
    double volume = 1.0;
    double detune = 0;  // cents
    double octave = 0;  // octaves, fractions allowed
    std::optional<double> duty_cycle;
    std::optional<std::vector<double>> harmonics;  // amplitudes of the custom wave's harmonics
    std::optional<PitchEnvelope> pitch_envelope;
    std::optional<std::size_t> fm_target;  // the layer this one modulates (it is then not heard)
    std::optional<double> fm_depth;
    std::optional<LayerSample> sample;
    bool operator==(const InstrumentLayer&) const = default;
};

struct InstrumentDefinition {
    std::string name = "Unnamed";
    std::vector<InstrumentLayer> layers = {InstrumentLayer{}};
    ADSREnvelope envelope{0.01, 0.1, 0.7, 0.2};
    std::optional<FilterDefinition> filter;
    std::optional<LFODefinition> vibrato;
    std::optional<LFODefinition> tremolo;
    std::optional<PitchEnvelope> pitch_envelope;
    std::optional<double> volume = 1.0;
    std::optional<double> pan = 0.0;
    std::optional<bool> percussion = false;
    std::optional<double> fixed_frequency;
    bool operator==(const InstrumentDefinition&) const = default;

    // The definition completed as a bank stores it: an empty name becomes "Unnamed", no layers
    // one default layer, and volume, pan and percussion not given become 1.0, 0.0 and false.
    [[nodiscard]] InstrumentDefinition resolved() &&;
};

// The top level of an instrument bank file.
struct InstrumentBankFile {
    std::string name;
    std::optional<std::string> version;
    std::optional<std::string> author;
    std::optional<std::string> description;
    std::map<std::string, InstrumentDefinition> instruments;  // key: the number as written
};

// Strict reading of one instrument and of a whole bank file; the error is the reader's fault
// description, naming its line and column.
[[nodiscard]] Result<InstrumentDefinition> parse_instrument_definition(std::string_view json);
[[nodiscard]] Result<InstrumentBankFile> parse_instrument_bank_file(std::string_view json);

}  // namespace velto::audio
