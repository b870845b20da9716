// The audio bus over a recording channel: the first-use order, sound files and their formats,
// the content-key protocol of loads with its single retry, the loaded handles, and what a closed
// channel leaves behind.
#include "veltocore/audio/audio_bus.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "../files/temp_folder.hpp"
#include "recording_audio_channel.hpp"
#include "veltocache/asset_cache.hpp"
#include "veltocache/base64.hpp"
#include "veltocache/content_key.hpp"
#include "veltocore/files/sandbox_file_access.hpp"

namespace velto::core::testing {
namespace {

using audioproto::AudioFormat;
using Strings = std::vector<std::string>;

// GoogleTest makes a new fixture for each test, so the folder, the channel and the bus start
// afresh every time.
class AudioBusTest : public ::testing::Test {
  protected:
    // These six bytes are no playable sound. The tests compare only the key and the data URL made
    // from them.
    AudioBusTest() { write_file(game / "a.wav", "RIFF-a"); }

    // The bus is made on the first call, which lets a test write files, close the channel or
    // insert cache keys beforehand. The check is not synchronised, so the first call must come
    // before other threads use it.
    AudioBus& bus() {
        if (!bus_) bus_.emplace(channel, std::make_shared<SandboxFileAccess>(game.path()));
        return *bus_;
    }
    // Initialize sent and taken, so that a test sees only its own commands.
    AudioBus& started_bus() {
        // EXPECT is used because an ASSERT macro returns without a value and so does not compile
        // in a function that returns a reference.
        EXPECT_TRUE(bus().ensure_initialized().ok());
        EXPECT_EQ(channel->take_kinds(), Strings{"Initialize"});
        return bus();
    }

