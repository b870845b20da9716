// The SDL2_mixer backend on SDL's null audio device (SDL_AUDIODRIVER=dummy; CI has no sound
// card): clip formats made at test time, handles, channels, and the engine on it under load. A
// capture through the disk driver shows a played note at its pitch.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "veltoaudio/engine/mixer_audio_engine.hpp"
#include "veltoaudio/sdl/sdl2_mixer_backend.hpp"
#include "wav_samples.hpp"

namespace velto::audio {
namespace {

namespace ap = audioproto;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector and no error, because the iterators are at
// their end from the start; callers have to check for emptiness.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The strongest frequency of sox's spectrum of a stretch of a raw capture (44100 Hz, signed
// 16-bit stereo, left channel); none when sox gives no spectrum.
std::optional<double> sox_peak_frequency(const fs::path& raw, std::size_t first,
                                         std::size_t frames) {
    // The `s` suffix makes trim count samples per channel, so the caller's frame indices fit
    // unchanged. sox prints its statistics on the error stream, hence the 2>&1, without which the
    // pipe would stay empty.
    const std::string command = "sox -t raw -r 44100 -e signed -b 16 -c 2 '" + raw.string() +
                                "' -n trim " + std::to_string(first) + "s " +
                                std::to_string(frames) + "s remix 1 stat -freq 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // A missing sox does not end up here: the shell still starts, no line parses as a spectrum
    // line, and the result is empty all the same.
    if (pipe == nullptr) return std::nullopt;
    std::optional<double> peak;
    // Lies below any magnitude, so the first spectrum line is taken even if its magnitude is 0.
    double strongest = -1;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        double hertz = 0, magnitude = 0;
        // Catches text after the two numbers. The blank before %c skips the line end, so a pure
        // spectrum line converts two items and a line with more on it converts three and is passed
        // over.
        char rest = 0;
        // Spectrum lines are two bare numbers; the statistics lines have a colon.
        if (std::sscanf(line, "%lf %lf %c", &hertz, &magnitude, &rest) == 2 &&
            magnitude > strongest) {
            strongest = magnitude;
            peak = hertz;
        }
    }
    pclose(pipe);
    return peak;
}

// Gives each test a newly opened backend with 32 channels and a scratch directory, so handles
// start at 0 and no channel is busy when a test begins.
class SdlBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before init_sdl, because SDL picks its driver from the environment when
        // audio starts. A driver chosen outside the test is kept.
        if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto made = Sdl2MixerBackend::init_sdl();
        ASSERT_TRUE(made.ok()) << made.error();
        backend = std::move(made).value();
        Status opened = backend->open(44100, 32);
        ASSERT_TRUE(opened.ok()) << opened.error();
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::path(::testing::TempDir()) / ("sdl_backend_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no backend yet;
        // resetting a null pointer does nothing.
        backend.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The tone as a file of the format `extension`, encoded by ffmpeg; empty without ffmpeg.
    std::vector<std::uint8_t> encoded(const std::string& extension) {
        const fs::path wav = dir / "tone.wav";
        // The unnamed stream is closed at the end of this statement, so the whole file is on disk
        // before ffmpeg reads it.
        std::ofstream(wav, std::ios::binary) << std::string(tone_wav.begin(), tone_wav.end());
        if (extension == "wav") return tone_wav;
        const fs::path out = dir / ("tone." + extension);
        const std::string command = "ffmpeg -y -loglevel error -i '" + wav.string() + "' '" +
                                    out.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return {};
        return read_bytes(out);
    }

    std::vector<std::uint8_t> tone_wav =
        testing::make_wav(testing::tone(440, 0.5, 22050, 44100), {.rate = 44100});
    std::unique_ptr<Sdl2MixerBackend> backend;
    fs::path dir;
};

TEST_F(SdlBackendTest, WavMp3OggAndFlacClipsLoadAndGarbageIsRefused) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
    std::uint32_t expected = 0;
    for (const char* format : {"wav", "mp3", "ogg", "flac"}) {
        const std::vector<std::uint8_t> bytes = encoded(format);
        ASSERT_FALSE(bytes.empty()) << format << ": ffmpeg made nothing";
        Result<std::uint32_t> handle = backend->load_chunk(bytes);
        ASSERT_TRUE(handle.ok()) << format << ": " << handle.error();
        // Handles follow the order of loading whatever the format: 0 for wav up to 3 for flac.
        EXPECT_EQ(handle.value(), expected++);
    }
    const std::vector<std::uint8_t> garbage(100, 0x42);
    Result<std::uint32_t> refused = backend->load_chunk(garbage);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("Failed to load audio chunk: ")) << refused.error();
}

