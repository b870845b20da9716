// Fuzzes the MML parser with PLAY strings from nowhere: it must never fail, and every event
// must keep its fields in range (a note at most 127, an octave at most 6, a volume at most 1).
#include <cstdint>
#include <string_view>

#include "veltoaudio/mml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::audio;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MmlState state;
    for (const MmlEvent& event : parse_mml(state, text)) {
        if (const auto* n = std::get_if<mml::Note>(&event)) {
            if (n->note > 127 || n->volume > 1.0 || n->gate > n->duration || n->instrument > 66)
                __builtin_trap();
        } else if (const auto* c = std::get_if<mml::Chord>(&event)) {
            if (c->notes.empty() || c->gate > c->duration) __builtin_trap();
        } else if (const auto* t = std::get_if<mml::Tempo>(&event)) {
            if (t->tempo < 32 || t->tempo > 255) __builtin_trap();
        }
    }
    if (state.octave > 6 || state.volume > 15 || state.default_length < 1 ||
        state.default_length > 64)
        __builtin_trap();
    return 0;
}
