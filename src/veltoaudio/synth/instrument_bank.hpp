// The instruments a synthesizer plays, by number: instruments loaded at run time shadow the
// built-in presets, and sample bindings route decoded samples to instrument layers. The bank
// is a plain object; SharedInstrumentBank puts it behind the reader-writer lock through which
// the engine, the audio thread and the song renderer share it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "veltoaudio/synth/instrument.hpp"

namespace velto::audio {

struct SampleBinding {
    std::string wav_handle;  // a sample name in the SampleStore
    std::optional<std::pair<std::uint32_t, std::uint32_t>> loop_points;  // none: play once
    std::uint8_t base_note = 69;
    bool operator==(const SampleBinding&) const = default;
};

class InstrumentBank {
  public:
    // Named "Default", with the built-in presets and nothing else.
    [[nodiscard]] static InstrumentBank with_presets();

    // Reads a bank file strictly and merges it; on failure ("Invalid instrument bank file: "
    // and the reader's fault) the bank is unchanged.
    [[nodiscard]] Status load_bank_json(std::string_view json);
    // The strict read alone, with the same error text, so that a shared bank is locked only to
    // apply the file.
    [[nodiscard]] static Result<InstrumentBankFile> read_bank_json(std::string_view json);
    // Takes the file's name, author and description and stores its instruments, writing
    // "Invalid instrument number: " lines for keys that are no number and a closing
    // "Loaded instrument bank ..." line on standard error.
    void apply_bank_file(InstrumentBankFile file);
    // Stores one instrument (resolved) under its number, updating its layers' sample bindings.
    void set_instrument(std::uint32_t number, InstrumentDefinition definition);
    // Binds each layer with a sample to it, and unbinds the other layers' indices.
    void bind_layer_samples(std::uint32_t number, const InstrumentDefinition& definition);

    // The loaded instrument of that number, else the preset, else null.
    [[nodiscard]] const InstrumentDefinition* find_instrument(std::uint32_t number) const;

    // A binding with a layer index applies to that layer, one without to every layer.
    void bind_sample(std::uint32_t instrument, std::optional<std::uint32_t> layer,
                     SampleBinding binding);
    void unbind_sample(std::uint32_t instrument, std::optional<std::uint32_t> layer);
    // The layer's own binding, else the instrument-wide one, else null.
    [[nodiscard]] const SampleBinding* sample_binding(std::uint32_t instrument,
                                                      std::uint32_t layer) const;

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::string& author() const { return author_; }
    [[nodiscard]] const std::string& description() const { return description_; }
    [[nodiscard]] std::size_t loaded_count() const { return instruments_.size(); }
    [[nodiscard]] bool retro() const { return retro_; }
    void set_retro(bool retro) { retro_ = retro; }

  private:
    InstrumentBank() = default;

    struct BindingKey {
        std::uint32_t instrument;
        std::optional<std::uint32_t> layer;
        bool operator==(const BindingKey&) const = default;
    };
    struct BindingKeyHash {
        std::size_t operator()(const BindingKey& key) const {
            const std::uint64_t layer = key.layer ? std::uint64_t{*key.layer} + 1 : 0;
            return std::hash<std::uint64_t>{}(std::uint64_t{key.instrument} << 33 ^ layer);
        }
    };

    std::string name_ = "Default";
    std::string author_;
    std::string description_;
    std::unordered_map<std::uint32_t, InstrumentDefinition> instruments_;
    std::unordered_map<BindingKey, SampleBinding, BindingKeyHash> bindings_;
    bool retro_ = false;
};

// The instrument number an instruments key names: an optional "+", then decimal digits only,
// fitting 32 bits.
[[nodiscard]] std::optional<std::uint32_t> instrument_number(std::string_view key);

// The bank as the engine, the audio thread and the renderer share it.
struct SharedInstrumentBank {
    mutable std::shared_mutex mutex;
    InstrumentBank bank = InstrumentBank::with_presets();
};

}  // namespace velto::audio
