/*
 * Keeps loaded instruments by number and sample bindings by instrument and optional layer, and
 * answers lookups with a fallback in both: from loaded instrument to preset, and from layer
 * binding to instrument-wide binding. A bank file is parsed completely before anything is stored,
 * then each instrument passes through set_instrument, which keeps the two maps in step. Nothing
 * here locks; users of a shared bank hold its mutex around these calls.
 */
#include "veltoaudio/synth/instrument_bank.hpp"

#include "veltoaudio/synth/presets.hpp"
#include "veltobase/log.hpp"

namespace velto::audio {

// Copies no presets: find_instrument reaches them by fallback, so loaded_count() starts at 0.
InstrumentBank InstrumentBank::with_presets() {
    return InstrumentBank();
}

Result<InstrumentBankFile> InstrumentBank::read_bank_json(std::string_view json) {
    auto file = parse_instrument_bank_file(json);
    if (!file.ok()) return make_error("Invalid instrument bank file: " + file.error());
    return file;
}

Status InstrumentBank::load_bank_json(std::string_view json) {
    auto file = read_bank_json(json);
    if (!file.ok()) return std::move(file).take_error();
    apply_bank_file(std::move(file).value());
    return ok_status();
}

// "+7" and "007" both give 7; "", "+" and "-1" give none.
std::optional<std::uint32_t> instrument_number(std::string_view key) {
    if (key.starts_with('+')) key.remove_prefix(1);
    if (key.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the key is.
        // 4294967295 is the last number accepted.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

void InstrumentBank::apply_bank_file(InstrumentBankFile file) {
    name_ = std::move(file.name);
    author_ = file.author.value_or("");
    description_ = file.description.value_or("");
    // Keys come in string order, so when "+7" and "7" are both present, "7" is stored last and
    // wins.
    for (auto& [key, definition] : file.instruments) {
        const auto number = instrument_number(key);
        if (!number) {
            log::raw("Invalid instrument number: " + key + "\n");
            continue;
        }
        set_instrument(*number, std::move(definition));
    }
    log::raw("Loaded instrument bank \"" + name_ + "\" with " +
             std::to_string(instruments_.size()) + " instruments\n");
}

void InstrumentBank::set_instrument(std::uint32_t number, InstrumentDefinition definition) {
    // Resolved before binding, so that a definition without layers already has its default layer
    // 0.
    InstrumentDefinition resolved = std::move(definition).resolved();
    bind_layer_samples(number, resolved);
    instruments_.insert_or_assign(number, std::move(resolved));
}

void InstrumentBank::bind_layer_samples(std::uint32_t number,
                                        const InstrumentDefinition& definition) {
    for (std::size_t i = 0; i < definition.layers.size(); ++i) {
        const BindingKey key{number, static_cast<std::uint32_t>(i)};
        const auto& sample = definition.layers[i].sample;
        if (sample && !sample->wav_path.empty()) {
            bindings_.insert_or_assign(
                key, SampleBinding{sample->wav_path, sample->loop_points, sample->base_note});
        } else {
            // Only the layer's own binding goes; an instrument-wide one stays and now applies to
            // this layer.
            bindings_.erase(key);
        }
    }
}

// The pointer leads into the map, and a later set_instrument for the same number overwrites what
// it points to.
const InstrumentDefinition* InstrumentBank::find_instrument(std::uint32_t number) const {
    const auto found = instruments_.find(number);
    if (found != instruments_.end()) return &found->second;
    return builtin_preset(number);
}

void InstrumentBank::bind_sample(std::uint32_t instrument, std::optional<std::uint32_t> layer,
                                 SampleBinding binding) {
    bindings_.insert_or_assign(BindingKey{instrument, layer}, std::move(binding));
}

void InstrumentBank::unbind_sample(std::uint32_t instrument, std::optional<std::uint32_t> layer) {
    bindings_.erase(BindingKey{instrument, layer});
}

const SampleBinding* InstrumentBank::sample_binding(std::uint32_t instrument,
                                                    std::uint32_t layer) const {
    auto found = bindings_.find(BindingKey{instrument, layer});
    if (found == bindings_.end()) found = bindings_.find(BindingKey{instrument, std::nullopt});
    return found == bindings_.end() ? nullptr : &found->second;
}

}  // namespace velto::audio