    // Members are destroyed in reverse order, so the bus goes before the folder it reads from.
    TempFolder game;
    std::shared_ptr<RecordingAudioChannel> channel = std::make_shared<RecordingAudioChannel>();
    std::optional<AudioBus> bus_;
};

// The key is taken over the raw file bytes, not over the data URL, so neither the handle nor the
// MIME type affects it.
std::string key_of(std::string_view bytes) {
    return cache::content_key(bytes);
}

// For example, "audio/wav" and "abc" give data:audio/wav;base64,YWJj. The cast is needed because
// the encoder takes unsigned bytes.
std::string url_of(std::string_view mime, std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return "data:" + std::string(mime) + ";base64," + cache::base64_encode({data, bytes.size()});
}

// ---- first use

TEST_F(AudioBusTest, FirstUseSendsInitializeThenTheBankThenTheCommand) {
    // The bank must exist before the first command, because it is picked up only while the bus
    // starts. Its sample is loaded under its path as the handle, then bound to the instrument, and
    // only then does the bank itself follow.
    write_file(game / "instruments.vbi",
               R"({"instruments": {"3": {"layers": [{"sample": {"wavPath": "a.wav"}}]}}})");
    ASSERT_TRUE(bus().beep().ok());
    EXPECT_TRUE(bus().is_initialized());
    EXPECT_EQ(channel->take_kinds(), (Strings{"Initialize", "LoadAudioData", "SetInstrumentWav",
                                              "LoadInstrumentBank", "Beep"}));
    // The second beep sends nothing but itself, which shows that the start and the bank load
    // happen once.
    ASSERT_TRUE(bus().beep().ok());
    EXPECT_EQ(channel->take_kinds(), Strings{"Beep"});
    // The preloaded sample is a handle of the bus.
    EXPECT_TRUE(bus().is_sound_loaded("a.wav"));
}

// A missing bank file is no error. stop_music counts as a first use and starts the bus, unlike
// stop_all.
TEST_F(AudioBusTest, WithoutABankFirstUseSendsOnlyInitialize) {
    ASSERT_TRUE(bus().stop_music().ok());
    EXPECT_EQ(channel->take_kinds(), (Strings{"Initialize", "StopMusic"}));
}

// Reading a file goes through the file access alone, and stop_all on a fresh bus reports success
// without sending anything.
TEST_F(AudioBusTest, QueriesAndStopAllNeverStartTheBus) {
    EXPECT_FALSE(bus().is_sound_loaded("a.wav"));
    EXPECT_TRUE(bus().read_sound_file("a.wav").ok());
    EXPECT_TRUE(bus().stop_all().ok());
    EXPECT_FALSE(bus().is_initialized());
    EXPECT_TRUE(channel->take().empty());
}

// A name of None addresses all clips of that kind. The bus has to be started first, since a fresh
// one would send none of these three commands.
TEST_F(AudioBusTest, StopAllStopsEveryClipAndTheMmlPlayer) {
    ASSERT_TRUE(started_bus().stop_all().ok());
    EXPECT_EQ(channel->take(),
              (Strings{"StopWav { name: None }", "StopMp3 { name: None }", "StopMml"}));
}

// Every operation that starts the bus fails with the channel's text on a closed channel, and
// the bus stays fresh: nothing is remembered, and the next operation tries again.
TEST_F(AudioBusTest, AClosedChannelFailsEveryFirstUseAndLeavesTheBusFresh) {
    // Each operation is paired with its name so that a failure says which one broke. All of them
    // run in turn on the same bus, so every later row also checks that the failure before it left
    // nothing behind.
    const std::vector<std::pair<std::string, std::function<Status(AudioBus&)>>> operations = {
        {"play_sound", [](AudioBus& b) { return b.play_sound(440, 9); }},
        {"beep", [](AudioBus& b) { return b.beep(); }},
        {"play_mml", [](AudioBus& b) { return b.play_mml("C"); }},
        {"play_mml_background", [](AudioBus& b) { return b.play_mml_background("C"); }},
        {"stop_play", [](AudioBus& b) { return b.stop_play(); }},
        {"load_sound", [](AudioBus& b) { return b.load_sound("a.wav", "A"); }},
        {"unload_sound", [](AudioBus& b) { return b.unload_sound("A"); }},
        {"play_wav", [](AudioBus& b) { return b.play_wav("A", false, 1, 0, 0); }},
        {"play_mp3", [](AudioBus& b) { return b.play_mp3("A", false, 1, {}); }},
        {"stop_wav", [](AudioBus& b) { return b.stop_wav(std::nullopt); }},
        {"stop_mp3", [](AudioBus& b) { return b.stop_mp3("A"); }},
        {"fade_mp3", [](AudioBus& b) { return b.fade_mp3("A", "in", 1); }},
        {"play_music", [](AudioBus& b) { return b.play_music("S", std::nullopt); }},
        {"stop_music", [](AudioBus& b) { return b.stop_music(); }},
        {"pause_music", [](AudioBus& b) { return b.pause_music(); }},
        {"resume_music", [](AudioBus& b) { return b.resume_music(); }},
        {"fade_music", [](AudioBus& b) { return b.fade_music("S", "out", 1); }},
        {"set_instrument_mode", [](AudioBus& b) { return b.set_instrument_mode("retro"); }},
        {"set_instrument_wav",
         [](AudioBus& b) { return b.set_instrument_wav(1, std::nullopt, "A", 60, std::nullopt); }},
        {"preload_bank_sample_wavs",
         [](AudioBus& b) { return b.preload_bank_sample_wavs("instruments.vbi"); }},
    };
    // With an empty bank in place, the preload row cannot fail for want of a file, and the closed
    // channel is the only failure left to report.
    write_file(game / "instruments.vbi", "{}");
    channel->close();
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        const Status status = operation(bus());
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), "AudioChannel send failed: channel closed");
        EXPECT_FALSE(bus().is_initialized());
    }
    // The load_sound row tried to load A and failed, so the handle must not be known.
    EXPECT_FALSE(bus().is_sound_loaded("A"));
    EXPECT_TRUE(channel->take().empty());
}

// The bus does not consult its own list of handles before sending, so an unknown name still
// reaches the channel.
TEST_F(AudioBusTest, UnloadingAHandleThatWasNeverLoadedStillSends) {
    ASSERT_TRUE(started_bus().unload_sound("GHOST").ok());
    EXPECT_EQ(channel->take(), Strings{"UnloadSound { name: \"GHOST\" }"});
}

// The load must succeed before the channel closes, or there would be no handle to forget. The
// failed send is reported, yet the handle is gone from the bus.
TEST_F(AudioBusTest, UnloadForgetsTheHandleEvenWhenTheSendFails) {
    ASSERT_TRUE(started_bus().load_sound("a.wav", "A").ok());
    channel->close();
    EXPECT_FALSE(bus().unload_sound("A").ok());
    EXPECT_FALSE(bus().is_sound_loaded("A"));
}

// ---- sound files

struct SoundFileCase {
    std::string file;  // written with the bytes "abc", unless it is the missing one
    std::string read_as;
    std::string expected;  // the URL's MIME type, or the failure text
    // Read only for rows that succeed, so the failing rows leave it at its default.
    AudioFormat format = AudioFormat::Wav;
};