TEST_F(SdlBackendTest, HandlesCountUpAcrossFreesAndAFreedHandleNamesNoChunk) {
    EXPECT_EQ(backend->load_chunk(tone_wav).value(), 0u);
    EXPECT_EQ(backend->load_chunk(tone_wav).value(), 1u);
    backend->free_chunk(0);
    // Freeing a handle twice, or one that was never given out, must do nothing. The next load then
    // gets 2: the freed 0 is not used again, so an old handle can never name a newer sound.
    backend->free_chunk(0);
    backend->free_chunk(77);
    EXPECT_EQ(backend->load_chunk(tone_wav).value(), 2u);
    Result<int> freed = backend->play_chunk(0, 0, 1, 0);
    ASSERT_FALSE(freed.ok());
    EXPECT_EQ(freed.error(), "Sound handle not found");
    // The -1 repeats the clip without end, so it cannot run out between this call and the check
    // that it is playing.
    Result<int> channel = backend->play_chunk(1, -1, 0.5f, 0.5f);
    ASSERT_TRUE(channel.ok()) << channel.error();
    EXPECT_TRUE(backend->is_playing(channel.value()));
    backend->halt_channel(channel.value());
    EXPECT_FALSE(backend->is_playing(channel.value()));
}

TEST_F(SdlBackendTest, AThirtyThirdSoundFindsNoChannelAndCloseEndsEverything) {
    const std::uint32_t handle = backend->load_chunk(tone_wav).value();
    // Endless plays keep all 32 channels occupied; with single plays an early one might finish and
    // leave room for the 33rd.
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(backend->play_chunk(handle, -1, 1, 0).ok()) << i;
    Result<int> full = backend->play_chunk(handle, -1, 1, 0);
    ASSERT_FALSE(full.ok());
    EXPECT_TRUE(full.error().starts_with("Failed to play audio: ")) << full.error();
    backend->pause_all();
    backend->resume_all();
    backend->halt_all();
    EXPECT_FALSE(backend->is_playing(0));
    backend->close();
    backend->halt_all();  // closed: nothing happens
    backend->pause_all();
    // Closing also drops the loaded chunks, so a handle from before gets the same answer as a
    // freed one.
    EXPECT_EQ(backend->play_chunk(handle, 0, 1, 0).error(), "Sound handle not found");
}

TEST_F(SdlBackendTest, TheCallbackRunsOnTheAudioThreadUntilItIsRemoved) {
    // The callback owns a share of the counter, so the counter outlives the test body if an
    // assertion leaves it early. It is atomic because the audio thread writes it while this one
    // reads.
    auto calls = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(backend
                    ->install_post_mix([calls](std::span<std::int16_t> buffer) {
                        // The size counts samples, not frames: with two channels, 2048 samples are
                        // 1024 frames, about 23 ms at 44100 Hz. The 100 ms wait below would
                        // therefore see about four more calls if the callback were still
                        // installed.
                        if (buffer.size() == 2048) calls->fetch_add(1);
                    })
                    .ok());
    while (calls->load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    backend->remove_post_mix();
    // Read only after the removal has returned, so the test also demands that no call is still
    // under way by then.
    const int after = calls->load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls->load(), after);
}

// The engine on the device under a game's worst habits: thousands of background strings, notes
// far beyond hearing, an absurdly long string, then Shutdown, which must come back.
TEST(SdlEngine, ThousandsOfStringsAndAbsurdNotesFreezeNeitherPlayNorShutdown) {
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto backend = Sdl2MixerBackend::init_sdl();
    ASSERT_TRUE(backend.ok()) << backend.error();
    auto made = MixerAudioEngine::create(std::move(backend).value());
    ASSERT_TRUE(made.ok()) << made.error();
    MixerAudioEngine& engine = *made.value();
    // The frequency 1e300 still fits a double, but 1000 octaves up means a factor of 2^1000, about
    // 1e301, and the product lies far beyond the largest double of about 1.8e308.
    const auto reply = engine.execute_command(ap::LoadInstrument{
        90, R"({"name": "far", "fixedFrequency": 1e300, "percussion": true, "layers": [{"wave":
        "noise", "volume": 1, "detune": 0, "octave": 1000}], "envelope": {"attack": 0.01,
        "decay": 0.1, "sustain": 0.7, "release": 0.2}})"});
    EXPECT_FALSE(reply.has_value());
    (void)engine.execute_command(ap::PlayNote{.note = "255", .velocity = 1, .instrument = 90});
    (void)engine.execute_command(ap::PlayNote{.note = "C4", .velocity = 1, .instrument = 90});
    for (int i = 0; i < 10000; ++i) (void)engine.handle_command(ap::PlayMmlBackground{"L64 C"});
    // At 32 beats a minute a whole note lasts 4 * 60 / 32 = 7.5 s, so 2000 of them take more than
    // four hours. Shutdown can only come back in time by cutting the string off.
    std::string long_string = "T32";
    for (int i = 0; i < 2000; ++i) long_string += " L1 C";
    (void)engine.handle_command(ap::PlayMmlBackground{long_string});
    // A foreground string does not answer in the outcome itself; reply_follows announces a reply
    // that is fetched later with take_following_reply.
    const AudioEngine::Outcome foreground =
        engine.handle_command(ap::PlayMml{long_string + "C256"});
    EXPECT_TRUE(foreground.reply_follows);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)engine.handle_command(ap::Shutdown{});
    // The reply must be there as soon as Shutdown returns, although the string had hours left to
    // play; a caller waiting for it would otherwise hang.
    EXPECT_TRUE(engine.take_following_reply().has_value()) << "the string ended with Shutdown";
    EXPECT_FALSE(engine.note_player()->is_playing());
}

