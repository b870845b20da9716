/*
 * Turns a requested logical size into a window size, and a window's physical size into the scale
 * and offsets of the logical screen. The two halves share no state. Zero sides and non-finite
 * scales are sorted out before any division or conversion, which keeps the results finite.
 */
#include "veltogfx/renderer/window_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto::gfx {
namespace {

// Both range tests come before the cast, because converting an out-of-range float to an integer is
// undefined. Ties go to the even number in the default rounding mode, so 2.5 becomes 2.
std::uint32_t requested_axis(std::uint32_t size, float scale) {
    const float wanted = std::nearbyint(scale * static_cast<float>(size));
    if (!(wanted >= 1.0f)) return 1;  // negative, below one half, or NaN
    // 4294967295 is not a float; 4294967296.0f is the first float beyond it.
    if (wanted >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(wanted);
}

}  // namespace

Size requested_window_size(std::uint32_t width, std::uint32_t height, float x_scale, float y_scale,
                           Size current) {
    // One bad value keeps both axes of `current`, never a mix of old and new.
    if (width == 0 || height == 0 || !std::isfinite(x_scale) || !std::isfinite(y_scale)) {
        return current;
    }
    return {requested_axis(width, x_scale), requested_axis(height, y_scale)};
}

float fit_scale(Size logical, Size physical) {
    if (logical.width == 0 || logical.height == 0) return 1.0f;
    const float x = static_cast<float>(physical.width) / static_cast<float>(logical.width);
    const float y = static_cast<float>(physical.height) / static_cast<float>(logical.height);
    // The smaller ratio lets both axes fit: 320 x 240 in 1920 x 1080 gives min(6, 4.5) = 4.5.
    return std::min(x, y);
}

ViewportFit fit_viewport(Size logical, Size physical) {
    const auto pw = static_cast<float>(physical.width);
    const auto ph = static_cast<float>(physical.height);
    if (logical.width == 0 || logical.height == 0) return {0.0f, 0.0f, 1.0f, pw, ph};
    const float scale = fit_scale(logical, physical);
    const float width = static_cast<float>(logical.width) * scale;
    const float height = static_cast<float>(logical.height) * scale;
    // Half the leftover goes on each side: at scale 4.5 that screen is 1440 x 1080, so the offsets
    // are 240 and 0.
    return {(pw - width) * 0.5f, (ph - height) * 0.5f, scale, width, height};
}

}  // namespace velto::gfx
