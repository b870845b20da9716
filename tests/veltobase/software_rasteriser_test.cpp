// The thread cap of the software rasterisers: the count for a machine, and a user's own setting
// left alone.
#include "veltobase/software_rasteriser.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace velto {
namespace {

// Checks that the thread count follows the machine's up to a cap, and that LP_NUM_THREADS is
// written only when the user has not set it. A hardware count of 0, which the standard library
// gives when it cannot tell, yields the cap. The second test edits the environment of the whole
// process, so it saves the variable first and restores it last.
TEST(SoftwareRasteriser, ThreadsFollowTheMachineUpToTheCap) {
    struct Case {
        std::uint32_t hardware, expected;
    };
    for (const Case& c :
         {Case{1, 1}, Case{2, 2}, Case{kSoftwareRasteriserThreads, kSoftwareRasteriserThreads},
          Case{64, kSoftwareRasteriserThreads}, Case{0, kSoftwareRasteriserThreads}}) {
        EXPECT_EQ(software_rasteriser_threads(c.hardware), c.expected) << c.hardware;
    }
}

TEST(SoftwareRasteriser, SetsTheCountOnceAndKeepsTheUsersOwn) {
    const char* before = std::getenv("LP_NUM_THREADS");
    // Copied because the pointer from getenv may stop being valid once the variable changes.
    const std::string saved = before != nullptr ? before : "";
    ::unsetenv("LP_NUM_THREADS");
    limit_software_rasteriser_threads();
    const char* set = std::getenv("LP_NUM_THREADS");
    ASSERT_NE(set, nullptr);
    const int count = std::atoi(set);
    // The count depends on the machine that runs the test, so only its bounds can be checked.
    EXPECT_GE(count, 1);
    EXPECT_LE(count, int(kSoftwareRasteriserThreads));

    ::setenv("LP_NUM_THREADS", "9", 1);
    limit_software_rasteriser_threads();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "9");

    // Unset and empty are different states, so a variable that was absent is removed again, not
    // set to an empty string.
    if (before != nullptr) {
        ::setenv("LP_NUM_THREADS", saved.c_str(), 1);
    } else {
        ::unsetenv("LP_NUM_THREADS");
    }
}

}  // namespace
}  // namespace velto
