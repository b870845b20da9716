/*
 * Rebuilds a file from its chunks: each is fetched from the source, decrypted, decompressed and
 * passed to the sink, while a running hash and byte count cover the whole. The contexts and
 * buffers in the state are overwritten by every chunk, so decode calls on one decoder must not
 * overlap.
 */
#include "veltocore/files/cart_decoder.hpp"

#include <zstd.h>
#include <zstd_errors.h>

#include "veltocore/files/cart_entry_path.hpp"

namespace velto::core {

// Holds the source by reference, so the source must outlive the decoder.
struct CartDecoder::State {
    State(const CartKey& key, const CartSource& source, std::uint64_t start)
        : gcm(key), source(source), chunk_area_start(start) {}
    ~State() { ZSTD_freeDCtx(zstd); }

    cart_crypto::Gcm gcm;
    const CartSource& source;
    const std::uint64_t chunk_area_start;
    // Null when memory runs out; decode reports that, and freeing null is harmless.
    ZSTD_DCtx* zstd = ZSTD_createDCtx();
    Bytes sealed;
    Bytes compressed;
    Bytes raw;
};

CartDecoder::CartDecoder(const CartKey& cart_key, const CartSource& source,
                         std::uint64_t chunk_area_start)
    : state_(std::make_unique<State>(cart_key, source, chunk_area_start)) {}

// Defined here because State is complete only in this file.
CartDecoder::~CartDecoder() = default;

Status CartDecoder::decode(const FileEntry& entry, const Sink& sink) {
    auto& s = *state_;
    const std::string shown = printable_entry_path(entry.path);
    if (s.zstd == nullptr) return Error{"Cannot decompress '" + shown + "': out of memory"};
    cart_crypto::Sha256 hash;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < entry.chunks.size(); ++i) {
        const CartChunk& chunk = entry.chunks[i];
        // The reader checked at open that every chunk lies inside the file.
        auto sealed = s.source.view(s.chunk_area_start + chunk.offset,
                                    static_cast<std::size_t>(chunk.length), s.sealed);
        if (!sealed.ok()) return std::move(sealed).take_error();
        // A sealed chunk of 116 bytes leaves 100 compressed bytes once its 16-byte tag is taken
        // off.
        s.compressed.resize(sealed->size() - cart_crypto::kTagSize);
        if (!s.gcm.open(chunk.nonce, {}, *sealed, s.compressed.data())) {
            return Error{"Cannot decrypt chunk " + std::to_string(i) + " of '" + shown + "'"};
        }
        // The piece may not grow past its declared size: a zstd bomb stops at the bound.
        s.raw.resize(chunk.raw_size);
        const std::size_t n = ZSTD_decompressDCtx(s.zstd, s.raw.data(), s.raw.size(),
                                                  s.compressed.data(), s.compressed.size());
        if (ZSTD_isError(n)) {
            // Running out of room means the data is larger than declared, so it is reported as a
            // size mismatch, like data that is too short.
            if (ZSTD_getErrorCode(n) == ZSTD_error_dstSize_tooSmall) {
                return Error{"Size mismatch for '" + shown + "'"};
            }
            return Error{"Cannot decompress '" + shown + "': " + ZSTD_getErrorName(n)};
        }
        if (n != chunk.raw_size) return Error{"Size mismatch for '" + shown + "'"};
        const auto piece = std::span<const std::uint8_t>(s.raw).first(n);
        hash.update(piece);
        total += n;
        // The piece points into a reused buffer, so a sink must copy what it wants to keep. Its
        // error ends decoding at once.
        VELTO_TRY(sink(piece));
    }
    if (total != entry.size) return Error{"Size mismatch for '" + shown + "'"};
    if (hash.finish() != entry.sha256) return Error{"SHA-256 mismatch for '" + shown + "'"};
    return ok_status();
}

}  // namespace velto::core
