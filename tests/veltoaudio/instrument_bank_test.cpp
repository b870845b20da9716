/*
 * Checks how instrument banks are read from JSON, stored and looked up. Small builders assemble
 * bank texts, a helper loads them while catching standard error, and the tests then compare the
 * status, the printed lines and what the bank returns. Each test starts from its own bank holding
 * the presets, so no state passes between them. Loaded instruments lie over the presets, and
 * sample bindings are kept beside the instruments under an instrument number and an optional layer
 * index.
 */
#include "veltoaudio/synth/instrument_bank.hpp"

#include <gtest/gtest.h>

#include <string>

#include "veltoaudio/synth/presets.hpp"

namespace velto::audio {
namespace {

// Loads a bank text and returns what it wrote on standard error.
std::string load(InstrumentBank& bank, const std::string& json, Status* status = nullptr) {
    ::testing::internal::CaptureStderr();
    // The load runs between the start and the end of the capture, so the returned text holds the
    // lines of this one load. The status goes out through the pointer only when the caller gave
    // one.
    Status result = bank.load_bank_json(json);
    std::string lines = ::testing::internal::GetCapturedStderr();
    if (status) *status = std::move(result);
    return lines;
}

// A bank file around the given members of "instruments".
std::string bank_text(const std::string& name, const std::string& instruments) {
    // The second argument is pasted between the braces as it stands, so it must be a list of
    // "number": definition members. The name is not escaped either.
    return R"({"name": ")" + name + R"(", "version": "1.0", "instruments": {)" + instruments + "}}";
}

// An instrument with the given extra keys in its one layer and at its top level.
std::string instrument(const std::string& layer_extra = "", const std::string& extra = "") {
    // Both extras must begin with a comma because they follow an existing member. The layer
    // already has a volume while the top level has none, so the same extra volume is a duplicate
    // in the first place and a valid setting in the second.
    return R"({"name": "x", "layers": [{"wave": "square", "volume": 1, "detune": 0, "octave": 0)" +
           layer_extra +
           R"(}], "envelope": {"attack": 0.01, "decay": 0.1, "sustain": 0.6, "release": 0.3})" +
           extra + "}";
}

TEST(InstrumentBank, LoadsTheExampleBank) {
    auto bank = InstrumentBank::with_presets();
    EXPECT_EQ(bank.name(), "Default");
    // The top-level "comment" is not a key the bank knows; its nested array and object must be
    // skipped without an error.
    const std::string text = R"({
      "name": "Game Sounds", "version": "1", "author": "someone", "comment": [1, {"any": null}],
      "instruments": {
        "0": {"name": "Lead", "layers": [{"wave": "pulse", "volume": 0.8, "detune": 0,
               "octave": 0, "dutyCycle": 0.25}],
              "envelope": {"attack": 0.01, "decay": 0.1, "sustain": 0.6, "release": 0.3},
              "vibrato": {"type": "vibrato", "rate": 5, "depth": 15, "delay": 0.2}},
        "40": {"name": "Drum", "percussion": true,
               "layers": [{"wave": "sine", "volume": 1, "detune": 0, "octave": 0,
                           "sample": {"wavPath": "drum.wav", "baseNote": 60}}],
               "envelope": {"attack": 0.001, "decay": 0.2, "sustain": 0, "release": 0.05}}
      }})";
    Status status;
    EXPECT_EQ(load(bank, text, &status),
              "Loaded instrument bank \"Game Sounds\" with 2 instruments\n");
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(bank.name(), "Game Sounds");
    EXPECT_EQ(bank.author(), "someone");
    // The text has no description, which reads as an empty string and not as a failure.
    EXPECT_EQ(bank.description(), "");

