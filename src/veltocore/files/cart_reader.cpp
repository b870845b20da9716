/*
 * Opens a cart and serves single entries from it. Both public ways in, a path or bytes in memory,
 * end in open_source, which checks the header, decrypts and parses the manifest, and bounds every
 * chunk before it hands out a reader. After that the reader keeps the source, the cart's own key,
 * the start of the chunk area and an index by path, and read_entry decodes from these on demand.
 */
#include "veltocore/files/cart_reader.hpp"

#include <algorithm>
#include <cctype>

#include "veltocore/files/cart_decoder.hpp"
#include "veltocore/files/cart_entry_path.hpp"

namespace velto::core {

namespace fs = std::filesystem;

// Lengths are compared first, so the loop can index both texts with one counter.
bool is_cart_path(std::string_view path) {
    static constexpr std::string_view kExtension = ".veltocart";
    const std::string extension = fs::path(path).extension().string();
    if (extension.size() != kExtension.size()) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        // The cast matters because tolower is undefined for negative values other than EOF, which
        // a plain char outside ASCII can be.
        if (std::tolower(static_cast<unsigned char>(extension[i])) != kExtension[i]) return false;
    }
    return true;
}

// The key is settled before the file is touched, so a malformed key variable is reported even if
// the path does not exist either.
Result<CartReader> CartReader::open(const fs::path& path) {
    Result<CartKey> key = cart_master_key();
    if (!key) return std::move(key).take_error();
    return open(path, *key);
}

Result<CartReader> CartReader::open(const fs::path& path, const CartKey& master_key) {
    auto source = file_cart_source(path);
    if (!source.ok()) return std::move(source).take_error();
    return open_source(std::move(*source), master_key);
}

Result<CartReader> CartReader::from_bytes(Bytes cart, const CartKey& master_key) {
    return open_source(memory_cart_source(std::move(cart)), master_key);
}

// The order is fixed by what each step needs: the header gives the salt and the manifest length,
// the salt gives the key, the key opens the manifest, and the manifest length gives the start of
// the chunk area.
Result<CartReader> CartReader::open_source(std::shared_ptr<const CartSource> source,
                                           const CartKey& master_key) {
    CartReader reader;
    reader.source_ = std::move(source);
    const CartSource& file = *reader.source_;
    const std::uint64_t size = file.size();

    Bytes scratch;
    // Asks for no more than the file has, so that a short file gets the header parser's own error.
    // Once that parser succeeds, the file is known to hold at least 48 bytes, which the
    // subtraction from size below relies on.
    auto header_bytes = file.view(0, std::min<std::uint64_t>(size, kCartHeaderSize), scratch);
    if (!header_bytes.ok()) return std::move(header_bytes).take_error();
    auto header = parse_cart_header(*header_bytes);
    if (!header.ok()) return std::move(header).take_error();
    reader.header_ = *header;
    // The header is needed again for decryption, but its span may lie in scratch, which the next
    // view call overwrites; hence the copy.
    const Bytes header_copy(header_bytes->begin(), header_bytes->end());

    const std::size_t manifest_length = reader.header_.manifest_length;
    // A length of 16 or less would be a tag with no text behind it, and would leave an empty or
    // wrapped size for manifest_text. The upper limit keeps the header's number from driving a
    // large allocation.
    if (manifest_length <= cart_crypto::kTagSize || manifest_length > kCartManifestLimit) {
        return Error{"Invalid cart manifest length " + std::to_string(manifest_length)};
    }
    // A file of 148 bytes can hold a manifest of 100 with an empty chunk area; 101 is refused.
    if (size - kCartHeaderSize < manifest_length) return Error{"Cart manifest is truncated"};
    auto sealed = file.view(kCartHeaderSize, manifest_length, scratch);
    if (!sealed.ok()) return std::move(sealed).take_error();

    reader.key_ = cart_crypto::derive_key(master_key, reader.header_.salt);
    cart_crypto::Gcm gcm(reader.key_);
    std::string manifest_text(manifest_length - cart_crypto::kTagSize, '\0');
    // Counter 0 belongs to the manifest. The header goes in as extra data, so a change to any of
    // its 48 bytes makes the tag check fail, just as a wrong key does.
    if (!gcm.open(0, header_copy, *sealed, reinterpret_cast<std::uint8_t*>(manifest_text.data()))) {
        return Error{"Cannot decrypt the cart manifest (wrong key or damaged file)"};
    }
    auto manifest = parse_cart_manifest(manifest_text);
    if (!manifest.ok()) return std::move(manifest).take_error();
    reader.manifest_ = std::move(*manifest);

    // Every chunk must lie in the file: a cut-off cart is refused before anything is written.
    reader.chunk_area_start_ = kCartHeaderSize + manifest_length;
    const std::uint64_t area = size - reader.chunk_area_start_;
    for (std::size_t e = 0; e < reader.manifest_.files.size(); ++e) {
        const auto& entry = reader.manifest_.files[e];
        for (std::size_t i = 0; i < entry.chunks.size(); ++i) {
            const auto& chunk = entry.chunks[i];
            // Written as a subtraction because offset + length could wrap around 64 bits. With an
            // area of 100 and an offset of 90, a length of 10 fits and 11 does not. The offset
            // test has to come first, or area - offset could itself wrap.
            if (chunk.offset > area || chunk.length > area - chunk.offset) {
                return Error{"Cart is truncated: chunk " + std::to_string(i) + " of '" +
                             printable_entry_path(entry.path) + "' lies past the end of the file"};
            }
        }
        // Keeps the first entry when a path repeats. The index stores positions rather than
        // pointers, so it stays valid when the reader is moved.
        reader.index_.try_emplace(entry.path, e);
    }
    return reader;
}

// Returns everything after the manifest, still sealed. The bytes are copied because the view may
// point into the local scratch buffer.
Result<Bytes> CartReader::read_chunk_area() const {
    Bytes scratch;
    auto area = source_->view(
        chunk_area_start_, static_cast<std::size_t>(source_->size() - chunk_area_start_), scratch);
    if (!area.ok()) return std::move(area).take_error();
    return Bytes(area->begin(), area->end());
}

// Finds the entry through the index and has the decoder append its content piece by piece to the
// result.
Result<Bytes> CartReader::read_entry(std::string_view path) const {
    const auto found = index_.find(std::string(path));
    if (found == index_.end()) {
        return Error{"Entry not found in cart: " + printable_entry_path(path)};
    }
    const FileEntry& entry = manifest_.files[found->second];
    Bytes out;
    // Grow as verified pieces arrive rather than trusting the declared size up front.
    out.reserve(std::min<std::uint64_t>(entry.size, std::uint64_t{64} << 20));
    CartDecoder decoder(key_, *source_, chunk_area_start_);
    VELTO_TRY(decoder.decode(entry, [&out](std::span<const std::uint8_t> piece) {
        out.insert(out.end(), piece.begin(), piece.end());
        return ok_status();
    }));
    return out;
}

}  // namespace velto::core
