// The JSON form of instruments: keys, their order for the positional form, and what each
// may leave out.
#include "veltoaudio/synth/instrument.hpp"
#include "veltobase/json_record.hpp"

namespace velto::audio {

using json::defaulted;
using json::optional;
using json::required;

// In the order of the Waveform enumerators: only its position ties a name to its value, so a new
// enumerator needs its name at the same place. The two tables below follow the same rule.
constexpr std::string_view kWaveformNames[] = {"sine",  "square", "triangle", "sawtooth",
                                               "pulse", "noise",  "custom"};
constexpr std::string_view kFilterTypeNames[] = {"lowpass", "highpass", "bandpass", "notch"};
constexpr std::string_view kLfoTargetNames[] = {"vibrato", "tremolo", "pwm", "filter"};

// The parameter serves only to pick the overload for the type.
json::Names describe_json_enum(json::For<Waveform>) {
    return {"Waveform", kWaveformNames};
}
json::Names describe_json_enum(json::For<FilterType>) {
    return {"FilterType", kFilterTypeNames};
}
json::Names describe_json_enum(json::For<LfoTarget>) {
    return {"LfoTarget", kLfoTargetNames};
}

// The order of the fields matters, since the positional form follows it. The return type is
// deduced from the body, so these descriptions must stand above the readers that use them.
auto describe_json(json::For<ADSREnvelope>) {
    using E = ADSREnvelope;
    return json::record("ADSREnvelope", required("attack", &E::attack),
                        required("decay", &E::decay), required("sustain", &E::sustain),
                        required("release", &E::release));
}

auto describe_json(json::For<FilterEnvelope>) {
    using E = FilterEnvelope;
    return json::record("FilterEnvelope", required("attack", &E::attack),
                        required("decay", &E::decay), required("sustain", &E::sustain),
                        required("release", &E::release), optional("peak", &E::peak));
}

auto describe_json(json::For<FilterDefinition>) {
    using F = FilterDefinition;
    return json::record("FilterDefinition", required("type", &F::type),
                        required("cutoff", &F::cutoff), required("resonance", &F::resonance),
                        optional("envelope", &F::envelope));
}

auto describe_json(json::For<LFODefinition>) {
    using L = LFODefinition;
    return json::record("LFODefinition", required("type", &L::type), required("rate", &L::rate),
                        required("depth", &L::depth), optional("delay", &L::delay));
}

auto describe_json(json::For<PitchEnvelope>) {
    using P = PitchEnvelope;
    return json::record("PitchEnvelope", required("start", &P::start), required("end", &P::end),
                        required("time", &P::time), optional("absolute", &P::absolute));
}

// The base note falls back to 69, the same value that LayerSample and SampleBinding start with.
// Without loop points the sample plays once.
auto describe_json(json::For<LayerSample>) {
    using S = LayerSample;
    return json::record("LayerSample", required("wavPath", &S::wav_path),
                        defaulted("baseNote", &S::base_note, 69),
                        optional("loopPoints", &S::loop_points));
}

// Wave, volume, detune and octave must be written out even though the struct has defaults for
// them; those defaults serve layers made in code, such as the one resolved() adds.
auto describe_json(json::For<InstrumentLayer>) {
    using L = InstrumentLayer;
    return json::record("InstrumentLayer", required("wave", &L::wave),
                        required("volume", &L::volume), required("detune", &L::detune),
                        required("octave", &L::octave), optional("dutyCycle", &L::duty_cycle),
                        optional("harmonics", &L::harmonics),
                        optional("pitchEnvelope", &L::pitch_envelope),
                        optional("fmTarget", &L::fm_target, {.integer_name = "usize"}),
                        optional("fmDepth", &L::fm_depth), optional("sample", &L::sample));
}

// A name or a list of layers must be present but may be empty, which resolved() then repairs.
auto describe_json(json::For<InstrumentDefinition>) {
    using D = InstrumentDefinition;
    return json::record(
        "InstrumentDefinition", required("name", &D::name), required("layers", &D::layers),
        required("envelope", &D::envelope), optional("filter", &D::filter),
        optional("vibrato", &D::vibrato), optional("tremolo", &D::tremolo),
        optional("pitchEnvelope", &D::pitch_envelope), optional("volume", &D::volume),
        optional("pan", &D::pan), optional("percussion", &D::percussion),
        optional("fixedFrequency", &D::fixed_frequency));
}

// The instrument keys are read as plain strings. Whether they are numbers is decided later in
// apply_bank_file, so one bad key costs its own instrument and not the whole file.
auto describe_json(json::For<InstrumentBankFile>) {
    using B = InstrumentBankFile;
    return json::record("InstrumentBankFile", required("name", &B::name),
                        optional("version", &B::version), optional("author", &B::author),
                        optional("description", &B::description),
                        required("instruments", &B::instruments));
}

// Returns the definition as read; it is completed only when resolved() is called, as
// set_instrument does.
Result<InstrumentDefinition> parse_instrument_definition(std::string_view text) {
    return json::read<InstrumentDefinition>(text);
}

Result<InstrumentBankFile> parse_instrument_bank_file(std::string_view text) {
    return json::read<InstrumentBankFile>(text);
}

// Callable only on an rvalue, because it moves the contents out of the object.
InstrumentDefinition InstrumentDefinition::resolved() && {
    InstrumentDefinition out = std::move(*this);
    if (out.name.empty()) out.name = "Unnamed";
    // The added layer is a square wave at volume 1.0 without detune or octave shift.
    if (out.layers.empty()) out.layers.emplace_back();
    // Tests for presence and not for the value, so a volume given as 0 stays 0.
    if (!out.volume) out.volume = 1.0;
    if (!out.pan) out.pan = 0.0;
    if (!out.percussion) out.percussion = false;
    return out;
}

}  // namespace velto::audio
