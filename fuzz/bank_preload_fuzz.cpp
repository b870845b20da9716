// Fuzzes the sample preload of a game's instruments.vbi (as untrusted as the rest of a cart): the
// bus's first use reads the text, loads and binds what it names over a recording channel, and
// always ends with the bank text itself. A refused text sends nothing else; an accepted one
// loads each distinct sample once and binds only loaded handles.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "../tests/veltocore/audio/recording_audio_channel.hpp"
#include "veltobase/log.hpp"
#include "veltocore/audio/audio_bus.hpp"
#include "veltocore/audio/bank_preload.hpp"

namespace {

using namespace velto;
using namespace velto::core;

// The bank under its default name; every other path reads as its own name's bytes.
class BankFiles final : public FileAccess {
  public:
    explicit BankFiles(std::string_view bank) : bank_(bank) {}
    Result<std::string> read_text(std::string_view) override { return bank_; }
    Status write_text(std::string_view, std::string_view) override {
        return make_error("read-only");
    }
    bool exists(std::string_view path) override { return path == kDefaultInstrumentBank; }
    Result<std::string> read_base64(std::string_view) override { return make_error("unused"); }
    Result<Bytes> read_bytes(std::string_view path) override {
        if (path.size() % 7 == 3) return make_error("unreadable");  // some samples fail
        return Bytes(path.begin(), path.end());
    }

  private:
    std::string bank_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto channel = std::make_shared<core::testing::RecordingAudioChannel>();
    log::Capture quiet;
    AudioBus bus(channel, std::make_shared<BankFiles>(text));
    if (!bus.ensure_initialized().ok()) __builtin_trap();

    const std::vector<audioproto::AudioCommand> sent = channel->take_commands();
    if (sent.size() < 2 || !std::holds_alternative<audioproto::Initialize>(sent.front()))
        __builtin_trap();
    const auto* bank = std::get_if<audioproto::LoadInstrumentBank>(&sent.back());
    if (!bank || bank->json != text) __builtin_trap();

    const Result<bank::BankShape> shape = bank::read_bank_shape(text);
    if (!shape.ok()) {
        if (sent.size() != 2) __builtin_trap();
        return 0;
    }
    std::set<std::string> paths;
    for (const auto& [key, instrument] : shape->instruments)
        for (const bank::LayerShape& layer : instrument.layers)
            if (layer.sampled()) paths.insert(layer.sample->wav_path);
    std::set<std::string> loaded;
    for (std::size_t i = 1; i + 1 < sent.size(); ++i) {
        if (const auto* load = std::get_if<audioproto::LoadAudioData>(&sent[i])) {
            if (!paths.contains(load->name) || !loaded.insert(load->name).second) __builtin_trap();
        } else if (const auto* wav = std::get_if<audioproto::SetInstrumentWav>(&sent[i])) {
            if (!bus.is_sound_loaded(wav->wav_handle) || !wav->layer) __builtin_trap();
        } else {
            __builtin_trap();
        }
    }
    return 0;
}
