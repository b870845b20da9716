/*
 * Turns a pitch value into a MIDI note number. base_note_of takes numbers through a range check
 * and reads other values as trimmed note names. note_name_number consumes the text from the left,
 * as letter, accidental and octave, and gives nothing on a mismatch, which base_note_of replaces
 * by the default.
 */
#include "veltocore/audio/base_note.hpp"

#include <charconv>
#include <string>

#include "veltocore/value/value.hpp"

namespace velto::core {

namespace {

// Each base is the letter's semitone within the octave plus 12, which puts C-1 at 0 and C4 at 12 x
// 4 + 12 = 60.
std::optional<int> letter_base(char letter) {
    switch (letter) {
        case 'C':
        case 'c':
            return 12;
        case 'D':
        case 'd':
            return 14;
        case 'E':
        case 'e':
            return 16;
        case 'F':
        case 'f':
            return 17;
        case 'G':
        case 'g':
            return 19;
        case 'A':
        case 'a':
            return 21;
        case 'B':
        case 'b':
            return 23;
        default:
            return std::nullopt;
    }
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::uint8_t note_or_default(std::int64_t note) {
    if (note < 0 || note > 127) return kDefaultBaseNote;
    return static_cast<std::uint8_t>(note);
}

}  // namespace

std::optional<std::uint8_t> note_name_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::optional<int> base = letter_base(text.front());
    if (!base) return std::nullopt;
    text.remove_prefix(1);
    int accidental = 0;
    if (!text.empty() && text.front() == '#') {
        accidental = 1;
        text.remove_prefix(1);
    } else if (!text.empty() && (text.front() == 'b' || text.front() == 'B')) {
        accidental = -1;
        text.remove_prefix(1);
    }
    // from_chars takes a leading "-" but not "+".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int32_t octave = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), octave);
    // from_chars fails without digits, so "C" is refused, and the end check refuses trailing text
    // such as "C4x".
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // 64 bits keep a huge octave from overflowing. "Bb3" gives 36 + 23 - 1 = 58; "G9" gives 127,
    // the highest note accepted.
    const std::int64_t note = std::int64_t{12} * octave + *base + accidental;
    if (note < 0 || note > 127) return std::nullopt;
    return static_cast<std::uint8_t>(note);
}

std::uint8_t base_note_of(const Value& pitch) {
    // The text "60" is no number here: it starts with no note letter and gives the default.
    if (pitch.is_integer() || pitch.is_float()) return note_or_default(pitch.to_i64());
    return note_name_number(trimmed(pitch.display())).value_or(kDefaultBaseNote);
}

}  // namespace velto::core
