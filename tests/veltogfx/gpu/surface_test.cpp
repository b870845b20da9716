// The surface: capabilities, configuration, acquisition outcomes and presentation.
#include <gtest/gtest.h>

#include "fake_present_clock.hpp"
#include "gpu_fixture.hpp"

namespace velto::gfx::gpu::test {
namespace {

// Checks a real surface on each back end: what it offers, how configure validates against that,
// what acquiring a frame yields and how presents are paced. A test typically configures the
// surface, acquires a SurfaceTexture, then examines its status, its texture or the errors gathered
// by the fixture. Capability overrides, queued outcomes and a fake clock, installed through the
// testing namespace, bring about cases that a display would not produce on demand.
class SurfaceTest : public GpuTest {
  protected:
    // Includes copy_src so that read_back works on an acquired frame; a test that needs other
    // settings changes the returned value.
    SurfaceConfiguration config(std::uint32_t width, std::uint32_t height) {
        return {.usage = texture_usage::render_attachment | texture_usage::copy_src,
                .format = TextureFormat::rgba8unorm,
                .width = width,
                .height = height};
    }
};
VELTO_ON_EACH_GPU_BACKEND(SurfaceTest);

TEST_P(SurfaceTest, OffersPlainRgbaFirstAndItCanBeCopied) {
    const SurfaceCapabilities capabilities = surface_->get_capabilities(*adapter_);
    ASSERT_FALSE(capabilities.formats.empty());
    // OpenGL offers RGBA alone; Vulkan offers the swapchain's formats after it.
    EXPECT_EQ(capabilities.formats.front(), TextureFormat::rgba8unorm);
    if (!on_vulkan()) EXPECT_EQ(capabilities.formats.size(), 1u);
    EXPECT_EQ(capabilities.usages, texture_usage::render_attachment | texture_usage::copy_src);
    EXPECT_FALSE(capabilities.alpha_modes.empty());
}

TEST_P(SurfaceTest, FakedCapabilitiesAreReportedAndEnforced) {
    testing::set_surface_capabilities_override(testing::bgra_capabilities());
    EXPECT_EQ(surface_->get_capabilities(*adapter_).formats.front(),
              TextureFormat::bgra8unorm_srgb);
    // configure returns nothing to check, so a refusal shows in the error callback and in the
    // validation status of the next acquire.
    surface_->configure(*device_, config(8, 8));  // rgba8unorm is not offered now
    EXPECT_NE(errors_text().find("not supported by the surface"), std::string::npos)
        << errors_text();
    EXPECT_EQ(surface_->get_current_texture().status(), SurfaceStatus::validation);

    testing::set_surface_capabilities_override(testing::no_copy_src_capabilities());
    // Old messages are dropped so that the search below can match only what this configure
    // reports.
    forget_errors();
    surface_->configure(*device_, config(8, 8));
    EXPECT_NE(errors_text().find("usage"), std::string::npos) << errors_text();
    forget_errors();
    SurfaceConfiguration render_only = config(8, 8);
    render_only.usage = texture_usage::render_attachment;
    surface_->configure(*device_, render_only);
    EXPECT_EQ(error_count(), 0u) << errors_text();
    SurfaceTexture frame = surface_->get_current_texture();
    ASSERT_TRUE(frame.texture());
    CommandEncoder encoder = device_->create_command_encoder("capture");
    // A row of 8 texels is 32 bytes but takes 256 in the buffer, and there are 8 rows.
    const Buffer staging =
        device_->create_buffer({.label = "capture_staging",
                                .size = 256 * 8,
                                .usage = buffer_usage::map_read | buffer_usage::copy_dst});
    // The error is expected as soon as the copy is recorded, before any finish or submit.
    encoder.copy_texture_to_buffer({frame.texture()}, {staging, {0, 256, 8}}, {8, 8, 1});
    EXPECT_NE(errors_text().find("lacks COPY_SRC"), std::string::npos) << errors_text();
}

TEST_P(SurfaceTest, QueuedOutcomesComeFirst) {
    surface_->configure(*device_, config(64, 64));
    // Each acquire takes one queued outcome, in order and without a texture. Once the queue is
    // empty the surface answers for itself again, and even the queued validation status reports no
    // error.
    testing::queue_surface_outcomes({SurfaceStatus::outdated, SurfaceStatus::lost,
                                     SurfaceStatus::timeout, SurfaceStatus::occluded,
                                     SurfaceStatus::validation});
    for (SurfaceStatus expected :
         {SurfaceStatus::outdated, SurfaceStatus::lost, SurfaceStatus::timeout,
          SurfaceStatus::occluded, SurfaceStatus::validation}) {
        SurfaceTexture frame = surface_->get_current_texture();
        EXPECT_EQ(frame.status(), expected);
        EXPECT_FALSE(frame.texture());
    }
    EXPECT_EQ(surface_->get_current_texture().status(), SurfaceStatus::success);
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

TEST_P(SurfaceTest, ADroppedFrameCanBeAcquiredAgainAndAHeldOneCannot) {
    surface_->configure(*device_, config(64, 64));
    {
        // Leaving the block destroys the frame without presenting it, which must free the surface
        // for the next acquire.
        SurfaceTexture dropped = surface_->get_current_texture();
        EXPECT_TRUE(dropped.texture());
    }
    SurfaceTexture held = surface_->get_current_texture();
    EXPECT_TRUE(held.texture());
    // The frame in held is still alive here, so a second acquire is refused.
    EXPECT_EQ(surface_->get_current_texture().status(), SurfaceStatus::validation);
    EXPECT_NE(errors_text().find("still held"), std::string::npos) << errors_text();
}

TEST_P(SurfaceTest, ConfigureWithANewSizeMakesANewTexture) {
    surface_->configure(*device_, config(64, 64));
    // Keeps the handle after its frame is gone, to compare with the one acquired after the new
    // configure.
    Texture first;
    {
        SurfaceTexture frame = surface_->get_current_texture();
        EXPECT_EQ(frame.status(), SurfaceStatus::success);
        first = frame.texture();
    }
    surface_->configure(*device_, config(32, 16));
    SurfaceTexture frame = surface_->get_current_texture();
    // The window still has 64 x 64 pixels.
    EXPECT_EQ(frame.status(), SurfaceStatus::suboptimal);
    EXPECT_NE(frame.texture(), first);
    clear(frame.texture(), {1, 0, 0, 1});
    // 32 x 16 texels give 2048 bytes without row padding, all opaque red. A suboptimal frame must
    // therefore still be fully usable.
    EXPECT_EQ(read_back(frame.texture(), 32, 16), [] {
        Pixels red;
        for (int i = 0; i < 32 * 16; ++i) red.insert(red.end(), {255, 0, 0, 255});
        return red;
    }());
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

}  // namespace
}  // namespace velto::gfx::gpu::test

namespace velto::gfx::gpu::test {
namespace {

TEST_P(SurfaceTest, PresentsArePacedTo60PerSecond) {
    FakePresentClock clock;
    // The clock is passed by pointer, so it has to outlive the presents below. It moves only when
    // slept on, which means any elapsed time comes from pacing.
    testing::set_present_clock(&clock);
    surface_->configure(*device_, config(64, 64));
    const auto start = clock.now();
    for (int i = 0; i < 30; ++i) {
        SurfaceTexture frame = surface_->get_current_texture();
        ASSERT_TRUE(frame.texture());
        clear(frame.texture(), {0, 0, 0, 1});
        frame.present();
    }
    // Thirty presents have 29 gaps between them, at least 483,333,333 ns at 60 per second.
    EXPECT_GE(clock.now() - start, std::chrono::nanoseconds(1'000'000'000LL * 29 / 60));
    // Frames dropped without presenting are not paced.
    const auto before_drops = clock.now();
    // Each temporary frame is destroyed within its own iteration, so the next acquire finds none
    // held.
    for (int i = 0; i < 5; ++i) (void)surface_->get_current_texture();
    EXPECT_EQ(clock.now(), before_drops);
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

}  // namespace
}  // namespace velto::gfx::gpu::test
