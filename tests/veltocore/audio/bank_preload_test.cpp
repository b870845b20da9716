// The instrument bank's sample preload at the bus's first use: its log lines byte for byte and
// the commands the engine receives, for banks with shared, missing, failing and unreadable
// samples, odd instrument keys, and texts the strict reader refuses.
#include "veltocore/audio/bank_preload.hpp"

#include <gtest/gtest.h>

#include "../files/temp_folder.hpp"
#include "recording_audio_channel.hpp"
#include "veltoaudio/synth/instrument_bank.hpp"
#include "veltobase/log.hpp"
#include "veltocore/audio/audio_bus.hpp"
#include "veltocore/files/sandbox_file_access.hpp"

namespace velto::core::testing {
namespace {

using Strings = std::vector<std::string>;

// The middle of a skip line, between the layer number and the quoted sample name. Log texts are
// compared byte for byte, so the dash and both outer blanks count.
constexpr std::string_view kSkip = " \u2014 WAV ";
// Start of the warning by which preload_lines() tells refusals from other lines. If the bus words
// it differently, refusals land among the ordinary lines and the log comparisons fail.
constexpr std::string_view kRefused = "[AudioBus] Warning: instruments.vbi was refused: ";

// The captured lines, with the warning about a bank the engine would refuse kept apart: most
// banks here hold only what the preload reads, which the engine's reader refuses.
Strings preload_lines(log::Capture& capture, Strings* refusals = nullptr) {
    // Taking the lines also empties the capture. Refusals go to the second argument, or are
    // dropped when it is null, and the order within each group is kept.
    Strings lines;
    for (const log::CapturedLine& line : capture.take()) {
        EXPECT_EQ(line.stream, log::Stream::err);
        if (!line.text.starts_with(kRefused))
            lines.push_back(line.text);
        else if (refusals != nullptr)
            refusals->push_back(line.text);
    }
    return lines;
}

// One bank with all that its first use must cause. Loads beyond the prepared answers succeed, so
// an empty list means that every sample found on disk loads.
struct PreloadCase {
    std::string name;
    std::string bank;               // the text of instruments.vbi
    Strings samples;                // sample files that exist
    std::vector<AudioEvent> loads;  // the engine's answers to the first loads
    Strings log;                    // after "[AudioBus] ", each line ended by "\n"
    Strings commands;               // between Initialize and LoadInstrumentBank
};

// Fixture for a bus on a temporary game folder. Files, channel and folder last for the whole test,
// so in a test with several banks a sample written for one case still exists in the next; a case
// about a missing file needs a name that no earlier case wrote.
class BankPreload : public ::testing::Test {
  protected:
    // Starts a bus on the game folder and returns what it logged and sent; the bank text must
    // arrive unchanged and last.
    std::pair<Strings, Strings> start(const PreloadCase& c) {
        // The bank and its samples must be on disk before ensure_initialized(), since the bus
        // reads them during that call.
        write_file(game / "instruments.vbi", c.bank);
        for (const std::string& sample : c.samples) write_file(game / sample, sample);
        channel->answer_next(c.loads);
        // Opened before the bus exists, so that no line of the first use escapes it.
        log::Capture capture;
        // A new bus for each start, because the preload belongs to a bus's first use. The channel
        // is shared, and its record is emptied when the commands are taken.
        AudioBus bus(channel, files);
        EXPECT_TRUE(bus.ensure_initialized().ok());
        // Without this, the warning of an earlier start would be counted with the present one.
        refusals.clear();
        Strings logged = preload_lines(capture, &refusals);
        return {logged, commands_between_initialize_and_bank(c.bank)};
    }

    // Checks the frame of a first use, Initialize at the front and the unchanged bank at the end,
    // and returns what lies between as text. An expected empty list therefore still means that the
    // bank was sent.
    Strings commands_between_initialize_and_bank(const std::string& bank) {
        std::vector<AudioCommand> sent = channel->take_commands();
        EXPECT_GE(sent.size(), 2u);
        // The expectation above does not stop the function, so this return keeps front() and
        // back() from being applied to a list too short for them.
        if (sent.size() < 2) return {};
        EXPECT_TRUE(std::holds_alternative<audioproto::Initialize>(sent.front()));
        const auto* last = std::get_if<audioproto::LoadInstrumentBank>(&sent.back());
        EXPECT_TRUE(last && last->json == bank);
        Strings out;
        // Leaves out the first and the last command: of four sent, indexes 1 and 2 are returned.
        for (std::size_t i = 1; i + 1 < sent.size(); ++i) {
            // Loads by handle: their data is the file's Base64.
            if (const auto* load = std::get_if<audioproto::LoadAudioData>(&sent[i]))
                out.push_back("LoadAudioData " + load->name);
            else
                out.push_back(debug_text(sent[i]));
        }
        return out;
    }

