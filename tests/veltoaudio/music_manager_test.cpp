/*
 * Feeds banks of songs, written as JSON text, to a MusicManager and checks what it compiled from
 * them. load_bank lays the patterns of each arrangement end to end and turns their tracks into
 * events with a start time, a channel and a playable string. The tests then read the songs back by
 * key, without any sound being played. Banks loaded into one manager add up, so each test or table
 * row builds its own. The helpers before the tests assemble the JSON and flatten a compiled song
 * into one comparable string.
 */
#include "veltoaudio/music_manager.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velto::audio {
namespace {

// Every call makes a new instrument bank, so managers share nothing. The second argument can be
// null because these tests only load and look up.
MusicManager manager() {
    return MusicManager(std::make_shared<SharedInstrumentBank>(), nullptr);
}

// A bank with one song of the given patterns and arrangement.
std::string song_bank(const std::string& key, const std::string& patterns,
                      const std::string& arrangement, const std::string& extra = "") {
    // The extra text lands directly after the name, so it has to bring its own leading comma.
    // Patterns and arrangement are the inside of an object and of an array, without their
    // brackets.
    return R"({"songs": {")" + key + R"(": {"name": "n")" + extra + R"(, "patterns": {)" +
           patterns + R"(}, "arrangement": [)" + arrangement + "]}}}";
}

// The numbers are plain ints so that a test can write values the loader must refuse, such as
// channel 256 or volume 300. The notes are pasted in unescaped and must not hold quotes or
// backslashes.
std::string track(int channel, const std::string& notes, int instrument = 1, int volume = 70) {
    return R"({"channel": )" + std::to_string(channel) + R"(, "instrument": )" +
           std::to_string(instrument) + R"(, "volume": )" + std::to_string(volume) +
           R"(, "notes": ")" + notes + R"("})";
}

// Writes each event as start/channel:string in stored order, with no sorting, so the order of the
// events is compared too.
std::string events_of(const CompiledSong& song) {
    std::string out;
    for (const SongEvent& e : song.events)
        out += std::to_string(e.start_ms) + "/" + std::to_string(e.channel) + ":" + *e.mml + "; ";
    return out;
}

TEST(MusicManager, CompilesArrangementsIntoTimedTracks) {
    auto music = manager();
    // Track volume is divided by 7 and cut to reach the 0 to 15 scale of the strings: 70 becomes
    // V10 and 100 becomes V14. Channels are written from 1 and stored from 0.
    const std::string patterns = R"("Lead": {"tracks": [)" + track(1, "C1") + R"(]},
        "Bass": {"tracks": [)" + track(2, "C2", 30, 100) +
                                 ", " + track(3, "C2 C4", 30) + "]}";
    // Lead lasts 2000 ms and runs twice, so the second step starts at 4000. There Bass plays
    // alongside it. Its longer track takes only 1500 ms, so the step still lasts 2000 and the song
    // 6000. The song has no Drums, which adds nothing and does not fail the load.
    const auto status = music.load_bank(song_bank(
        "Theme", patterns,
        R"({"pattern": "Lead", "repeat": 2}, {"pattern": "Lead", "with": ["Bass", "Drums"]})"));
    ASSERT_TRUE(status.ok()) << status.error();
    const CompiledSong* song = music.find_song("theme");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(events_of(*song),
              "0/0:T120 I1 V10 C1; 2000/0:T120 I1 V10 C1; 4000/0:T120 I1 V10 C1; "
              "4000/1:T120 I30 V14 C2; 4000/2:T120 I30 V10 C2 C4; ");
    EXPECT_EQ(song->length_ms, 6000u);
    // complete stays true although a pattern was missing; it turns false only when events were
    // left out for their number or time.
    EXPECT_TRUE(song->complete);
    EXPECT_EQ(music.song_length_ms("THEME"), 6000u);
    EXPECT_FALSE(music.song_loops("Theme"));
    EXPECT_FALSE(music.has_song("Other"));
    // An unknown key gives no value at all, which keeps it apart from a song of length 0.
    EXPECT_EQ(music.song_length_ms("Other"), std::nullopt);
}

// Covers the two spellings of steps, patterns and tracks, as objects and as arrays in field order,
// and the values that are accepted but change little. A repeat of 0 plays once, like 1. A pattern
// listed in its own "with" sounds twice at the same start.
TEST(MusicManager, CompileCases) {
    struct Case {
        std::string patterns;
        std::string arrangement;
        std::string extra;  // more song keys
        std::string events;
        std::uint32_t length;
    };
    const std::string p = R"("P": {"tracks": [)" + track(1, "C4") + "]}";
    // Tempo 140 makes a rest of 60000 / 140 = 428 ms. Tempo 20 is still written into the string,
    // but the parser ignores it there, so the note keeps the 500 ms of tempo 120. A track with
    // empty notes yields an event of no duration, and the next step starts at the same time.
    // Neither the "length" of a pattern nor the time signature alters the timing: with length 7
    // the quarter note still gives 500. Channel 0 and channel 1 both end up as 0.
    const Case cases[] = {
        {p, R"({"pattern": "P", "repeat": 0})", "", "0/0:T120 I1 V10 C4; ", 500},
        {p, R"({"pattern": "P", "repeat": 1})", "", "0/0:T120 I1 V10 C4; ", 500},
        {p, R"({"pattern": "P"}, ["P", 2])", "",
         "0/0:T120 I1 V10 C4; 500/0:T120 I1 V10 C4; 1000/0:T120 I1 V10 C4; ", 1500},
        {p, R"({"pattern": "P", "with": ["P"]})", "", "0/0:T120 I1 V10 C4; 0/0:T120 I1 V10 C4; ",
         500},
        {R"("E": {"tracks": [)" + track(0, "") + "]}", R"({"pattern": "E"}, {"pattern": "E"})", "",
         "0/0:T120 I1 V10 ; 0/0:T120 I1 V10 ; ", 0},
        {p, R"({"pattern": "Missing", "with": ["Gone"]})", "", "", 0},
        {R"("V": {"tracks": [)" + track(5, "R", 3, 6) + ", " + track(1, "R", 99, 7) + ", " +
             track(1, "R", 0, 255) + "]}",
         R"({"pattern": "V"})", R"(, "tempo": 140)",
         "0/4:T140 I3 V0 R; 0/0:T140 I99 V1 R; 0/0:T140 I0 V36 R; ", 428},
        {p, R"({"pattern": "P"})", R"(, "tempo": 20)", "0/0:T20 I1 V10 C4; ", 500},
        {R"("P": {"length": 7, "tracks": [{"channel": 1, "instrument": 1, "volume": 70, "pan": -0.5,
             "notes": "C", "name": null, "repeat": true}]}, "Q": {"length": null, "tracks": []})",
         R"({"pattern": "P"}, {"pattern": "Q"})", R"(, "timeSignature": [3, 8], "loop": true)",
         "0/0:T120 I1 V10 C; ", 500},
        {R"("P": [null, [[1, 1, 70, 0, "C8"]]])", R"(["P", 3, []])", "",
         "0/0:T120 I1 V10 C8; 250/0:T120 I1 V10 C8; 500/0:T120 I1 V10 C8; ", 750},
    };
    for (const Case& c : cases) {
        auto music = manager();
        // The song is stored under S and looked up as s, so each row also passes through the
        // case-insensitive lookup.
        const auto status = music.load_bank(song_bank("S", c.patterns, c.arrangement, c.extra));
        // Must be an ASSERT: after a failed load there is no song to read.
        ASSERT_TRUE(status.ok()) << c.arrangement << ": " << status.error();
        const CompiledSong* song = music.find_song("s");
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(events_of(*song), c.events) << c.patterns << " " << c.arrangement;
        EXPECT_EQ(song->length_ms, c.length) << c.patterns << " " << c.arrangement;
    }
}

