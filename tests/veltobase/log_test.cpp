// Levelled records, console lines and the switch that moves console lines off standard output.
#include <gtest/gtest.h>

#include "veltobase/log.hpp"

namespace velto::log {
namespace {

// Checks which stream each kind of log output reaches and how its text is framed, reading it back
// through a Capture opened before the first line is written. The maximum level and the protocol
// switch are shared state that outlives a test, so the fixture resets both afterwards; otherwise
// one test's settings would leak into the next.
class LogTest : public ::testing::Test {
  protected:
    void TearDown() override {
        set_max_level(MaxLevel::warn);
        set_stdout_carries_protocol(false);
    }
};

TEST_F(LogTest, RecordsUpToTheMaxLevelWithTheirTarget) {
    Capture capture;
    set_max_level(MaxLevel::info);
    error("veltogfx::gpu_renderer", "Failed to create window: no");
    warn("veltogfx::gpu_renderer", "odd");
    info("veltogfx::gpu_renderer", "Created shader 'a' with 0 parameters");
    trace("veltogfx::gpu_renderer", "dropped");
    // Off silences even errors, and enabled must agree with what is recorded.
    set_max_level(MaxLevel::off);
    error("veltogfx::gpu_renderer", "dropped too");
    EXPECT_FALSE(enabled(Level::error));
    // Errors and warnings carry a word for their level, while info has only its target.
    const std::vector<CapturedLine> expected = {
        {Stream::err, "[veltogfx::gpu_renderer] Error: Failed to create window: no\n"},
        {Stream::err, "[veltogfx::gpu_renderer] Warning: odd\n"},
        {Stream::err, "[veltogfx::gpu_renderer] Created shader 'a' with 0 parameters\n"},
    };
    EXPECT_EQ(capture.take(), expected);
}

TEST_F(LogTest, ConsoleLinesLeaveStandardOutputWhileItCarriesAProtocol) {
    Capture capture;
    console("[gpu-init] Instance: 1ms\n");
    // A tagged line goes to standard error even while the switch is off, unlike the console line
    // before it.
    line("[veltoplayer]", "tagged");
    set_stdout_carries_protocol(true);
    console("[gpu-init] Total: 2ms\n");
    const std::vector<CapturedLine> expected = {
        {Stream::out, "[gpu-init] Instance: 1ms\n"},
        {Stream::err, "[veltoplayer] tagged\n"},
        {Stream::err, "[gpu-init] Total: 2ms\n"},
    };
    EXPECT_EQ(capture.take(), expected);
}

}  // namespace
}  // namespace velto::log