    // Asks the file access itself for its message, so the expected logs do not depend on the
    // system's wording. The path must be one that cannot be read, as the result is taken for an
    // error unchecked.
    std::string read_error(std::string_view path) { return files->read_bytes(path).error(); }

    TempFolder game;
    Strings refusals;  // of the last start
    // Must stay declared after game: members are initialised in the order of declaration, and this
    // one needs the folder's path.
    std::shared_ptr<FileAccess> files = std::make_shared<SandboxFileAccess>(game.path());
    std::shared_ptr<RecordingAudioChannel> channel = std::make_shared<RecordingAudioChannel>();
};

// Adds what the log puts around each line, so "preload: 0 ..." becomes "[AudioBus] preload: 0 ..."
// with a line feed at its end.
Strings tagged(const Strings& lines) {
    Strings out;
    for (const std::string& line : lines) out.push_back("[AudioBus] " + line + "\n");
    return out;
}

// The debug text of a bind command as the preload sends it. The layer is always given, so layer 0
// reads Some(0) and differs from the None of a SETINSTRUMENTWAV without a layer.
std::string bind(std::uint32_t instrument, int layer, std::string_view path, int base_note,
                 std::string_view loop = "None") {
    return "SetInstrumentWav { instrument: " + std::to_string(instrument) + ", wav_handle: \"" +
           std::string(path) + "\", layer: Some(" + std::to_string(layer) +
           "), base_note: " + std::to_string(base_note) + ", loop: " + std::string(loop) + " }";
}

TEST_F(BankPreload, LogsAndCommandsOfEachKindOfBank) {
    // The log has a fixed order: one line for each distinct sample, the count, then one line for
    // each bind or skip. A sample shared by two layers is loaded once and bound twice, giving "2
    // sample-layer(s), 1 unique". A failed load does not end the preload; it only turns the binds
    // of that sample into skips. In the array form values stand by position: an instrument holds
    // its layers, a layer its sample, and a sample its path, base note and loop points.
    const std::vector<PreloadCase> cases = {
        {"two instruments share one sample",
         R"({"name": "kit", "instruments": {
               "1": {"layers": [{"wave": "sine", "sample": {"wavPath": "a.wav"}}]},
               "2": {"layers": [{"wave": "sine"},
                                {"sample": {"wavPath": "a.wav", "baseNote": 200,
                                            "loopPoints": [10, 4294967295]}}]}}})",
         {"a.wav"},
         {},
         {"LOADWAV \"a.wav\" -> handle \"a.wav\" OK", "preload: 2 sample-layer(s), 1 unique WAV(s)",
          "SETINSTRUMENTWAV 1, layer 0, \"a.wav\", basenote=69 OK",
          "SETINSTRUMENTWAV 2, layer 1, \"a.wav\", basenote=200 OK"},
         {"LoadAudioData a.wav", bind(1, 0, "a.wav", 69),
          bind(2, 1, "a.wav", 200, "Some(LoopPoints { loop_start: 10, loop_end: 4294967295 })")}},
        {"a sample the engine refuses is skipped, the others bound",
         R"({"instruments": {"5": {"layers": [{"sample": {"wavPath": "bad.wav"}},
                                              {"sample": {"wavPath": "b.wav", "baseNote": 60}}]}}})",
         {"bad.wav", "b.wav"},
         {aev::SoundLoadError{"bad.wav", "Audio not available"}},
         {"LOADWAV \"bad.wav\" FAILED: Audio not available",
          "LOADWAV \"b.wav\" -> handle \"b.wav\" OK", "preload: 2 sample-layer(s), 2 unique WAV(s)",
          "skipping SETINSTRUMENTWAV 5, layer 0" + std::string(kSkip) + "\"bad.wav\" not loaded",
          "SETINSTRUMENTWAV 5, layer 1, \"b.wav\", basenote=60 OK"},
         {"LoadAudioData bad.wav", "LoadAudioData b.wav", bind(5, 1, "b.wav", 60)}},
        {"a missing sample is read, not sent",
         R"({"instruments": {"9": {"layers": [{"sample": {"wavPath": "sub/missing.wav"}}]}}})",
         {},
         {},
         {"LOADWAV \"sub/missing.wav\" FAILED: Failed to read audio file 'sub/missing.wav': " +
              read_error("sub/missing.wav"),
          "preload: 1 sample-layer(s), 1 unique WAV(s)",
          "skipping SETINSTRUMENTWAV 9, layer 0" + std::string(kSkip) +
              "\"sub/missing.wav\" not loaded"},
         {}},
        {"layers without a sample keep their index",
         R"({"instruments": {"3": {"layers": [{"sample": null}, {"sample": {"wavPath": ""}},
                                              {"sample": {}}, {"other": 1},
                                              {"sample": {"wavPath": "a.wav"}}]}}})",
         {"a.wav"},
         {},
         {"LOADWAV \"a.wav\" -> handle \"a.wav\" OK", "preload: 1 sample-layer(s), 1 unique WAV(s)",
          "SETINSTRUMENTWAV 3, layer 4, \"a.wav\", basenote=69 OK"},
         {"LoadAudioData a.wav", bind(3, 4, "a.wav", 69)}},
        {"no sampled layer at all",
         R"({"instruments": {"1": {"layers": [{"wave": "square"}]}, "2": {}}})",
         {},
         {},
         {"preload: 0 sample-layer(s), 0 unique WAV(s)"},
         {}},
        {"an empty root", "{}", {}, {}, {"preload: 0 sample-layer(s), 0 unique WAV(s)"}, {}},
        // Keys are visited in byte order; only decimal numbers that fit 32 bits are bound.
        {"odd instrument keys are loaded but not bound",
         R"({"instruments": {"07": {"layers": [{"sample": {"wavPath": "k07.wav"}}]},
                             "+7": {"layers": [{"sample": {"wavPath": "kplus.wav"}}]},
                             "x": {"layers": [{"sample": {"wavPath": "kx.wav"}}]},
                             "-1": {"layers": [{"sample": {"wavPath": "kminus.wav"}}]},
                             "+": {"layers": [{"sample": {"wavPath": "ksign.wav"}}]},
                             "": {"layers": [{"sample": {"wavPath": "kempty.wav"}}]},
                             "4294967295": {"layers": [{"sample": {"wavPath": "kmax.wav"}}]},
                             "4294967296": {"layers": [{"sample": {"wavPath": "kbig.wav"}}]}}})",
         {"k07.wav", "kplus.wav", "kx.wav", "kminus.wav", "ksign.wav", "kempty.wav", "kmax.wav",
          "kbig.wav"},
         {},
         {"LOADWAV \"kempty.wav\" -> handle \"kempty.wav\" OK",
          "LOADWAV \"ksign.wav\" -> handle \"ksign.wav\" OK",
          "LOADWAV \"kplus.wav\" -> handle \"kplus.wav\" OK",
          "LOADWAV \"kminus.wav\" -> handle \"kminus.wav\" OK",
          "LOADWAV \"k07.wav\" -> handle \"k07.wav\" OK",
          "LOADWAV \"kmax.wav\" -> handle \"kmax.wav\" OK",
          "LOADWAV \"kbig.wav\" -> handle \"kbig.wav\" OK",
          "LOADWAV \"kx.wav\" -> handle \"kx.wav\" OK",
          "preload: 8 sample-layer(s), 8 unique WAV(s)",
          "SETINSTRUMENTWAV 7, layer 0, \"kplus.wav\", basenote=69 OK",
          "SETINSTRUMENTWAV 7, layer 0, \"k07.wav\", basenote=69 OK",
          "SETINSTRUMENTWAV 4294967295, layer 0, \"kmax.wav\", basenote=69 OK"},
         {"LoadAudioData kempty.wav", "LoadAudioData ksign.wav", "LoadAudioData kplus.wav",
          "LoadAudioData kminus.wav", "LoadAudioData k07.wav", "LoadAudioData kmax.wav",
          "LoadAudioData kbig.wav", "LoadAudioData kx.wav", bind(7, 0, "kplus.wav", 69),
          bind(7, 0, "k07.wav", 69), bind(4294967295u, 0, "kmax.wav", 69)}},
        {"the array form of every record",
         R"({"instruments": {"4": [[[null], [["a.wav", 62, [1, 2]]], [["a.wav"]]]]}})",
         {"a.wav"},
         {},
         {"LOADWAV \"a.wav\" -> handle \"a.wav\" OK", "preload: 2 sample-layer(s), 1 unique WAV(s)",
          "SETINSTRUMENTWAV 4, layer 1, \"a.wav\", basenote=62 OK",
          "SETINSTRUMENTWAV 4, layer 2, \"a.wav\", basenote=69 OK"},
         {"LoadAudioData a.wav",
          bind(4, 1, "a.wav", 62, "Some(LoopPoints { loop_start: 1, loop_end: 2 })"),
          bind(4, 2, "a.wav", 69)}},
        {"a repeated instrument key keeps the later value",
         R"({"instruments": {"1": {"layers": [{"sample": {"wavPath": "old.wav"}}]},
                             "1": {"layers": [{"sample": {"wavPath": "a.wav"}}]}}})",
         {"a.wav"},
         {},
         {"LOADWAV \"a.wav\" -> handle \"a.wav\" OK", "preload: 1 sample-layer(s), 1 unique WAV(s)",
          "SETINSTRUMENTWAV 1, layer 0, \"a.wav\", basenote=69 OK"},
         {"LoadAudioData a.wav", bind(1, 0, "a.wav", 69)}},
    };
    for (const PreloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper's own checks of Initialize and the bank run for each case as well, so a
        // failure reported there belongs to the case named by the trace.
        const auto [logged, commands] = start(c);
        EXPECT_EQ(logged, tagged(c.log));
        EXPECT_EQ(commands, c.commands);
    }
}

