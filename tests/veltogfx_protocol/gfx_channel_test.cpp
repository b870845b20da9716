/*
 * Checks both ends of the channel between interpreter and host, mostly with real threads. Commands
 * wait in a queue of 8192 that the host empties in batches, a blocking request carries a slot
 * through which its own reply returns, and events run the other way, with old ones given up when
 * nobody reads. Since the threads are joined, a sender or requester that is never woken shows up
 * as a hang rather than a failed check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::gfxproto {
namespace {

using namespace std::chrono_literals;

// Hides a serial number in the x of a Pset so that order can be checked after the queue; number_of
// reads it back and throws if the command is of another type.
GfxCommand numbered(std::int32_t n) {
    Pset p;
    p.x = n;
    return p;
}

std::int32_t number_of(const GfxCommand& command) {
    return std::get<Pset>(command).x;
}

TEST(GfxChannel, FullQueueBlocksTheSenderUntilTheHostDrains) {
    auto [channel, host] = GfxChannel::create();
    // Fills the queue exactly to its bound, so none of these sends has to wait.
    for (std::int32_t i = 0; i < 8192; ++i) ASSERT_TRUE(channel->send(numbered(i)).ok());

    std::atomic<bool> sent{false};
    std::thread sender([&, channel = channel] {
        EXPECT_TRUE(channel->send(numbered(8192)).ok());
        sent = true;
    });
    // Gives the sender time to run into the full queue; the flag may be set only once the drain
    // below makes room.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(sent.load()) << "the 8193rd command must wait for room";

    // This batch must hold just the 8192 queued commands. The waiting one enters afterwards, and
    // the join makes sure it is there for the second drain.
    auto first = host.drain_commands();
    sender.join();
    EXPECT_TRUE(sent.load());
    ASSERT_EQ(first.size(), 8192u);
    auto second = host.drain_commands();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(number_of(second[0]), 8192);
}

// Only the order within one sender is promised; commands of different senders may interleave.
TEST(GfxChannel, DrainsKeepEachSendersOrder) {
    auto [channel, host] = GfxChannel::create();
    constexpr int kSenders = 4;
    constexpr std::int32_t kPerSender = 20000;  // several times the bound: senders block and resume
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([channel = channel, s] {
            for (std::int32_t i = 0; i < kPerSender; ++i) {
                ASSERT_TRUE(channel->send(numbered(s * kPerSender + i)).ok());
            }
        });
    }
    // Holds the next index due from each sender. A number splits back into its parts: 40003 is
    // sender 40003 / 20000 = 2, index 3.
    std::vector<std::int32_t> next(kSenders, 0);
    std::size_t received = 0;
    std::vector<GfxCommand> batch;
    while (received < kSenders * static_cast<std::size_t>(kPerSender)) {
        // Reuses one vector for the batches. The count below relies on it holding only the newly
        // drained commands.
        host.drain_commands_into(batch);
        for (const auto& command : batch) {
            const std::int32_t n = number_of(command);
            const int s = n / kPerSender;
            ASSERT_EQ(n % kPerSender, next[s]) << "sender " << s << " out of order";
            ++next[s];
        }
        received += batch.size();
        if (batch.empty()) std::this_thread::yield();
    }
    for (auto& t : senders) t.join();
    EXPECT_TRUE(host.drain_commands().empty());
}

TEST(GfxChannel, ConcurrentBlockingRequestsEachGetTheirOwnReply) {
    auto [channel, host] = GfxChannel::create();
    constexpr int kRequesters = 8;
    std::vector<std::thread> requesters;
    std::atomic<int> correct{0};
    for (int r = 0; r < kRequesters; ++r) {
        requesters.emplace_back([channel = channel, r, &correct] {
            for (int round = 0; round < 50; ++round) {
                // The name is unique to the requester and round, such as 3:17, and the host echoes
                // it, so a reply that reaches the wrong thread does not count as correct.
                const std::string name = std::to_string(r) + ":" + std::to_string(round);
                auto reply = channel->send_blocking(LoadTexture{name});
                ASSERT_TRUE(reply.ok()) << reply.error();
                if (std::get<event::ResourceLoaded>(*reply).name == name) ++correct;
            }
        });
    }
    int answered = 0;
    while (answered < kRequesters * 50) {
        auto requests = host.drain_requests();
        // Answer in reverse order, so a reply matched by position would go to the wrong sender.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            // Separates the command from the means to answer it; the name is still read from the
            // command while the reply is built.
            auto [command, respond] = split_gfx_request(std::move(*it));
            ASSERT_TRUE(respond(event::ResourceLoaded{std::get<LoadTexture>(command).name}).ok());
            ++answered;
        }
    }
    for (auto& t : requesters) t.join();
    EXPECT_EQ(correct.load(), kRequesters * 50);
}

// Returning destroys the drained requests along with their reply slots, which must release the
// waiting requester with an error.
TEST(GfxChannel, DroppedRequestGivesTheFailureText) {
    auto [channel, host] = GfxChannel::create();
    std::thread host_thread([&host] {
        for (;;) {
            auto requests = host.drain_requests();
            if (!requests.empty()) return;  // dropped unanswered
            std::this_thread::sleep_for(1ms);
        }
    });
    auto reply = channel->send_blocking(CreateWindow{});
    host_thread.join();
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "GfxChannel recv response failed: reply dropped");
}

TEST(GfxChannel, ClosingTheHostWakesABlockedSenderWithAFailure) {
    auto ends = GfxChannel::create();
    auto channel = ends.interpreter;
    // The optional lets the test destroy the host at a chosen moment, while the sender is still
    // waiting for room.
    std::optional<GfxHost> host(std::move(ends.host));
    for (int i = 0; i < 8192; ++i) ASSERT_TRUE(channel->send(numbered(i)).ok());
    Status blocked_result;
    std::thread sender([&] { blocked_result = channel->send(numbered(-1)); });
    std::this_thread::sleep_for(50ms);
    host.reset();
    // The result is written by the sender thread, so it may be read only after the join.
    sender.join();
    ASSERT_FALSE(blocked_result.ok());
    EXPECT_EQ(blocked_result.error(), "GfxChannel send failed: channel closed");
}

TEST(GfxChannel, ResponderReportsAGoneRequester) {
    auto [sender, receiver] = make_reply_slot<GfxEvent>();
    GfxRequest request{Shutdown{}, std::move(sender)};
    { auto gone = std::move(receiver); }
    // The receiving half has been destroyed at the end of the inner scope, so the responder has
    // nobody left to answer and must report that.
    auto [command, respond] = split_gfx_request(std::move(request));
    auto status = respond(event::Ack{});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Failed to send blocking response: receiver dropped");
}

TEST(GfxChannel, UnreadEventsKeepOnlyTheNewest) {
    auto [channel, host] = GfxChannel::create();
    for (std::int32_t i = 0; i < 5000; ++i) (void)host.send_event(event::MouseMove{i, 0});
    // Of x values 0 to 4999 only the last event_capacity remain, so the first one read is 5000
    // minus that capacity.
    std::int32_t expected = 5000 - static_cast<std::int32_t>(GfxChannelTraits::event_capacity);
    for (;;) {
        auto event = channel->try_recv_event();
        ASSERT_TRUE(event.ok());
        // An empty queue is a success without a value, not an error, and ends the loop. The final
        // check for 5000 then proves that the newest event, 4999, was among those read.
        if (!event->has_value()) break;
        EXPECT_EQ(std::get<event::MouseMove>(**event).x, expected++);
    }
    EXPECT_EQ(expected, 5000);
}

}  // namespace
}  // namespace velto::gfxproto
