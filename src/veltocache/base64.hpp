// Base64 of the standard alphabet (A-Z a-z 0-9 + /) with "=" padding and no line breaks, the one
// codec of the project, on OpenSSL's EVP block encoder and decoder. Decoding is strict: the
// length is a multiple of four, padding only at the end, no white space, and unused bits of the
// last character are zero, so that every byte string has exactly one text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::cache {

[[nodiscard]] std::string base64_encode(std::span<const std::uint8_t> bytes);

// Nothing when the text is not valid Base64.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The Base64 text of a read's bytes, or its error unchanged.
[[nodiscard]] Result<std::string> base64_of(Result<std::vector<std::uint8_t>> bytes);

}  // namespace velto::cache