// Upper-casing follows Unicode and turns ß into SS, so "straße" and "STRASSE" name the same song.
// An ASCII-only conversion would keep two.
TEST(MusicManager, BanksAddAndReplaceSongsByUpperCasedKey) {
    auto music = manager();
    const std::string p = R"("P": {"tracks": [)" + track(1, "C4") + "]}";
    const std::string q = R"("P": {"tracks": [)" + track(1, "C2") + "]}";
    ASSERT_TRUE(music.load_bank(R"({"songs": {}})").ok());
    EXPECT_TRUE(music.song_keys().empty());
    ASSERT_TRUE(music.load_bank(song_bank("straße", p, R"(["P"])", R"(, "loop": true)")).ok());
    ASSERT_TRUE(music.load_bank(song_bank("Other", p, R"(["P"])")).ok());
    ASSERT_TRUE(music.load_bank(song_bank("STRASSE", q, R"(["P"])")).ok());
    // The keys come back sorted, not in load order: OTHER was loaded after the first STRASSE.
    EXPECT_EQ(music.song_keys(), (std::vector<std::string>{"OTHER", "STRASSE"}));
    EXPECT_EQ(music.song_length_ms("Straße"), 1000u);  // replaced by the later bank
    // The first bank set the loop flag and the replacement did not; a song is replaced whole, and
    // nothing of the old one is merged in.
    EXPECT_FALSE(music.song_loops("strasse"));
}

