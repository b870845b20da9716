// Base64 text of bytes, standard alphabet with "=" padding and no line breaks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core {

[[nodiscard]] std::string encode_base64(std::span<const std::uint8_t> bytes);

// The base64 text of a read's bytes, or its error unchanged.
[[nodiscard]] Result<std::string> base64_of(Result<std::vector<std::uint8_t>> bytes);

}  // namespace velto::core