    const InstrumentDefinition* lead = bank.find_instrument(0);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->name, "Lead");
    EXPECT_EQ(lead->layers.at(0).wave, Waveform::Pulse);
    EXPECT_EQ(lead->layers.at(0).duty_cycle, 0.25);
    EXPECT_EQ(lead->vibrato, (LFODefinition{LfoTarget::Vibrato, 5, 15, 0.2}));
    // Stored resolved.
    EXPECT_EQ(lead->volume, 1.0);
    // Neither pan, volume nor percussion is in the text for the lead, yet the stored instrument
    // has values for them, so code that plays it need not supply its own defaults.
    EXPECT_EQ(lead->pan, 0.0);
    EXPECT_EQ(lead->percussion, false);

    // Loading a layer with a sample also creates the binding: instrument 40, layer 0.
    const SampleBinding* drum = bank.sample_binding(40, 0);
    ASSERT_NE(drum, nullptr);
    // Without loop points in the text the binding has none, while the base note is taken over as
    // 60.
    EXPECT_EQ(*drum, (SampleBinding{"drum.wav", std::nullopt, 60}));
    // Instrument 0 exists, but its layer names no sample, so the lookup gives null.
    EXPECT_EQ(bank.sample_binding(0, 0), nullptr);
}

// A bad key costs only its own instrument: a line is printed for it and the rest of the bank still
// loads.
TEST(InstrumentBank, InstrumentKeysMustBeNumbers) {
    auto bank = InstrumentBank::with_presets();
    const std::string def = instrument();
    // Ten keys, of which three are numbers: "+70" is 70, "0071" is 71, and 4294967295 is the
    // largest 32-bit unsigned value. One more, 4294967296, no longer fits and is refused.
    const std::string text = bank_text(
        "Keys", R"("+70": )" + def + R"(, "0071": )" + def + R"(, "-1": )" + def + R"(, "+": )" +
                    def + R"(, "7.0": )" + def + R"(, "4294967296": )" + def + R"(, "": )" + def +
                    R"(, " 7": )" + def + R"(, "seven": )" + def + R"(, "4294967295": )" + def);
    const std::string lines = load(bank, text);
    // The newline closes the match. Without it the empty key would be found in every one of these
    // messages, and "+" could not be told from a longer key that starts with it.
    for (const char* key : {"-1", "+", "7.0", "4294967296", "", " 7", "seven"})
        EXPECT_NE(lines.find(std::string("Invalid instrument number: ") + key + "\n"),
                  std::string::npos)
            << key;
    // The summary comes after the complaints, hence the test of the ending alone. Ten keys less
    // seven refused leaves three.
    EXPECT_TRUE(lines.ends_with("Loaded instrument bank \"Keys\" with 3 instruments\n")) << lines;
    EXPECT_NE(bank.find_instrument(70), nullptr);
    EXPECT_NE(bank.find_instrument(71), nullptr);
    EXPECT_NE(bank.find_instrument(4294967295u), nullptr);

    // The same rule asked directly, without a bank: one optional plus sign, then digits only, up
    // to the 32-bit limit. Leading zeros are fine; spaces on either side, a second sign and a
    // decimal point are not.
    const std::pair<std::string, std::optional<std::uint32_t>> numbers[] = {
        {"7", 7},
        {"+7", 7},
        {"007", 7},
        {"4294967295", 4294967295u},
        {"-1", std::nullopt},
        {"+", std::nullopt},
        {"7.0", std::nullopt},
        {"4294967296", std::nullopt},
        {"", std::nullopt},
        {" 7", std::nullopt},
        {"++7", std::nullopt},
        {"7 ", std::nullopt},
    };
    for (const auto& [key, number] : numbers) EXPECT_EQ(instrument_number(key), number) << key;
}

