// The audio engine over a recording backend and a manual clock: what each command answers and
// asks of the mixer, lazily made parts, cues, completions, fades, music clips, master volume,
// chunks freed once unused, and the order of Shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "veltoaudio/engine/mixer_audio_engine.hpp"
#include "veltoaudio/testing/fake_audio_backend.hpp"
#include "veltoaudio/testing/manual_audio_clock.hpp"
#include "veltocache/base64.hpp"
#include "veltocache/content_key.hpp"
#include "wav_samples.hpp"

namespace velto::audio {
namespace {

namespace ap = audioproto;
namespace ev = audioproto::event;
using std::chrono::milliseconds;

// An event's debug text made compact: `Kind{field=value, ...}`, texts unquoted.
std::string compact(const AudioEvent& event) {
    // A name counts as a field only right after an opening brace or a comma and a space. In `Error
    // { message: "Invalid note: X4" }` the colon after `message` becomes `=`, while the one after
    // `note` follows a plain word and stays. The regex is static, so it is built once for all
    // calls.
    static const std::regex field(R"(([{,] )(\w+): )");
    std::string text = std::regex_replace(ap::render_event(event), field, "$1$2=");
    // The braces are tightened only after the fields are rewritten, because the field pattern
    // needs the space behind the brace. With the steps swapped, the first field of an event would
    // keep its colon.
    text = std::regex_replace(text, std::regex(R"( \{ )"), "{");
    text = std::regex_replace(text, std::regex(R"(\{ )"), "{");
    text = std::regex_replace(text, std::regex(R"( \})"), "}");
    // Every quote goes, also those inside a message, so the expected texts need no escaping. In
    // return, no test here can notice a change in quoting.
    std::erase(text, '"');
    return text;
}

// An absent reply becomes the word `none`, so that silence and events can be compared, and shown
// on failure, as plain text.
std::string text_of(const std::optional<AudioEvent>& event) {
    return event ? compact(*event) : "none";
}

std::vector<std::string> texts_of(const std::vector<AudioEvent>& events) {
    std::vector<std::string> out;
    for (const AudioEvent& event : events) out.push_back(compact(event));
    return out;
}

// The track in song_bank plays instrument 1, so loading this definition into slot 1 has to change
// the samples a song is rendered to.
constexpr const char* kSquareLead =
    R"({"name": "x", "layers": [{"wave": "square", "volume": 1, "detune": 0, "octave": 0}],
        "envelope": {"attack": 0.01, "decay": 0.1, "sustain": 0.7, "release": 0.2}})";

// A small song: one track of two quarter notes.
std::string song_bank(const std::string& key, bool loop) {
    // The key is pasted into the JSON without escaping, so it must hold no quotes or backslashes.
    // The two quarter notes make the song 8 ticks long, the number that QueryMusicLength is
    // expected to give.
    return R"({"songs": {")" + key + R"(": {"name": "n", "loop": )" + (loop ? "true" : "false") +
           R"(, "patterns": {"P": {"tracks": [{"channel": 1, "instrument": 1, "volume": 70,
           "notes": "C D"}]}}, "arrangement": [{"pattern": "P"}]}}})";
}

// Every test gets a fresh engine, backend and clock. Chunk handles and channels therefore count
// from 0 in each, which the exact call texts rely on: a further load or play early in a test
// shifts the numbers expected after it.
class EngineTest : public ::testing::Test {
  protected:
    // The checks are EXPECT, since ASSERT returns from the enclosing function and does not compile
    // in a constructor. Taking the calls at the end drops the record of opening the device, so a
    // test sees just what its own commands caused.
    EngineTest() {
        auto owned = std::make_unique<testing::FakeAudioBackend>();
        // The plain pointer is kept before ownership moves into the engine; afterwards it is the
        // fixture's one way to the backend.
        backend = owned.get();
        auto made = MixerAudioEngine::create(std::move(owned), clock);
        EXPECT_TRUE(made.ok());
        engine = std::move(made).value();
        (void)backend->take_calls();
    }

