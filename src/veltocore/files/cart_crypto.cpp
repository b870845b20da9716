/*
 * Derives cart keys and seals or opens messages with AES-256-GCM through OpenSSL. A key from
 * derive_key goes into a Gcm, which sets up one context per direction on first use and afterwards
 * changes only the nonce. Unexpected library failures abort the process, while a wrong tag or a
 * failed random source is reported to the caller as false.
 */
#include "veltocore/files/cart_crypto.hpp"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace velto::core::cart_crypto {
namespace {

// OpenSSL failing on valid arguments means memory ran out; nothing sensible can go on.
void require(bool ok) {
    if (!ok) std::abort();
}

// The counter fills bytes 4 to 11, lowest byte first: 0x0102 puts 02 in byte 4 and 01 in byte 5.
// Changing this layout would make existing sealed data fail to open.
std::array<std::uint8_t, 12> nonce_of(std::uint64_t counter) {
    std::array<std::uint8_t, 12> nonce{};
    for (int i = 0; i < 8; ++i) nonce[4 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
    return nonce;
}

// OpenSSL takes these lengths as int, so a larger span stops here instead of being cut short by
// the cast.
int length_of(std::span<const std::uint8_t> bytes) {
    require(bytes.size() <= INT_MAX);
    return static_cast<int>(bytes.size());
}

}  // namespace

CartKey derive_key(const CartKey& master, std::span<const std::uint8_t> salt) {
    static constexpr std::string_view kInfo = "veltocart v1";
    CartKey key{};
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    require(ctx != nullptr);
    // Holds the room available going in and the length written coming out, hence the comparison
    // after deriving.
    std::size_t size = key.size();
    const bool ok =
        EVP_PKEY_derive_init(ctx) > 0 && EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256()) > 0 &&
        EVP_PKEY_CTX_set1_hkdf_salt(ctx, salt.data(), length_of(salt)) > 0 &&
        EVP_PKEY_CTX_set1_hkdf_key(ctx, master.data(), int(master.size())) > 0 &&
        EVP_PKEY_CTX_add1_hkdf_info(ctx, reinterpret_cast<const unsigned char*>(kInfo.data()),
                                    int(kInfo.size())) > 0 &&
        EVP_PKEY_derive(ctx, key.data(), &size) > 0 && size == key.size();
    // Freed before the result is checked, so success and failure share one path.
    EVP_PKEY_CTX_free(ctx);
    require(ok);
    return key;
}

// Both contexts stay null until open or seal first needs them, which is why the key is kept;
// freeing a null context does nothing.
struct Gcm::State {
    EVP_CIPHER_CTX* decrypt = nullptr;
    EVP_CIPHER_CTX* encrypt = nullptr;
    CartKey key;
};

Gcm::Gcm(const CartKey& key) : state_(std::make_unique<State>()) {
    state_->key = key;
}

Gcm::~Gcm() {
    EVP_CIPHER_CTX_free(state_->decrypt);
    EVP_CIPHER_CTX_free(state_->encrypt);
}

// Plaintext is written to the output before the tag is verified, so the caller must discard it
// when this returns false.
bool Gcm::open(std::uint64_t counter, std::span<const std::uint8_t> aad,
               std::span<const std::uint8_t> sealed, std::uint8_t* out) {
    // Input shorter than a tag cannot be split into body and tag below.
    if (sealed.size() < kTagSize) return false;
    // The key schedule is set up once; each message only sets its nonce.
    if (!state_->decrypt) {
        state_->decrypt = EVP_CIPHER_CTX_new();
        require(state_->decrypt && EVP_DecryptInit_ex(state_->decrypt, EVP_aes_256_gcm(), nullptr,
                                                      state_->key.data(), nullptr) == 1);
    }
    EVP_CIPHER_CTX* ctx = state_->decrypt;
    const auto nonce = nonce_of(counter);
    const auto body = sealed.first(sealed.size() - kTagSize);
    auto tag = sealed.last(kTagSize);
    int n = 0;
    require(EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data()) == 1);
    if (!aad.empty()) {
        // A null output pointer tells OpenSSL that these bytes are authenticated only; they must
        // come before the body.
        require(EVP_DecryptUpdate(ctx, nullptr, &n, aad.data(), length_of(aad)) == 1);
    }
    require(EVP_DecryptUpdate(ctx, out, &n, body.data(), length_of(body)) == 1);
    require(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(kTagSize),
                                const_cast<std::uint8_t*>(tag.data())) == 1);
    // The final step compares the tag set above, so a mismatch is an ordinary false and not an
    // abort.
    return EVP_DecryptFinal_ex(ctx, out + n, &n) == 1;
}

// The caller must never repeat a counter under the same key, since GCM loses its protection when a
// nonce is reused.
void Gcm::seal(std::uint64_t counter, std::span<const std::uint8_t> aad,
               std::span<const std::uint8_t> plain, Bytes& out) {
    if (!state_->encrypt) {
        state_->encrypt = EVP_CIPHER_CTX_new();
        require(state_->encrypt && EVP_EncryptInit_ex(state_->encrypt, EVP_aes_256_gcm(), nullptr,
                                                      state_->key.data(), nullptr) == 1);
    }
    EVP_CIPHER_CTX* ctx = state_->encrypt;
    const auto nonce = nonce_of(counter);
    // Remembers where the new message begins, as earlier content of the buffer stays. The resize
    // may move the buffer, so the plain bytes must not lie inside it.
    const std::size_t start = out.size();
    out.resize(start + plain.size() + kTagSize);
    int n = 0;
    require(EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data()) == 1);
    if (!aad.empty()) {
        require(EVP_EncryptUpdate(ctx, nullptr, &n, aad.data(), length_of(aad)) == 1);
    }
    require(EVP_EncryptUpdate(ctx, out.data() + start, &n, plain.data(), length_of(plain)) == 1);
    int tail = 0;
    require(EVP_EncryptFinal_ex(ctx, out.data() + start + n, &tail) == 1);
    // The tag exists only after the final step.
    require(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(kTagSize),
                                out.data() + start + plain.size()) == 1);
}

Digest sha256(std::span<const std::uint8_t> bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

bool random_bytes(std::span<std::uint8_t> out) {
    return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

}  // namespace velto::core::cart_crypto
