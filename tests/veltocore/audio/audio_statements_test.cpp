// The sound statements as a program runs them: the commands they send (over a recording audio
// channel), their operands' order, conversions and defaults, the handle check, their errors and
// tips, and what they do when the interpreter has no audio bus.
#include <gtest/gtest.h>

#include "../eval/source_fixture.hpp"
#include "../files/temp_folder.hpp"
#include "recording_audio_channel.hpp"
#include "veltocore/audio/base_note.hpp"

namespace velto::core::testing {
namespace {

using Strings = std::vector<std::string>;
using test::parse_program;

// Message and hint joined by a bar, the form reports() gives after the keyword. Tests compare it
// with the text that follows the first bar, so the two parts must stay in this order.
constexpr std::string_view kNoAudio =
    "Audio not available|Check that a sound device is connected and switched on, and not in use "
    "by another program";
// Only the hint of a failed handle check. The message before it names the handle and so differs
// from case to case, which is why the expected reports are put together as keyword, message and
// this text.
constexpr std::string_view kHandleHint =
    "Load it first with LOADWAV / LOADMP3, or check that the handle name matches what you passed "
    "at load time.";

// Functions that record the order in which a statement evaluates its operands: each call adds
// its first argument as a digit to ORDER (a global from the start, so that the functions write it
// rather than a local of their own). H$ gives the handle "s", N the number V.
constexpr std::string_view kRecorders =
    "ORDER = 0\n"
    "FUNCTION H$(K)\nORDER = ORDER * 10 + K\nRETURN \"s\"\nEND FUNCTION\n"
    "FUNCTION N(K, V)\nORDER = ORDER * 10 + K\nRETURN V\nEND FUNCTION\n";

// Fixture that joins an interpreter to a recording channel and a recording sink. The interpreter
// is built late, by the first call of in(), so a test must change with_audio, sink or the
// channel's state before that call for the new interpreter to start with it.
class AudioStatements : public ::testing::Test {
  protected:
    // The contents are short placeholders, since the channel records commands and plays nothing.
    // What counts is the name: clip.aiff and noext serve the cases in which the format, taken from
    // the extension, is not supported.
    AudioStatements() {
        write_file(game / "a.wav", "RIFF-a");
        write_file(game / "m.mp3", "ID3-m");
        write_file(game / "clip.aiff", "x");
        write_file(game / "noext", "x");
    }

    // Builds the interpreter on first use and returns the same one until a test resets the
    // pointer. After a reset the next call reads sink, channel and with_audio again, so a replaced
    // sink takes effect only then.
    Interpreter& in() {
        if (!interpreter) {
            InterpreterOptions options;
            options.system = sink;
            options.game_directory = game.path().string();
            // Leaving the channel out is what gives an interpreter without an audio bus; the other
            // options stay the same in both modes.
            if (with_audio) options.audio_channel = channel;
            interpreter = Interpreter::create(std::move(options));
        }
        return *interpreter;
    }

    // The statements as a routine body, with the recorder functions defined first.
    void run_block(std::string_view source) {
        // The recorder text starts with ORDER = 0, so each block begins with a cleared record even
        // when the interpreter is reused. The parsed program is stored in the fixture, so its tree
        // outlives this call.
        programs.push_back(parse_program(std::string(kRecorders) + std::string(source)));
        execute_block(programs.back()->statements, in());
    }
    // The same after the clips "s" (a.wav) and "m" (m.mp3) were loaded; the commands it sent.
    Strings run_with_clips(std::string_view source) {
        // The clips go in through the bus and not through LOADWAV or LOADMP3, so the tested source
        // holds nothing but the statement itself. These loads are also the first use of audio, so
        // Initialize is sent here.
        EXPECT_TRUE(in().audio_bus()->load_sound("a.wav", "s").ok());
        EXPECT_TRUE(in().audio_bus()->load_sound("m.mp3", "m").ok());
        (void)channel->take();
        // The commands recorded so far, Initialize and the two loads, have just been taken and
        // dropped. What the second take() returns therefore comes from this block alone.
        run_block(source);
        return channel->take();
    }

