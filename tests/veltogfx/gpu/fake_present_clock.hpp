// A present clock for tests: it moves only when advanced or slept on, and counts the sleeps.
#pragma once

#include "veltogfx/gpu/testing.hpp"

namespace velto::gfx::gpu::test {

class FakePresentClock final : public testing::PresentClock {
  public:
    std::chrono::steady_clock::time_point now() override { return now_; }
    void sleep_until(std::chrono::steady_clock::time_point when) override {
        ++sleeps;
        if (when > now_) now_ = when;
    }
    void advance(std::chrono::nanoseconds by) { now_ += by; }
    int sleeps = 0;

  private:
    std::chrono::steady_clock::time_point now_{};
};

}  // namespace velto::gfx::gpu::test
