// Instance, adapter and device creation, limits and device loss.
#include <gtest/gtest.h>

#include "gpu_fixture.hpp"

namespace velto::gfx::gpu::test {
namespace {

class DeviceSetupTest : public GpuTest {};
VELTO_ON_EACH_GPU_BACKEND(DeviceSetupTest);

TEST_P(DeviceSetupTest, AdapterNamesTheRendererAndItsLimit) {
    EXPECT_FALSE(adapter_->info().name.empty());
    EXPECT_FALSE(adapter_->info().driver.empty());
    EXPECT_EQ(adapter_->info().backend, backend());
    EXPECT_EQ(debug_name(adapter_->info().backend), on_vulkan() ? "Vulkan" : "Gl");
    EXPECT_GE(adapter_->limits().max_texture_dimension_2d, 2048u);
    EXPECT_EQ(device_->limits().max_texture_dimension_2d,
              adapter_->limits().max_texture_dimension_2d);
}

// Each request fails for a different cause: a back end set without OpenGL or Vulkan, a surface
// made for the other back end, and no surface at all. Only a fragment of each message is matched,
// so the rest of the wording can change freely.
TEST_P(DeviceSetupTest, AdapterRequestsFailWithAReason) {
    const Instance no_gl({.backends = backend_bit(Backend::dx12)});
    auto adapter = no_gl.request_adapter({.compatible_surface = &*surface_});
    ASSERT_FALSE(adapter.ok());
    EXPECT_NE(adapter.error().find("only OpenGL and Vulkan"), std::string::npos) << adapter.error();
    // A window made for one back end finds no adapter on the other.
    const Instance other({.backends = backend_bit(on_vulkan() ? Backend::gl : Backend::vulkan)});
    auto mismatched = other.request_adapter({.compatible_surface = &*surface_});
    ASSERT_FALSE(mismatched.ok());
    EXPECT_NE(mismatched.error().find("the surface's window draws with"), std::string::npos)
        << mismatched.error();

    auto without_surface = Instance().request_adapter({});
    ASSERT_FALSE(without_surface.ok());
    EXPECT_NE(without_surface.error().find("surface"), std::string::npos);
}

// One texel more than the adapter's own maximum is the smallest request that must fail, and the
// message has to name the limit that was exceeded.
TEST_P(DeviceSetupTest, DeviceRequestsBeyondTheAdapterFail) {
    Limits limits;
    limits.max_texture_dimension_2d = adapter_->limits().max_texture_dimension_2d + 1;
    auto device = adapter_->request_device({.label = "greedy", .required_limits = limits});
    ASSERT_FALSE(device.ok());
    EXPECT_NE(device.error().find("max_texture_dimension_2d"), std::string::npos) << device.error();
    // A second device on the same GL context is refused too; Vulkan makes as many as asked.
    EXPECT_EQ(adapter_->request_device({.label = "second"}).ok(), on_vulkan());
}

TEST_P(DeviceSetupTest, TextureLimitOverrideReachesAdapterAndDevice) {
    // The fixture's device has to go first, because a GL context refuses a second device while one
    // exists. The override is then set before the new adapter is requested, so that the adapter
    // reports 64 and the device can be asked for exactly that.
    device_.reset();
    testing::set_max_texture_size_override(64);
    auto adapter = Instance({.backends = backend_bit(backend())})
                       .request_adapter({.compatible_surface = &*surface_});
    ASSERT_TRUE(adapter.ok());
    EXPECT_EQ(adapter->limits().max_texture_dimension_2d, 64u);
    Limits limits;
    limits.max_texture_dimension_2d = 64;
    auto device = adapter->request_device({.label = "small", .required_limits = limits});
    ASSERT_TRUE(device.ok()) << device.error();
    std::vector<std::string> errors;
    // This device is not the fixture's, so its errors are collected here instead of being read
    // through error_count().
    device->set_uncaptured_error_callback([&](const GpuError& e) { errors.push_back(e.message); });
    EXPECT_TRUE(device->is_valid(device->create_texture(
        {.label = "edge", .size = {64, 64, 1}, .usage = texture_usage::texture_binding})));
    EXPECT_FALSE(device->is_valid(device->create_texture(
        {.label = "beyond", .size = {65, 1, 1}, .usage = texture_usage::texture_binding})));
    // Two textures were requested and one error arrived, so a side of exactly 64 is legal and 65
    // is the first size refused, even with a height of 1.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("outside 1 .. 64"), std::string::npos) << errors[0];
}

// The second loss, "again", must not reach the callback. After the loss, creating a texture gives
// an invalid handle and writing to a default-constructed buffer does nothing, both without raising
// an error.
TEST_P(DeviceSetupTest, LostDevicesReportOnceAndThenStayQuiet) {
    std::vector<std::string> losses;
    device_->set_device_lost_callback([&](DeviceLostReason reason, std::string_view message) {
        losses.push_back(std::string(debug_name(reason)) + ": " + std::string(message));
    });
    // The surface is configured while the device still works, so the lost status at the end comes
    // from the injected loss and not from a surface that was never set up.
    surface_->configure(*device_,
                        {.usage = texture_usage::render_attachment, .width = 8, .height = 8});
    testing::lose_devices(DeviceLostReason::unknown, "injected");
    testing::lose_devices(DeviceLostReason::unknown, "again");
    EXPECT_EQ(losses, std::vector<std::string>{"Unknown: injected"});
    EXPECT_FALSE(device_->is_valid(make_target(2, 2)));
    device_->queue().write_buffer(Buffer{}, 0, {});
    EXPECT_EQ(error_count(), 0u) << errors_text();
    EXPECT_EQ(surface_->get_current_texture().status(), SurfaceStatus::lost);
}

}  // namespace
}  // namespace velto::gfx::gpu::test