    // Each report as "KEYWORD|message|hint".
    Strings reports() const {
        Strings out;
        for (const ErrorReport& report : sink->reports()) {
            // A report without a keyword starts with the bar. The hint part is added only when
            // there is one, so "LOADWAV|bad header" as an expected text also proves that no tip
            // was given.
            std::string line = report.keyword.value_or("") + "|" + report.message;
            if (report.hint) line += "|" + *report.hint;
            out.push_back(std::move(line));
        }
        return out;
    }
    // Returns display text, not a number, so ORDER is compared with strings such as "12".
    std::string global(std::string_view name) { return in().get_variable(name).display(); }

    TempFolder game;
    // Read once, when in() builds the interpreter; a later change has no effect until the
    // interpreter is reset.
    bool with_audio = true;
    // Shared with the interpreter and kept when that is reset, so a second interpreter in the same
    // test writes to the same record and meets the same closed state.
    std::shared_ptr<RecordingAudioChannel> channel = std::make_shared<RecordingAudioChannel>();
    // Reports pile up in the sink. A test that runs several interpreters puts a new sink here
    // before the next in(), or the old reports would be compared again.
    std::shared_ptr<RecordingSystemSink> sink = std::make_shared<RecordingSystemSink>();
    std::shared_ptr<Interpreter> interpreter;
    std::vector<std::shared_ptr<const ast::Program>> programs;
};

// One source text and the debug text of the commands it must send, in sending order. The
// comparison is exact, down to the spacing and the ".0" of whole floats.
struct CommandCase {
    std::string source;
    Strings commands;
};
// GoogleTest finds this overload by argument lookup and prints the source of a failing case
// instead of the bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.source;
}

class StatementCommands : public AudioStatements,
                          public ::testing::WithParamInterface<CommandCase> {};

// The commands are compared first and the reports second, so a statement that sends the right
// command but also reports an error still fails.
TEST_P(StatementCommands, SendTheirOperandsConvertedWithTheirDefaults) {
    const CommandCase& c = GetParam();
    EXPECT_EQ(run_with_clips(c.source), c.commands);
    EXPECT_EQ(reports(), Strings{});
}

// The operands are converted on the way. PLAY BACKGROUND 5 sends the text "5"; BASEPITCH 72.9 is
// cut to 72; " C#4 " is trimmed and read as 61; 128 lies above the last note, 127, and falls back
// to 69. STOPMP3 7 and PLAYMUSIC "intro" name nothing that was loaded and still send their
// command, so they make no handle check.
INSTANTIATE_TEST_SUITE_P(
    Audio, StatementCommands,
    ::testing::Values(
        CommandCase{"SOUND 440, 18.2", {"PlaySound { frequency: 440.0, duration_ticks: 18.2 }"}},
        CommandCase{"BEEP", {"Beep"}},
        CommandCase{"PLAY \"T120 CDE\"", {"PlayMml { mml: \"T120 CDE\" }"}},
        CommandCase{"PLAY BACKGROUND 5", {"PlayMmlBackground { mml: \"5\" }"}},
        CommandCase{"STOP PLAY", {"StopMml"}},
        CommandCase{"PLAYWAV \"s\"",
                    {"PlayWav { name: \"s\", volume: 1.0, pan_x: 0.0, pan_y: 0.0, looping: false "
                     "}"}},
        CommandCase{"PLAYWAV \"s\", 1, 0.5 AT (3, -2)",
                    {"PlayWav { name: \"s\", volume: 0.5, pan_x: 3.0, pan_y: -2.0, looping: true "
                     "}"}},
        CommandCase{"PLAYMP3 \"m\" LOOP",
                    {"PlayMp3 { name: \"m\", volume: 1.0, looping: true, events_on: [] }"}},
        CommandCase{"PLAYMP3 \"m\", 0, 0.5",
                    {"PlayMp3 { name: \"m\", volume: 0.5, looping: false, events_on: [] }"}},
        CommandCase{"PLAYMP3 \"m\" VOLUME(0.25) EVENTSON(1, 2.5)",
                    {"PlayMp3 { name: \"m\", volume: 0.25, looping: false, events_on: [1.0, "
                     "2.5] }"}},
        CommandCase{"STOPWAV", {"StopWav { name: None }"}},
        CommandCase{"STOPWAV \"s\"", {"StopWav { name: Some(\"s\") }"}},
        CommandCase{"STOPMP3", {"StopMp3 { name: None }"}},
        CommandCase{"STOPMP3 7", {"StopMp3 { name: Some(\"7\") }"}},
        CommandCase{"FREE WAV \"s\"",
                    {"StopWav { name: Some(\"s\") }", "UnloadSound { name: \"s\" }"}},
        CommandCase{"FREE MP3 \"m\"",
                    {"StopMp3 { name: Some(\"m\") }", "UnloadSound { name: \"m\" }"}},
        CommandCase{"FADEMP3 IN \"m\" DURATION 2",
                    {"FadeMp3 { name: \"m\", direction: \"in\", duration_secs: 2.0 }"}},
        CommandCase{"FADEMP3 OUT \"m\" DURATION 0.5",
                    {"FadeMp3 { name: \"m\", direction: \"out\", duration_secs: 0.5 }"}},
        CommandCase{"PLAYMUSIC \"intro\"",
                    {"PlayMusic { song_name: \"intro\", start_ticks: 0, loop_override: None }"}},
        CommandCase{"PLAYMUSIC \"intro\" LOOP",
                    {"PlayMusic { song_name: \"intro\", start_ticks: 0, loop_override: "
                     "Some(true) }"}},
        CommandCase{"PLAYMUSIC \"intro\" NOLOOP",
                    {"PlayMusic { song_name: \"intro\", start_ticks: 0, loop_override: "
                     "Some(false) }"}},
        CommandCase{"STOPMUSIC\nPAUSEMUSIC\nRESUMEMUSIC",
                    {"StopMusic", "PauseMusic", "ResumeMusic"}},
        CommandCase{"FADEMUSIC OUT \"intro\" DURATION 1.5",
                    {"FadeMusic { song_name: \"intro\", direction: \"out\", duration_secs: 1.5 "
                     "}"}},
        CommandCase{"INSTRUMENTMODE \"RETRO\"", {"SetInstrumentMode { mode: \"retro\" }"}},
        CommandCase{"INSTRUMENTMODE \"Modern\"", {"SetInstrumentMode { mode: \"modern\" }"}},
        // SETINSTRUMENTWAV checks no handle; a negative layer or loop point becomes 0.
        CommandCase{"SETINSTRUMENTWAV 5, \"never loaded\"",
                    {"SetInstrumentWav { instrument: 5, wav_handle: \"never loaded\", layer: "
                     "None, base_note: 69, loop: None }"}},
        CommandCase{"SETINSTRUMENTWAV 255, -3, \"s\" BASEPITCH \" C#4 \" LOOP -1, 200",
                    {"SetInstrumentWav { instrument: 255, wav_handle: \"s\", layer: Some(0), "
                     "base_note: 61, loop: Some(LoopPoints { loop_start: 0, loop_end: 200 }) "
                     "}"}},
        CommandCase{"SETINSTRUMENTWAV 0, 2, 9 BASEPITCH 72.9",
                    {"SetInstrumentWav { instrument: 0, wav_handle: \"9\", layer: Some(2), "
                     "base_note: 72, loop: None }"}},
        CommandCase{"SETINSTRUMENTWAV 1, \"s\" BASEPITCH 128",
                    {"SetInstrumentWav { instrument: 1, wav_handle: \"s\", layer: None, "
                     "base_note: 69, loop: None }"}}));

// The clip is loaded under the number 5, then played as the text "5" and as the float 5.0. Both
// plays must find it, which needs 5 and 5.0 to display alike.
TEST_F(AudioStatements, ANumberUsedAsAHandleIsItsDisplayText) {
    const Strings sent = run_with_clips("LOADWAV \"a.wav\", 5\nPLAYWAV \"5\"\nPLAYWAV 5.0");
    ASSERT_EQ(sent.size(), 3u);
    // Only the start is compared, which fixes the handle; the rest of the load command is left
    // open.
    EXPECT_TRUE(sent[0].starts_with("LoadAudioData { name: \"5\", data: None")) << sent[0];
    EXPECT_EQ(sent[1], sent[2]);
    EXPECT_EQ(reports(), Strings{});
}

struct OrderCase {
    std::string source;
    std::string order;  // the digits of the operands in evaluation order; "0" when none ran
};
void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.source;
}

