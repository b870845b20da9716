// The audio engine starting beside the program: the program runs (and a terminal run prints)
// while the device is still opening, its audio traffic waits in the channel and is then served in
// order by the engine, what it sent just before it ended is still played, and a device that fails
// to open gives the run's one warning and the answers of a run without audio.
#include "veltocore/start/audio_startup.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "game_folder_rig.hpp"
#include "host_loop_rig.hpp"

namespace velto::core {
namespace {

using testing::FakeAudioEngine;
using testing::LoopRig;
using testing::ProgramEnds;
using namespace std::chrono_literals;

// A create that waits (at most a few seconds) until `open` is set, then makes `engine` or fails.
AudioStartup::Create gated_create(std::shared_future<void> open, FakeAudioEngine* engine,
                                  std::atomic<bool>* opened_in_time) {
    return [open, engine, opened_in_time]() -> Result<std::unique_ptr<AudioEngine>> {
        opened_in_time->store(open.wait_for(5s) == std::future_status::ready);
        if (engine == nullptr) return make_error("no sound device");
        // The loop borrows the test's engine; a forwarding engine keeps ownership here.
        struct Borrowed final : AudioEngine {
            explicit Borrowed(FakeAudioEngine& to) : to(to) {}
            Outcome handle_command(AudioCommand command) override {
                return to.handle_command(std::move(command));
            }
            std::vector<AudioEvent> update() override { return to.update(); }
            std::optional<AudioEvent> take_following_reply() override {
                return to.take_following_reply();
            }
            FakeAudioEngine& to;
        };
        return std::unique_ptr<AudioEngine>(new Borrowed(*engine));
    };
}

TEST(AudioStartup, TheProgramRunsWhileTheDeviceOpensAndItsTrafficWaitsInOrder) {
    struct Case {
        bool device_opens;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {true, ""},
             {false, "[veltoplayer] Warning: Failed to initialize audio: no sound device\n"}}) {
        FakeAudioEngine audio;
        audio.reply_for = [](const AudioCommand& command) {
            AudioEngine::Outcome outcome;
            if (std::holds_alternative<audioproto::QueryMmlPlaying>(command))
                outcome.reply = audioproto::event::MmlPlayingState{true};
            return outcome;
        };
        std::promise<void> open;
        std::atomic<bool> opened_in_time{false};
        std::atomic<bool> prepared{false};
        ::testing::internal::CaptureStderr();
        std::unique_ptr<AudioStartup> startup =
            AudioStartup::start(gated_create(open.get_future().share(),
                                             c.device_opens ? &audio : nullptr, &opened_in_time),
                                [&](AudioEngine&) { prepared.store(true); });
        EXPECT_FALSE(startup->finished());

        LoopRig rig;
        rig.audio_startup = startup.get();
        std::size_t executed_before_open = 99;
        std::optional<AudioEvent> reply;
        rig.run([&](ProgramEnds& ends) {
            (void)ends.audio->send(audioproto::PauseAll{});
            // The loop turns meanwhile, leaving the command in the channel.
            std::this_thread::sleep_for(20ms);
            {
                std::lock_guard lock(audio.mutex);
                executed_before_open = audio.executed.size();
            }
            open.set_value();
            Result<AudioEvent> answer = ends.audio->send_blocking(audioproto::QueryMmlPlaying{});
            if (answer) reply = std::move(answer).value();
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
        EXPECT_TRUE(opened_in_time.load()) << "the program waited for the device";
        EXPECT_EQ(executed_before_open, 0u);
        // Without a device the silent engine takes its place and is prepared as well.
        EXPECT_TRUE(prepared.load());
        ASSERT_TRUE(reply.has_value());
        if (c.device_opens) {
            EXPECT_EQ(*reply, AudioEvent(audioproto::event::MmlPlayingState{true}));
            ASSERT_EQ(audio.executed.size(), 2u);
            EXPECT_TRUE(std::holds_alternative<audioproto::PauseAll>(audio.executed[0]));
            EXPECT_TRUE(std::holds_alternative<audioproto::QueryMmlPlaying>(audio.executed[1]));
        }
        EXPECT_TRUE(startup->finished());
    }
}

TEST(AudioStartup, WhatTheProgramSentJustBeforeItEndedIsStillPlayed) {
    FakeAudioEngine audio;
    std::promise<void> open;
    std::atomic<bool> opened_in_time{false};
    std::unique_ptr<AudioStartup> startup =
        AudioStartup::start(gated_create(open.get_future().share(), &audio, &opened_in_time), {});
    LoopRig rig;
    rig.audio_startup = startup.get();
    std::thread opener;
    rig.run([&](ProgramEnds& ends) {
        (void)ends.audio->send(audioproto::PauseAll{});
        // The device opens only after the program has ended.
        opener = std::thread([&] {
            std::this_thread::sleep_for(30ms);
            open.set_value();
        });
    });
    opener.join();
    std::lock_guard lock(audio.mutex);
    ASSERT_EQ(audio.executed.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<audioproto::PauseAll>(audio.executed[0]));
}

TEST(AudioStartup, TheDevicesWordsComeBeforeTheRunsLast) {
    std::promise<void> open;
    std::atomic<bool> opened_in_time{false};
    ::testing::internal::CaptureStderr();
    std::unique_ptr<AudioStartup> startup =
        AudioStartup::start(gated_create(open.get_future().share(), nullptr, &opened_in_time), {});
    LoopRig rig;
    rig.audio_startup = startup.get();
    std::thread opener;
    rig.run([&](ProgramEnds& ends) {
        // The program ends in an error while the device is still opening; it fails a little
        // later.
        opener = std::thread([&] {
            std::this_thread::sleep_for(30ms);
            open.set_value();
        });
        (void)ends.system->send(system::Exit{1});
        (void)ends.wait_for_stop();
    });
    opener.join();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[veltoplayer] Warning: Failed to initialize audio: no sound device\n"
              "[veltoplayer] Program exited with code 1\n");
}

TEST(AudioStartup, ATerminalRunPrintsBeforeTheDeviceHasOpened) {
    testing::GameFolderRig game;
    game.write("main.bas", "PRINT \"hi\"\n");
    // Counts what the run printed, from whichever thread looks.
    struct WatchedConsole final : Console {
        void write(std::string_view text, bool) override {
            std::lock_guard lock(mutex);
            out.append(text);
            printed.store(true);
        }
        Result<std::optional<std::string>> read_line() override {
            return std::optional<std::string>{};
        }
        std::mutex mutex;
        std::string out;
        std::atomic<bool> printed{false};
    } console;
    game.options.console = &console;
    auto printed_first = std::make_shared<std::atomic<bool>>(false);
    PlayerServices services;
    services.create_audio_engine = [&console,
                                    printed_first]() -> Result<std::unique_ptr<AudioEngine>> {
        for (int i = 0; i < 5000 && !console.printed.load(); ++i) std::this_thread::sleep_for(1ms);
        printed_first->store(console.printed.load());
        return std::unique_ptr<AudioEngine>(std::make_unique<FakeAudioEngine>());
    };
    EXPECT_EQ(game.run(services).first, 0);
    EXPECT_TRUE(printed_first->load());
    std::lock_guard lock(console.mutex);
    EXPECT_EQ(console.out, "hi\n");
}

}  // namespace
}  // namespace velto::core
