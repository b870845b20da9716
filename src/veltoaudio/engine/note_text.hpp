// The note texts of PlayNote and StopNote: a MIDI number 0..255, or a note name such as C4, c#4,
// Bb3, E- (octave 4) or C-1.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velto::audio {

// A letter A-G, an optional accidental ('#' or '+' up, '-' or 'B' down; a '-' before a digit
// is the octave's sign), then a signed 8-bit octave (4 when absent or unreadable); the note in
// 0..127, else none.
[[nodiscard]] std::optional<std::uint8_t> parse_note_name(std::string_view text);

// Digits with an optional '+' giving 0..255, else a note name.
[[nodiscard]] std::optional<std::uint8_t> note_from_text(std::string_view text);

}  // namespace velto::audio
