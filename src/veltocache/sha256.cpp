/*
 * Feeds bytes to an OpenSSL digest context and writes digests as hexadecimal text. The context is
 * set up on construction, takes updates of any size, is finalised once and is freed on
 * destruction; a set-up, update or finish that fails aborts the process.
 */
#include "veltocache/sha256.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace velto::cache {
namespace {

// OpenSSL failing on valid arguments means memory ran out; nothing sensible can go on.
void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    require(state_->ctx && EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) == 1);
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(state_->ctx);
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
    require(EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) == 1);
}

void Sha256::update(std::string_view bytes) {
    require(EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) == 1);
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int size = 0;
    require(EVP_DigestFinal_ex(state_->ctx, digest.data(), &size) == 1 && size == digest.size());
    return digest;
}

std::string hex_digest(const Sha256Digest& digest) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (std::uint8_t byte : digest) {
        // The high four bits come first, which keeps the usual reading order: byte 0xA7 gives "a"
        // (10), then "7".
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

}  // namespace velto::cache
