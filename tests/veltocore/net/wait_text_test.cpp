// The wait the room join and the WebSocket handshake name when they give up.
#include <gtest/gtest.h>

#include "veltocore/net/wait_text.hpp"

namespace velto::core {
namespace {

TEST(WaitText, WholeSecondsAreSecondsAndTheRestMilliseconds) {
    using std::chrono::milliseconds;
    const struct {
        milliseconds wait;
        const char* text;
    } cases[] = {
        {milliseconds(15000), "15 seconds"}, {milliseconds(1000), "1 second"},
        {milliseconds(2000), "2 seconds"},   {milliseconds(300), "300 ms"},
        {milliseconds(1500), "1500 ms"},     {milliseconds(0), "0 seconds"},
    };
    for (const auto& c : cases) EXPECT_EQ(wait_text(c.wait), c.text) << c.wait.count();
}

}  // namespace
}  // namespace velto::core