TEST(MusicManager, RejectedBanksChangeNothing) {
    const std::string p = R"("P": {"tracks": [)" + track(1, "C4") + "]}";
    // Each row pairs a bank with the beginning of its fault. Null is refused for a song's tempo
    // although a pattern's length accepts it, and an array that is too short is reported by its
    // element count, not by the field it lacks.
    const std::pair<std::string, std::string> cases[] = {
        {"", "syntax error"},
        {R"({"songs": {}} [])", "syntax error"},
        {R"({"songs": []})", "invalid type: sequence, expected a map"},
        {"[]", "invalid length 0, expected struct MusicBank with 1 element"},
        {R"({"songs": {"S": {"arrangement": [], "patterns": {}}}})", "missing field `name`"},
        {R"({"songs": {"S": {"name": "n"}}})", "missing field `patterns`"},
        {R"({"songs": {"S": ["n"]}})",
         "invalid length 1, expected struct SongDefinition with 6 elements"},
        {song_bank("S", p, "", R"(, "tempo": 1, "tempo": 2)"), "duplicate field `tempo`"},
        {song_bank("S", p, "", R"(, "tempo": -1)"), "invalid value: integer `-1`, expected u32"},
        {song_bank("S", p, "", R"(, "tempo": null)"), "invalid type: null, expected u32"},
        {song_bank("S", p, "", R"(, "tempo": 120.5)"),
         "invalid type: floating point `120.5`, expected u32"},
        {song_bank("S", p, "", R"(, "timeSignature": [4])"),
         "invalid length 1, expected an array of length 2"},
        {song_bank("S", p, "", R"(, "timeSignature": [4, 4, 4])"),
         "invalid length 3, expected an array of length 2"},
        {song_bank("S", p, "", R"(, "loop": 1)"), "invalid type: integer `1`, expected a boolean"},
        {song_bank("S", p, R"("P")"),
         "invalid type: string \"P\", expected struct ArrangementStep"},
        {song_bank("S", p, R"({"pattern": "P", "with": "Q"})"),
         "invalid type: string \"Q\", expected a sequence"},
        {song_bank("S", p, R"({"repeat": 2})"), "missing field `pattern`"},
        {song_bank("S", R"("P": {"tracks": {}})", ""), "invalid type: map, expected a sequence"},
        {song_bank("S", R"("P": [])", ""),
         "invalid length 0, expected struct PatternDefinition with 2 elements"},
        {song_bank("S", R"("P": {"tracks": [{"volume": 1, "notes": ""}]})", ""),
         "missing field `channel`"},
        {song_bank("S", R"("P": {"tracks": [{"channel": 1, "volume": 1}]})", ""),
         "missing field `instrument`"},
        {song_bank("S", R"("P": {"tracks": [[1, 2]]})", ""),
         "invalid length 2, expected struct TrackDefinition with 7 elements"},
        {song_bank("S", R"("P": {"tracks": [)" + track(1, "C", 1, 300) + "]}", ""),
         "invalid value: integer `300`, expected u8"},
        {song_bank("S", R"("P": {"tracks": [)" + track(256, "C") + "]}", ""),
         "invalid value: integer `256`, expected u8"},
        {song_bank(
             "S",
             R"("P": {"tracks": [{"channel": 1, "instrument": 1, "volume": 1, "notes": "", "pan": "left"}]})",
             ""),
         "invalid type: string \"left\", expected f64"},
        {song_bank(
             "S",
             R"("P": {"tracks": [{"channel": 1, "instrument": 1, "volume": 1, "notes": "", "name": 5}]})",
             ""),
         "invalid type: integer `5`, expected a string"},
        {song_bank("S", R"("P": {"length": -1, "tracks": []})", ""),
         "invalid value: integer `-1`, expected u32"},
    };
    for (const auto& [text, fault] : cases) {
        auto music = manager();
        // A good bank goes in first, so that the check of the keys at the end can tell an
        // untouched manager from an emptied one.
        ASSERT_TRUE(music.load_bank(song_bank("Kept", p, R"(["P"])")).ok());
        const auto status = music.load_bank(text);
        ASSERT_FALSE(status.ok()) << text;
        // Only the beginning is compared, because the message goes on with the position of the
        // fault in the text.
        EXPECT_TRUE(status.error().starts_with("Failed to parse music bank: " + fault))
            << text << "\n"
            << status.error();
        EXPECT_NE(status.error().find(" at line "), std::string::npos) << status.error();
        EXPECT_EQ(music.song_keys(), std::vector<std::string>{"KEPT"});
    }
}

