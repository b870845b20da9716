// Present pacing.
#include "veltogfx/gpu/present_pacer.hpp"

namespace velto::gfx::gpu::detail {

void PresentPacer::after_swap(testing::PresentClock& clock) {
    auto now = clock.now();
    if (last_ && now - *last_ < kInterval) {
        const auto due = *last_ + kInterval;
        clock.sleep_until(due);
        // A sleep that ends early still counts as reaching the due time, while a late one moves
        // the schedule back.
        now = std::max(clock.now(), due);
    }
    last_ = now;
}

}  // namespace velto::gfx::gpu::detail
