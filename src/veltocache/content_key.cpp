#include "veltocache/content_key.hpp"

#include <openssl/evp.h>

#include "veltocache/base64.hpp"

namespace velto::cache {

std::string content_key(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);

    constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    key.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        key += kHex[digest[i] >> 4];
        key += kHex[digest[i] & 15];
    }
    return key;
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
    return payload.substr(0, payload.find(','));
}

std::optional<std::string> content_key_of_data_url(std::string_view text) {
    return content_key_of_base64(data_url_payload(text));
}

}  // namespace velto::cache