// The extension is what follows the last dot of the last path part, in lower case. A leading dot
// alone starts no extension, so ".wav" has none, while "..wav" has one after the stem ".". The dot
// in "v1.0/sound" belongs to the folder and does not count. Lower-casing reaches beyond ASCII: the
// bytes C3 84 come back as C3 A4 in the message.
TEST_F(AudioBusTest, SoundFilesBecomeDataUrlsTypedByTheirExtension) {
    const std::vector<SoundFileCase> cases = {
        {"x.wav", "x.wav", "audio/wav", AudioFormat::Wav},
        {"SONG.OGG", "SONG.OGG", "audio/ogg", AudioFormat::Ogg},
        {"a.b.Mp3", "a.b.Mp3", "audio/mpeg", AudioFormat::Mp3},
        {"sfx/hit.flac", "sfx/hit.flac", "audio/flac", AudioFormat::Flac},
        {"..wav", "..wav", "audio/wav", AudioFormat::Wav},
        {"clip.aiff", "clip.aiff", "Unsupported audio format: aiff"},
        {"noext", "noext", "Unsupported audio format: "},
        {".wav", ".wav", "Unsupported audio format: "},
        {"dot.", "dot.", "Unsupported audio format: "},
        {"v1.0/sound", "v1.0/sound", "Unsupported audio format: "},
        {"clip.\xC3\x84IFF", "clip.\xC3\x84IFF", "Unsupported audio format: \xC3\xA4iff"},
    };
    for (const SoundFileCase& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(game / c.file, "abc");
        const Result<SoundData> sound = bus().read_sound_file(c.read_as);
        // The expected text also selects the branch: a MIME type means success, anything else is
        // the error message.
        if (c.expected.starts_with("audio/")) {
            ASSERT_TRUE(sound.ok()) << sound.error();
            EXPECT_EQ(sound->url, url_of(c.expected, "abc"));
            EXPECT_EQ(sound->format, c.format);
        } else {
            ASSERT_FALSE(sound.ok());
            EXPECT_EQ(sound.error(), c.expected);
        }
    }
}

// The name would fail on its extension too, so the message proves that the file is read before the
// format is judged.
TEST_F(AudioBusTest, AMissingFileReportsTheReadFailureBeforeItsExtension) {
    // The inner error comes from a second file access on the same folder, so the test does not
    // depend on its exact wording.
    const std::string read_error =
        SandboxFileAccess(game.path()).read_bytes("missing.aiff").error();
    const Result<SoundData> sound = bus().read_sound_file("missing.aiff");
    ASSERT_FALSE(sound.ok());
    EXPECT_EQ(sound.error(), "Failed to read audio file 'missing.aiff': " + read_error);
    // load_sound passes it on and sends no load.
    EXPECT_EQ(bus().load_sound("missing.aiff", "M").error(), sound.error());
    // Initialize comes from load_sound, as read_sound_file does not start the bus. No
    // LoadAudioData follows it.
    EXPECT_EQ(channel->take_kinds(), Strings{"Initialize"});
}

// ---- the cache protocol of loads

TEST_F(AudioBusTest, TheSameBytesTravelOnceAndThenAsTheirKeyOnly) {
    // Both handles name the same file and so share one key. The first load sends data and key
    // together, and once it has succeeded the second sends the key with data: None. Both handles
    // still count as loaded.
    const std::string key = key_of("RIFF-a");
    ASSERT_TRUE(started_bus().load_sound("a.wav", "FIRST").ok());
    ASSERT_TRUE(bus().load_sound("a.wav", "SECOND").ok());
    const Strings sent = channel->take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "LoadAudioData { name: \"FIRST\", data: Some(\"" +
                           url_of("audio/wav", "RIFF-a") + "\"), hash: Some(\"" + key +
                           "\"), format: 0 }");
    EXPECT_EQ(sent[1], "LoadAudioData { name: \"SECOND\", data: None, hash: Some(\"" + key +
                           "\"), format: 0 }");
    EXPECT_TRUE(bus().is_sound_loaded("FIRST"));
    EXPECT_TRUE(bus().is_sound_loaded("SECOND"));
}

