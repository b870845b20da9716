/*
 * Exercises the channels that link an interpreter end to a host end. Requests go from interpreter
 * to host and may wait for a reply, while events travel the other way. The typed tests run the
 * same failure and delivery paths for each channel in ChannelKinds, and the later ones cover
 * helpers of the system and video channels. Failures come back as results whose text starts with
 * the channel name, and dropping one end is what closes the channel for the other.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {
namespace {

// One command of each channel, to drive the shared failure paths through every channel's name.
template <typename Traits>
typename Traits::Command any_command();
// The general template is declared without a body, so a channel added to ChannelKinds also needs a
// specialization here or the tests do not link.
template <>
gfxproto::GfxCommand any_command<gfxproto::GfxChannelTraits>() {
    return gfxproto::Shutdown{};
}
template <>
audioproto::AudioCommand any_command<audioproto::AudioChannelTraits>() {
    return audioproto::Beep{};
}
template <>
system::SystemCommand any_command<system::SystemChannelTraits>() {
    return system::Logout{};
}
template <>
VideoCommand any_command<VideoChannelTraits>() {
    return video::Stop{"intro"};
}

template <typename Traits>
class EveryChannel : public ::testing::Test {};
using ChannelKinds = ::testing::Types<gfxproto::GfxChannelTraits, audioproto::AudioChannelTraits,
                                      system::SystemChannelTraits, VideoChannelTraits>;
TYPED_TEST_SUITE(EveryChannel, ChannelKinds);

TYPED_TEST(EveryChannel, FailuresAfterTheHostIsGoneNameTheChannel) {
    const std::string name(TypeParam::name);
    auto ends = Channel<TypeParam>::create();
    // Moving the host end into a local destroys it at the closing brace. The interpreter end was
    // copied out before and outlives it.
    auto channel = ends.interpreter;
    { auto host = std::move(ends.host); }

    auto sent = channel->send(any_command<TypeParam>());
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), name + " send failed: channel closed");

    // Must fail at once, since no host is left that could reply.
    auto asked = channel->send_blocking(any_command<TypeParam>());
    ASSERT_FALSE(asked.ok());
    EXPECT_EQ(asked.error(), name + " send_blocking failed: channel closed");

    // A closed channel is an error here, unlike an open channel without events, which gives a
    // successful but empty result.
    auto polled = channel->try_recv_event();
    ASSERT_FALSE(polled.ok());
    EXPECT_EQ(polled.error(), name + " recv event failed: channel closed");

    auto waited = channel->recv_event();
    ASSERT_FALSE(waited.ok());
    EXPECT_EQ(waited.error(), name + " recv event failed: channel closed");
}

TYPED_TEST(EveryChannel, ClosingTheHostClosesPendingRequests) {
    const std::string name(TypeParam::name);
    auto ends = Channel<TypeParam>::create();
    // Held in an optional so that the test can destroy the host at a chosen moment with reset().
    std::optional<HostEnd<TypeParam>> host(std::move(ends.host));
    std::optional<Result<typename TypeParam::Event>> answer;
    // The thread owns its own copy of the interpreter handle; the rest is captured by reference
    // and lives until the join.
    std::thread requester([&, channel = ends.interpreter] {
        answer.emplace(channel->send_blocking(any_command<TypeParam>()));
    });
    // The wait decides which error is seen. If the host were gone before the request was queued,
    // the text would be "send_blocking failed: channel closed" instead of the dropped reply.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the request is queued by now
    host.reset();
    // The answer is written by the other thread without a lock, so it may be read only after this
    // join.
    requester.join();
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error(), name + " recv response failed: reply dropped");
}

TYPED_TEST(EveryChannel, EventsArriveInOrderAndRecvWaitsForThem) {
    auto [channel, host] = Channel<TypeParam>::create();
    EXPECT_FALSE(channel->try_recv_event()->has_value());
    std::thread poster([&host] {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(host.send_event(typename TypeParam::Event{}).ok());
    });
    // May run before the poster has sent anything, in which case recv_event has to wait instead of
    // failing.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(channel->recv_event().ok());
    poster.join();
}

TEST(SystemChannel, SinkPostsEventsAndIgnoresAGoneInterpreter) {
    auto ends = system::SystemChannel::create();
    auto sink = system::event_sink(ends.host);
    sink->post(system::LoginRequired{"gold"});
    auto event = ends.interpreter->try_recv_event();
    // The result and the optional inside it are both checked, because the next line dereferences
    // both.
    ASSERT_TRUE(event.ok() && event->has_value());
    EXPECT_EQ(**event, system::SystemEvent(system::LoginRequired{"gold"}));
    EXPECT_EQ(system::kind_byte(system::LoginResult{}), 5);

    ends.interpreter.reset();
    sink->post(system::LogoutResult{true});  // nothing to deliver to; no failure
    // The host end itself reports the failure that the sink swallows.
    EXPECT_FALSE(ends.host.send_event(system::LogoutResult{true}).ok());
}

TEST(SystemChannel, FailedRequestsBecomeErrorEvents) {
    auto ends = system::SystemChannel::create();
    { auto host = std::move(ends.host); }
    // system_answer turns a failed result into an Error event with the same text and passes a
    // successful one through unchanged, so the caller handles events alone.
    EXPECT_EQ(
        system::system_answer(ends.interpreter->send_blocking(system::Purchase{"gold"})),
        system::SystemEvent(system::Error{"SystemChannel send_blocking failed: channel closed"}));
    EXPECT_EQ(system::system_answer(system::SystemEvent(system::LogoutResult{true})),
              system::SystemEvent(system::LogoutResult{true}));
}

TEST(VideoChannel, ServiceEndAnswersRequestsAndReportsAGoneInterpreter) {
    auto ends = VideoChannel::create();
    // Plays the host: drain_requests returns an empty list when nothing is queued, so the loop
    // yields and asks again. It answers one request and ends, which matches the single
    // send_blocking below.
    std::thread service([&ends] {
        for (;;) {
            auto requests = ends.host.drain_requests();
            if (requests.empty()) {
                std::this_thread::yield();
                continue;
            }
            // Refers into the drained request, which stays alive until the reply has been sent.
            auto& load = std::get<video::LoadVideo>(requests[0].command);
            EXPECT_TRUE(
                requests[0].reply.send(video::VideoLoaded{load.name, 4, 3, 1.5, 30, false}));
            return;
        }
    });
    // Blocks until the service thread replies, so that thread must already be running.
    auto reply = ends.interpreter->send_blocking(video::LoadVideo{"intro"});
    service.join();
    ASSERT_TRUE(reply.ok());
    // The whole framerate 30 is rendered as "30.0", keeping a fraction digit.
    EXPECT_EQ(render_event(*reply),
              R"(VideoLoaded { name: "intro", width: 4, height: 3, duration_secs: 1.5, )"
              R"(framerate: 30.0, has_audio: false })");

    // Drops the interpreter end this time, so the failure appears on the host's side with the
    // wording for events.
    ends.interpreter.reset();
    auto sent = ends.host.send_event(video::VideoFinished{"intro"});
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), "VideoChannel send event failed: channel closed");
}

}  // namespace
}  // namespace velto::core