// Four billion repeats in a few bytes of text must not cost four billion events. The length is
// therefore summed separately from the events, which stop at a limit of time or of number.
TEST(MusicManager, HugeRepeatsLoadWithoutExpanding) {
    auto music = manager();
    const std::string p =
        R"("P": {"tracks": [)" + track(1, "C1") + R"(]}, "E": {"tracks": [)" + track(1, "") + "]}";
    const auto status = music.load_bank(R"({"songs": {
        "Long": {"name": "n", "patterns": {)" +
                                        p + R"(}, "arrangement": [["P", 4294967295], ["P"]]},
        "Measured": {"name": "n", "patterns": {)" +
                                        p + R"(}, "arrangement": [["P", 1000000]]}}})");
    ASSERT_TRUE(status.ok()) << status.error();
    // Empty is loaded by a separate call, so its repeats do not use up the event budget of the two
    // songs before it.
    ASSERT_TRUE(music
                    .load_bank(R"({"songs": {"Empty": {"name": "n", "patterns": {)" + p +
                               R"(}, "arrangement": [["E", 4294967295], ["P"]]}}})")
                    .ok());

    const CompiledSong* long_song = music.find_song("Long");
    EXPECT_EQ(long_song->length_ms, 4294967295u);  // saturated
    // Tells a caller that the events end before the stated length does.
    EXPECT_FALSE(long_song->complete);
    EXPECT_LE(long_song->events.size(), kMaxRenderedSongMs / 2000 + 2);

    // The length is the whole sum, even where the events stop.
    const CompiledSong* measured = music.find_song("Measured");
    // 1000000 repeats of 2000 ms still fit in 32 bits, so this is the exact sum and not the
    // saturated value.
    EXPECT_EQ(measured->length_ms, 2000000000u);
    EXPECT_FALSE(measured->complete);
    // One event starts every 2000 ms up to the limit; the extra one is the event at 0.
    EXPECT_EQ(measured->events.size(), kMaxRenderedSongMs / 2000 + 1);

    // Occurrences that take no time are bounded by the budget of the load.
    const CompiledSong* empty = music.find_song("Empty");
    // The empty repeats add no time, so the length comes from the closing P alone, even though the
    // events stop early.
    EXPECT_EQ(empty->length_ms, 2000u);
    EXPECT_FALSE(empty->complete);
    EXPECT_LE(empty->events.size(), kMaxEventsPerLoad);

    // A step of patterns the song does not have adds nothing, however often it repeats.
    ASSERT_TRUE(music
                    .load_bank(R"({"songs": {"Missing": {"name": "n", "patterns": {)" + p +
                               R"(}, "arrangement": [["Gone", 4294967295, ["Lost"]], ["P"],
                               ["Gone"]]}}})")
                    .ok());
    const CompiledSong* missing = music.find_song("Missing");
    EXPECT_EQ(missing->length_ms, 2000u);
    EXPECT_EQ(missing->events.size(), 1u);
    // The huge repeat count used none of the budget, since its step has no tracks to place; P
    // still starts at 0.
    EXPECT_TRUE(missing->complete);
    // Each missing pattern is named once, for the warning of the load.
    EXPECT_EQ(missing->missing_patterns, (std::vector<std::string>{"Gone", "Lost"}));
}

}  // namespace
}  // namespace velto::audio
