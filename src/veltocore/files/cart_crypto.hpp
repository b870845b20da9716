// The cryptography of carts, over OpenSSL: HKDF-SHA256 key derivation, AES-256-GCM with
// counter nonces, SHA-256 digests and random salts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "veltocache/sha256.hpp"
#include "veltocore/files/cart_key.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core::cart_crypto {

inline constexpr std::size_t kTagSize = 16;
using Digest = cache::Sha256Digest;
using Sha256 = cache::Sha256;

// HKDF-SHA256 of the master key with the cart's salt and the info "veltocart v1".
[[nodiscard]] CartKey derive_key(const CartKey& master, std::span<const std::uint8_t> salt);

// AES-256-GCM under one key; the 12-byte nonce is four zero bytes and a little-endian 64-bit
// counter. Not shared between threads: each one makes its own.
class Gcm {
  public:
    explicit Gcm(const CartKey& key);
    ~Gcm();
    Gcm(const Gcm&) = delete;
    Gcm& operator=(const Gcm&) = delete;

    // Decrypts `sealed` (ciphertext followed by its tag) into `out`, which holds
    // sealed.size() - kTagSize bytes. False when the tag does not match.
    [[nodiscard]] bool open(std::uint64_t counter, std::span<const std::uint8_t> aad,
                            std::span<const std::uint8_t> sealed, std::uint8_t* out);
    // The ciphertext of `plain` followed by its tag, appended to `out`.
    void seal(std::uint64_t counter, std::span<const std::uint8_t> aad,
              std::span<const std::uint8_t> plain, Bytes& out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

[[nodiscard]] Digest sha256(std::span<const std::uint8_t> bytes);

// Fills `out` from the system's secure random source; false when it fails.
[[nodiscard]] bool random_bytes(std::span<std::uint8_t> out);

}  // namespace velto::core::cart_crypto
