// Fuzzes the cart reader with carts from nowhere. The first byte picks what the rest is:
//   0: a whole cart file;
//   1: a manifest's JSON text, sealed by the harness over a chunk area of real chunks, so that
//      the checks after decryption are reached;
//   2: the content of one chunk (sealed by the harness, with a declared size taken from its
//      first two bytes), so that decompression and its bounds are reached.
// Whatever opens is read entry by entry and extracted into a scratch folder. With
// VELTO_CART_FUZZ_SEEDS=<folder> the target first writes one seed of each kind there.
#include <unistd.h>
#include <zstd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "veltocore/files/cart_crypto.hpp"
#include "veltocore/files/cart_reader.hpp"
#include "veltocore/files/cart_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velto::core;

const CartKey& key() {
    static const CartKey k = *parse_cart_key(std::string(64, '3'));
    return k;
}

const CartSalt kSalt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// A small cart under the fixed salt; its chunks (nonces 1 to 3) are what the fuzzer's manifests
// point at.
const Bytes& sample_cart() {
    static const Bytes cart =
        *build_cart({{"a.txt", text("hello")}, {"b/c.bin", Bytes(3000, 7)}, {"d", text("PRINT 1")}},
                    {}, key(), 3, kSalt);
    return cart;
}

const Bytes& sample_chunk_area() {
    static const Bytes area = *CartReader::from_bytes(sample_cart(), key())->read_chunk_area();
    return area;
}

void write_seed(const fs::path& file, std::uint8_t mode, std::span<const std::uint8_t> body) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return;
    std::fputc(mode, f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

void write_seeds(const fs::path& folder) {
    fs::create_directories(folder);
    write_seed(folder / "cart", 0, sample_cart());
    const std::string manifest =
        write_cart_manifest(CartReader::from_bytes(sample_cart(), key())->manifest());
    write_seed(folder / "manifest", 1, text(manifest));
    const std::string plain = "PRINT \"hello\"\nPRINT \"hello\"\n";
    Bytes frame(2 + ZSTD_compressBound(plain.size()));
    frame[0] = static_cast<std::uint8_t>(plain.size() - 1);  // the declared size
    frame[1] = 0;
    frame.resize(2 +
                 ZSTD_compress(frame.data() + 2, frame.size() - 2, plain.data(), plain.size(), 3));
    write_seed(folder / "chunk", 2, frame);
}

const fs::path& scratch() {
    static const fs::path folder =
        fs::temp_directory_path() / ("velto-cart-fuzz-" + std::to_string(::getpid()));
    return folder;
}

void exercise(Bytes cart) {
    auto reader = CartReader::from_bytes(std::move(cart), key());
    if (!reader.ok()) return;
    for (const auto& entry : reader->manifest().files) (void)reader->read_entry(entry.path);
    (void)reader->extract_all(scratch());
    std::error_code ec;
    fs::remove_all(scratch(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("VELTO_CART_FUZZ_SEEDS")) write_seeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> payload(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            exercise(Bytes(payload.begin(), payload.end()));
            break;
        case 1: {
            const std::string_view json(reinterpret_cast<const char*>(payload.data()),
                                        payload.size());
            exercise(seal_cart(json, sample_chunk_area(), key(), kSalt));
            break;
        }
        case 2: {
            if (payload.size() < 2) return 0;
            const std::uint32_t raw_size = 1 + (payload[0] | payload[1] << 8) % kCartChunkLimit;
            Bytes area;
            cart_crypto::Gcm gcm(cart_crypto::derive_key(key(), kSalt));
            gcm.seal(1, {}, payload.subspan(2), area);
            VeltoCartManifest manifest;
            manifest.files.push_back(FileEntry{"f", raw_size, {}, {{0, area.size(), raw_size, 1}}});
            exercise(seal_cart(manifest, area, key(), kSalt));
            break;
        }
    }
    return 0;
}
