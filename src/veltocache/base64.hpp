// Base64 of the standard alphabet (A-Z a-z 0-9 + /) with "=" padding, the one codec of the
// project. Decoding is strict: the length is a multiple of four, padding only at the end, no
// white space, and unused bits of the last character are zero.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::cache {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Nothing when the text is not valid Base64.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace velto::cache