TEST_F(AudioBusTest, ANewBusStartsFromTheKeysTheProcessKnows) {
    write_file(game / "known.wav", "bytes only this test uses");
    // The key goes in before the bus is first made, since a bus starts from the keys known by
    // then. The process-wide cache outlives this test, so these bytes are its own: the key of
    // "RIFF-a" would make loads in other tests start without their data.
    cache::AssetCache::process_wide().insert(key_of("bytes only this test uses"));
    ASSERT_TRUE(started_bus().load_sound("known.wav", "K").ok());
    const auto commands = channel->take_commands();
    ASSERT_EQ(commands.size(), 2u);  // the key alone missed, the retry carried the data
    EXPECT_FALSE(std::get<audioproto::LoadAudioData>(commands[0]).data.has_value());
    EXPECT_TRUE(std::get<audioproto::LoadAudioData>(commands[1]).data.has_value());
}

// The answers are used up in order, one per request, so a row with a miss needs two answers and
// expects two requests.
struct LoadCase {
    std::string name;
    std::vector<AudioEvent> answers;  // to the first request, then to the retry
    std::string failure;              // empty: the load succeeds
    std::size_t requests = 1;
};

// The answers to a load of new bytes under the handle "H", and what the bus makes of them.
TEST_F(AudioBusTest, LoadAnswersAndTheSingleRetry) {
    const std::string key = key_of("RIFF-a");
    // The first answer must carry the exact handle, so "h" does not confirm "H", while after a
    // miss a SoundLoaded with any name is accepted. The hash inside a CacheMiss is not compared,
    // as the "ignored" row shows. A second miss ends the load as a failure, so it cannot loop.
    const std::vector<LoadCase> cases = {
        {"loaded", {aev::SoundLoaded{"H"}}, "", 1},
        {"load error", {aev::SoundLoadError{"H", "bad header"}}, "bad header", 1},
        {"engine error", {aev::Error{"Audio not available"}}, "Audio not available", 1},
        {"another name",
         {aev::SoundLoaded{"h"}},
         "Unexpected response to LoadAudioData: SoundLoaded { name: \"h\" }",
         1},
        {"other answer",
         {aev::MmlComplete{}},
         "Unexpected response to LoadAudioData: MmlComplete",
         1},
        {"miss, then loaded", {aev::CacheMiss{"ignored"}, aev::SoundLoaded{"H"}}, "", 2},
        {"miss, then another name", {aev::CacheMiss{key}, aev::SoundLoaded{"OTHER"}}, "", 2},
        {"miss, then load error", {aev::CacheMiss{key}, aev::SoundLoadError{"H", "no"}}, "no", 2},
        {"miss, then error", {aev::CacheMiss{key}, aev::Error{"gone"}}, "gone", 2},
        {"miss twice",
         {aev::CacheMiss{key}, aev::CacheMiss{key}},
         "Unexpected response to LoadAudioData retry: CacheMiss { hash: \"" + key + "\" }",
         2},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own bus, because a key learned in one row would let the next send
        // less. That the data travels again after the "loaded" row also shows that a bus keeps the
        // keys it learns to itself.
        auto fresh = std::make_shared<RecordingAudioChannel>();
        AudioBus bus(fresh, std::make_shared<SandboxFileAccess>(game.path()));
        // Starting the bus and dropping its Initialize first leaves the scripted answers and the
        // recorded requests to the load alone.
        ASSERT_TRUE(bus.ensure_initialized().ok());
        (void)fresh->take();
        fresh->answer_next(c.answers);
        const Status status = bus.load_sound("a.wav", "H");
        EXPECT_EQ(status.ok() ? "" : status.error(), c.failure);
        const auto requests = fresh->take_commands();
        ASSERT_EQ(requests.size(), c.requests);
        // The retry carries the data, the name and the key again.
        for (const AudioCommand& request : requests) {
            const auto& load = std::get<audioproto::LoadAudioData>(request);
            EXPECT_EQ(load.name, "H");
            EXPECT_EQ(load.hash, key);
            // The data is optional, and an empty optional never equals a string, so this also
            // proves that the data was sent with the first request and not only with the retry.
            EXPECT_EQ(load.data, url_of("audio/wav", "RIFF-a"));
        }
        EXPECT_EQ(bus.is_sound_loaded("H"), c.failure.empty());
        // A failed load records no key: the next load sends the data again.
        (void)bus.load_sound("a.wav", "AGAIN");
        const auto again = fresh->take_commands();
        ASSERT_FALSE(again.empty());
        // Only the first request matters here, as a request with the key alone may be followed by
        // a retry. After a success it has no data, after a failure it has.
        EXPECT_EQ(std::get<audioproto::LoadAudioData>(again[0]).data.has_value(),
                  !c.failure.empty());
    }
}