// Runs statements whose operands are calls of H$ and N, so that ORDER afterwards spells the order
// in which they were evaluated.
class OperandOrder : public AudioStatements, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OperandOrder, FollowsTheStatement) {
    (void)run_with_clips(GetParam().source);
    // Each call multiplies by ten and adds its digit: H$(1) makes 0 into 1, then N(2, 1) makes it
    // 12. A swapped pair would read 21, and a skipped operand leaves its digit out.
    EXPECT_EQ(global("ORDER"), GetParam().order);
}

// H$ yields "s", a loaded clip, so the handle check passes and the later operands run, for PLAYMP3
// too, although "s" came from a WAV file. "never" + H$(1) gives "nevers", which is not loaded, so
// N(2, 1) is never called and ORDER stays 1.
INSTANTIATE_TEST_SUITE_P(
    Audio, OperandOrder,
    ::testing::Values(
        OrderCase{"SOUND N(1, 440), N(2, 9)", "12"},
        OrderCase{"LOADWAV \"a.wav\" + H$(1), H$(2)", "12"},
        OrderCase{"PLAYWAV H$(1), N(2, 1), N(3, 0.5) AT (N(4, 1), N(5, 2))", "12345"},
        OrderCase{"PLAYMP3 H$(1), N(2, 0), N(3, 1) EVENTSON(N(4, 1), N(5, 2))", "12345"},
        OrderCase{"FADEMP3 IN H$(1) DURATION N(2, 1)", "12"},
        OrderCase{"FADEMUSIC IN H$(1) DURATION N(2, 1)", "12"},
        OrderCase{"SETINSTRUMENTWAV N(1, 5), N(2, 0), H$(3) BASEPITCH N(4, 60) LOOP N(5, 1), "
                  "N(6, 2)",
                  "123456"},
        // The handle check comes before the other operands.
        OrderCase{"PLAYWAV \"never\" + H$(1), N(2, 1)", "1"},
        // An instrument out of range evaluates nothing further.
        OrderCase{"SETINSTRUMENTWAV N(1, 256), N(2, 0), H$(3)", "1"}));

