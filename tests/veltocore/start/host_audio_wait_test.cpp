// A foreground PLAY string while the host loop goes on turning: its request is answered when the
// string has been played, the audio traffic behind it waits in order, the window is served
// meanwhile, and closing the window ends the string and the run at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host_loop_rig.hpp"
#include "veltoaudio/engine/mixer_audio_engine.hpp"
#include "veltoaudio/testing/fake_audio_backend.hpp"

namespace velto::core {
namespace {

using testing::answered;
using testing::FakeAudioEngine;
using testing::LoopRig;
using testing::ProgramEnds;
namespace aev = audioproto::event;

TEST(HostLoopForegroundPlay, TheRequestIsAnsweredLaterAndTheTrafficBehindItWaits) {
    LoopRig rig;
    testing::FakeGraphicsEngine& window = rig.with_engine();
    FakeAudioEngine audio;
    std::atomic<bool> playing{false};
    audio.reply_for = [&](const AudioCommand& command) {
        AudioEngine::Outcome outcome;
        if (std::holds_alternative<audioproto::PlayMml>(command)) {
            outcome.reply_follows = true;
            playing.store(true);
        } else if (std::holds_alternative<audioproto::QueryMmlPlaying>(command)) {
            outcome.reply = aev::MmlPlayingState{false};
        }
        return outcome;
    };
    rig.audio_engine = &audio;
    std::vector<AudioEvent> replies;
    std::thread other;  // another thread of the program, sending while the string plays
    std::optional<AudioEvent> other_reply;
    rig.run([&](ProgramEnds& ends) {
        other = std::thread([&, audio_end = ends.audio] {
            while (!playing.load()) std::this_thread::yield();
            (void)audio_end->send(audioproto::ResumeAll{});
            {
                // The window's events are served meanwhile, one batch a turn.
                std::lock_guard lock(window.mutex);
                window.batches.assign(20, std::vector<GfxEvent>{});
            }
            std::thread release([&] {
                // Twenty turns later, still nothing behind the string has run.
                for (bool served = false; !served;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    std::lock_guard lock(window.mutex);
                    served = window.batches.empty();
                }
                std::lock_guard lock(audio.mutex);
                EXPECT_EQ(audio.executed.size(), 2u);
                audio.following = aev::MmlComplete{};
            });
            other_reply = answered(audio_end->send_blocking(audioproto::QueryMmlPlaying{}));
            release.join();
        });
        (void)ends.audio->send(audioproto::PauseAll{});
        // The pause is executed before the string starts (a command and a request travel on
        // different queues, so the string would otherwise be free to overtake it).
        for (bool paused = false; !paused;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard lock(audio.mutex);
            paused = !audio.executed.empty();
        }
        replies.push_back(answered(ends.audio->send_blocking(audioproto::PlayMml{"C"})));
        other.join();
    });
    EXPECT_EQ(replies, std::vector<AudioEvent>{aev::MmlComplete{}});
    EXPECT_EQ(other_reply, std::optional<AudioEvent>(aev::MmlPlayingState{false}));
    ASSERT_EQ(audio.executed.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<audioproto::PauseAll>(audio.executed[0]));
    EXPECT_TRUE(std::holds_alternative<audioproto::PlayMml>(audio.executed[1]));
    // Both waited behind the string; the command and the request travel on different queues,
    // so either may run first once it ends.
    const bool resume_first = std::holds_alternative<audioproto::ResumeAll>(audio.executed[2]);
    EXPECT_TRUE(
        std::holds_alternative<audioproto::ResumeAll>(audio.executed[resume_first ? 2 : 3]));
    EXPECT_TRUE(
        std::holds_alternative<audioproto::QueryMmlPlaying>(audio.executed[resume_first ? 3 : 2]));
}

// The real engine over a recording mixer: the string would play for over an hour.
class ClosingAudio final : public AudioEngine {
  public:
    ClosingAudio(audio::MixerAudioEngine& engine, testing::FakeGraphicsEngine& window)
        : engine_(engine), window_(window) {}
    Outcome handle_command(AudioCommand command) override {
        Outcome outcome = engine_.handle_command(std::move(command));
        if (outcome.reply_follows) {
            std::lock_guard lock(window_.mutex);
            window_.batches.push_back({gfxproto::event::WindowClosed{}});
        }
        return outcome;
    }
    std::vector<AudioEvent> update() override { return engine_.update(); }
    std::optional<AudioEvent> take_following_reply() override {
        return engine_.take_following_reply();
    }

  private:
    audio::MixerAudioEngine& engine_;
    testing::FakeGraphicsEngine& window_;
};

TEST(HostLoopForegroundPlay, ClosingTheWindowEndsALongStringAndTheRun) {
    LoopRig rig;
    testing::FakeGraphicsEngine& window = rig.with_engine();
    auto made =
        audio::MixerAudioEngine::create(std::make_unique<audio::testing::FakeAudioBackend>());
    ASSERT_TRUE(made.ok());
    ClosingAudio audio(*made.value(), window);
    rig.audio_engine = &audio;
    std::string long_string = "T32";
    for (int i = 0; i < 600; ++i) long_string += " L1 C";
    std::optional<AudioEvent> reply;
    bool stopped = false;
    const HostLoopEnd end = rig.run([&](ProgramEnds& ends) {
        reply = answered(ends.audio->send_blocking(audioproto::PlayMml{long_string}));
        stopped = ends.wait_for_stop();
    });
    EXPECT_TRUE(end.closed);
    EXPECT_EQ(reply, std::optional<AudioEvent>(aev::MmlComplete{}));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(made.value()->take_following_reply()) << "answered once";
}

}  // namespace
}  // namespace velto::core
