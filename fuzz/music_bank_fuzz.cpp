// Fuzzes the music bank (a cart's music.vbm): every text must load or be refused with the song
// table unchanged, and loading must stay within the event budget however large its repeats.
#include <cstdint>
#include <string_view>

#include "veltoaudio/music_manager.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velto::audio::MusicManager music(std::make_shared<velto::audio::SharedInstrumentBank>(),
                                     nullptr);
    const auto status = music.load_bank(text);
    if (!status.ok()) {
        if (!music.song_keys().empty()) __builtin_trap();
        return 0;
    }
    std::size_t events = 0;
    for (const auto& key : music.song_keys()) events += music.find_song(key)->events.size();
    if (events > velto::audio::kMaxEventsPerLoad) __builtin_trap();
    return 0;
}