struct ErrorCase {
    std::string source;
    std::string report;  // "KEYWORD|message|hint"
};
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.source;
}

class StatementErrors : public AudioStatements, public ::testing::WithParamInterface<ErrorCase> {};

// Checks three things for each failing statement: no command leaves, exactly one report arrives
// with its keyword and tip, and the run counts as ended.
TEST_P(StatementErrors, AreReportedWithTheirKeywordAndTipAndSendNothing) {
    EXPECT_EQ(run_with_clips(GetParam().source), Strings{});
    EXPECT_EQ(reports(), Strings{GetParam().report});
    EXPECT_TRUE(in().ended());
}

// Handles are compared as they stand, so "s " with a trailing blank is not "s". The mode is
// lowered for ASCII letters only: R, T and O change in the message while the two bytes between
// them stay. A file name without an extension leaves nothing after "format: ".
INSTANTIATE_TEST_SUITE_P(
    Audio, StatementErrors,
    ::testing::Values(
        ErrorCase{"PLAYWAV \"x\"", "PLAYWAV|sound \"x\" not loaded|" + std::string(kHandleHint)},
        ErrorCase{"PLAYMP3 \"s \" LOOP",
                  "PLAYMP3|sound \"s \" not loaded|" + std::string(kHandleHint)},
        ErrorCase{"FADEMP3 OUT 3 DURATION 1",
                  "FADEMP3|sound \"3\" not loaded|" + std::string(kHandleHint)},
        ErrorCase{"INSTRUMENTMODE \"old\"",
                  "INSTRUMENTMODE|unknown mode 'old'|Expected \"modern\" or \"retro\"."},
        ErrorCase{"INSTRUMENTMODE \"R\xC3\x89TRO\"",
                  "INSTRUMENTMODE|unknown mode 'r\xC3\x89tro'|Expected \"modern\" or \"retro\"."},
        ErrorCase{"SETINSTRUMENTWAV 256, \"s\"",
                  "SETINSTRUMENTWAV|instrument number must be 0\u2013255 (got 256)|Use the same "
                  "instrument numbers as your PLAY/MML statements (e.g. @5 \u2192 5)."},
        ErrorCase{"SETINSTRUMENTWAV -1, 0, \"s\"",
                  "SETINSTRUMENTWAV|instrument number must be 0\u2013255 (got -1)|Use the same "
                  "instrument numbers as your PLAY/MML statements (e.g. @5 \u2192 5)."},
        ErrorCase{"LOADWAV \"clip.aiff\", \"c\"", "LOADWAV|Unsupported audio format: aiff"},
        ErrorCase{"LOADMP3 \"noext\", \"c\"", "LOADMP3|Unsupported audio format: "}));