    std::optional<AudioEvent> run(AudioCommand command) {
        return engine->execute_command(std::move(command));
    }
    // Time moves first and the engine looks at it afterwards, so one step covers the whole span in
    // a single update. The result holds events alone; what the mixer was asked to do is read
    // through take_calls.
    std::vector<std::string> step(milliseconds dt) {
        clock->advance(dt);
        return texts_of(engine->update());
    }
    // A WAV clip loaded under the name from inline data.
    void load(const std::string& name, std::uint32_t frames = 64) {
        // The constant 0.25 gives a valid clip that is not silent. Its length does not decide when
        // a sound ends: in these tests a channel ends when finish is called on the backend.
        const std::vector<std::uint8_t> wav = testing::make_wav(std::vector<float>(frames, 0.25f));
        // A failed ASSERT leaves this helper only, and the calling test runs on. Each successful
        // load takes the next chunk handle, also when the name was loaded before.
        ASSERT_EQ(text_of(run(ap::LoadAudioData{name, cache::base64_encode(wav)})),
                  compact(ev::SoundLoaded{name}));
    }

    // The initializer runs before the constructor body, so the clock exists when the engine is
    // created. Members are destroyed in reverse order, so the engine goes before the fixture lets
    // go of the clock.
    std::shared_ptr<testing::ManualAudioClock> clock =
        std::make_shared<testing::ManualAudioClock>();
    // Owned by the engine, so it is valid only while the engine lives. The Shutdown command closes
    // the backend but does not destroy it, and its calls can still be read.
    testing::FakeAudioBackend* backend = nullptr;
    std::unique_ptr<MixerAudioEngine> engine;
};

// This test builds its own engine because the fixture has already thrown away the open call that
// is checked here.
TEST(EngineCreation, OpensTheDeviceAtCdRateWithThirtyTwoChannelsOrFailsWithItsText) {
    auto backend = std::make_unique<testing::FakeAudioBackend>();
    testing::FakeAudioBackend* seen = backend.get();
    auto engine = MixerAudioEngine::create(std::move(backend));
    ASSERT_TRUE(engine.ok());
    EXPECT_EQ(seen->calls, std::vector<std::string>{"open(44100, 32)"});

    auto refusing = std::make_unique<testing::FakeAudioBackend>();
    // A text in open_error makes opening fail, and create hands that text on unchanged, with no
    // prefix of its own.
    refusing->open_error = "Failed to open audio device: no device";
    auto failed = MixerAudioEngine::create(std::move(refusing));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Failed to open audio device: no device");
}

