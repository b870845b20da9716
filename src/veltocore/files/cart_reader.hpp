// CartReader: an opened `.veltocart` game bundle (header and manifest checked), from which
// single entries are read or every entry is extracted into a folder. Carts come from anywhere:
// every size in them is bounded before it is used, every chunk's tag and every file's size and
// SHA-256 are checked before a file gets its name, entries whose paths could leave the folder
// are skipped, and no symbolic link is ever followed or made. See cart_format.hpp.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "veltobase/result.hpp"
#include "veltocore/files/cart_format.hpp"
#include "veltocore/files/cart_key.hpp"
#include "veltocore/files/cart_manifest.hpp"
#include "veltocore/files/cart_source.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core {

// True when the path's extension is "veltocart" in any ASCII letter case. The extension is the
// text after the last "." of the final name, when that "." is not its first character: so
// "g.VELTOCART" is a cart and ".veltocart" is not.
[[nodiscard]] bool is_cart_path(std::string_view path);

class CartReader {
  public:
    // Opens the cart file with the master key (cart_master_key()). Header and manifest are read
    // now, entries as they are asked for; the file stays open while the reader lives. Errors are
    // whole sentences for the caller's "Failed to open" line: "Cannot read cart file: <why>",
    // the header errors of parse_cart_header, "Invalid cart manifest length <n>", "Cart manifest
    // is truncated", "Cannot decrypt the cart manifest (wrong key or damaged file)", the
    // manifest errors, and "Cart is truncated: chunk <i> of '<path>' lies past the end of the
    // file".
    [[nodiscard]] static Result<CartReader> open(const std::filesystem::path& path);
    [[nodiscard]] static Result<CartReader> open(const std::filesystem::path& path,
                                                 const CartKey& master_key);
    // Opens a cart already in memory.
    [[nodiscard]] static Result<CartReader> from_bytes(Bytes cart, const CartKey& master_key);

    [[nodiscard]] const VeltoCartManifest& manifest() const { return manifest_; }

    // The whole entry, checked. Errors: "Entry not found in cart: <path>", "Cannot decrypt chunk
    // <i> of '<path>'", "Cannot decompress '<path>': <why>", "Size mismatch for '<path>'",
    // "SHA-256 mismatch for '<path>'".
    [[nodiscard]] Result<Bytes> read_entry(std::string_view path) const;

    // Writes every file entry under `folder` (made when missing), creating parent folders.
    // Entries with unsafe paths are skipped with "[veltocart] Warning: Skipping entry with
    // unsafe path: <path>", repeated paths after the first with "[veltocart] Warning: Skipping
    // duplicate entry: <path>". Each file is decoded into a temporary file beside its place and
    // renamed only once it checked out, so a damaged entry leaves nothing behind. The first
    // failure ends the extraction with the read_entry errors or "Cannot write '<path>': <why>".
    [[nodiscard]] Status extract_all(const std::filesystem::path& folder) const;

    // What a cart is sealed with, for tools that rewrite a cart's manifest.
    [[nodiscard]] const CartSalt& salt() const { return header_.salt; }
    [[nodiscard]] Result<Bytes> read_chunk_area() const;

  private:
    CartReader() = default;
    static Result<CartReader> open_source(std::shared_ptr<const CartSource> source,
                                          const CartKey& master_key);

    std::shared_ptr<const CartSource> source_;
    CartHeader header_;
    CartKey key_{};  // this cart's own key
    VeltoCartManifest manifest_;
    std::uint64_t chunk_area_start_ = 0;
    std::unordered_map<std::string, std::size_t> index_;  // first entry of each path
};

}  // namespace velto::core
