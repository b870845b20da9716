/*
 * Hashes asset bytes with SHA-256 and writes the digest as hexadecimal text. Base64 and data URL
 * input is decoded first, so an asset has the same key in whichever form it arrives.
 */
#include "veltocache/content_key.hpp"

#include "veltocache/base64.hpp"
#include "veltocache/sha256.hpp"

namespace velto::cache {

std::string content_key(std::span<const std::uint8_t> bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hex_digest(hash.finish());
}

std::string content_key(std::string_view bytes) {
    return content_key(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string> content_key_of_base64(std::string_view text) {
    auto bytes = base64_decode(text);
    if (!bytes) return std::nullopt;
    return content_key(*bytes);
}

std::string_view data_url_payload(std::string_view text) {
    if (!text.starts_with("data:")) return text;
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return text;
    std::string_view payload = text.substr(comma + 1);
    // Without a second comma, find gives npos and substr keeps the rest: "data:a,QUJD,x" and
    // "data:a,QUJD" both yield "QUJD".
    return payload.substr(0, payload.find(','));
}

std::optional<std::string> content_key_of_data_url(std::string_view text) {
    return content_key_of_base64(data_url_payload(text));
}

}  // namespace velto::cache
