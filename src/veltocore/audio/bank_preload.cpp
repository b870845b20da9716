// Reading the preload's part of an instrument bank, and the preload itself: load every distinct
// sample once, bind the sampled layers of the loaded ones, then send the bank text unchanged.
#include "veltocore/audio/bank_preload.hpp"

#include <unordered_map>

#include "veltoaudio/synth/instrument_bank.hpp"
#include "veltobase/json_record.hpp"
#include "veltobase/log.hpp"
#include "veltocore/audio/audio_bus.hpp"

namespace velto::core {

namespace bank {

auto describe_json(json::For<SampleShape>) {
    return json::record("SampleShape", json::defaulted("wavPath", &SampleShape::wav_path, ""),
                        json::defaulted("baseNote", &SampleShape::base_note, 69),
                        json::optional("loopPoints", &SampleShape::loop_points));
}

auto describe_json(json::For<LayerShape>) {
    return json::record("LayerShape", json::optional("sample", &LayerShape::sample));
}

auto describe_json(json::For<InstrumentShape>) {
    return json::record("InstrumentShape", json::defaulted("layers", &InstrumentShape::layers,
                                                           std::vector<LayerShape>{}));
}

auto describe_json(json::For<BankShape>) {
    return json::record("BankShape", json::defaulted("instruments", &BankShape::instruments,
                                                     std::map<std::string, InstrumentShape>{}));
}

Result<BankShape> read_bank_shape(std::string_view text) {
    return json::read<BankShape>(text);
}

}  // namespace bank

namespace {

constexpr std::string_view kTag = "[AudioBus]";

std::string quoted(std::string_view text) {
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

// Loads each distinct sample path once, in visiting order; the outcome per path.
std::unordered_map<std::string, bool> load_samples(AudioBus& bus, const bank::BankShape& shape) {
    std::unordered_map<std::string, bool> loaded;
    std::size_t sample_layers = 0;
    for (const auto& [key, instrument] : shape.instruments) {
        for (const bank::LayerShape& layer : instrument.layers) {
            if (!layer.sampled()) continue;
            ++sample_layers;
            const std::string& path = layer.sample->wav_path;
            if (loaded.contains(path)) continue;
            const Status status = bus.load_sound(path, path);
            if (status)
                log::line(kTag, "LOADWAV " + quoted(path) + " -> handle " + quoted(path) + " OK");
            else
                log::line(kTag, "LOADWAV " + quoted(path) + " FAILED: " + status.error());
            loaded.emplace(path, status.ok());
        }
    }
    log::line(kTag, "preload: " + std::to_string(sample_layers) + " sample-layer(s), " +
                        std::to_string(loaded.size()) + " unique WAV(s)");
    return loaded;
}

// Binds every sampled layer whose sample loaded to its clip.
void bind_samples(AudioBus& bus, const bank::BankShape& shape,
                  const std::unordered_map<std::string, bool>& loaded) {
    for (const auto& [key, instrument] : shape.instruments) {
        const std::optional<std::uint32_t> number = audio::instrument_number(key);
        if (!number) continue;
        for (std::size_t index = 0; index < instrument.layers.size(); ++index) {
            const bank::LayerShape& layer = instrument.layers[index];
            if (!layer.sampled()) continue;
            const bank::SampleShape& sample = *layer.sample;
            const std::string place = std::to_string(*number) + ", layer " + std::to_string(index);
            if (!loaded.at(sample.wav_path)) {
                log::line(kTag, "skipping SETINSTRUMENTWAV " + place + " \u2014 WAV " +
                                    quoted(sample.wav_path) + " not loaded");
                continue;
            }
            std::optional<audioproto::LoopPoints> loop;
            if (sample.loop_points)
                loop = audioproto::LoopPoints{(*sample.loop_points)[0], (*sample.loop_points)[1]};
            const Status bound = bus.set_instrument_wav(*number, static_cast<std::uint32_t>(index),
                                                        sample.wav_path, sample.base_note, loop);
            if (bound)
                log::line(kTag, "SETINSTRUMENTWAV " + place + ", " + quoted(sample.wav_path) +
                                    ", basenote=" + std::to_string(sample.base_note) + " OK");
            else
                log::line(kTag, "SETINSTRUMENTWAV " + place + ", " + quoted(sample.wav_path) +
                                    " FAILED: " + bound.error());
        }
    }
}

}  // namespace

Status AudioBus::preload_bank_sample_wavs(std::string_view bank_path) {
    VELTO_TRY(ensure_initialized());
    Result<std::string> text = files_->read_text(bank_path);
    if (!text)
        return make_error("Failed to read instrument bank file '" + std::string(bank_path) +
                          "': " + text.error());
    if (Result<bank::BankShape> shape = bank::read_bank_shape(*text); shape) {
        bind_samples(*this, *shape, load_samples(*this, *shape));
        // The engine reads the bank with this same reader and drops a bank it refuses without
        // a word; the game would play the built-in instruments and nobody would know why. (A
        // text that is not even the preload's part of a bank was reported just above.)
        if (Result<audio::InstrumentBankFile> strict = audio::InstrumentBank::read_bank_json(*text);
            !strict)
            log::warning(kTag, std::string(bank_path) + " was refused: " + strict.error() +
                                   "; the built-in instruments play instead");
    } else {
        // The engine's own reader still decides what it can use of the text.
        log::line(kTag,
                  "preload_bank_sample_wavs: JSON parse failed (no autoload): " + shape.error());
    }
    return sink_->send(audioproto::LoadInstrumentBank{std::move(*text)});
}

}  // namespace velto::core
