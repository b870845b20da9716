// Asset content keys: the SHA-256 digest of an asset's bytes as 64 lower-case hexadecimal
// digits. A bus sends an asset's bytes only while the engine does not hold its key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velto::cache {

std::string content_key(std::span<const std::uint8_t> bytes);
std::string content_key(std::string_view bytes);

// The key of the bytes a Base64 text encodes; nothing when the text is not valid Base64.
std::optional<std::string> content_key_of_base64(std::string_view text);

// For a text that starts with "data:" and holds a comma, the part after the first comma (up to
// a second comma, if any) is the Base64 payload; any other text is Base64 as a whole.
std::optional<std::string> content_key_of_data_url(std::string_view text);

// The Base64 payload of a data URL as content_key_of_data_url reads it.
std::string_view data_url_payload(std::string_view text);

}  // namespace velto::cache