TEST(InstrumentBank, LoadsMergeAndLoadedInstrumentsHidePresets) {
    auto bank = InstrumentBank::with_presets();
    const std::string def = instrument();
    (void)load(bank, bank_text("A", R"("1": )" + instrument("", R"(, "volume": 0.1)") +
                                        R"(, "2": )" + instrument("", R"(, "volume": 0.2)")));
    const std::string lines =
        load(bank, bank_text("B", R"("2": )" + instrument("", R"(, "volume": 0.3)") + R"(, "3": )" +
                                      instrument("", R"(, "volume": 0.4)")));
    // Bank B brings two instruments, but the count covers everything loaded so far: 1 and 2 from
    // A, then 2 and 3 from B, make three different numbers.
    EXPECT_EQ(lines, "Loaded instrument bank \"B\" with 3 instruments\n");
    EXPECT_EQ(bank.name(), "B");
    // Only A defined number 1, and loading B leaves it in place.
    EXPECT_EQ(bank.find_instrument(1)->volume, 0.1);
    // Both banks define number 2; the later load replaces 0.2 with 0.3.
    EXPECT_EQ(bank.find_instrument(2)->volume, 0.3);
    EXPECT_EQ(bank.find_instrument(3)->volume, 0.4);
    // Instrument 1 was the preset "Square 50%"; 5 still is "Sawtooth".
    EXPECT_EQ(bank.find_instrument(5), builtin_preset(5));
    // Number 67 is neither loaded nor a preset, so the lookup gives null; callers must test the
    // pointer before using it.
    EXPECT_EQ(bank.find_instrument(67), nullptr);
}

TEST(InstrumentBank, RejectedBanksChangeNothing) {
    // Shared by the two wave cases, which show that names are case-sensitive ("Sine" fails) and
    // that short forms such as "saw" are not accepted.
    const std::string wave_names =
        "expected one of `sine`, `square`, `triangle`, `sawtooth`, `pulse`, `noise`, `custom`";
    // Pairs of a bank text and the start of the fault it must cause. Some limits are easy to miss:
    // a repeated key is refused even when it is unknown, like "note"; a null is refused for a base
    // note although it is accepted for volume or pan; 256 is one above what a u8 holds; 1e400 is
    // beyond the range of a double. The replace calls swap the six letters of "square" for another
    // wave name.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"instruments": {}})", "missing field `name`"},
        {bank_text("x", R"("1": )" + std::string(R"({"name": "x", "layers": []})")),
         "missing field `envelope`"},
        {bank_text("x", R"("1": )" + instrument().replace(instrument().find("square"), 6, "Sine")),
         "unknown variant `Sine`, " + wave_names},
        {bank_text("x", R"("1": )" + instrument().replace(instrument().find("square"), 6, "saw")),
         "unknown variant `saw`, " + wave_names},
        {R"({"name": "x", "version": 1, "instruments": {}})",
         "invalid type: integer `1`, expected a string"},
        {R"({"name": "x", "instruments": []})", "invalid type: sequence, expected a map"},
        {R"({"name": "x", "name": "y", "instruments": {}})", "duplicate field `name`"},
        {R"({"name": "x", "note": 1, "note": 2, "instruments": {}})", "duplicate field `note`"},
        {R"({"name": "x", "instruments": {}} x)", "syntax error"},
        {bank_text("x", R"("1": )" + instrument(R"(, "volume": 2)")), "duplicate field `volume`"},
        {bank_text("x",
                   R"("1": )" + instrument(R"(, "sample": {"wavPath": "a", "baseNote": null})")),
         "invalid type: null, expected u8"},
        {bank_text("x",
                   R"("1": )" + instrument(R"(, "sample": {"wavPath": "a", "baseNote": 256})")),
         "invalid value: integer `256`, expected u8"},
        {bank_text("x",
                   R"("1": )" + instrument(R"(, "sample": {"wavPath": "a", "baseNote": 60.5})")),
         "invalid type: floating point `60.5`, expected u8"},
        {bank_text("x",
                   R"("1": )" + instrument(R"(, "sample": {"wavPath": "a", "loopPoints": [100]})")),
         "invalid length 1, expected a tuple of size 2"},
        {bank_text("x", R"("1": )" +
                            instrument(R"(, "sample": {"wavPath": "a", "loopPoints": [1, 2, 3]})")),
         "invalid length 3, expected a tuple of size 2"},
        {bank_text("x", R"("1": )" +
                            instrument(R"(, "sample": {"wavPath": "a", "loopPoints": [1, -2]})")),
         "invalid value: integer `-2`, expected u32"},
        {bank_text("x", R"("1": )" + instrument(R"(, "fmTarget": -1)")),
         "invalid value: integer `-1`, expected usize"},
        {bank_text("x", R"("1": )" + instrument(R"(, "fmTarget": 1.5)")),
         "invalid type: floating point `1.5`, expected usize"},
        {bank_text("x", R"("1": )" + instrument(R"(, "harmonics": "1 2")")),
         "invalid type: string \"1 2\", expected a sequence"},
        {bank_text("x", R"("1": )" + instrument("", R"(, "percussion": "yes")")),
         "invalid type: string \"yes\", expected a boolean"},
        {bank_text("x", R"("1": )" + instrument("", R"(, "fixedFrequency": 1e400)")),
         "number overflow parsing '1e400'"},
        {bank_text(
             "x", R"("1": )" +
                      instrument(
                          "", R"(, "filter": {"type": "lowpass", "cutoff": "x", "resonance": 1})")),
         "invalid type: string \"x\", expected f64"},
        {bank_text(
             "x",
             R"("1": )" +
                 instrument(
                     "", R"(, "filter": {"type": "lowpass", "cutoff": 100, "resonance": null})")),
         "invalid type: null, expected f64"},
        {bank_text(
             "x",
             R"("1": )" +
                 instrument("", R"(, "vibrato": {"type": {"sine": null}, "rate": 1, "depth": 1})")),
         "unknown variant `sine`, expected one of `vibrato`, `tremolo`, `pwm`, `filter`"},
        {bank_text("x", R"("1": )" +
                            instrument(
                                "", R"(, "vibrato": {"type": {"pwm": 1}, "rate": 1, "depth": 1})")),
         "invalid type: integer `1`, expected unit"},
        {bank_text("x", R"("1": )" + instrument("", R"(, "tremolo": "vibrato")")),
         "invalid type: string \"vibrato\", expected struct LFODefinition"},
        {bank_text("x", R"("1": {"name": "x", "layers": ["square"], "envelope": [0, 0, 0, 0]})"),
         "invalid type: string \"square\", expected struct InstrumentLayer"},
        {bank_text("x", R"("1": {"name": "x", "layers": [], "envelope": [0, 0, 0]})"),
         "invalid length 3, expected struct ADSREnvelope with 4 elements"},
    };
    for (const auto& [text, fault] : cases) {
        // A fresh bank for every case, so that something left behind by one text cannot hide or
        // cause a failure in the next.
        auto bank = InstrumentBank::with_presets();
        Status status;
        // A rejected load prints nothing, neither the summary nor a warning; the fault is reported
        // through the status alone.
        EXPECT_EQ(load(bank, text, &status), "") << text;
        ASSERT_FALSE(status.ok()) << text;
        // Only the beginning is compared because the position in the text follows the fault; the
        // next check asks just that a position is given.
        EXPECT_TRUE(status.error().starts_with("Invalid instrument bank file: " + fault))
            << text << "\n"
            << status.error();
        EXPECT_NE(status.error().find(" at line "), std::string::npos) << status.error();
        EXPECT_EQ(bank.name(), "Default");
        // Even where the bad part comes after a readable name, neither the name nor an instrument
        // may have been stored. Reading must therefore finish before the bank is changed.
        EXPECT_EQ(bank.loaded_count(), 0u);
        // Compares pointers: the bank must still hand out the preset itself.
        EXPECT_EQ(bank.find_instrument(1), builtin_preset(1));
    }
}

