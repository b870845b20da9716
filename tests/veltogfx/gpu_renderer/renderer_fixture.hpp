// A GpuRenderer with an open window for renderer tests: log lines kept instead of printed, a
// fake present clock so that the start-up bar does not wait for the display, and helpers for
// textures, read-back and the trace. Every suite on it runs once per GPU back end
// (VELTO_ON_EACH_GPU_BACKEND): the renderer must not tell them apart.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../display_required.hpp"
#include "../gpu/fake_present_clock.hpp"
#include "../gpu_backends.hpp"
#include "veltobase/log.hpp"
#include "veltogfx/gpu/testing.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"

namespace velto::gfx::test {

using Bytes = std::vector<std::uint8_t>;

// width x height texels of one colour.
Bytes solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba);
// Texel (x, y) of width x height RGBA pixels.
std::array<std::uint8_t, 4> texel(const Bytes& pixels, std::uint32_t width, std::uint32_t x,
                                  std::uint32_t y);
// The pixels of a width x height image whose texel (x, y) is (x, y, x ^ y, 255).
Bytes pattern(std::uint32_t width, std::uint32_t height);
// The trace since the last call, one line per entry, keeping only the ops named.
std::vector<std::string> trace_lines(const std::vector<gpu::testing::TraceOp>& kept);

class GpuRendererTest : public ::testing::TestWithParam<gpu::Backend> {
  public:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] gpu::Backend backend() const { return GetParam(); }

  protected:
    // Set by a test fixture's constructor before the window opens.
    std::optional<std::uint32_t> max_texture_size_;
    std::optional<gpu::SurfaceCapabilities> capabilities_;
    std::uint32_t width_ = 64;
    std::uint32_t height_ = 48;
    bool into_window_ = false;  // frames may be drawn straight into the window

    TextureHandle target(std::uint32_t width, std::uint32_t height);
    TextureHandle texture(std::uint32_t width, std::uint32_t height, const Bytes& pixels);
    Bytes read(TextureHandle texture, std::optional<TextureRegion> region = std::nullopt);
    void draw(TextureHandle target, const std::function<void(Canvas&)>& routine);
    // The window surface as last presented, and one texel of it.
    Bytes surface();
    std::array<std::uint8_t, 4> surface_at(std::uint32_t x, std::uint32_t y);
    // The records logged under the renderer's target since the last call, without the tag.
    std::vector<std::string> renderer_records();

    std::optional<log::Capture> log_;
    gpu::test::FakePresentClock clock_;
    std::optional<GpuRenderer> renderer_;
};

}  // namespace velto::gfx::test
