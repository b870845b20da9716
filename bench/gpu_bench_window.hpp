// For benchmarks of the GPU renderer: a present clock that never waits, and the window they
// draw in (skipped without a display).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "veltogfx/gpu/testing.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::bench {

// A clock under which presents never wait.
class UnpacedClock final : public gfx::gpu::testing::PresentClock {
  public:
    std::chrono::steady_clock::time_point now() override { return now_ += std::chrono::hours(1); }
    void sleep_until(std::chrono::steady_clock::time_point) override {}

  private:
    std::chrono::steady_clock::time_point now_{};
};

// Opens the renderer's window; false (the benchmark skipped) without a display or a window.
inline bool open_bench_window(benchmark::State& state, gfx::GpuRenderer& renderer,
                              std::uint32_t width, std::uint32_t height) {
    if (!gfx::window::display_available()) {
        state.SkipWithError("no display");
        return false;
    }
    const auto metrics = renderer.create_window(width, height, 1.0f, 1.0f, "bench", false);
    if (!metrics.ok()) {
        state.SkipWithError(metrics.error().c_str());
        return false;
    }
    return true;
}

}  // namespace velto::bench