TEST(InstrumentBank, AcceptedFormsAndStoredDefaults) {
    auto bank = InstrumentBank::with_presets();
    // Three ways to write the same structures. Instrument 1 uses nulls and a bare array for its
    // envelope, instrument 2 writes its wave as an object with a null value, and instrument 3 is
    // arrays nearly throughout, where the position decides the field. In those arrays a null holds
    // the place of an absent optional field, so adding or moving a field in the reader's order
    // would shift the meaning of every later element.
    const std::string text =
        bank_text("Forms",
                  R"("1": {"name": "", "layers": [], "envelope": [0.1, 0.2, 0.3, 0.4],
                 "volume": null, "pan": null, "percussion": null, "extra": {"x": [1]}},
           "2": {"name": "two", "layers": [{"wave": {"sine": null}, "volume": 0.5, "detune": 3,
                 "octave": -1, "sample": {"wavPath": "s.wav", "loopPoints": null}}],
                 "envelope": {"attack": -1, "decay": 0, "sustain": 1.5, "release": 0, "x": 1},
                 "vibrato": {"type": "pwm", "rate": 100, "depth": 5}},
           "3": ["three", [["custom", 1, 0, 0, null, [1, 0.5], null, 0, 2, null],
                           ["sine", 1, 0, 0, null, null, {"start": 2, "end": 1, "time": 0.1}, null, null,
                            ["b.wav"]]],
                 [0, 0, 0, 0], ["notch", 50000, 0, {"attack": 0, "decay": 0, "sustain": 3, "release": 0}],
                 null, null, null, 0.5, -1, true, 1e300])");
    Status status;
    (void)load(bank, text, &status);
    ASSERT_TRUE(status.ok()) << status.error();

    const InstrumentDefinition* one = bank.find_instrument(1);
    // An empty name is replaced when the instrument is stored.
    EXPECT_EQ(one->name, "Unnamed");
    // An empty layer list is replaced by one default layer, so a stored instrument has something
    // to play; that layer's wave is a square.
    EXPECT_EQ(one->layers, std::vector<InstrumentLayer>{InstrumentLayer{}});
    EXPECT_EQ(one->layers[0].wave, Waveform::Square);
    // In array form the four numbers are attack, decay, sustain and release, in that order.
    EXPECT_EQ(one->envelope, (ADSREnvelope{0.1, 0.2, 0.3, 0.4}));
    // An explicit null for volume, pan or percussion ends in the same default as leaving the key
    // out.
    EXPECT_EQ(one->volume, 1.0);
    EXPECT_EQ(one->pan, 0.0);
    EXPECT_EQ(one->percussion, false);

    const InstrumentDefinition* two = bank.find_instrument(2);
    EXPECT_EQ(two->layers[0].wave, Waveform::Sine);
    // With no base note in the text, 69 is filled in; null loop points mean no loop.
    EXPECT_EQ(two->layers[0].sample, (LayerSample{"s.wav", 69, std::nullopt}));
    EXPECT_EQ(two->envelope, (ADSREnvelope{-1, 0, 1.5, 0}));  // stored as given, not clamped
    // The LFO stands under the key "vibrato" but names pwm as its type. The key does not force the
    // type, so code must read the type field.
    EXPECT_EQ(two->vibrato->type, LfoTarget::Pwm);
    // The binding lists loop points before the base note, while LayerSample has them the other way
    // round; keep this in mind when writing either with braces.
    EXPECT_EQ(*bank.sample_binding(2, 0), (SampleBinding{"s.wav", std::nullopt, 69}));

    const InstrumentDefinition* three = bank.find_instrument(3);
    ASSERT_EQ(three->layers.size(), 2u);
    EXPECT_EQ(three->layers[0].harmonics, (std::vector<double>{1, 0.5}));
    // Zero is a real layer index here and must stay distinct from an absent target.
    EXPECT_EQ(three->layers[0].fm_target, 0u);
    EXPECT_EQ(three->layers[0].fm_depth, 2.0);
    // The text gives start, end and time; the fourth member was left out and stays empty.
    EXPECT_EQ(three->layers[1].pitch_envelope, (PitchEnvelope{2, 1, 0.1, std::nullopt}));
    // The sample was written as an array with the path alone, and the missing base note gets the
    // same 69 as in object form.
    EXPECT_EQ(three->layers[1].sample->base_note, 69);
    EXPECT_EQ(three->filter->type, FilterType::Notch);
    // A sustain of 3 is kept as written, so range limits are not applied at load time here either.
    EXPECT_EQ(three->filter->envelope->sustain, 3.0);
    EXPECT_EQ(three->volume, 0.5);
    EXPECT_EQ(three->pan, -1.0);
    // Large but still within a double's range of about 1.8e308, so it is accepted, unlike 1e400 in
    // the rejected cases.
    EXPECT_EQ(three->fixed_frequency, 1e300);
    // The binding carries the layer's own index: the sample belongs to the second layer, so it is
    // found under 1.
    EXPECT_EQ(*bank.sample_binding(3, 1), (SampleBinding{"b.wav", std::nullopt, 69}));
}