// A text the strict reader refuses is logged; only the bank itself is sent, for the engine's
// own reader to judge.
TEST_F(BankPreload, ARefusedTextLoadsNothingButStillSendsTheBank) {
    // The positions are part of the expected text. In the first bank the second line begins with
    // twelve blanks inside the raw string, so the repeated key ends at column 21; indenting that
    // line differently changes the message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"instruments": {"1": {"layers": [{"sample": {"wavPath": "a.wav",
            "wavPath": "b.wav"}}]}}})",
         "duplicate field `wavPath` at line 2 column 21"},
        {R"({"instruments": {"1": {"layers": [{"sample": {"baseNote": 256}}]}}})",
         "invalid value: integer `256`, expected u8 at line 1 column 62"},
        {R"({"instruments": {"1": {"layers": [{"sample": {"loopPoints": [1, -2]}}]}}})",
         "invalid value: integer `-2`, expected u32 at line 1 column 67"},
        {R"({"instruments": {"1": {"layers": [{"sample": {"loopPoints": [1]}}]}}})",
         "invalid length 1, expected an array of length 2 at line 1 column 63"},
        {R"({"instruments": {"1": {"layers": [{"sample": "a.wav"}]}}})",
         "invalid type: string \"a.wav\", expected struct SampleShape at line 1 column 52"},
        {R"({"instruments": []})", "invalid type: sequence, expected a map at line 1 column 17"},
        {R"({"instruments": {}} trailing)",
         "syntax error while parsing value - invalid literal; expected end of input at line 1 "
         "column 23"},
        {"",
         "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
         "literal at line 1 column 0"},
    };
    for (const auto& [bank, error] : cases) {
        SCOPED_TRACE(bank);
        // The sample is present and loadable, so when no load is sent, the cause is the refused
        // text and not a missing file.
        write_file(game / "a.wav", "a");
        const auto [logged, commands] = start({"", bank, {}, {}, {}, {}});
        EXPECT_EQ(logged,
                  tagged({"preload_bank_sample_wavs: JSON parse failed (no autoload): " + error}));
        // Empty between Initialize and the bank; start() has already checked that the bank itself
        // went out unchanged, even when its text is empty.
        EXPECT_EQ(commands, Strings{});
    }
}

