// The channel from the launcher to the start-up: requests in order, taken without waiting, and
// dropped once the start-up's end is gone.
#include <gtest/gtest.h>

#include "veltocore/launcher/launch_request.hpp"

namespace velto::core::launcher {
namespace {

TEST(LaunchChannel, RequestsArriveInOrderAndAreTakenOnce) {
    LaunchChannel channel = make_launch_channel();
    EXPECT_FALSE(channel.receiver.try_take());
    EXPECT_TRUE(channel.sender.send({"/a", std::nullopt, true}));
    const LaunchSender copy = channel.sender;
    EXPECT_TRUE(copy.send({"/b", std::pair{800u, 600u}, false}));
    EXPECT_EQ(channel.receiver.try_take()->path, "/a");
    EXPECT_EQ(channel.receiver.try_take()->path, "/b");
    EXPECT_FALSE(channel.receiver.try_take());
}

TEST(LaunchChannel, SendingAfterTheReceiverIsGoneIsDropped) {
    LaunchSender sender;
    EXPECT_FALSE(sender.send({"/a", std::nullopt, false})) << "a sender of no channel";
    {
        LaunchChannel channel = make_launch_channel();
        sender = channel.sender;
    }
    EXPECT_FALSE(sender.send({"/a", std::nullopt, false}));
}

}  // namespace
}  // namespace velto::core::launcher