TEST_F(EngineTest, RepliesOfCommandsOnAFreshEngine) {
    // The rows run in order on one engine, so none may depend on a part built by an earlier one.
    // An unknown name is an error where a sound would have to start, as in a play or a fade-in;
    // stopping, unloading or fading it out has nothing to act on and stays silent. A hash without
    // data asks for the data through CacheMiss.
    const struct {
        AudioCommand command;
        std::optional<AudioEvent> reply;
    } cases[] = {
        {ap::LoadAudioData{.name = "a"}, ev::SoundLoadError{"a", "No audio data provided"}},
        {ap::LoadAudioData{.name = "a", .hash = "k1"}, ev::CacheMiss{"k1"}},
        {ap::LoadAudioData{.name = "a", .data = "not base64!"},
         ev::SoundLoadError{"a",
                            "Failed to decode base64 audio data: the text is not valid Base64"}},
        {ap::LoadWav{"/no/such/file.wav", "w"},
         ev::SoundLoadError{
             "w", "Failed to read audio file '/no/such/file.wav': No such file or directory"}},
        {ap::PlayWav{.name = "x", .volume = 1}, ev::Error{"Audio clip 'x' not found"}},
        {ap::PlayMp3{.name = "x", .volume = 1}, ev::Error{"Audio clip 'x' not found"}},
        {ap::FadeMp3{"x", "in", 1}, ev::Error{"Audio clip 'x' not found"}},
        {ap::FadeMp3{"x", "out", 1}, std::nullopt},
        {ap::StopWav{"x"}, std::nullopt},
        {ap::UnloadSound{"x"}, std::nullopt},
        {ap::SetSoundVolume{"x", 0.5f}, std::nullopt},
        {ap::QueryPlaying{"x"}, ev::PlayingState{"x", false}},
        {ap::QueryMmlPlaying{}, ev::MmlPlayingState{false}},
        {ap::QueryMusicPlaying{}, ev::MusicPlayingState{false}},
        {ap::QueryMusicPosition{}, ev::MusicPosition{0}},
        {ap::QueryMusicLength{"theme"}, ev::MusicLength{"theme", 0}},
        {ap::StopNote{"X4", 0}, std::nullopt},  // no synthesizer yet: the text is not read
        {ap::AllNotesOff{3}, std::nullopt},
        {ap::StopAllNotes{}, std::nullopt},
        {ap::SetSynthVolume{0.5f}, std::nullopt},
        {ap::SetMusicTrackState{{1}, {2}}, std::nullopt},
        {ap::Initialize{}, std::nullopt},
        {ap::StopMml{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_of(run(c.command)), text_of(c.reply)) << c.command.kind_name();
    // Checked after the whole table, because a part once made stays: any row that built it would
    // show up here.
    EXPECT_FALSE(engine->has_synthesizer()) << "none of them needs the synthesizer";
    EXPECT_FALSE(engine->has_note_player());
}

TEST_F(EngineTest, ErrorsOfNotesInstrumentsAndSongs) {
    // Row order matters. StopNote reads its text only once a synthesizer exists, and the PlayNote
    // rows before it see to that; on a fresh engine a bad note gets no answer. FadeMusic names an
    // unknown song here, which is reported ahead of the question whether it is playing.
    const struct {
        AudioCommand command;
        std::string reply_start;
    } cases[] = {
        {ap::PlayNote{.note = "X4", .velocity = 1}, "Error{message=Invalid note: X4}"},
        {ap::PlayNote{.note = "C4", .velocity = 1}, "none"},
        {ap::StopNote{"H2", 0}, "Error{message=Invalid note: H2}"},
        {ap::LoadInstrument{3, "{"}, "Error{message=Invalid instrument definition: "},
        {ap::LoadInstrumentBank{"[1"}, "Error{message=Invalid instrument bank file: "},
        {ap::LoadMusicBank{"{"}, "Error{message=Failed to parse music bank: "},
        {ap::PlayMusic{.song_name = "nope"}, "Error{message=Song 'nope' not found in music bank}"},
        {ap::FadeMusic{"nope", "out", 1}, "Error{message=Song 'nope' not found in music bank}"},
        {ap::SetInstrumentMode{"8bit"}, "none"},
    };
    // Only the start is compared, which leaves the parser's own wording after the colon open. The
    // streamed text is evaluated on failure alone, so a passing row runs its command once.
    for (const auto& c : cases)
        EXPECT_TRUE(text_of(run(c.command)).starts_with(c.reply_start))
            << c.command.kind_name() << ": " << text_of(run(c.command));
    EXPECT_TRUE(engine->has_synthesizer());
    EXPECT_FALSE(engine->bank()->bank.retro()) << "8bit changes nothing";
}

TEST_F(EngineTest, InstrumentModeIsReadWithoutRegardToCase) {
    // The expected setting goes on, off and on again, so each word has to change something and
    // none can pass on what the previous one left behind.
    for (const char* mode : {"RETRO", "Modern", "Retro"}) {
        (void)run(ap::SetInstrumentMode{mode});
        EXPECT_EQ(engine->bank()->bank.retro(), mode[0] != 'M') << mode;
    }
}

TEST_F(EngineTest, TimedNotesGoToTheTimerAndUntimedOnesSoundOn) {
    // A note may be given as a number, and a duration of 0 counts as untimed: nothing is queued to
    // end it.
    EXPECT_EQ(text_of(run(ap::PlayNote{.note = "61", .velocity = 1, .duration_ms = 0})), "none");
    EXPECT_EQ(engine->note_off_timer()->pending(), 0u);
    // With jumping on, a wait would move the clock to the due time by itself, and the note-off
    // could be gone before pending is read.
    clock->set_jump_on_wait(false);
    EXPECT_EQ(text_of(run(ap::PlayNote{.note = "C#4", .velocity = 1, .duration_ms = 250})), "none");
    EXPECT_EQ(engine->note_off_timer()->pending(), 1u);
}

TEST_F(EngineTest, InlineDataLoadsAsAClipAndASampleAndAHashThatDiffersAsksForTheData) {
    const std::vector<std::uint8_t> wav = testing::make_wav(std::vector<float>(32, 0.25f));
    // The key is taken from the decoded WAV bytes, not from the Base64 text or the data URL around
    // it.
    const std::string key = cache::content_key(wav);
    EXPECT_EQ(
        text_of(run(ap::LoadAudioData{"s", "data:audio/wav;base64," + cache::base64_encode(wav)})),
        "SoundLoaded{name=s}");
    // Handle 0 is a valid handle. The result is an optional, so absence is tested as an empty
    // optional and not as zero.
    EXPECT_EQ(engine->clip_handle("s"), 0u);
    ASSERT_TRUE(engine->has_synthesizer()) << "a WAV clip becomes an instrument sample";
    // No row carries data. As the name is loaded already, a request without a hash, or with the
    // matching one, succeeds from what is held; on a fresh engine the same bare request is an
    // error.
    const struct {
        std::optional<std::string> hash;
        std::string reply;
    } cases[] = {
        {std::nullopt, "SoundLoaded{name=s}"},
        {key, "SoundLoaded{name=s}"},
        {std::string(64, 'a'), "CacheMiss{hash=" + std::string(64, 'a') + "}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_of(run(ap::LoadAudioData{.name = "s", .hash = c.hash})), c.reply);

    backend->load_error = "Unrecognized audio format";
    EXPECT_EQ(text_of(run(ap::LoadAudioData{"t", cache::base64_encode(wav)})),
              "SoundLoadError{name=t, message=Failed to decode audio data: Unrecognized audio "
              "format}");
    // A refused load leaves no entry behind, so the name is still unknown.
    EXPECT_FALSE(engine->clip_handle("t"));
}

TEST_F(EngineTest, PlayingANameAgainStopsTheEarlierPlayAndMasterVolumeScalesLaterPlays) {
    // One load serves all three plays, so every play_chunk below names chunk 0.
    load("a");
    (void)backend->take_calls();
    EXPECT_EQ(text_of(run(ap::PlayWav{"a", 0.5f, 0.25f, 9.0f, false})), "none");
    EXPECT_EQ(text_of(run(ap::PlayWav{"a", 0.5f, 0.0f, 0.0f, true})), "none");
    // Master volume is clamped to the range 0 to 1: 2.0 is kept as 1.0 and -1.0 as 0.0.
    EXPECT_EQ(text_of(run(ap::SetMasterVolume{2.0f})), "none");
    EXPECT_EQ(engine->master_volume(), 1.0f);
    EXPECT_EQ(text_of(run(ap::SetMasterVolume{-1.0f})), "none");
    EXPECT_EQ(engine->master_volume(), 0.0f);
    (void)run(ap::SetMasterVolume{0.5f});
    (void)run(ap::PlayMp3{"a", 0.8f, false, {}});
    (void)run(ap::SetSoundVolume{"a", 0.5f});
    // The arguments of play_chunk are chunk, loops (0 plays once, -1 repeats), volume and pan,
    // followed by the channel given. The old channel is halted before the new play starts, also
    // when PlayMp3 follows PlayWav. With master volume 0.5, a play at 0.8 reaches the mixer as
    // 0.400 and a sound volume of 0.5 as 0.250.
    EXPECT_EQ(backend->take_calls(),
              (std::vector<std::string>{
                  "play_chunk(0, 0, 0.500, 0.250) -> 0", "halt_channel(0)",
                  "play_chunk(0, -1, 0.500, 0.000) -> 1", "set_volume_all(1.000)",
                  "set_volume_all(0.000)", "set_volume_all(0.500)", "halt_channel(1)",
                  "play_chunk(0, 0, 0.400, 0.000) -> 2", "set_channel_volume(2, 0.250)"}));
    EXPECT_EQ(engine->playing_names(), std::vector<std::string>{"a"});
}

TEST_F(EngineTest, StopWithoutANameHaltsEverySoundAndUnloadHaltsThenForgetsTheClip) {
    load("a");
    load("b");
    (void)run(ap::PlayWav{.name = "a", .volume = 1});
    (void)run(ap::PlayWav{.name = "b", .volume = 1});
    (void)backend->take_calls();
    (void)run(ap::StopMp3{});
    EXPECT_TRUE(engine->playing_names().empty());
    (void)run(ap::PlayWav{.name = "a", .volume = 1});
    (void)run(ap::UnloadSound{"a"});
    // The channel is halted before its chunk is freed, so the mixer never holds a freed chunk. The
    // first entry stops both sounds in one call and frees nothing, which is why `a` can be played
    // again right after it.
    EXPECT_EQ(backend->take_calls(),
              (std::vector<std::string>{"halt_all", "play_chunk(0, 0, 1.000, 0.000) -> 2",
                                        "halt_channel(2)", "free_chunk(0)"}));
    EXPECT_EQ(text_of(run(ap::PlayWav{.name = "a", .volume = 1})),
              "Error{message=Audio clip 'a' not found}");
    // The backend's text is put behind the engine's own prefix as it is, so the words appear twice
    // when both begin alike.
    backend->play_error = "Failed to play audio: No free channels available";
    EXPECT_EQ(text_of(run(ap::PlayWav{.name = "b", .volume = 1})),
              "Error{message=Failed to play audio: Failed to play audio: No free channels "
              "available}");
}

TEST_F(EngineTest, CuesAreReportedInOrderAsPlayTimeReachesThemAlsoWhilePaused) {
    load("song");
    (void)run(ap::PlayMp3{"song", 1.0f, false, {2.0f, 0.5f, 2.5f}});
    // The cues were given out of order. At 0.6 s only 0.5 has been reached; the next step brings
    // the time to 2.6 s and passes 2.0 and 2.5 together, reported in ascending order.
    EXPECT_EQ(step(milliseconds(600)),
              std::vector<std::string>{"Mp3Cue{name=song, timestamp=0.5}"});
    (void)run(ap::PauseAll{});
    EXPECT_EQ(step(milliseconds(2000)),
              (std::vector<std::string>{"Mp3Cue{name=song, timestamp=2.0}",
                                        "Mp3Cue{name=song, timestamp=2.5}"}));
    // Each cue fires once. No completion comes either, since the backend has not finished the
    // channel.
    EXPECT_TRUE(step(milliseconds(5000)).empty());
}

TEST_F(EngineTest, ASoundThatEndsCompletesOnceAndALoopingOneNever) {
    load("once");
    load("loop");
    (void)run(ap::PlayWav{.name = "once", .volume = 1});
    (void)run(ap::PlayWav{.name = "loop", .volume = 1, .looping = true});
    EXPECT_EQ(text_of(run(ap::QueryPlaying{"once"})), "PlayingState{name=once, playing=true}");
    // Channels are given in play order: 0 is `once`, 1 is `loop`.
    backend->finish(0);
    backend->finish(1);
    EXPECT_EQ(step(milliseconds(10)), std::vector<std::string>{"PlaybackComplete{name=once}"});
    EXPECT_TRUE(step(milliseconds(10)).empty());
    // A looping sound keeps its entry although its channel has ended, while QueryPlaying follows
    // the channel and answers false.
    EXPECT_EQ(engine->playing_names(), std::vector<std::string>{"loop"});
    EXPECT_EQ(text_of(run(ap::QueryPlaying{"loop"})), "PlayingState{name=loop, playing=false}");
}

TEST_F(EngineTest, FadeOutFallsLinearlyThenHaltsWithoutACompletion) {
    load("a");
    (void)run(ap::PlayWav{.name = "a", .volume = 0.8f});
    (void)run(ap::FadeMp3{"a", "out", 2.0f});
    (void)backend->take_calls();
    EXPECT_TRUE(step(milliseconds(500)).empty());
    EXPECT_TRUE(step(milliseconds(1000)).empty());
    EXPECT_TRUE(step(milliseconds(600)).empty());
    // The level is 0.8 times the share of the 2 s still left: 0.8 × 0.75 = 0.6 after 0.5 s and 0.8
    // × 0.25 = 0.2 after 1.5 s. At 2.1 s it is held at 0 instead of going negative, and the halt
    // follows in the same update.
    EXPECT_EQ(
        backend->take_calls(),
        (std::vector<std::string>{"set_channel_volume(0, 0.600)", "set_channel_volume(0, 0.200)",
                                  "set_channel_volume(0, 0.000)", "halt_channel(0)"}));
    EXPECT_TRUE(engine->playing_names().empty());
}

TEST_F(EngineTest, FadeInStartsASilentLoopOrTurnsAFadeOutAroundFromWhereItIs) {
    load("a");
    (void)run(ap::SetMasterVolume{0.5f});
    (void)backend->take_calls();
    (void)run(ap::FadeMp3{"a", "in", 1.0f});
    (void)step(milliseconds(1000));
    // The fade runs from 0 to 1 and master volume 0.5 is applied on top, which gives 0.500 at its
    // end.
    EXPECT_EQ(backend->take_calls(),
              (std::vector<std::string>{"play_chunk(0, -1, 0.000, 0.000) -> 0",
                                        "set_channel_volume(0, 0.500)"}));
    (void)run(ap::FadeMp3{"a", "out", 1.0f});
    (void)step(milliseconds(500));
    (void)run(ap::FadeMp3{"a", "in", 1.0f});
    (void)step(milliseconds(500));
    // Half-way through the fade-out the level is 0.5, sent as 0.250. The new fade-in climbs from
    // there to 1 in a second, so half a second later it is at 0.75, sent as 0.375. No play_chunk
    // appears, because the running sound is reused.
    EXPECT_EQ(backend->take_calls(), (std::vector<std::string>{"set_channel_volume(0, 0.250)",
                                                               "set_channel_volume(0, 0.375)"}));
}

TEST_F(EngineTest, AFadeWithoutLengthEndsAtTheFirstUpdateThatMoves) {
    // Zero, negative and not-a-number lengths must all behave alike: no change while no time has
    // passed, then silence and a halt after a single millisecond.
    for (const float duration : {0.0f, -3.0f, std::nanf("")}) {
        load("a");
        (void)run(ap::PlayWav{.name = "a", .volume = 1});
        (void)run(ap::FadeMp3{"a", "out", duration});
        (void)backend->take_calls();
        (void)step(milliseconds(0));
        EXPECT_EQ(backend->take_calls(), std::vector<std::string>{"set_channel_volume(0, 1.000)"})
            << duration;
        (void)step(milliseconds(1));
        const std::vector<std::string> calls = backend->take_calls();
        // This has to be an ASSERT, as the next line indexes into the list.
        ASSERT_EQ(calls.size(), 2u) << duration;
        EXPECT_EQ(calls[0], "set_channel_volume(0, 0.000)");
        EXPECT_TRUE(engine->playing_names().empty()) << duration;
        // The expected texts name channel 0, so the backend's counter is set back for the next
        // round.
        backend->next_channel = 0;
    }
}

TEST_F(EngineTest, AChunkBehindAReplacedClipIsFreedOnlyOnceItsSoundHasStopped) {
    load("a");
    (void)run(ap::PlayWav{.name = "a", .volume = 1, .looping = true});
    // The name now points to chunk 1, but chunk 0 is still sounding and must outlive its entry.
    load("a");
    EXPECT_EQ(engine->clip_handle("a"), 1u);
    EXPECT_TRUE(backend->chunks.contains(0)) << "still playing";
    (void)backend->take_calls();
    (void)run(ap::StopWav{"a"});
    EXPECT_EQ(backend->take_calls(),
              (std::vector<std::string>{"halt_channel(0)", "free_chunk(0)"}));
    load("a");
    // Chunk 1 was never played, so it is freed at once, though only after its replacement has
    // loaded.
    EXPECT_EQ(backend->take_calls(),
              (std::vector<std::string>{"load_chunk -> 2", "free_chunk(1)"}));
}

TEST_F(EngineTest, SongsRenderIntoTwoClipsAndPlayOneAtATimeThroughPlayMusic) {
    EXPECT_EQ(text_of(run(ap::LoadMusicBank{song_bank("theme", true)})), "none");
    EXPECT_EQ(text_of(run(ap::LoadMusicBank{song_bank("Other", false)})), "none");
    // Names are stored in upper case, so a song is found however it is spelled. The second bank
    // adds to the first instead of replacing it.
    EXPECT_EQ(engine->clip_names(),
              (std::vector<std::string>{"__music__OTHER__loop", "__music__OTHER__oneshot",
                                        "__music__THEME__loop", "__music__THEME__oneshot"}));
    (void)run(ap::PlayMusic{.song_name = "Theme"});
    EXPECT_EQ(engine->playing_names(), std::vector<std::string>{"__music__THEME__loop"});
    (void)run(ap::PlayMusic{.song_name = "THEME", .loop_override = false});
    // Without an override the bank's loop flag picks the clip; the override wins over it. Starting
    // a song stops the one before, even when only the variant differs.
    EXPECT_EQ(engine->playing_names(), std::vector<std::string>{"__music__THEME__oneshot"});
    (void)run(ap::PlayMusic{.song_name = "other"});
    EXPECT_EQ(engine->playing_names(), std::vector<std::string>{"__music__OTHER__oneshot"});
    (void)run(ap::FadeMusic{"theme", "in", 1.0f});
    EXPECT_EQ(engine->playing_names(),
              (std::vector<std::string>{"__music__OTHER__oneshot", "__music__THEME__loop"}))
        << "a fade-in lets both play";
    EXPECT_EQ(text_of(run(ap::QueryMusicLength{"theme"})),
              "MusicLength{song_name=theme, length_ticks=8}");
    (void)run(ap::StopMusic{});
    EXPECT_TRUE(engine->playing_names().empty());
    // A known song that is silent is an error here, whereas FadeMp3 out on a name that is not
    // playing answers nothing.
    EXPECT_EQ(text_of(run(ap::FadeMusic{"theme", "out", 1.0f})),
              "Error{message=FADEMUSIC OUT 'theme': song is not currently playing}");
}

TEST_F(EngineTest, MusicQueriesAnswerFromThePlayingSong) {
    (void)run(ap::LoadMusicBank{song_bank("theme", false)});
    (void)run(ap::PlayMusic{.song_name = "theme"});
    (void)step(milliseconds(400));
    EXPECT_EQ(text_of(run(ap::QueryMusicPlaying{})), "MusicPlayingState{playing=true}");
    EXPECT_EQ(text_of(run(ap::QueryMusicPosition{})), "MusicPosition{position_ticks=3}");
    (void)run(ap::PauseMusic{});
    (void)run(ap::ResumeMusic{});
    // The song was the first play, so it is on channel 0. Its completion carries the name of the
    // clip, not that of the song.
    backend->finish(0);
    EXPECT_EQ(step(milliseconds(10)),
              std::vector<std::string>{"PlaybackComplete{name=__music__THEME__oneshot}"});
    EXPECT_EQ(text_of(run(ap::QueryMusicPlaying{})), "MusicPlayingState{playing=false}");
    EXPECT_EQ(text_of(run(ap::QueryMusicPosition{})), "MusicPosition{position_ticks=0}");
}

TEST_F(EngineTest, NewInstrumentsRenderTheSongsAgainFreeingChunksNoSoundPlays) {
    (void)run(ap::LoadMusicBank{song_bank("theme", true)});
    (void)run(ap::PlayMusic{.song_name = "theme"});  // plays chunk 0, the looping clip
    // A copy, kept to compare with the looping clip rendered anew as chunk 2.
    const auto before = backend->chunks[0];
    (void)backend->take_calls();
    EXPECT_EQ(text_of(run(ap::LoadInstrument{1, kSquareLead})), "none");
    // The one-shot clip is idle, so its chunk 1 is freed before the new pair is loaded. Chunk 0 is
    // missing from the list because it is still playing.
    EXPECT_EQ(backend->take_calls(),
              (std::vector<std::string>{"free_chunk(1)", "load_chunk -> 2", "load_chunk -> 3"}));
    EXPECT_NE(backend->chunks[2], before) << "the song hears the new instrument";
    (void)run(ap::StopMusic{});
    EXPECT_FALSE(backend->chunks.contains(0)) << "freed once its sound stopped";
}

TEST_F(EngineTest, ForegroundPlayAnswersLaterAndBackgroundPlayListsItself) {
    // handle_command returns at once and only announces a reply; the reply itself is polled for
    // until the play has ended. The clock jumps on every wait, so the notes take no real time.
    AudioEngine::Outcome outcome = engine->handle_command(ap::PlayMml{"C D"});
    EXPECT_TRUE(outcome.reply_follows);
    EXPECT_FALSE(outcome.reply);
    std::optional<AudioEvent> reply;
    while (!(reply = engine->take_following_reply())) std::this_thread::yield();
    EXPECT_EQ(text_of(reply), "MmlComplete");
    // Taking the reply removes it, so a second call finds nothing.
    EXPECT_FALSE(engine->take_following_reply());

    // From here on waits no longer move the clock, which keeps the background play going until
    // StopMml ends it.
    clock->set_jump_on_wait(false);
    (void)run(ap::PlayMmlBackground{"C D E"});
    EXPECT_EQ(text_of(run(ap::QueryMmlPlaying{})), "MmlPlayingState{playing=true}");
    (void)run(ap::StopMml{});
    EXPECT_EQ(text_of(run(ap::QueryMmlPlaying{})), "MmlPlayingState{playing=false}");
}

TEST_F(EngineTest, ShutdownHaltsStopsAndClosesInOrderAndLaterCommandsStillAnswer) {
    load("a");
    (void)run(ap::PlayWav{.name = "a", .volume = 1});
    (void)run(ap::LoadMusicBank{song_bank("theme", true)});
    // The tune must still be playing when Shutdown arrives, so that stopping the note player is
    // really put to the test.
    clock->set_jump_on_wait(false);
    (void)run(ap::PlayMmlBackground{"T32 L1 C C C C"});
    (void)backend->take_calls();
    EXPECT_EQ(text_of(run(ap::Shutdown{})), "none");
    EXPECT_EQ(backend->take_calls(), (std::vector<std::string>{"halt_all", "close"}));
    EXPECT_TRUE(engine->playing_names().empty());
    EXPECT_FALSE(engine->note_player()->is_playing());
    // The sound `a` and the two clips of the song. As the entry for `a` remains, the later play
    // gets past the name lookup and fails in the closed backend, with a different error than an
    // unknown name would give.
    EXPECT_EQ(engine->clip_names().size(), 3u) << "clips keep their entries";
    EXPECT_EQ(text_of(run(ap::QueryPlaying{"a"})), "PlayingState{name=a, playing=false}");
    EXPECT_EQ(text_of(run(ap::PlayWav{.name = "a", .volume = 1})),
              "Error{message=Failed to play audio: Sound handle not found}");
}

// What the note commands leave in the mixer's next buffer: the engine's wiring to the
// synthesizer on its callback.
TEST(EngineNotes, CommandsReachTheSynthesizerOnTheMixersCallback) {
    const auto note = [](std::uint32_t instrument, std::uint8_t channel) {
        return ap::PlayNote{
            .note = "A4", .velocity = 0.8f, .instrument = instrument, .channel = channel};
    };
    // Each row runs on an engine of its own, so no note rings over into the next. An instrument
    // that does not exist is silent and gives no error, and AllNotesOff on channel 3 leaves the
    // note on channel 2 alone.
    const struct {
        const char* what;
        std::vector<AudioCommand> commands;
        bool sounds;
    } cases[] = {
        {"a held note", {note(0, 2)}, true},
        {"an instrument nobody has", {note(999, 2)}, false},
        {"all notes off on another channel", {note(0, 2), ap::AllNotesOff{3}}, true},
        {"every note stopped", {note(0, 2), ap::StopAllNotes{}}, false},
        {"the synthesizer's volume at 0", {note(0, 2), ap::SetSynthVolume{0}}, false},
        {"BEEP", {ap::Beep{}}, true},
        {"SOUND", {ap::PlaySound{440, 18.2}}, true},
    };
    for (const auto& c : cases) {
        auto clock = std::make_shared<testing::ManualAudioClock>();
        clock->set_jump_on_wait(false);  // timed note-offs stay due
        auto owned = std::make_unique<testing::FakeAudioBackend>();
        // The reference is bound before the move. Moving the unique_ptr does not move the object,
        // so it holds as long as the engine lives.
        testing::FakeAudioBackend& backend = *owned;
        auto engine = MixerAudioEngine::create(std::move(owned), clock);
        ASSERT_TRUE(engine.ok());
        for (const AudioCommand& command : c.commands)
            EXPECT_FALSE(engine.value()->execute_command(command)) << c.what;
        std::vector<std::int16_t> buffer(2048);
        // The test plays the part of the audio device here and asks for one buffer, which makes
        // the engine's callback fill it.
        backend.mix(buffer);
        // The projection compares magnitudes, but max returns the sample itself, which may be
        // negative; hence the second abs below. A peak above 100 counts as sound.
        const auto loudest =
            std::ranges::max(buffer, {}, [](std::int16_t s) { return std::abs(s); });
        EXPECT_EQ(std::abs(loudest) > 100, c.sounds) << c.what << ": loudest " << loudest;
    }
}

}  // namespace
}  // namespace velto::audio
