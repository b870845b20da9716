// Holds presents to at most 60 per second when the buffer swap returns without waiting for the
// display (as under Xvfb), so frame clocks that count presents keep real time.
#pragma once

#include <chrono>
#include <optional>

#include "veltogfx/gpu/testing.hpp"

namespace velto::gfx::gpu::detail {

class PresentPacer {
  public:
    // Rounded up, so 60 presents never take less than a second.
    static constexpr std::chrono::nanoseconds kInterval{16'666'667};

    // Called right after a swap: sleeps until one interval after the previous present.
    void after_swap(testing::PresentClock& clock);

  private:
    std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace velto::gfx::gpu::detail