TEST(InstrumentBank, SampleBindings) {
    auto bank = InstrumentBank::with_presets();
    // An absent layer index binds the whole instrument. Lookups fall back to this binding when the
    // layer asked for has none of its own.
    bank.bind_sample(9, std::nullopt, {"all.wav", std::nullopt, 60});
    // This one has loop points 10 to 20 and counts for layer 1 only.
    bank.bind_sample(9, 1, {"one.wav", std::pair<std::uint32_t, std::uint32_t>{10, 20}, 72});
    EXPECT_EQ(bank.sample_binding(9, 0)->wav_handle, "all.wav");  // the instrument-wide one
    EXPECT_EQ(bank.sample_binding(9, 1)->wav_handle, "one.wav");  // the layer's own wins
    EXPECT_EQ(bank.sample_binding(8, 0), nullptr);

    // A layer whose sample has an empty path unbinds its index; other keys stay.
    const std::string three_layers = R"({"name": "x", "layers": [
        {"wave": "sine", "volume": 1, "detune": 0, "octave": 0, "sample": {"wavPath": "a.wav"}},
        {"wave": "sine", "volume": 1, "detune": 0, "octave": 0, "sample": {"wavPath": ""}},
        {"wave": "sine", "volume": 1, "detune": 0, "octave": 0, "sample": {"wavPath": "c.wav"}}],
        "envelope": [0, 0, 0, 0]})";
    (void)load(bank, bank_text("x", R"("9": )" + three_layers));
    // The loaded layer 0 brought its own sample, which now wins over the instrument-wide binding.
    EXPECT_EQ(bank.sample_binding(9, 0)->wav_handle, "a.wav");
    EXPECT_EQ(bank.sample_binding(9, 1)->wav_handle, "all.wav");  // "one.wav" was removed
    // The empty path of layer 1 does not stop the layers after it from being bound.
    EXPECT_EQ(bank.sample_binding(9, 2)->wav_handle, "c.wav");

    // Fewer layers than before: the vanished index keeps its binding.
    auto one_layer = parse_instrument_definition(instrument());
    // Parsing alone touches no bank; value() may be taken only after this check.
    ASSERT_TRUE(one_layer.ok()) << one_layer.error();
    bank.set_instrument(9, std::move(one_layer).value());
    // The new layer 0 has no sample, so storing it removes "a.wav" from index 0 and the
    // instrument-wide binding shows through again.
    EXPECT_EQ(bank.sample_binding(9, 0)->wav_handle, "all.wav");
    // Storing goes through the layers of the new definition, here just index 0, so the binding at
    // 2 outlives the layer it came from. Unbind it explicitly when it is no longer wanted.
    EXPECT_EQ(bank.sample_binding(9, 2)->wav_handle, "c.wav");

    bank.unbind_sample(9, std::nullopt);
    bank.unbind_sample(9, 5);  // nothing there
    // Layer 0 lost its own binding above and the instrument-wide one is now removed, so nothing is
    // left to fall back to.
    EXPECT_EQ(bank.sample_binding(9, 0), nullptr);
}

TEST(InstrumentBank, SingleDefinitionsReadByTheSameRules) {
    // The parser returns the definition as written: pan was given and is set, while volume was not
    // and stays empty. Code that uses a parsed definition without storing it must handle the empty
    // fields itself.
    const auto definition = parse_instrument_definition(instrument("", R"(, "pan": 0.5)"));
    ASSERT_TRUE(definition.ok()) << definition.error();
    EXPECT_EQ(definition->pan, 0.5);
    EXPECT_FALSE(definition->volume.has_value());  // resolved only when stored
    const auto broken = parse_instrument_definition(R"({"name": "x"})");
    ASSERT_FALSE(broken.ok());
    // Envelope is missing too, but only the first absent field is named. The fault is noticed at
    // the closing brace, the 13th character of the text, and the message lacks the prefix that a
    // bank load puts before it.
    EXPECT_EQ(broken.error(), "missing field `layers` at line 1 column 13");
}

}  // namespace
}  // namespace velto::audio
