/*
 * Reads macro text in one pass and turns it into timed events. parse_mml runs a Scanner, whose
 * step takes one command letter and then reads that command's arguments by moving the shared
 * position at_. Notes become events at once, or gather in chord_ while a bracket is open. Tempo,
 * octave, length, volume, instrument and articulation live in the caller's MmlState, so they carry
 * over from one text to the next.
 */
#include "veltoaudio/mml.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace velto::audio {
namespace {

constexpr std::uint32_t kHighestPreset = 66;
// Semitones of C D E F G A B above the octave's base (O4 A is 69).
constexpr int kNoteBase[] = {21, 23, 12, 14, 16, 17, 19};  // A B C D E F G

// Truncation toward zero into u32, negatives giving 0 and large values the maximum.
std::uint32_t to_ms(double value) {
    // Written as a negation so that NaN gives 0 as well. The next test keeps the cast in range, as
    // converting a larger double would be undefined.
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// The share of a note's duration that it sounds. A 500 ms note is held for 437 ms when normal, 375
// ms when staccato and 500 ms when legato, which takes the default branch.
double articulation_factor(std::uint8_t articulation) {
    switch (articulation) {
        case 0:
            return 0.875;
        case 2:
            return 0.75;
        default:
            return 1.0;
    }
}

// Good for one run, which moves the events out. It holds a reference to the state and a view of
// the text, so both must outlive it.
class Scanner {
  public:
    Scanner(MmlState& state, std::string_view text) : s_(state), text_(text) {}

    std::vector<MmlEvent> run() {
        while (at_ < text_.size()) step(upper(text_[at_++]));
        return std::move(events_);
    }

  private:
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

    // A run of digits, saturating; none when no digit follows.
    std::optional<std::uint32_t> number() {
        if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return std::nullopt;
        std::uint64_t value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            // Capping after every digit keeps the next value * 10 within 64 bits. The remaining
            // digits are still consumed, so none is left over to be taken for a command.
            value =
                std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text_[at_] - '0'),
                                        std::numeric_limits<std::uint32_t>::max());
            ++at_;
        }
        return static_cast<std::uint32_t>(value);
    }
    bool dot() {
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            return true;
        }
        return false;
    }

    std::uint32_t duration_of(std::uint8_t length, bool dotted) const {
        // A whole note is four beats: at tempo 120 that is 2000 ms, so length 8 gives 250 ms and a
        // dotted 8 gives 375 ms. The length must not be 0, which is why length_duration replaces
        // it first.
        double ms = ((60000.0 / s_.tempo) * 4.0) / length;
        if (dotted) ms *= 1.5;
        return to_ms(ms);
    }
    // A note or rest's own length: held in one byte, where 0 (also 256, 512 ...) means the
    // default length.
    std::uint32_t length_duration() {
        const auto n = number();
        std::uint8_t length = static_cast<std::uint8_t>(n.value_or(0) % 256);
        if (length == 0) length = s_.default_length;
        // The dot is read after the number and counts without one too: "C." in the initial state
        // is a dotted quarter, 750 ms.
        return duration_of(length, dot());
    }
    std::uint32_t gate_of(std::uint32_t duration) const {
        return to_ms(static_cast<double>(duration) * articulation_factor(s_.articulation));
    }
    double volume() const { return static_cast<double>(s_.volume) / 15.0; }

    void note(std::uint8_t midi, std::uint32_t duration) {
        // Inside brackets a note makes no event of its own. It keeps its own volume and
        // instrument, and the longest duration becomes the chord's: "[CE8G]" lasts 500 ms at tempo
        // 120 with default length 4.
        if (chord_) {
            chord_->notes.push_back({volume(), s_.instrument, midi});
            chord_longest_ = std::max(chord_longest_, duration);
            return;
        }
        events_.push_back(mml::Note{volume(), duration, gate_of(duration), s_.instrument, midi});
    }
    void rest(std::uint32_t duration) {
        // A rest inside a chord is dropped, though its length has already been read.
        if (!chord_) events_.push_back(mml::Rest{duration});
    }

    void step(char c) {
        switch (c) {
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G': {
                std::int64_t midi = kNoteBase[c - 'A'] + 12 * static_cast<std::int64_t>(s_.octave);
                // Accidentals add up and come before the length: in octave 4, "C##8" is 12 + 48 +
                // 2 = 62 as an eighth.
                while (at_ < text_.size()) {
                    const char a = text_[at_];
                    if (a == '#' || a == '+') {
                        ++midi;
                    } else if (a == '-') {
                        --midi;
                    } else {
                        break;
                    }
                    ++at_;
                }
                const std::uint32_t duration = length_duration();
                // Octaves 0 to 6 reach only from 12 to 95 by themselves, so these limits matter
                // for long runs of accidentals.
                note(static_cast<std::uint8_t>(midi < 1 ? 0 : std::min<std::int64_t>(midi, 127)),
                     duration);
                break;
            }
            case 'N': {
                const std::uint32_t n = number().value_or(0);
                // N0, or N without a number, rests for the default length. N1 to N84 cover the
                // seven octaves as 12 to 95, and higher numbers give no event.
                if (n == 0) {
                    rest(duration_of(s_.default_length, false));
                } else if (n <= 84) {
                    note(static_cast<std::uint8_t>(n + 11), duration_of(s_.default_length, dot()));
                }
                break;
            }
            case 'R':
            case 'P':
                rest(length_duration());
                break;
            case 'O':
                // O without a number selects octave 0, and anything above 6 becomes 6.
                s_.octave =
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(number().value_or(0), 6));
                break;
            case '>':
                if (s_.octave < 6) ++s_.octave;
                break;
            case '<':
                if (s_.octave > 0) --s_.octave;
                break;
            case 'L': {
                const std::uint32_t n = number().value_or(0);
                // Other values, or none, leave the length as it was. The default therefore never
                // becomes 0 here, which duration_of depends on.
                if (n >= 1 && n <= 64) s_.default_length = static_cast<std::uint8_t>(n);
                break;
            }
            case 'T': {
                const std::uint32_t n = number().value_or(0);
                // A tempo outside the range changes nothing and emits no event, so the state and
                // the event list agree.
                if (n >= 32 && n <= 255) {
                    s_.tempo = n;
                    events_.push_back(mml::Tempo{n});
                }
                break;
            }
            case 'V':
                s_.volume =
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(number().value_or(0), 15));
                events_.push_back(mml::Volume{volume()});
                break;
            case 'I':
                s_.instrument = std::min(number().value_or(0), kHighestPreset);
                events_.push_back(mml::Instrument{s_.instrument});
                break;
            case 'M':
                if (at_ < text_.size()) {
                    const char mode = upper(text_[at_]);
                    const int articulation = mode == 'L'   ? 1
                                             : mode == 'S' ? 2
                                             : mode == 'N' ? 0
                                                           : -1;
                    // The mode letter is consumed only when recognised. Any other character stays
                    // unread, and step handles it next as a command of its own.
                    if (articulation >= 0) {
                        s_.articulation = static_cast<std::uint8_t>(articulation);
                        ++at_;
                    }
                }
                break;
            case '[':
                // A second '[' discards the notes gathered since the first. A chord still open
                // when the text ends yields no event.
                chord_.emplace();
                chord_longest_ = 0;
                break;
            case ']':
                // Empty brackets and a stray ']' produce nothing.
                if (chord_ && !chord_->notes.empty()) {
                    const std::uint32_t duration =
                        chord_longest_ ? chord_longest_ : duration_of(s_.default_length, false);
                    events_.push_back(
                        mml::Chord{std::move(chord_->notes), duration, gate_of(duration)});
                }
                chord_.reset();
                break;
            default:
                break;
        }
    }

    MmlState& s_;
    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<MmlEvent> events_;
    std::optional<mml::Chord> chord_;
    std::uint32_t chord_longest_ = 0;
};

}  // namespace

// Passing the same state again continues where the last text ended: after "O5 L8", a following "C"
// is an eighth in octave 5.
std::vector<MmlEvent> parse_mml(MmlState& state, std::string_view text) {
    return Scanner(state, text).run();
}

std::uint32_t event_duration(const MmlEvent& event) {
    // The duration counts, not the gate: a staccato note of 500 ms sounds for 375 ms, but the next
    // event still comes after 500.
    if (const auto* n = std::get_if<mml::Note>(&event)) return n->duration;
    if (const auto* c = std::get_if<mml::Chord>(&event)) return c->duration;
    if (const auto* r = std::get_if<mml::Rest>(&event)) return r->duration;
    return 0;
}

}  // namespace velto::audio