TEST_F(AudioStatements, FailuresOfTheBusAreReportedWithoutATip) {
    // A load error from the engine, and a closed channel under a stop that does nothing
    // without a bus.
    ASSERT_TRUE(in().audio_bus()->ensure_initialized().ok());
    // The load is answered with an error event, whose message becomes the report's text as it is.
    // The file itself exists and is readable, so the failure can come only from this answer.
    channel->answer_next({aev::SoundLoadError{"c", "bad header"}});
    run_block("LOADWAV \"a.wav\", \"c\"");
    EXPECT_EQ(reports(), Strings{"LOADWAV|bad header"});

    AudioStatements::interpreter.reset();
    // A fresh sink and a fresh interpreter, but the old channel, which is then closed. The new
    // interpreter's first audio use thus fails on sending, and the single report is that of
    // STOPMUSIC.
    sink = std::make_shared<RecordingSystemSink>();
    channel->close();
    run_block("STOPMUSIC");
    EXPECT_EQ(reports(), Strings{"STOPMUSIC|AudioChannel send failed: channel closed"});
}

// The same clip is freed and played in one block. The single report comes from PLAYMP3, so FREE
// itself succeeded and took the handle out of the loaded set.
TEST_F(AudioStatements, FreeStopsThenUnloadsSoTheHandleIsGone) {
    (void)run_with_clips("FREE MP3 \"m\"\nPLAYMP3 \"m\"");
    EXPECT_EQ(reports(), Strings{"PLAYMP3|sound \"m\" not loaded|" + std::string(kHandleHint)});
}

TEST_F(AudioStatements, AFailedStopLeavesTheClipLoaded) {
    // The load needs an open channel, so it must come before close().
    EXPECT_TRUE(in().audio_bus()->load_sound("a.wav", "s").ok());
    channel->close();
    run_block("FREE WAV \"s\"");
    EXPECT_EQ(reports(), Strings{"FREE WAV|AudioChannel send failed: channel closed"});
    // FREE sends the stop first and gives up when that fails. The unload is not reached, and the
    // handle remains usable.
    EXPECT_TRUE(in().audio_bus()->is_sound_loaded("s"));
}

