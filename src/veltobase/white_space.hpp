// The Unicode White_Space property, for the code that wraps, trims or splits text at spaces.
#pragma once

namespace velto {

// Tab to carriage return, space, and the other Unicode spaces.
[[nodiscard]] constexpr bool is_white_space(char32_t c) noexcept {
    return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace velto
