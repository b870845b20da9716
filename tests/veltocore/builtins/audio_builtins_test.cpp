// The audio family: LIPSYNC on sound files of the game folder, and the music queries.
#include <limits>

#include "../audio/recording_audio_channel.hpp"
#include "../audio/wav_samples.hpp"
#include "../files/temp_folder.hpp"
#include "builtin_test_support.hpp"

namespace velto::core::testing {
namespace {

// Half a second of a vowel-like sound (440 Hz with a weaker 1000 Hz partial) at 8 kHz.
std::vector<float> vowel(double amplitude) {
    // 4000 samples at 8 kHz make the half second. The two partials add in power, so the RMS is
    // amplitude * sqrt((1 + 0.16) / 2), about 0.76 * amplitude: 0.014 gives 0.011 and 0.042 gives
    // 0.032. The sensitivity cases depend on these levels, so a change here moves them.
    std::vector<float> out = tone(440, amplitude, 4000);
    const std::vector<float> upper = tone(1000, amplitude * 0.4, 4000);
    // Indexing upper by the length of out needs both tones to have the same sample count.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += upper[i];
    return out;
}

// Gives each test its own game folder, report sink and interpreter, so files and reports do not
// carry over from one test to the next.
class AudioBuiltins : public ::testing::Test {
  protected:
    AudioBuiltins() {
        // The WAV maker yields bytes while the file contents are handed over as a string, so the
        // bytes are repacked unchanged, zeros included.
        auto bytes = [](const std::vector<std::uint8_t>& b) {
            return std::string(b.begin(), b.end());
        };
        write_file(game / "quiet.wav", bytes(make_wav(vowel(0.014))));  // RMS about 0.011
        write_file(game / "voice.wav", bytes(make_wav(vowel(0.042))));  // RMS about 0.032
        write_file(game / "notes.txt", "not a sound");
        InterpreterOptions options;
        // The fixture keeps its own reference to the sink, which is how the tests can read reports
        // after the options have been moved into the interpreter.
        options.system = sink;
        options.game_directory = game.path().string();
        interpreter = Interpreter::create(std::move(options));
    }

    // Runs a body directly, past the argument-count check of the call path. That is what lets the
    // failure test hand LIPSYNC an empty argument list.
    Value run(std::string_view name, std::vector<Value> args) {
        for (const BuiltinBinding& b : audio_builtin_bodies())
            if (b.name == name) return b.body(*interpreter, std::move(args));
        ADD_FAILURE() << name;
        return Value();
    }
    // The shapes of a LIPSYNC result, "X B" for two cues.
    std::string shapes(std::vector<Value> args) {
        // Expects an array of cue objects that each have a SHAPE$ member, since the looked-up
        // value is dereferenced unchecked. An empty array gives an empty string.
        const Value result = run("LIPSYNC", std::move(args));
        std::string out;
        for (const Value& cue : result.as_array().to_values())
            out += (out.empty() ? "" : " ") + cue.as_object().get("SHAPE$")->display();
        return out;
    }

