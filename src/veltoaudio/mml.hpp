// The Music Macro Language parser: a PLAY string or a music-bank track becomes a flat list of
// timed events (notes, chords, rests, tempo, instrument and volume changes) with durations and
// gates in whole milliseconds. It never fails: what it does not understand it skips.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace velto::audio {

struct MmlState {
    std::uint32_t tempo = 120;  // quarter notes per minute
    std::uint32_t instrument = 1;
    std::uint8_t octave = 4;          // 0..6
    std::uint8_t default_length = 4;  // 4 = quarter note
    std::uint8_t volume = 10;         // 0..15
    std::uint8_t articulation = 1;    // 0 normal, 1 legato, 2 staccato
};

namespace mml {

struct Note {
    double volume = 0;           // state volume / 15
    std::uint32_t duration = 0;  // ms to the next event
    std::uint32_t gate = 0;      // ms to the note-off
    std::uint32_t instrument = 0;
    std::uint8_t note = 0;  // MIDI number
    bool operator==(const Note&) const = default;
};
struct ChordNote {
    double volume = 0;
    std::uint32_t instrument = 0;
    std::uint8_t note = 0;
    bool operator==(const ChordNote&) const = default;
};
struct Chord {
    std::vector<ChordNote> notes;
    std::uint32_t duration = 0;
    std::uint32_t gate = 0;
    bool operator==(const Chord&) const = default;
};
struct Rest {
    std::uint32_t duration = 0;
    bool operator==(const Rest&) const = default;
};
struct Tempo {
    std::uint32_t tempo = 0;
    bool operator==(const Tempo&) const = default;
};
struct Instrument {
    std::uint32_t number = 0;
    bool operator==(const Instrument&) const = default;
};
struct Volume {
    double volume = 0;  // 0..1
    bool operator==(const Volume&) const = default;
};

}  // namespace mml

using MmlEvent =
    std::variant<mml::Note, mml::Chord, mml::Rest, mml::Tempo, mml::Instrument, mml::Volume>;

// Parses the text from the given state, which it leaves as the text left it.
[[nodiscard]] std::vector<MmlEvent> parse_mml(MmlState& state, std::string_view text);

// Millisecond sums saturate at 4294967295 instead of wrapping.
[[nodiscard]] inline std::uint32_t add_ms(std::uint32_t a, std::uint64_t b) {
    const std::uint64_t sum = a + std::min<std::uint64_t>(b, 0xFFFFFFFFu);
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}

// The time an event takes: the duration of notes, chords and rests, 0 for the others.
[[nodiscard]] std::uint32_t event_duration(const MmlEvent& event);

}  // namespace velto::audio
