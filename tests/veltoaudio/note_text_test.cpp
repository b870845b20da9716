// Note texts of PlayNote and StopNote: numbers, names with accidentals and octaves, and texts
// that name no note.
#include <gtest/gtest.h>

#include "veltoaudio/engine/note_text.hpp"

namespace velto::audio {
namespace {

TEST(NoteText, NumbersAndNamesGiveTheirMidiNote) {
    const struct {
        const char* text;
        std::optional<std::uint8_t> note;
    } cases[] = {
        {"61", 61},           {"+61", 61},
        {"255", 255},         {"C4", 60},
        {"a4", 69},           {"C#4", 61},
        {"c+4", 61},          {"Bb3", 58},
        {"bb3", 58},          {"E-", 63},
        {"C-1", 0},           {"G", 67},
        {"C9", 120},          {"C+", 61},
        {"D-+", 61},          {"Cx", 60},
        {"C200", 60},         {"G#9", std::nullopt},
        {"H4", std::nullopt}, {"X4", std::nullopt},
        {"", std::nullopt},   {"256", std::nullopt},
        {"-1", std::nullopt}, {"C-2", std::nullopt},
        {"C#+-5", 61},        {"C#-+5", 61},
    };
    for (const auto& c : cases) EXPECT_EQ(note_from_text(c.text), c.note) << c.text;
}

}  // namespace
}  // namespace velto::audio