// SDL's disk driver writes what the device would play to a file, in real time.
TEST(SdlCapture, ANotePlayedOnTheDeviceSoundsAtItsPitch) {
    const fs::path file = fs::path(::testing::TempDir()) / ("capture_" + std::to_string(getpid()));
    // Replaces a driver set from outside, unlike the other tests, because this one reads the file
    // that the disk driver writes.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    auto backend = Sdl2MixerBackend::init_sdl();
    ASSERT_TRUE(backend.ok()) << backend.error();
    const std::vector<std::string> drivers = sdl_audio_drivers();
    if (std::find(drivers.begin(), drivers.end(), "disk") == drivers.end())
        GTEST_SKIP() << "this SDL has no disk audio driver";
    auto made = MixerAudioEngine::create(std::move(backend).value());
    ASSERT_TRUE(made.ok()) << made.error();
    // Note 69 (A4) on the sine preset.
    EXPECT_FALSE(made.value()->execute_command(
        ap::PlayNote{.note = "A4", .velocity = 0.8f, .instrument = 0}));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    (void)made.value()->execute_command(ap::Shutdown{});
    // Destroying the engine before the file is read lets go of the device, so nothing is written
    // to the capture any more.
    made.value().reset();

    const std::vector<std::uint8_t> bytes = read_bytes(file);
    std::vector<double> left;
    // A frame is four bytes, left low, left high, right low, right high, and an incomplete last
    // frame is left out. The cast restores the sign: bytes FF FF give 65535, which becomes -1.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
        left.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    // The sounding stretch: past the attack, up to the last loud sample.
    std::size_t first = 0;
    while (first < left.size() && std::abs(left[first]) < 2000) ++first;
    // In a silent capture the search above runs to the end, so `first` and `last` are equal and
    // the length check below fails.
    std::size_t last = left.size();
    while (last > first && std::abs(left[last - 1]) < 2000) --last;
    first += 2205;  // 50 ms into the note
    // Also guards the lines below: `first` was just moved on and may lie past the end, and the
    // unsigned difference `last - first` would then wrap around.
    ASSERT_GT(last, first + 8820) << "at least 200 ms of sound were captured";
    int crossings = 0;
    // A sine changes sign twice a period, so 440 Hz over 0.2 s gives 176 changes, and 176 / 2 /
    // 0.2 is 440 again. One change missed at the edge shifts the result by 2.5 Hz, within the
    // tolerance of 5.
    for (std::size_t i = first + 1; i < last; ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
    const double hertz = crossings / 2.0 / (static_cast<double>(last - first) / 44100.0);
    EXPECT_NEAR(hertz, 440.0, 5.0);
    // sox measures the same stretch by its spectrum (bins of about 11 Hz).
    const bool have_sox = std::system("command -v sox >/dev/null 2>&1") == 0;
    const std::optional<double> peak =
        have_sox ? sox_peak_frequency(file, first, last - first) : std::nullopt;
    // Removed before the skip and the last assertions, any of which can leave the test early.
    fs::remove(file);
    if (!have_sox) GTEST_SKIP() << "sox missing: the pitch was measured by zero crossings only";
    ASSERT_TRUE(peak) << "sox gave no spectrum";
    EXPECT_NEAR(*peak, 440.0, 11.0);
}

}  // namespace
}  // namespace velto::audio
