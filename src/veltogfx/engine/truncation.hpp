// Float to integer conversions of the engine's drawing arithmetic: toward zero, saturating at
// the integer's range, NaN giving 0; and 64-bit positions saturated into 32 bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace velto::gfx {

template <typename Int>
[[nodiscard]] constexpr Int truncate_to(double value) {
    if (value != value) return 0;  // NaN
    constexpr double low = double(std::numeric_limits<Int>::min());
    constexpr double high = double(std::numeric_limits<Int>::max());
    if (value <= low) return std::numeric_limits<Int>::min();
    if (value >= high) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

[[nodiscard]] constexpr std::int32_t truncate_i32(double value) {
    return truncate_to<std::int32_t>(value);
}
[[nodiscard]] constexpr std::uint32_t truncate_u32(double value) {
    return truncate_to<std::uint32_t>(value);
}

// A 64-bit position back into 32 bits, saturating.
[[nodiscard]] constexpr std::int32_t saturate_i32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace velto::gfx
