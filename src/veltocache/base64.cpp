#include "veltocache/base64.hpp"

#include <openssl/evp.h>

#include <climits>

namespace velto::cache {
namespace {

// EVP takes int lengths; longer inputs go through in pieces of whole groups.
constexpr std::size_t kEncodePiece = std::size_t{3} << 28;  // bytes, a multiple of 3
constexpr std::size_t kDecodePiece = std::size_t{4} << 28;  // characters, a multiple of 4
static_assert(kEncodePiece <= INT_MAX && kDecodePiece <= INT_MAX);

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.resize((bytes.size() + 2) / 3 * 4 + 1);  // EVP writes a closing NUL
    std::size_t written = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kEncodePiece) {
        const std::size_t piece = std::min(kEncodePiece, bytes.size() - at);
        written += static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                            bytes.data() + at, static_cast<int>(piece)));
    }
    out.resize(written);
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size(); at += kDecodePiece) {
        const std::size_t piece = std::min(kDecodePiece, text.size() - at);
        const int n = EVP_DecodeBlock(out.data() + written,
                                      reinterpret_cast<const unsigned char*>(text.data() + at),
                                      static_cast<int>(piece));
        if (n < 0) return std::nullopt;
        written += static_cast<std::size_t>(n);
    }
    // EVP counts the padding as bytes of zero.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    out.resize(written - padding);
    // EVP is lenient (white space, padding inside, stray bits): the text must be the one that
    // encoding gives back.
    if (base64_encode(out) != text) return std::nullopt;
    return out;
}

Result<std::string> base64_of(Result<std::vector<std::uint8_t>> bytes) {
    if (!bytes.ok()) return std::move(bytes).take_error();
    return base64_encode(std::span<const std::uint8_t>(*bytes));
}

}  // namespace velto::cache