TEST_F(AudioStatements, TheEndOfARunStopsEverySoundOnceAudioWasUsed) {
    programs.push_back(parse_program("BEEP"));
    // Uses run_program and not run_block, because the closing stops belong to the end of a whole
    // run and do not follow a single block.
    run_program(*programs.back(), in());
    EXPECT_EQ(channel->take(), (Strings{"Initialize", "Beep", "StopWav { name: None }",
                                        "StopMp3 { name: None }", "StopMml"}));
    // A run that never used audio sends nothing at its end.
    AudioStatements::interpreter.reset();
    // The earlier take() emptied the record, so an empty result here covers this run alone. Not
    // even Initialize appears: it waits for the first audio statement.
    programs.push_back(parse_program("X = 1"));
    run_program(*programs.back(), in());
    EXPECT_EQ(channel->take(), Strings{});
}

struct NoBusCase {
    std::string source;
    bool reports;  // "Audio not available", or nothing at all
};
void PrintTo(const NoBusCase& c, std::ostream* out) {
    *out << c.source;
}

class WithoutAnAudioBus : public AudioStatements, public ::testing::WithParamInterface<NoBusCase> {
  protected:
    // Runs after the base constructor, which only writes files, and before the test body first
    // calls in(), so the interpreter is built without a channel.
    WithoutAnAudioBus() { with_audio = false; }
};

// The block runs without loaded clips, as there is no bus to load them into. ORDER must still be 0
// afterwards: the test for a bus comes before the first operand.
TEST_P(WithoutAnAudioBus, StatementsReportOrDoNothingBeforeTheirOperands) {
    run_block(GetParam().source);
    EXPECT_EQ(global("ORDER"), "0");
    if (GetParam().reports) {
        // An ASSERT, because the next line indexes the first report and must not run on an empty
        // list.
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].substr(reports()[0].find('|') + 1), kNoAudio);
    } else {
        EXPECT_EQ(reports(), Strings{});
    }
}

// Statements that would start, load, free, fade or set something report the missing device.
// Stopping, pausing and resuming are silent, since without a bus nothing can be playing.
INSTANTIATE_TEST_SUITE_P(
    Audio, WithoutAnAudioBus,
    ::testing::Values(
        NoBusCase{"SOUND N(1, 440), N(2, 9)", true}, NoBusCase{"BEEP", true},
        NoBusCase{"PLAY H$(1)", true}, NoBusCase{"PLAY BACKGROUND H$(1)", true},
        NoBusCase{"LOADWAV H$(1), H$(2)", true}, NoBusCase{"LOADMP3 H$(1), H$(2)", true},
        NoBusCase{"PLAYWAV H$(1)", true}, NoBusCase{"PLAYMP3 H$(1) LOOP", true},
        NoBusCase{"FREE WAV H$(1)", true}, NoBusCase{"FREE MP3 H$(1)", true},
        NoBusCase{"FADEMP3 IN H$(1) DURATION 1", true}, NoBusCase{"PLAYMUSIC H$(1)", true},
        NoBusCase{"FADEMUSIC OUT H$(1) DURATION 1", true}, NoBusCase{"INSTRUMENTMODE H$(1)", true},
        NoBusCase{"SETINSTRUMENTWAV N(1, 1), H$(2)", true}, NoBusCase{"STOP PLAY", false},
        NoBusCase{"STOPWAV H$(1)", false}, NoBusCase{"STOPMP3 H$(1)", false},
        NoBusCase{"STOPMUSIC", false}, NoBusCase{"PAUSEMUSIC", false},
        NoBusCase{"RESUMEMUSIC", false}));

