/*
 * Hashes pieces in the order they arrive through OpenSSL's EVP digest, started in the constructor,
 * fed by `update` and finished once by `hex_digest`; `sha256_of_file` runs that same sequence over
 * a file in 64 KiB chunks, so a large file is never held whole.
 */
#include "veltopackager/sha256.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "veltopackager/package_error.hpp"

namespace velto::packager {

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr);
}

// Defined here, where `State` is complete, as the `unique_ptr` needs to delete it.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view piece) {
    EVP_DigestUpdate(state_->context, piece.data(), piece.size());
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA7 gives 10, then 7, so "a7".
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0xF]);
    }
    return text;
}

Result<std::string> sha256_of_file(const std::filesystem::path& file) {
    errno = 0;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    auto failure = [&file](std::string_view what) {
        return io_error(what, file,
                        std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    };
    if (in == nullptr) return failure("cannot open");
    Sha256 digest;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        digest.update(std::string_view(buffer, count));
    // `fread` gives 0 at the end and on an error alike; only the stream, asked before it is
    // closed, tells them apart.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return failure("cannot read");
    return digest.hex_digest();
}

}  // namespace velto::packager
