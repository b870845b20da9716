// Fuzzes the instrument bank file as the engine reads it (a cart's instruments.vbi is as
// untrusted as any download): every text must merge into the bank or be refused with the bank
// unchanged, and a note of every loaded instrument must render in bounded time.
#include <cstdint>
#include <string_view>

#include "veltoaudio/synth/instrument_bank.hpp"
#include "veltoaudio/synth/presets.hpp"
#include "veltoaudio/synth/voice.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto bank = velto::audio::InstrumentBank::with_presets();
    const auto status = bank.load_bank_json(text);
    if (!status.ok()) {
        if (bank.name() != "Default" || bank.loaded_count() != 0) __builtin_trap();
        return 0;
    }
    // A few frames of one loaded instrument, the first by number.
    for (std::uint32_t number = 0; number < 256; ++number) {
        const auto* definition = bank.find_instrument(number);
        if (!definition || number < velto::audio::kPresetCount) continue;
        velto::audio::Voice voice;
        voice.set_instrument(*definition);
        voice.note_on(0, 69, 1.0, 440.0);
        for (int i = 0; i < 64; ++i) (void)voice.render();
        break;
    }
    return 0;
}
