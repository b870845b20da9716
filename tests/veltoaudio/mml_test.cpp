/*
 * Parses strings of music text with parse_mml and compares the complete list of events, with
 * durations and gates in exact milliseconds. The small builders write the expected events, and
 * show turns both lists into text when they differ. The table tests give each row a fresh
 * MmlState, so no row depends on another, while the carry-over test passes one state to two calls.
 * The last test covers how event times are added up.
 */
#include "veltoaudio/mml.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velto::audio {
namespace {

// The defaults, volume 10 and instrument 1, are those of a fresh MmlState, so a row names them
// only when its text changes them. Volume is given on the 0 to 15 scale and divided here, because
// the events hold a fraction.
MmlEvent note(std::uint8_t midi, std::uint32_t duration, std::uint32_t gate, double volume = 10,
              std::uint32_t instrument = 1) {
    return mml::Note{volume / 15.0, duration, gate, instrument, midi};
}
MmlEvent rest(std::uint32_t duration) {
    return mml::Rest{duration};
}
// A chord member has no duration or gate of its own; those belong to the chord.
mml::ChordNote member(std::uint8_t midi, double volume = 10, std::uint32_t instrument = 1) {
    return {volume / 15.0, instrument, midi};
}

// Only used for failure messages. A note's volume is printed on the 0 to 15 scale, but a Volume
// event prints its stored fraction.
std::string show(const std::vector<MmlEvent>& events) {
    std::string out;
    for (const MmlEvent& e : events) {
        if (const auto* n = std::get_if<mml::Note>(&e)) {
            out += "Note(" + std::to_string(n->note) + " " + std::to_string(n->duration) + "/" +
                   std::to_string(n->gate) + " v" + std::to_string(n->volume * 15) + " i" +
                   std::to_string(n->instrument) + ") ";
        } else if (const auto* c = std::get_if<mml::Chord>(&e)) {
            out += "Chord(";
            for (const auto& m : c->notes) out += std::to_string(m.note) + " ";
            out += std::to_string(c->duration) + "/" + std::to_string(c->gate) + ") ";
        } else if (const auto* r = std::get_if<mml::Rest>(&e)) {
            out += "Rest(" + std::to_string(r->duration) + ") ";
        } else if (const auto* t = std::get_if<mml::Tempo>(&e)) {
            out += "Tempo(" + std::to_string(t->tempo) + ") ";
        } else if (const auto* i = std::get_if<mml::Instrument>(&e)) {
            out += "Instrument(" + std::to_string(i->number) + ") ";
        } else if (const auto* v = std::get_if<mml::Volume>(&e)) {
            out += "Volume(" + std::to_string(v->volume) + ") ";
        }
    }
    return out;
}

// A quarter note lasts 60000 / tempo, so 500 ms at 120. Fractions are cut: the dotted eighth at
// tempo 240 is 125 * 1.5 = 187.5 and gives 187. The gate is the sounding part: all of the duration
// by default and after ML, 7/8 after MN (437 of 500) and 3/4 after MS (375).
TEST(Mml, EventsWithExactDurationsAndGates) {
    struct Case {
        std::string text;
        std::vector<MmlEvent> events;
    };
    // C is 12 * (octave + 1), so O4 C is 60, and octaves stop at 6; N counts from 1, so N60 is 71.
    // Notes pushed out of range by sharps or flats stop at 127 or 0. A tempo outside its range is
    // dropped without an event, while volume and instrument are clamped to 15 and 66. A chord
    // lasts the default length whatever its members say: [C4 E8] takes 500 ms. Volume and
    // instrument changes inside it come out ahead of it, and a chord left unclosed gives nothing.
    const Case cases[] = {
        {"C", {note(60, 500, 500)}},
        {"T240 L8 C.", {mml::Tempo{240}, note(60, 187, 187)}},
        {"MN C4", {note(60, 500, 437)}},
        {"MS C4", {note(60, 500, 375)}},
        {"MS ML C", {note(60, 500, 500)}},
        {"MX C", {note(60, 500, 500)}},  // only the M is taken; X is skipped
        {"O9 C", {note(84, 500, 500)}},
        {"O0 C-", {note(11, 500, 500)}},
        {"O C", {note(12, 500, 500)}},
        {"O6 B###", {note(98, 500, 500)}},
        {"O6 B" + std::string(40, '#'), {note(127, 500, 500)}},
        {"O0 C--------------", {note(0, 500, 500)}},
        {"O6 > C O0 < C", {note(84, 500, 500), note(12, 500, 500)}},
        {"O3 >> C <<< C", {note(72, 500, 500), note(36, 500, 500)}},
        {"N60", {note(71, 500, 500)}},
        {"N60.", {note(71, 750, 750)}},
        {"N0", {rest(500)}},
        {"N", {rest(500)}},
        {"N85", {}},
        {"R P8 R2.", {rest(500), rest(250), rest(1500)}},
        {"T20 C", {note(60, 500, 500)}},
        {"T300", {}},
        {"T32 C", {mml::Tempo{32}, note(60, 1875, 1875)}},
        {"L0 C", {note(60, 500, 500)}},
        {"L65 C", {note(60, 500, 500)}},
        {"L64 C", {note(60, 31, 31)}},
        {"L16 C C4", {note(60, 125, 125), note(60, 500, 500)}},
        {"C1", {note(60, 2000, 2000)}},
        {"C257", {note(60, 2000, 2000)}},  // the length is held in one byte
        {"T255 C255", {mml::Tempo{255}, note(60, 3, 3)}},
        {"[CEG]", {mml::Chord{{member(60), member(64), member(67)}, 500, 500}}},
        {"[C4 E8]", {mml::Chord{{member(60), member(64)}, 500, 500}}},
        {"[R C]", {mml::Chord{{member(60)}, 500, 500}}},
        {"[C[EG]", {mml::Chord{{member(64), member(67)}, 500, 500}}},
        {"MS [C8 E]", {mml::Chord{{member(60), member(64)}, 500, 375}}},
        {"[C V5 I3 E]",
         {mml::Volume{5 / 15.0}, mml::Instrument{3},
          mml::Chord{{member(60), member(64, 5, 3)}, 500, 500}}},
        {"[CEG", {}},
        {"[]", {}},
        {"] C", {note(60, 500, 500)}},
        {"V20", {mml::Volume{1.0}}},
        {"V", {mml::Volume{0.0}}},
        {"V3 C", {mml::Volume{3 / 15.0}, note(60, 500, 500, 3)}},
        {"I99", {mml::Instrument{66}}},
        {"I C", {mml::Instrument{0}, note(60, 500, 500, 10, 0)}},
        {"c#4e-8", {note(61, 500, 500), note(63, 250, 250)}},
        {"C+ D# E-", {note(61, 500, 500), note(63, 500, 500), note(63, 500, 500)}},
        {"C \xC3\xA9 @ = ? H Z 7 . D", {note(60, 500, 500), note(62, 500, 500)}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // A state shared between rows would carry the tempo, octave and length of one row into the
        // next.
        MmlState state;
        const auto events = parse_mml(state, c.text);
        EXPECT_EQ(events, c.events)
            << c.text << "\n  got:      " << show(events) << "\n  expected: " << show(c.events);
    }
}

// A length keeps only its low byte, so 256 becomes 0 and 512 does too. The tempo in the table is
// 2^32 + 120: wrapped it would pass as 120, saturated it is out of range and leaves no Tempo
// event.
TEST(Mml, LengthsOfZeroAndHugeNumbersStayBounded) {
    const std::pair<std::string, std::vector<MmlEvent>> cases[] = {
        // A length that reduces to 0 in its byte takes the default length.
        {"C256", {note(60, 500, 500)}},
        {"L8 R512", {rest(250)}},
        // Digit runs saturate instead of wrapping: no tempo of 120 from 4294967416.
        {"T4294967416 C", {note(60, 500, 500)}},
        {"C99999999999999999999", {note(60, 7, 7)}},  // 4294967295 keeps 255 in its byte
        {"V99999999999999999999", {mml::Volume{1.0}}},
        {"I99999999999999999999", {mml::Instrument{66}}},
    };
    for (const auto& [text, expected] : cases) {
        MmlState state;
        const auto events = parse_mml(state, text);
        EXPECT_EQ(events, expected) << text << "\n  got: " << show(events);
    }
}

TEST(Mml, StateCarriesOverAndIsLeftAsTheTextLeftIt) {
    MmlState state;
    (void)parse_mml(state, "T200 O2 L8 V7 I12 MS");
    EXPECT_EQ(state.tempo, 200u);
    EXPECT_EQ(state.octave, 2);
    EXPECT_EQ(state.default_length, 8);
    // The state keeps the volume as written, 0 to 15; the division by 15 happens when an event is
    // made.
    EXPECT_EQ(state.volume, 7);
    EXPECT_EQ(state.instrument, 12u);
    // 2 is the value that MS leaves behind.
    EXPECT_EQ(state.articulation, 2);
    // 60000 / 200 * 4 / 8 = 150 ms, staccato gate 112.
    EXPECT_EQ(parse_mml(state, "C"), (std::vector<MmlEvent>{note(36, 150, 112, 7, 12)}));
}

TEST(Mml, DurationsSumOnlyOverTimedEvents) {
    MmlState state;
    std::uint32_t total = 0;
    // C and the chord take 500 ms each and R8 takes 250, which makes 1250. Tempo, volume and
    // instrument events must count as 0 here.
    for (const MmlEvent& e : parse_mml(state, "T120 V5 I2 C [EG] R8")) total += event_duration(e);
    EXPECT_EQ(total, 1250u);
    // The plain sum, 4294967500, does not fit in 32 bits and would wrap to 204.
    EXPECT_EQ(add_ms(4294967000u, 500), 4294967295u);
    // The second argument is 64 bits wide and must not be narrowed before the clamp: the low 32
    // bits of this sum are just 6.
    EXPECT_EQ(add_ms(7, 0xFFFFFFFFFFull), 4294967295u);
}

}  // namespace
}  // namespace velto::audio