// The engine reads the bank strictly and keeps its built-in instruments when it refuses it; the
// preload says so in one warning that names the file and the reason, and still sends the bank.
TEST_F(BankPreload, ABankTheEngineRefusesIsNamedInOneWarning) {
    // A complete instrument whose wave name is the placeholder WAVE. It must be complete, or the
    // engine's reader would refuse it for another reason than the wave.
    const std::string piano = R"({"name": "Piano", "layers": [{"wave": "WAVE", "volume": 1.0,
        "detune": 0, "octave": 0}], "envelope": {"attack": 0.01, "decay": 0.1, "sustain": 0.8,
        "release": 0.2}})";
    // Works on a copy, so the template serves both cases. The search is case-sensitive and
    // therefore passes over the key "wave" and finds the placeholder.
    const auto bank_with = [&](const std::string& wave) {
        std::string instrument = piano;
        instrument.replace(instrument.find("WAVE"), 4, wave);
        return R"({"name": "kit", "instruments": {"70": )" + instrument + "}}";
    };
    // The two banks differ in one capital letter: "sine" is accepted, "Sine" is refused as an
    // unknown variant.
    const struct {
        std::string bank;
        std::string reason;  // empty: the engine takes the bank
    } cases[] = {
        {bank_with("sine"), ""},
        {bank_with("Sine"), "unknown variant `Sine`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        const auto [logged, commands] = start({"", c.bank, {}, {}, {}, {}});
        // The same for both banks: the preload looks for samples and does not judge the wave name,
        // so the refusal shows up only in the separate warning.
        EXPECT_EQ(logged, tagged({"preload: 0 sample-layer(s), 0 unique WAV(s)"}));
        EXPECT_EQ(commands, Strings{});
        if (c.reason.empty()) {
            EXPECT_EQ(refusals, Strings{});
            continue;
        }
        // Exactly one warning, and an ASSERT because the lines below index it. The reason is
        // searched for inside the text, while the ending is compared exactly.
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].find(c.reason), std::string::npos) << refusals[0];
        EXPECT_TRUE(refusals[0].ends_with("; the built-in instruments play instead\n"))
            << refusals[0];
    }
}

