// The live synthesizer: voice choice and stealing, note-offs, channels, volume, retro mode, and
// the callback's arithmetic on test buffers (soft clip, saturation, odd lengths, busy slots).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "veltoaudio/synth/dsp_math.hpp"
#include "veltoaudio/synth/synthesizer.hpp"
#include "veltoaudio/testing/fake_audio_backend.hpp"

namespace velto::audio {
namespace {

namespace sm = synth_message;

class SynthStateTest : public ::testing::Test {
  protected:
    void on(std::uint8_t channel, std::uint8_t note, std::uint32_t instrument = 0) {
        state.handle(sm::NoteOn{channel, note, instrument, 0.8});
    }
    void render_frames(std::size_t frames) {
        std::vector<std::int16_t> buffer(frames * 2);
        state.mix(buffer);
    }
    std::vector<std::uint8_t> notes() const {
        std::vector<std::uint8_t> out;
        for (std::size_t v = 0; v < kSynthVoices; ++v) out.push_back(state.voice(v).note());
        return out;
    }
    void set_retro(bool retro) {
        // Flips the mode in the shared bank alone. state is sent no message and has to read the
        // flag there itself.
        std::unique_lock lock(bank->mutex);
        bank->bank.set_retro(retro);
    }

    std::shared_ptr<SharedInstrumentBank> bank = std::make_shared<SharedInstrumentBank>();
    // Declared after bank, which it is built from. Googletest makes a new fixture for each test,
    // so a test starts with all voices free.
    SynthState state{bank, SampleStore::new_shared()};
};

TEST_F(SynthStateTest, UnknownInstrumentLeavesEveryVoiceAsItWas) {
    // The note must be dropped before a voice is claimed for it; otherwise, with all voices busy,
    // it would cut off a sounding note and play nothing.
    on(0, 60, 67);
    for (std::size_t v = 0; v < kSynthVoices; ++v)
        EXPECT_EQ(state.voice(v).state(), VoiceState::Free);
}

TEST_F(SynthStateTest, TheThirtyThirdNoteStealsTheEarliestVoiceOrTheEarliestReleasingOne) {
    // Free voices fill from 0 upwards, so voice v holds note 30 + v: note 39 is in voice 9 and
    // note 35 in voice 5.
    for (std::uint8_t i = 0; i < 32; ++i) on(0, static_cast<std::uint8_t>(30 + i));
    on(0, 100);
    EXPECT_EQ(state.voice(0).note(), 100) << "all playing: the first started goes";
    // Voices 9 and 5 release; among releasing voices the earliest started is taken first.
    state.handle(sm::NoteOff{0, 39});
    state.handle(sm::NoteOff{0, 35});
    // Voice 9 was released first, yet voice 5 is taken first: the order of starting decides, not
    // the order of releasing.
    on(0, 101);
    EXPECT_EQ(state.voice(5).note(), 101);
    on(0, 102);
    EXPECT_EQ(state.voice(9).note(), 102);
    // Voice 0 took note 100 and now counts as newly started, which leaves voice 1 as the oldest.
    on(0, 103);
    EXPECT_EQ(state.voice(1).note(), 103) << "no voice releasing: the oldest of all";
}

TEST_F(SynthStateTest, NoteOffReleasesTheLowestPlayingVoiceOfThatChannelAndNote) {
    on(1, 60);
    on(1, 60);
    on(2, 60);
    state.handle(sm::NoteOff{1, 60});
    EXPECT_EQ(state.voice(0).state(), VoiceState::Releasing);
    EXPECT_EQ(state.voice(1).state(), VoiceState::Playing);
    // Voice 0 is already releasing and no longer matches, so the second note-off reaches the
    // second of the two equal notes.
    state.handle(sm::NoteOff{1, 60});
    EXPECT_EQ(state.voice(1).state(), VoiceState::Releasing);
    EXPECT_EQ(state.voice(2).state(), VoiceState::Playing) << "another channel";
}

TEST_F(SynthStateTest, AllNotesOffReleasesOnlyItsChannelAndStopAllSilencesAtOnce) {
    on(3, 60);
    on(4, 62);
    on(3, 64);
    state.handle(sm::AllNotesOff{3});
    EXPECT_EQ(state.voice(0).state(), VoiceState::Releasing);
    EXPECT_EQ(state.voice(1).state(), VoiceState::Playing);
    EXPECT_EQ(state.voice(2).state(), VoiceState::Releasing);
    // No frame is mixed before the check, so the message itself must free the voices, without a
    // release.
    state.handle(sm::StopAll{});
    for (std::size_t v = 0; v < 3; ++v) EXPECT_EQ(state.voice(v).state(), VoiceState::Free);
}

TEST_F(SynthStateTest, VolumeIsClampedToZeroToOne) {
    const struct {
        double given;
        double kept;
    } cases[] = {{1.5, 1.0}, {-1, 0.0}, {0.25, 0.25}, {std::nan(""), 0.0}};
    // NaN needs care of its own: comparisons with it are false, so std::clamp alone would hand it
    // on.
    for (const auto& c : cases) {
        state.handle(sm::SetVolume{c.given});
        EXPECT_EQ(state.master_volume(), c.kept) << c.given;
    }
}

TEST_F(SynthStateTest, RetroModeStealsAmongTheFirstEightAndSilencesTheOthers) {
    for (std::uint8_t i = 0; i < 10; ++i) on(0, static_cast<std::uint8_t>(40 + i));
    set_retro(true);
    // Voices 10 to 31 are free, but retro mode does not use them, so the note steals voice 0, the
    // oldest of the first eight.
    on(0, 90);
    EXPECT_EQ(state.voice(0).note(), 90) << "a ninth note steals among voices 0 to 7";
    EXPECT_EQ(state.voice(8).state(), VoiceState::Releasing) << "fast-released";
    EXPECT_EQ(state.voice(9).state(), VoiceState::Releasing);
    // Voices above 7 are not rendered in retro mode: their release does not advance.
    render_frames(44100);
    EXPECT_EQ(state.voice(8).state(), VoiceState::Releasing);
    set_retro(false);
    // 100 ms, far more than a fast release of 5 ms needs, and enough now that mixing reaches voice
    // 8 again.
    render_frames(4410);
    EXPECT_EQ(state.voice(8).state(), VoiceState::Free);
}

TEST(SynthCallback, ChannelValuesAreSoftClippedScaledAndAddedWithSaturation) {
    const struct {
        std::int16_t mixed;
        double sum;
        std::int16_t out;
    } cases[] = {
        {0, 0.4, 13106},                              // below the knee: unchanged
        {0, 2.0, 31951},                              // soft-clipped to about 0.975
        {0, -2.0, -31951},      {32000, 0.5, 32767},  // a loud mixer saturates
        {-32000, -0.5, -32768}, {1234, std::nan(""), 1234},
    };
    // Scaling is by 32767 and cuts towards zero: 0.4 gives 13106.8, kept as 13106. 32000 + 16383
    // leaves the 16-bit range and stops at 32767. NaN has no integer value to convert to, so it
    // must add 0.
    for (const auto& c : cases)
        EXPECT_EQ(add_to_mix(c.mixed, soft_clip(c.sum)), c.out) << c.mixed << " + " << c.sum;
}

TEST(SynthCallback, OddBufferLeavesItsLastSampleAndSilenceAddsNothing) {
    testing::FakeAudioBackend backend;
    auto synth = Synthesizer::create(backend);
    ASSERT_TRUE(synth.ok()) << synth.error();
    std::vector<std::int16_t> buffer{100, -200, 300, -400, 555};
    backend.mix(buffer);
    EXPECT_EQ(buffer, (std::vector<std::int16_t>{100, -200, 300, -400, 555}));
    synth.value()->note_on(0, 69, 1.0, 0);
    backend.mix(buffer);
    EXPECT_EQ(buffer[4], 555) << "the dropped half frame";
    // The second frame is looked at, because a sine that starts at phase 0 can leave the first as
    // it was.
    EXPECT_NE(buffer[2], 300) << "the note sounds";
}

TEST(SynthCallback, LoudNotesSoftClipBelowFullScaleAndSaturateOverALoudMixer) {
    testing::FakeAudioBackend backend;
    auto made = Synthesizer::create(backend);
    ASSERT_TRUE(made.ok());
    Synthesizer& synth = *made.value();
    synth.set_volume(1.0);
    // Thirty-two sine voices on one note add far beyond full scale.
    for (int i = 0; i < 32; ++i) synth.note_on(0, 57, 1.0, 0);
    std::vector<std::int16_t> silent(2 * 4096, 0);
    backend.mix(silent);
    std::int16_t peak = 0;
    for (const std::int16_t s : silent) peak = std::max<std::int16_t>(peak, std::abs(s));
    EXPECT_GT(peak, 30000) << "the sum far beyond full scale is clipped, not wrapped";

    std::vector<std::int16_t> loud(2 * 4096, 32000);
    // The same notes are still held. On top of 32000, a sum of 767 already reaches the limit; a
    // wrapped sum would come out negative and not be counted.
    backend.mix(loud);
    int saturated = 0;
    for (const std::int16_t s : loud) {
        EXPECT_GE(s, -32768);
        saturated += s == 32767;
    }
    EXPECT_GT(saturated, 0) << "the sum saturates instead of wrapping";
}

TEST(SynthCallback, ShutdownLeavesBuffersUntouchedAndLaterNotesAreDropped) {
    testing::FakeAudioBackend backend;
    auto made = Synthesizer::create(backend);
    ASSERT_TRUE(made.ok());
    made.value()->shutdown();
    made.value()->note_on(0, 69, 1.0, 0);
    std::vector<std::int16_t> buffer(64, 7);
    backend.mix(buffer);
    EXPECT_EQ(buffer, std::vector<std::int16_t>(64, 7));
}

TEST(SynthCallback, ABusySlotLeavesTheBufferAsTheMixerMadeIt) {
    SynthSlot slot;
    SynthQueue queue;
    auto bank = std::make_shared<SharedInstrumentBank>();
    slot.state = std::make_unique<SynthState>(bank, SampleStore::new_shared());
    queue.push(synth_message::NoteOn{0, 69, 0, 1.0});
    std::vector<std::int16_t> buffer(64, 9);
    {
        std::lock_guard held(slot.mutex);
        // Runs on a second thread, since a thread may not try a std::mutex it already holds. A
        // callback that waited for the lock would never return, and join would hang.
        std::thread audio([&] { run_synth_callback(slot, queue, buffer); });
        audio.join();
    }
    EXPECT_EQ(buffer, std::vector<std::int16_t>(64, 9));
    // The skipped call must have left the note in the queue, or it would be lost. With the lock
    // free, one call both starts the note and mixes it.
    run_synth_callback(slot, queue, buffer);
    EXPECT_NE(buffer, std::vector<std::int16_t>(64, 9)) << "the queued note plays next time";
}

TEST(SynthCallback, ARefusedCallbackFailsTheSynthesizer) {
    testing::FakeAudioBackend backend;
    // Must be set before create, which registers the callback and returns the backend's text
    // behind a prefix of its own.
    backend.install_error = "no mixer";
    auto made = Synthesizer::create(backend);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "Failed to register mix callback: no mixer");
}

}  // namespace
}  // namespace velto::audio
