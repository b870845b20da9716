// Present pacing against a fake clock (no display needed).
#include "veltogfx/gpu/present_pacer.hpp"

#include <gtest/gtest.h>

#include "fake_present_clock.hpp"

namespace velto::gfx::gpu::detail {
namespace {

using FakeClock = test::FakePresentClock;

// Drives the pacer with a clock that moves only on request, so waiting shows up exactly in the
// time and the sleep count. The first swap has nothing to wait for, hence 29 sleeps for 30 swaps.
TEST(PresentPacer, SwapsThatDoNotWaitAreHeldTo60PerSecond) {
    FakeClock clock;
    PresentPacer pacer;
    const auto start = clock.now();
    for (int i = 0; i < 30; ++i) pacer.after_swap(clock);
    EXPECT_GE(clock.now() - start, PresentPacer::kInterval * 29);
    EXPECT_EQ(clock.sleeps, 29);
}

TEST(PresentPacer, SwapsThatWaitAreNotSlowedFurther) {
    FakeClock clock;
    PresentPacer pacer;
    for (int i = 0; i < 30; ++i) {
        clock.advance(PresentPacer::kInterval);  // the swap waited for the display
        pacer.after_swap(clock);
    }
    EXPECT_EQ(clock.sleeps, 0);
}

TEST(PresentPacer, ALateFrameStartsANewCadence) {
    FakeClock clock;
    PresentPacer pacer;
    pacer.after_swap(clock);
    // The next swap is already overdue. The one after it must still wait a full interval, rather
    // than rush to catch up on the missed slots.
    clock.advance(PresentPacer::kInterval * 5);  // a long frame
    pacer.after_swap(clock);
    const auto after_late = clock.now();
    pacer.after_swap(clock);
    EXPECT_EQ(clock.now() - after_late, PresentPacer::kInterval);
}

}  // namespace
}  // namespace velto::gfx::gpu::detail
