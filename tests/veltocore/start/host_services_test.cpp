// The host loop's audio and system channels: answers without an audio engine, the engine's
// replies and their log lines, program exits, runtime-error reports and the purchase requests.
#include <gtest/gtest.h>

#include <chrono>

#include "host_loop_rig.hpp"

namespace velto::core {
namespace {

using testing::answered;
using testing::FakeAudioEngine;
using testing::FakeGraphicsEngine;
using testing::FakePurchaseSender;
using testing::LoopRig;
using testing::ProgramEnds;
namespace aev = audioproto::event;

// ---- audio

// Without an audio engine the loop plays on a silent one: a game's sounds load, and a PLAY string
// takes the time its notes take, so that the game runs as it would with sound.
TEST(HostLoopAudio, WithoutAudioSoundsLoadAndPlayStringsTakeTheirTime) {
    // No engine is set on the rig, so whatever answers below is what the loop falls back to by
    // itself.
    LoopRig rig;
    std::vector<AudioEvent> replies;
    std::chrono::steady_clock::duration played{};
    rig.run([&](ProgramEnds& ends) {
        (void)ends.audio->send(audioproto::StopAll{});
        // A WAV of 32 silent samples, as the audio bus sends a loaded file.
        const std::string wav_url =
            "data:audio/wav;base64,UklGRmQAAABXQVZFZm10IBAAAAABAAEAQB8AAIA+AAACABAAZGF0YUAAAAAAAAAA"
            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        replies.push_back(answered(ends.audio->send_blocking(audioproto::LoadAudioData{
            "laser", wav_url, std::nullopt, audioproto::AudioFormat::Wav})));
        // The clock starts after the load has been answered, so loading time is not counted as
        // playing time.
        const auto start = std::chrono::steady_clock::now();
        // Four eighths at tempo 240: half a second.
        replies.push_back(answered(ends.audio->send_blocking(audioproto::PlayMml{"T240 L8 CDEF"})));
        // send_blocking returns once the reply is there, so this span covers the whole string. A
        // quarter at tempo 240 lasts 60 / 240 = 0.25 s, an eighth 0.125 s, and four of them 0.5 s.
        played = std::chrono::steady_clock::now() - start;
        replies.push_back(answered(ends.audio->send_blocking(audioproto::QueryMusicPlaying{})));
    });
    // StopAll went out with a plain send and adds no entry here. The music query comes after the
    // string has completed, hence false.
    EXPECT_EQ(replies, (std::vector<AudioEvent>{
                           aev::SoundLoaded{"laser"},
                           aev::MmlComplete{},
                           aev::MusicPlayingState{false},
                       }));
    // Only a lower bound is checked, 10 ms under the nominal 500 ms, because a busy machine can
    // make the wait longer but must not make it shorter.
    EXPECT_GE(played, std::chrono::milliseconds(490));
}

TEST(HostLoopAudio, EngineRepliesAreLoggedWhenTheyAreErrorsAndMissingRepliesBecomeErrors) {
    LoopRig rig;
    FakeAudioEngine audio;
    // Scripts the engine by command type. A type without a branch, here PauseAll and StopAll,
    // leaves the outcome without a reply; the LoadAudioData branch returns a further event beside
    // its reply.
    audio.reply_for = [](const AudioCommand& command) {
        AudioEngine::Outcome outcome;
        if (std::holds_alternative<audioproto::LoadWav>(command))
            outcome.reply = aev::SoundLoadError{"laser", "not a WAV file"};
        else if (std::holds_alternative<audioproto::LoadMp3>(command))
            outcome.reply = aev::Error{"decoder missing"};
        else if (std::holds_alternative<audioproto::LoadAudioData>(command))
            outcome = {aev::SoundLoaded{"blip"}, {aev::PlaybackComplete{"older"}}};
        return outcome;
    };
    rig.audio_engine = &audio;
    std::vector<AudioEvent> replies;
    ::testing::internal::CaptureStderr();
    rig.run([&](ProgramEnds& ends) {
        (void)ends.audio->send(audioproto::PauseAll{});
        replies.push_back(
            answered(ends.audio->send_blocking(audioproto::LoadWav{"laser.wav", "laser"})));
        replies.push_back(answered(ends.audio->send_blocking(audioproto::LoadMp3{"a.mp3", "a"})));
        replies.push_back(
            answered(ends.audio->send_blocking(audioproto::LoadAudioData{.name = "blip"})));
        // This request gets an empty outcome from the fake. The loop has to make up an error for
        // it, or the program would go on waiting.
        replies.push_back(answered(ends.audio->send_blocking(audioproto::StopAll{})));
    });
    // Only the two error replies of the engine are logged. The successful load, the extra playback
    // event and the error that the loop makes up for StopAll leave no line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[native] AUDIO ERROR: Failed to load 'laser': not a WAV file\n"
              "[native] AUDIO ERROR: decoder missing\n");
    // The "older" event is absent: a request is answered with the outcome's reply and not with the
    // events that come along with it.
    EXPECT_EQ(replies, (std::vector<AudioEvent>{
                           aev::SoundLoadError{"laser", "not a WAV file"},
                           aev::Error{"decoder missing"},
                           aev::SoundLoaded{"blip"},
                           aev::Error{"No response from audio engine"},
                       }));
    // One plain PauseAll and four blocking requests make five, so a command is executed whether or
    // not its sender waits for an answer.
    EXPECT_EQ(audio.executed.size(), 5u) << "the plain command ran too";
}

// ---- exits and reports

TEST(HostLoopSystem, ExitStopsTheRunNamesAnyCodeButZeroAndEndsWithIt) {
    // Zero is the one code here that ends the run without a message; a negative code is printed
    // with its sign.
    for (const auto& [code, err] : std::vector<std::pair<std::int32_t, std::string>>{
             {0, ""},
             {3, "[veltoplayer] Program exited with code 3\n"},
             {-1, "[veltoplayer] Program exited with code -1\n"}}) {
        // A new rig for each case, so that no exit code or stop state carries over from the case
        // before.
        LoopRig rig;
        bool stopped = false;
        ::testing::internal::CaptureStderr();
        const HostLoopEnd end = rig.run([&](ProgramEnds& ends) {
            (void)ends.system->send(system::Exit{code});
            // The program has to learn of the stop through its own ends. The flag is set inside
            // the run and read after run has returned.
            stopped = ends.wait_for_stop();
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), err);
        EXPECT_TRUE(stopped);
        // A program's own exit is told apart from a close, even with code 0, so a caller must look
        // at both fields.
        EXPECT_FALSE(end.closed);
        EXPECT_EQ(end.exit_code, code) << "the process ends with the program's code";
    }
}

TEST(HostLoopSystem, RuntimeErrorIsPrintedWithoutMarkdownThenItsExitEndsTheRun) {
    LoopRig rig;
    ErrorReport report;
    report.keyword = "PRINT";
    report.message = "Division by zero";
    // Holds each kind of marking that the printed text loses: a heading sign, bold signs and a
    // rule. The expected output has this text and neither the keyword nor the plain message.
    report.friendly_message = "## Velto-tan here!\n\n**Location:** line 4\n\n---\n\n**Tip:** x\n";
    ::testing::internal::CaptureStderr();
    // The report goes first and the exit second on the same channel, and stderr must show them in
    // that order.
    const HostLoopEnd end = rig.run([&](ProgramEnds& ends) {
        (void)ends.system->send(system::RuntimeError{report});
        (void)ends.system->send(system::Exit{1});
        (void)ends.wait_for_stop();
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Velto-tan here!\n\nLocation: line 4\n\n\n\nTip: x\n"
              "[veltoplayer] Program exited with code 1\n");
    // Through the console, which may show it elsewhere too (an editor's debug console).
    EXPECT_EQ(rig.console.errors,
              std::vector<std::string>{"Velto-tan here!\n\nLocation: line 4\n\n\n\nTip: x"});
    // The code comes from the Exit that follows the report.
    EXPECT_EQ(end.exit_code, 1);
}

TEST(HostLoopSystem, AnEndRequestFromAnotherThreadEndsTheRunAsAClose) {
    LoopRig rig;
    std::atomic<bool> requested{false};
    // The loop reads the flag through this pointer, so the flag has to outlive the run.
    rig.end_request = &requested;
    bool stopped = false;
    const HostLoopEnd end = rig.run([&](ProgramEnds& ends) {
        // No Exit is sent in this test. The flag alone has to end the run, and it is raised from
        // the program's side while the loop is running.
        requested.store(true);
        stopped = ends.wait_for_stop();
    });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(end.closed);
    // With no exit from the program there is no code to pass on, so the result stays at zero.
    EXPECT_EQ(end.exit_code, 0);
}

// In a window the report is shown once more, in plain text, after the run has ended; the
// splash and a debugged run show none, a terminal run has no window for it.
TEST(HostLoopSystem, ARuntimeErrorIsShownOnTheErrorScreenOnceTheRunHasEnded) {
    ErrorReport report;
    report.message = "Division by zero";
    report.friendly_message = "## Velto-tan here!\n\n**Tip:** x\n";
    // A copy that differs only in its friendly text, so the list of shown screens tells which of
    // the two reports was used.
    ErrorReport second = report;
    second.friendly_message = "## second";
    // Shared by all three runs below. It reports and exits twice, so each run meets a second
    // report after the first one has already asked for the end.
    const auto failing_program = [&](ProgramEnds& ends) {
        (void)ends.system->send(system::RuntimeError{report});
        (void)ends.system->send(system::Exit{1});
        (void)ends.system->send(system::RuntimeError{second});  // another context's
        (void)ends.system->send(system::Exit{1});
        (void)ends.wait_for_stop();
    };
    for (const bool screen : {true, false}) {
        LoopRig rig;
        // Set before the run starts. The exit code is the same with and without the screen; only
        // what the engine is asked to show differs.
        rig.error_screen = screen;
        FakeGraphicsEngine& engine = rig.with_engine();
        ::testing::internal::CaptureStderr();
        const HostLoopEnd end = rig.run(failing_program);
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(end.exit_code, 1);
        // Exactly one screen with the first report's text: the second report neither replaces it
        // nor adds another.
        EXPECT_EQ(engine.error_screens, screen
                                            ? std::vector<std::string>{"Velto-tan here!\n\nTip: x"}
                                            : std::vector<std::string>{});
    }
    // Closing the window on the screen is a closed run.
    LoopRig rig;
    // The program is the same as above and ends by its own exits, so the closed result has to come
    // from the screen that follows the run.
    rig.with_engine().close_error_screen = true;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(rig.run(failing_program).closed);
    (void)::testing::internal::GetCapturedStderr();
}

TEST(HostLoopSystem, OutputQueuedJustBeforeTheExitIsShownNotDropped) {
    // The program's last PRINT and its exit can arrive after the turn drained the graphics
    // queue but before it drains the system queue; the fake audio engine queues both there.
    LoopRig rig;
    FakeAudioEngine audio;
    // Empty until the program fills them in. The fake's callback dereferences both, so they must
    // be set before the command that triggers it is sent.
    std::shared_ptr<gfxproto::GfxChannel> graphics;
    std::shared_ptr<system::SystemChannel> system;
    audio.reply_for = [&](const AudioCommand&) {
        (void)graphics->send(gfxproto::Print{.text = "last words"});
        (void)system->send(system::Exit{1});
        // The outcome can stay empty because StopAll is sent without waiting for a reply.
        return AudioEngine::Outcome{};
    };
    rig.audio_engine = &audio;
    ::testing::internal::CaptureStderr();
    rig.run([&](ProgramEnds& ends) {
        graphics = ends.graphics;
        system = ends.system;
        (void)ends.audio->send(audioproto::StopAll{});
        (void)ends.wait_for_stop();
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[veltoplayer] Program exited with code 1\n");
    // The text must come out although the exit was already queued when the loop next looked at its
    // system queue. Print adds the line break.
    EXPECT_EQ(rig.console.out, "last words\n");
}

TEST(HostLoopSystem, ExitSentAsARequestIsNotAnswered) {
    LoopRig rig;
    // Starts as an error with a text of its own. A check of ok() alone would also pass if the
    // request had never returned, so the text is compared below.
    Result<system::SystemEvent> reply = make_error("unset");
    // The program blocks here on a request that gets no event. Dropping the reply is what wakes it
    // with an error, so that the run can end.
    rig.run([&](ProgramEnds& ends) { reply = ends.system->send_blocking(system::Exit{2}); });
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "SystemChannel recv response failed: reply dropped");
}

// ---- purchases

TEST(HostLoopPurchases, WithoutAPurchaseClientEveryRequestSaysSo) {
    LoopRig rig;
    std::vector<system::SystemEvent> replies;
    rig.run([&](ProgramEnds& ends) {
        replies.push_back(answered(ends.system->send_blocking(system::Purchase{"gold"})));
        replies.push_back(answered(ends.system->send_blocking(system::RestorePurchases{})));
        replies.push_back(answered(ends.system->send_blocking(system::Login{"token"})));
        replies.push_back(answered(ends.system->send_blocking(system::Logout{})));
    });
    // Purchase, restore and login fail with a text of their own, and the purchase result still
    // names its product. Logout succeeds, as there is no session to leave.
    EXPECT_EQ(replies, (std::vector<system::SystemEvent>{
                           system::PurchaseResult{false, "In-app purchases not available", "gold"},
                           system::RestoreResult{false, "Purchase restoration not available", {}},
                           system::LoginResult{false, {}, "IAP Server login not available"},
                           system::LogoutResult{true},
                       }));
    // Pins the kind byte of each result in the order of the replies: 2 for the purchase, 3 for the
    // restore, 5 for the login and 6 for the logout.
    std::vector<std::uint8_t> kinds;
    for (const system::SystemEvent& event : replies) kinds.push_back(system::kind_byte(event));
    EXPECT_EQ(kinds, (std::vector<std::uint8_t>{2, 3, 5, 6}));
}

TEST(HostLoopPurchases, WithAPurchaseClientRequestsGetTheStoresAnswersAndCommandsAreQueued) {
    LoopRig rig;
    auto client = std::make_shared<FakePurchaseSender>();
    // The test keeps its own pointer to the client, so that it can read what was sent after the
    // run.
    rig.purchases = client;
    std::vector<system::SystemEvent> replies;
    rig.run([&](ProgramEnds& ends) {
        replies.push_back(answered(ends.system->send_blocking(system::Purchase{"gold"})));
        replies.push_back(answered(ends.system->send_blocking(system::RestorePurchases{})));
        replies.push_back(answered(ends.system->send_blocking(system::Login{"token"})));
        // Without a window the login dialog cannot be shown.
        replies.push_back(answered(ends.system->send_blocking(system::Login{})));
        replies.push_back(answered(ends.system->send_blocking(system::Logout{})));
        (void)ends.system->send(system::Purchase{"gems"});
        (void)ends.system->send(system::Login{});  // no window: nothing to ask, nothing queued
    });
    // The requests wait for the store's own answers.
    EXPECT_EQ(replies, (std::vector<system::SystemEvent>{
                           system::PurchaseResult{true, {}, "gold"},
                           system::RestoreResult{true, {}, {"gold"}},
                           system::LoginResult{true, "ada", {}},
                           system::LoginResult{false, {}, "Graphics engine not available"},
                           system::LogoutResult{true},
                       }));
    // Seven messages were sent and five arrive: neither Login without text reaches the client.
    // This is an ASSERT because the lines below index up to 4.
    ASSERT_EQ(client->sent.size(), 5u);
    EXPECT_EQ(std::get<iap::Purchase>(client->sent[0]).product_id, "gold");
    EXPECT_TRUE(std::holds_alternative<iap::Restore>(client->sent[1]));
    // The login carries either a text or credentials; std::get throws if the other kind was sent.
    EXPECT_EQ(std::get<std::string>(std::get<iap::Login>(client->sent[2]).with), "token");
    EXPECT_TRUE(std::holds_alternative<iap::Logout>(client->sent[3]));
    // Directly after the logout, so the plain purchase was queued in its turn although nobody
    // waited for its result.
    EXPECT_EQ(std::get<iap::Purchase>(client->sent[4]).product_id, "gems");
}

TEST(HostLoopPurchases, AClientThatHasEndedFailsEveryRequest) {
    LoopRig rig;
    auto client = std::make_shared<FakePurchaseSender>();
    // The client exists but no longer takes requests, which is a different case from having none:
    // the texts and the logout result differ.
    client->ended = true;
    rig.purchases = client;
    std::vector<system::SystemEvent> replies;
    rig.run([&](ProgramEnds& ends) {
        replies.push_back(answered(ends.system->send_blocking(system::Purchase{"gold"})));
        replies.push_back(answered(ends.system->send_blocking(system::RestorePurchases{})));
        replies.push_back(answered(ends.system->send_blocking(system::Login{"token"})));
        replies.push_back(answered(ends.system->send_blocking(system::Logout{})));
    });
    const std::string gone = "The store server is not connected";
    // The same reason lands in each result's error field. Logout has no such field and reports
    // false, where the loop without a client reports true.
    EXPECT_EQ(replies, (std::vector<system::SystemEvent>{
                           system::PurchaseResult{false, gone, "gold"},
                           system::RestoreResult{false, gone, {}},
                           system::LoginResult{false, {}, gone},
                           system::LogoutResult{false},
                       }));
}

TEST(HostLoopPurchases, LoginWithoutTextAsksTheUserInTheWindow) {
    for (const bool entered : {true, false}) {
        LoopRig rig;
        auto client = std::make_shared<FakePurchaseSender>();
        rig.purchases = client;
        auto& engine = rig.with_engine();
        // Left unset, the fake's dialog gives no credentials, which the loop takes as cancelled.
        if (entered) engine.login = LoginCredentials{"ada", "secret"};
        system::SystemEvent reply;
        rig.run([&](ProgramEnds& ends) {
            reply = answered(ends.system->send_blocking(system::Login{}));
        });
        if (entered) {
            EXPECT_EQ(reply, system::SystemEvent(system::LoginResult{true, "ada", {}}));
            ASSERT_EQ(client->sent.size(), 1u);
            const auto& with = std::get<iap::Login>(client->sent[0]).with;
            // The fake store answers "ada" to a token login too, so the reply alone proves little.
            // The credentials in the sent request show that the window's input was passed on.
            EXPECT_EQ(std::get<LoginCredentials>(with).username, "ada");
        } else {
            EXPECT_EQ(reply,
                      system::SystemEvent(system::LoginResult{false, {}, "Login cancelled"}));
            // A cancelled dialog ends the request inside the loop; the store hears nothing of it.
            EXPECT_TRUE(client->sent.empty());
        }
    }
}

}  // namespace
}  // namespace velto::core
