#include "veltocore/files/cart_reader.hpp"

#include <cctype>
#include <system_error>

#include "veltocore/files/cart_decoder.hpp"
#include "veltocore/files/cart_entry_path.hpp"
#include "veltocore/files/host_files.hpp"

namespace velto::core {

namespace fs = std::filesystem;

bool is_cart_path(std::string_view path) {
    static constexpr std::string_view kExtension = ".veltocart";
    const std::string extension = fs::path(path).extension().string();
    if (extension.size() != kExtension.size()) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(extension[i])) != kExtension[i]) return false;
    }
    return true;
}

Result<CartReader> CartReader::open(const fs::path& path) {
    return open(path, cart_master_key());
}

Result<CartReader> CartReader::open(const fs::path& path, const CartKey& master_key) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec && size > kCartFileLimit) return Error{"Cart file is too large"};
    auto bytes = read_host_bytes(path, path.string());
    if (!bytes.ok()) return std::move(bytes).take_error();
    return from_bytes(std::move(*bytes), master_key);
}

Result<CartReader> CartReader::from_bytes(Bytes cart, const CartKey& master_key) {
    CartReader reader;
    reader.data_ = std::move(cart);
    const std::span<const std::uint8_t> file(reader.data_);

    auto header = parse_cart_header(file);
    if (!header.ok()) return std::move(header).take_error();
    reader.header_ = *header;
    const std::size_t manifest_length = reader.header_.manifest_length;
    if (manifest_length <= cart_crypto::kTagSize || manifest_length > kCartManifestLimit) {
        return Error{"Invalid cart manifest length " + std::to_string(manifest_length)};
    }
    if (file.size() - kCartHeaderSize < manifest_length) {
        return Error{"Cart manifest is truncated"};
    }

    reader.key_ = cart_crypto::derive_key(master_key, reader.header_.salt);
    cart_crypto::Gcm gcm(reader.key_);
    std::string manifest_text(manifest_length - cart_crypto::kTagSize, '\0');
    if (!gcm.open(0, file.first(kCartHeaderSize), file.subspan(kCartHeaderSize, manifest_length),
                  reinterpret_cast<std::uint8_t*>(manifest_text.data()))) {
        return Error{"Cannot decrypt the cart manifest (wrong key or damaged file)"};
    }
    auto manifest = parse_cart_manifest(manifest_text);
    if (!manifest.ok()) return std::move(manifest).take_error();
    reader.manifest_ = std::move(*manifest);

    // Every chunk must lie in the file: a cut-off cart is refused before anything is written.
    reader.chunk_area_start_ = kCartHeaderSize + manifest_length;
    const std::uint64_t area = file.size() - reader.chunk_area_start_;
    for (std::size_t e = 0; e < reader.manifest_.files.size(); ++e) {
        const auto& entry = reader.manifest_.files[e];
        for (std::size_t i = 0; i < entry.chunks.size(); ++i) {
            const auto& chunk = entry.chunks[i];
            if (chunk.offset > area || chunk.length > area - chunk.offset) {
                return Error{"Cart is truncated: chunk " + std::to_string(i) + " of '" +
                             printable_entry_path(entry.path) + "' lies past the end of the file"};
            }
        }
        reader.index_.try_emplace(entry.path, e);
    }
    return reader;
}

std::span<const std::uint8_t> CartReader::chunk_area() const {
    return std::span<const std::uint8_t>(data_).subspan(chunk_area_start_);
}

Result<Bytes> CartReader::read_entry(std::string_view path) const {
    const auto found = index_.find(std::string(path));
    if (found == index_.end()) {
        return Error{"Entry not found in cart: " + printable_entry_path(path)};
    }
    const FileEntry& entry = manifest_.files[found->second];
    Bytes out;
    // Grow as verified pieces arrive rather than trusting the declared size up front.
    out.reserve(std::min<std::uint64_t>(entry.size, std::uint64_t{64} << 20));
    CartDecoder decoder(key_, chunk_area());
    VELTO_TRY(decoder.decode(entry, [&out](std::span<const std::uint8_t> piece) {
        out.insert(out.end(), piece.begin(), piece.end());
        return ok_status();
    }));
    return out;
}

}  // namespace velto::core