TEST_F(AudioStatements, WithoutABusEachStatementNamesItsKeyword) {
    with_audio = false;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SOUND 1, 1", "SOUND"},
        {"BEEP", "BEEP"},
        {"PLAY \"C\"", "PLAY"},
        {"LOADWAV \"a\", \"b\"", "LOADWAV"},
        {"LOADMP3 \"a\", \"b\"", "LOADMP3"},
        {"PLAYWAV \"s\"", "PLAYWAV"},
        {"PLAYMP3 \"s\"", "PLAYMP3"},
        {"FREE WAV \"s\"", "FREE WAV"},
        {"FREE MP3 \"s\"", "FREE MP3"},
        {"FADEMP3 IN \"s\" DURATION 1", "FADEMP3"},
        {"PLAYMUSIC \"s\"", "PLAYMUSIC"},
        {"FADEMUSIC IN \"s\" DURATION 1", "FADEMUSIC"},
        {"INSTRUMENTMODE \"retro\"", "INSTRUMENTMODE"},
        {"SETINSTRUMENTWAV 1, \"s\"", "SETINSTRUMENTWAV"},
    };
    for (const auto& [source, keyword] : cases) {
        SCOPED_TRACE(source);
        // The previous round's error ended its interpreter, so each round needs a new one, and a
        // new sink so that exactly one report is compared.
        AudioStatements::interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        run_block(source);
        EXPECT_EQ(reports(), Strings{keyword + "|" + std::string(kNoAudio)});
    }
}

// ---- note names of BASEPITCH

TEST(BaseNote, NoteNamesAndTheirFallback) {
    // A note is 12 * (octave + 1) plus its place in the octave: C4 is 60, e0 is 12 + 4 = 16, G9 is
    // 120 + 7 = 127. B9 would be 131 and Cb-1 would be -1, so both give nothing. The first letter
    // and the flat sign may have either case, which is why BB4 reads as B flat, 70. The octave is
    // required, and blanks are refused here.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"C4", 60},  {"A4", 69},           {"c#4", 61}, {"Db4", 61},  {"Bb4", 70},
        {"BB4", 70}, {"C-1", 0},           {"G9", 127}, {"C+4", 60},  {"e0", 16},
        {"B9", {}},  {"Cb-1", {}},         {"H4", {}},  {"C", {}},    {"C#", {}},
        {"C4x", {}}, {"C-", {}},           {"C+", {}},  {"C+-4", {}}, {"C 4", {}},
        {"C-4", {}}, {"C99999999999", {}}, {"", {}},    {"#4", {}},   {"C##4", {}},
    };
    for (const auto& [text, note] : cases) {
        SCOPED_TRACE(text);
        const std::optional<std::uint8_t> read = note_name_number(text);
        // Widened to int so that both sides have the same type and a failure prints a number, not
        // a character.
        EXPECT_EQ(read ? std::optional<int>(*read) : std::nullopt, note);
    }
}

TEST(BaseNote, NumbersAreNotesAndTextsAreNames) {
    // Numbers are cut to whole notes and texts are trimmed and read as names. Whatever is outside
    // 0 to 127 or is no name becomes 69. The text "60" is such a case: it is not taken as a
    // number.
    const std::vector<std::pair<Value, int>> cases = {
        {Value::from_int(60), 60},         {Value::from_int(0), 0},
        {Value::from_int(127), 127},       {Value::from_int(128), 69},
        {Value::from_int(-1), 69},         {Value::from_float(61.9), 61},
        {Value::from_text("\t A4\n"), 69}, {Value::from_text("G9"), 127},
        {Value::from_text("60"), 69},      {Value::from_text("C#4 "), 61},
    };
    for (const auto& [value, note] : cases) {
        SCOPED_TRACE(value.display());
        EXPECT_EQ(base_note_of(value), note);
    }
}

}  // namespace
}  // namespace velto::core::testing