    TempFolder game;
    std::shared_ptr<RecordingSystemSink> sink = std::make_shared<RecordingSystemSink>();
    std::shared_ptr<Interpreter> interpreter;
};

// The two files lie on either side of the thresholds: at 0.5 the quiet one (0.011) stays below
// 0.0178 and gives X, while the voice (0.032) passes and gives B. The three thresholds fit
// 10^-(0.5 + 2.5 * s), so a higher sensitivity accepts quieter sound.
TEST_F(AudioBuiltins, SensitivityDecidesWhatCountsAsSpeech) {
    // At 0.5 speech needs an RMS of 0.0178, at 1 of 0.001, at 0.25 of 0.075.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<Value> args;
        std::string expected;
    };
    // Besides plain values the table covers odd ones. 3 acts like 1 on the quiet file, -2 and NaN
    // leave even the voice silent, a string still lets the voice through, and a third argument
    // changes nothing.
    const Case cases[] = {
        {{S("quiet.wav")}, "X"},
        {{S("quiet.wav"), I(3)}, "B"},
        {{S("quiet.wav"), I(1)}, "B"},
        {{S("voice.wav")}, "B"},
        {{S("voice.wav"), S("high")}, "B"},
        {{S("voice.wav"), F(0.5), I(99)}, "B"},
        {{S("voice.wav"), F(0.25)}, "X"},
        {{S("voice.wav"), I(-2)}, "X"},
        {{S("voice.wav"), F(nan)}, "X"},
    };
    for (const Case& c : cases) {
        std::string text;
        // The label shows kind and value of the arguments, so a failing row can be told from its
        // neighbours.
        for (const Value& a : c.args) text += shown(a) + "; ";
        EXPECT_EQ(shapes(c.args), c.expected) << text;
    }
    // An out-of-range, NaN or non-numeric sensitivity is tolerated without a report, unlike a bad
    // path.
    EXPECT_TRUE(sink->reports().empty());
    const Value cues = run("LIPSYNC", {S("voice.wav")});
    const Value first = cues.as_array().to_values().at(0);
    // Cue times are floats even when whole, and the first cue starts at the very beginning of the
    // sound.
    EXPECT_EQ(shown(*first.as_object().get("TIME")), "FLOAT 0");
}

TEST_F(AudioBuiltins, FailuresReportUnderLipsyncAndGiveAnEmptyArray) {
    struct Case {
        std::vector<Value> args;
        std::string message_start;
        std::string hint;
    };
    // The rows fail at successive stages: no path, a file that cannot be read, and a file that
    // reads well but is no known sound. notes.txt must exist in the folder, or its row would stop
    // at the reading stage.
    const Case cases[] = {
        {{},
         "Missing required path argument",
         "Usage: LIPSYNC(path$) or LIPSYNC(path$, sensitivity)"},
        {{S("missing.wav")},
         "Failed to read audio file: Cannot read 'missing.wav'",
         "Provide a path to a WAV or MP3 file"},
        {{S("notes.txt")}, "Failed to detect audio format: ", "Supported formats: WAV, MP3"},
    };
    for (const Case& c : cases) {
        // The sink keeps the reports of earlier rows, so a row is judged by the growth of the
        // count: exactly one more.
        const std::size_t before = sink->reports().size();
        EXPECT_EQ(shown(run("LIPSYNC", c.args)), "ARRAY []");
        const auto reports = sink->reports();
        ASSERT_EQ(reports.size(), before + 1) << c.message_start;
        EXPECT_EQ(reports.back().keyword, std::optional<std::string>("LIPSYNC"));
        // Just the start of the message is compared, which leaves the detail after it free to
        // vary.
        EXPECT_EQ(reports.back().message.substr(0, c.message_start.size()), c.message_start);
        EXPECT_EQ(reports.back().hint, std::optional<std::string>(c.hint));
    }
}

// The fixture sets no audio channel in its options, so there is nobody to ask. That counts as
// silence, not as an error.
TEST_F(AudioBuiltins, WithoutAnAudioBusTheMusicQueriesAnswerZero) {
    EXPECT_EQ(shown(run("MUSICPLAYING", {})), "INTEGER 0");
    EXPECT_EQ(shown(run("MUSICPOSITION", {})), "INTEGER 0");
    EXPECT_EQ(shown(run("MUSICLENGTH", {S("theme")})), "INTEGER 0");
    EXPECT_TRUE(sink->reports().empty());
}

// The queries ask the engine about the song that plays; an answer it cannot give is 0, and
// never an error of the program's.
TEST(AudioBuiltinsWithAnEngine, MusicQueriesAnswerWhatTheEngineSays) {
    auto channel = std::make_shared<RecordingAudioChannel>();
    auto sink = std::make_shared<RecordingSystemSink>();
    InterpreterOptions options;
    options.system = sink;
    options.audio_channel = channel;
    std::shared_ptr<Interpreter> interpreter = Interpreter::create(std::move(options));
    // An unknown name comes back as text that matches no expected answer, so a missing builtin
    // shows up as a failed comparison.
    const auto run = [&](std::string_view name, std::vector<Value> args) {
        for (const BuiltinBinding& b : audio_builtin_bodies())
            if (b.name == name) return shown(b.body(*interpreter, std::move(args)));
        return std::string("no ") + std::string(name);
    };
    // Six answers for the six queries below, in the same order. The fifth is an engine error and
    // the sixth an answer of the wrong kind for a length query; both must come out as 0.
    channel->answer_next({aev::MusicPlayingState{true}, aev::MusicPosition{12},
                          aev::MusicLength{"Theme", 40}, aev::MusicPlayingState{false},
                          aev::Error{"Instrument bank not initialized"},
                          aev::MmlPlayingState{true}});
    EXPECT_EQ(run("MUSICPLAYING", {}), "INTEGER 1");
    EXPECT_EQ(run("MUSICPOSITION", {}), "INTEGER 12");
    EXPECT_EQ(run("MUSICLENGTH", {S("Theme")}), "INTEGER 40");
    EXPECT_EQ(run("MUSICPLAYING", {}), "INTEGER 0");
    EXPECT_EQ(run("MUSICPOSITION", {}), "INTEGER 0");
    // The song argument need not be a string: 7 is sent to the engine as \"7\", as the request
    // list below shows.
    EXPECT_EQ(run("MUSICLENGTH", {I(7)}), "INTEGER 0");
    // The first query announced the bus; each asked once, the song by its display text.
    EXPECT_EQ(channel->take(), (std::vector<std::string>{
                                   "Initialize", "QueryMusicPlaying", "QueryMusicPosition",
                                   "QueryMusicLength { song_name: \"Theme\" }", "QueryMusicPlaying",
                                   "QueryMusicPosition", "QueryMusicLength { song_name: \"7\" }"}));
    // The engine's error answer was turned into 0 without reaching the program's error reports.
    EXPECT_TRUE(sink->reports().empty());
}

}  // namespace
}  // namespace velto::core::testing