// Text that cannot be decoded yields no bytes to take a key from, so the second load of the same
// URL cannot be shortened. Both loads still succeed.
TEST_F(AudioBusTest, APayloadThatIsNotBase64HasNoKeyAndAlwaysTravels) {
    started_bus();
    for (const char* handle : {"X", "Y"}) {
        ASSERT_TRUE(
            bus()
                .load_audio_data(handle, "data:audio/wav;base64,not base64!", AudioFormat::Wav)
                .ok());
    }
    for (const AudioCommand& command : channel->take_commands()) {
        const auto& load = std::get<audioproto::LoadAudioData>(command);
        EXPECT_FALSE(load.hash.has_value());
        EXPECT_EQ(load.data, "data:audio/wav;base64,not base64!");
    }
    EXPECT_TRUE(bus().is_sound_loaded("Y"));
}

// Every context of a run shares the bus: loads, unloads and handle checks from several threads
// at once keep each thread's own handles right (and are clean under the thread sanitizer).
TEST_F(AudioBusTest, ThreadsLoadAndUnloadThroughOneBus) {
    constexpr int kThreads = 4;
    constexpr int kLoads = 40;
    // The bus is made and started on this thread, before the others call bus(), because filling
    // the optional there is not guarded.
    started_bus();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop goes on changing t while the
        // threads run.
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLoads; ++i) {
                // Handles such as "2/17" belong to one thread, so no other thread can change the
                // answer between the load and the checks.
                const std::string handle = std::to_string(t) + "/" + std::to_string(i);
                EXPECT_TRUE(bus().load_sound("a.wav", handle).ok());
                EXPECT_TRUE(bus().is_sound_loaded(handle));
                // Odd handles are unloaded: 20 of 40 in each thread, so 80 unloads against 160
                // loads, and the even ones must remain.
                if (i % 2 == 1) EXPECT_TRUE(bus().unload_sound(handle).ok());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLoads; ++i)
            EXPECT_EQ(bus().is_sound_loaded(std::to_string(t) + "/" + std::to_string(i)),
                      i % 2 == 0);
    std::size_t loads = 0;
    std::size_t unloads = 0;
    for (const AudioCommand& command : channel->take_commands()) {
        // holds_alternative gives a bool, which adds 1 for a match and 0 otherwise.
        loads += std::holds_alternative<audioproto::LoadAudioData>(command);
        unloads += std::holds_alternative<audioproto::UnloadSound>(command);
    }
    // Whether a load carries the data or only the key depends on the threads' timing; either
    // way it is one request.
    EXPECT_EQ(loads, std::size_t{kThreads * kLoads});
    EXPECT_EQ(unloads, std::size_t{kThreads * kLoads / 2});
}

// ---- foreground MML

TEST_F(AudioBusTest, ForegroundMmlWaitsForItsEnd) {
    // An empty text stands for success. An engine error is passed on unchanged, and any other
    // event, even a harmless Ready, is reported as unexpected.
    const std::vector<std::pair<AudioEvent, std::string>> cases = {
        {aev::MmlComplete{}, ""},
        {aev::Error{"No response from audio engine"}, "No response from audio engine"},
        {aev::Ready{}, "Unexpected response to PlayMml: Ready"},
    };
    started_bus();
    for (const auto& [answer, failure] : cases) {
        SCOPED_TRACE(failure);
        // The answer is queued before the call, because play_mml does not return until it has one.
        channel->answer_next({answer});
        const Status status = bus().play_mml("T120 CDE");
        EXPECT_EQ(status.ok() ? "" : status.error(), failure);
        // The command is sent once whatever the answer, so a failure causes no retry. Taking it
        // here also clears the record for the next case.
        EXPECT_EQ(channel->take(), Strings{"PlayMml { mml: \"T120 CDE\" }"});
    }
}

// Reading events does not need a started bus. The result wraps an optional, hence the two
// dereferences: the outer layer reports failure, the inner one whether an event was waiting.
TEST_F(AudioBusTest, TheTickReadsTheEventsTheEngineRaised) {
    channel->post_event(aev::Mp3Cue{"THEME", 1.5f});
    const auto event = bus().try_recv_event();
    ASSERT_TRUE(event.ok());
    ASSERT_TRUE(event->has_value());
    EXPECT_EQ(audioproto::render_event(**event), "Mp3Cue { name: \"THEME\", timestamp: 1.5 }");
    // An event is handed out once; after that an empty queue is a success without a value, not an
    // error.
    EXPECT_FALSE(bus().try_recv_event()->has_value());
}

}  // namespace
}  // namespace velto::core::testing
