/*
 * Turns the text of a note into its number, or into nothing when it cannot be read. note_from_text
 * tries plain digits first and falls back to parse_note_name, which takes letter, accidental and
 * octave off the front in turn. Both use decimal for their numbers, and no state is kept between
 * calls.
 */
#include "veltoaudio/engine/note_text.hpp"

#include <string>

#include "veltobase/unicode_case.hpp"

namespace velto::audio {
namespace {

std::optional<int> decimal(std::string_view text, int lowest, int highest) {
    // One sign at most.
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Stops as soon as the value exceeds the width of the range, so a long run of digits
        // cannot overflow. For -128..127 the limit is 256.
        if (value > highest - lowest + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < lowest || value > highest) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::optional<std::uint8_t> parse_note_name(std::string_view text) {
    const std::string upper = unicode::to_upper(text);
    if (upper.empty()) return std::nullopt;
    constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    const char letter = upper[0];
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int note = kSemitones[letter - 'A'];
    std::string_view rest = std::string_view(upper).substr(1);
    if (!rest.empty()) {
        const char accidental = rest[0];
        // "C-1" keeps its '-' for the octave and gives 0, while "E-" has no digit after it and
        // becomes E flat, 63.
        const bool octave_sign =
            accidental == '-' && rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9';
        if (accidental == '#' || accidental == '+') {
            ++note;
            rest.remove_prefix(1);
        } else if ((accidental == '-' && !octave_sign) || accidental == 'B') {
            --note;
            rest.remove_prefix(1);
        }
    }
    const bool sign_only = rest == "+" || rest == "-";
    // An octave out of range counts as unreadable too, so "C200" is read as C4.
    const int octave = sign_only ? 4 : decimal(rest, -128, 127).value_or(4);
    // Octave -1 starts at 0, so C4 is 0 + 5 * 12 = 60 and Bb3 is 11 - 1 + 48 = 58. The range is
    // checked last, on the int: G9 gives 127, G#9 gives none.
    note += (octave + 1) * 12;
    if (note < 0 || note > 127) return std::nullopt;
    return static_cast<std::uint8_t>(note);
}

std::optional<std::uint8_t> note_from_text(std::string_view text) {
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        // A number above 255 falls through to parse_note_name, which refuses it because it does
        // not start with a letter.
        if (const auto number = decimal(digits, 0, 255)) return static_cast<std::uint8_t>(*number);
    }
    return parse_note_name(text);
}

}  // namespace velto::audio