TEST_F(BankPreload, AnUnreadableBankIsAWarningAndSendsNothing) {
    // The bytes FF and FE never occur in UTF-8, so reading the file as text fails although the
    // file exists.
    write_file(game / "instruments.vbi", "\xff\xfe not UTF-8");
    // Fetched by the same read the bus needs, so the expected warning carries the true reason.
    const std::string read_error = files->read_text("instruments.vbi").error();
    log::Capture capture;
    AudioBus bus(channel, files);
    // An ordinary command triggers the first use here. It must succeed, which shows that a bank
    // that cannot be read does not block the sound itself.
    ASSERT_TRUE(bus.beep().ok());
    // Taken straight from the capture and not through preload_lines(), so the count covers
    // everything that was logged.
    const auto lines = capture.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "[AudioBus] Warning: Failed to load instruments.vbi: Failed to read instrument bank "
              "file 'instruments.vbi': " +
                  read_error + "\n");
    // No LoadInstrumentBank lies between the two: without readable text there is nothing to send.
    EXPECT_EQ(channel->take_kinds(), (Strings{"Initialize", "Beep"}));
}

// The channel closes while the sample loads: the bind fails, and so does the bank's send,
// which the first use only warns about.
TEST_F(BankPreload, AChannelThatClosesMidwayFailsTheBindAndTheBank) {
    write_file(game / "instruments.vbi",
               R"({"instruments": {"2": {"layers": [{"sample": {"wavPath": "a.wav"}}]}}})");
    write_file(game / "a.wav", "a");
    // A callback in place of a fixed event lets the channel close at the moment of the load. The
    // load is still answered with success, so the sample counts as loaded while each later send
    // fails.
    channel->answer_next([this](const AudioCommand&) -> AudioEvent {
        channel->close();
        return aev::SoundLoaded{"a.wav"};
    });
    log::Capture capture;
    AudioBus bus(channel, files);
    // Both failures, that of the bind and that of the bank, are only logged; the first use itself
    // still returns success.
    EXPECT_TRUE(bus.ensure_initialized().ok());
    EXPECT_EQ(preload_lines(capture),
              tagged({"LOADWAV \"a.wav\" -> handle \"a.wav\" OK",
                      "preload: 1 sample-layer(s), 1 unique WAV(s)",
                      "SETINSTRUMENTWAV 2, layer 0, \"a.wav\" FAILED: AudioChannel send failed: "
                      "channel closed",
                      "Warning: Failed to load instruments.vbi: AudioChannel send failed: channel "
                      "closed"}));
    EXPECT_TRUE(bus.is_initialized());
    // The loaded state rests on the engine's answer to the load, so the failed bind after it does
    // not take the handle away.
    EXPECT_TRUE(bus.is_sound_loaded("a.wav"));
}

// The preload binds by the engine's own reading of instrument keys.
TEST(InstrumentNumber, DecimalDigitsWithAnOptionalPlusThatFit32Bits) {
    // 4294967295 is the largest 32-bit value and 4294967296 the first that is refused. The last
    // entry exceeds even 64 bits, so a reader that let its sum wrap around could return a number
    // for it. One plus sign is allowed, but it needs a digit after it; blanks and prefixes such as
    // 0x are not skipped.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"7", 7},
        {"07", 7},
        {"+7", 7},
        {"0", 0},
        {"4294967295", 4294967295u},
        {"", {}},
        {"+", {}},
        {"-1", {}},
        {"x", {}},
        {"4294967296", {}},
        {"7 ", {}},
        {"++7", {}},
        {"0x7", {}},
        {"99999999999999999999", {}},
    };
    for (const auto& [key, number] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(audio::instrument_number(key), number);
    }
}

}  // namespace
}  // namespace velto::core::testing
