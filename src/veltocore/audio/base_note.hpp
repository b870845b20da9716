// The base note of SETINSTRUMENTWAV's BASEPITCH: the MIDI note at which a sample sounds at its
// recorded pitch. This reader is the interpreter's own ("C" without an octave is no note, "-" is
// no accidental); the engine's note texts follow other rules and share nothing with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velto::core {

class Value;

// The note when a pitch is not given or cannot be read.
inline constexpr std::uint8_t kDefaultBaseNote = 69;

// A note name: a letter A to G (either case), an optional "#" or "b"/"B", then an octave (an
// integer with an optional sign): 12 x octave + the letter's base + the accidental, C4 being 60.
// Nothing for any other text or a note outside 0..127.
[[nodiscard]] std::optional<std::uint8_t> note_name_number(std::string_view text);

// A number 0..127 is the note; any other number gives the default. Any other kind of value is
// read as a note name (its display text without surrounding white space), else the default.
[[nodiscard]] std::uint8_t base_note_of(const Value& pitch);

}  // namespace velto::core
