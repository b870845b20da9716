/*
 * Packs files into a sealed cart in memory: header, sealed manifest, then chunk area. build_cart
 * compresses and seals the pieces into the area, notes each one's place in a manifest, and hands
 * both to seal_cart, which puts the header and manifest in front. Both derive the key from the
 * master key and the salt, so an area has to be passed on with the salt it was sealed under.
 * collect_cart_files can gather the input from a folder.
 */
#include "veltocore/files/cart_writer.hpp"

#include <zstd.h>

#include <algorithm>
#include <system_error>

#include "veltobase/log.hpp"
#include "veltocore/files/cart_crypto.hpp"
#include "veltocore/files/cart_entry_path.hpp"
#include "veltocore/files/host_files.hpp"
#include "veltobase/utf8.hpp"

namespace velto::core {

namespace fs = std::filesystem;

Result<Bytes> build_cart(const std::vector<CartFile>& files, const CartInfo& info,
                         const CartKey& master_key, int level,
                         std::optional<CartSalt> chosen_salt) {
    CartSalt salt{};
    if (chosen_salt) {
        salt = *chosen_salt;
    } else if (!cart_crypto::random_bytes(salt)) {
        return Error{"No secure random source for the salt"};
    }
    const CartKey key = cart_crypto::derive_key(master_key, salt);
    cart_crypto::Gcm gcm(key);
    // One context serves every piece. It is a raw handle, so once it exists each return has to
    // free it first.
    ZSTD_CCtx* zstd = ZSTD_createCCtx();
    if (zstd == nullptr) return Error{"Out of memory"};

    VeltoCartManifest manifest{info.game_name, info.game_id, info.version, {}};
    // Chunk offsets count from the start of this area, not of the cart, so a manifest of another
    // length moves no chunk.
    Bytes area;
    Bytes compressed;
    // seal_cart uses nonce 0 for the manifest under this same key, so the chunks count from 1, on
    // across all files.
    std::uint64_t nonce = 1;
    std::uint64_t total = 0;
    for (const auto& file : files) {
        total += file.data.size();
        if (total > kCartContentLimit) {
            ZSTD_freeCCtx(zstd);
            return Error{"The files add up to more than 4 GiB"};
        }
        FileEntry entry{file.path, file.data.size(), cart_crypto::sha256(file.data), {}};
        // A 2.5 MiB file gives pieces of 1, 1 and 0.5 MiB; an empty file becomes an entry without
        // chunks.
        for (std::size_t at = 0; at < file.data.size(); at += kCartChunkLimit) {
            const std::size_t piece = std::min(kCartChunkLimit, file.data.size() - at);
            // Data that does not shrink can come out larger than it went in, and the bound leaves
            // room for that. Only the first n bytes are output, so only they are sealed.
            compressed.resize(ZSTD_compressBound(piece));
            const std::size_t n = ZSTD_compressCCtx(zstd, compressed.data(), compressed.size(),
                                                    file.data.data() + at, piece, level);
            if (ZSTD_isError(n)) {
                ZSTD_freeCCtx(zstd);
                return Error{std::string("Cannot compress '") + file.path +
                             "': " + ZSTD_getErrorName(n)};
            }
            // Sealing appends to the area, so its growth is the stored length. The post-increment
            // records the nonce just used.
            const std::uint64_t offset = area.size();
            gcm.seal(nonce, {}, std::span<const std::uint8_t>(compressed).first(n), area);
            entry.chunks.push_back(CartChunk{offset, area.size() - offset,
                                             static_cast<std::uint32_t>(piece), nonce++});
        }
        manifest.files.push_back(std::move(entry));
    }
    ZSTD_freeCCtx(zstd);
    return seal_cart(manifest, area, master_key, salt);
}

Bytes seal_cart(const VeltoCartManifest& manifest, std::span<const std::uint8_t> chunk_area,
                const CartKey& master_key, const CartSalt& salt) {
    return seal_cart(write_cart_manifest(manifest), chunk_area, master_key, salt);
}

Bytes seal_cart(std::string_view text, std::span<const std::uint8_t> chunk_area,
                const CartKey& master_key, const CartSalt& salt) {
    // The length is that of the sealed manifest, so it includes the tag.
    CartHeader header{salt, static_cast<std::uint32_t>(text.size() + cart_crypto::kTagSize)};
    const auto header_bytes = write_cart_header(header);
    Bytes cart(header_bytes.begin(), header_bytes.end());
    cart.reserve(cart.size() + header.manifest_length + chunk_area.size());
    cart_crypto::Gcm gcm(cart_crypto::derive_key(master_key, salt));
    // The header is bound in as associated data: it stays readable, but the manifest no longer
    // authenticates if it changes.
    gcm.seal(0, header_bytes,
             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), cart);
    cart.insert(cart.end(), chunk_area.begin(), chunk_area.end());
    return cart;
}

Result<std::vector<CartFile>> collect_cart_files(const fs::path& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) return Error{"Cannot read folder '" + folder.string() + "': " + ec.message()};
    std::vector<CartFile> files;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) return Error{"Cannot read folder '" + folder.string() + "': " + ec.message()};
        const auto status = it->symlink_status(ec);
        const std::string path = it->path().lexically_relative(folder).generic_string();
        if (fs::is_directory(status)) continue;
        // The status is that of the link itself, so a link to a regular file is left out too.
        if (fs::is_symlink(status) || !fs::is_regular_file(status)) {
            log::warning("[veltocart]",
                         "Leaving out what is not a plain file: " + printable_entry_path(path));
            continue;
        }
        if (!is_valid_utf8(path) || !is_safe_cart_entry_path(path)) {
            log::warning("[veltocart]", "Leaving out a file whose name cannot be stored: " +
                                            printable_entry_path(path));
            continue;
        }
        auto data = read_host_bytes(it->path(), path);
        if (!data.ok()) return std::move(data).take_error();
        files.push_back(CartFile{path, std::move(*data)});
    }
    // Directory order is unspecified; sorting makes it repeatable. The comparison is by bytes, so
    // "B" comes before "a".
    std::sort(files.begin(), files.end(),
              [](const CartFile& a, const CartFile& b) { return a.path < b.path; });
    return files;
}

}  // namespace velto::core
