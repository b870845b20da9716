/*
 * Encodes bytes as base64 text in groups of three, and lets a read's result be encoded or its
 * error passed on in one step.
 */
#include "veltocore/files/base64.hpp"

namespace velto::core {

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Rounds up to whole groups, so 4 bytes give 8 characters and none give an empty string.
    // Filling with "=" first means padding is simply what stays unwritten.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One leftover byte writes two characters, two write three.
        const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        if (rest == 2) o[2] = kAlphabet[(v >> 6) & 63];
    }
    return out;
}

}  // namespace velto::core

namespace velto::core {

Result<std::string> base64_of(Result<std::vector<std::uint8_t>> bytes) {
    if (!bytes.ok()) return std::move(bytes).take_error();
    return encode_base64(std::span<const std::uint8_t>(*bytes));
}

}  // namespace velto::core
