// Making carts: the counterpart of CartReader, used by the veltocart_pack tool and by tests.
// The player itself never writes carts.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/files/cart_format.hpp"
#include "veltocore/files/cart_key.hpp"
#include "veltocore/files/cart_manifest.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core {

struct CartFile {
    std::string path;  // the entry path, taken as given
    Bytes data;
};

struct CartInfo {
    std::optional<std::string> game_name;
    std::optional<std::string> game_id;
    std::optional<std::string> version;
};

// A cart of the files in order, each split into 1 MiB pieces compressed with zstd at `level`,
// sealed under a fresh random salt unless one is given. Fails only when the system has no
// random source or the files exceed the cart limits.
[[nodiscard]] Result<Bytes> build_cart(const std::vector<CartFile>& files, const CartInfo& info,
                                       const CartKey& master_key, int level = 3,
                                       std::optional<CartSalt> salt = std::nullopt);

// A cart from an existing chunk area and a manifest describing it, sealed with the given salt;
// rewriting a cart's manifest this way keeps its chunks readable.
[[nodiscard]] Bytes seal_cart(const VeltoCartManifest& manifest,
                              std::span<const std::uint8_t> chunk_area, const CartKey& master_key,
                              const CartSalt& salt);
// The same from the manifest's JSON text as it is, checked or not.
[[nodiscard]] Bytes seal_cart(std::string_view manifest_json,
                              std::span<const std::uint8_t> chunk_area, const CartKey& master_key,
                              const CartSalt& salt);

// Every regular file below `folder` with its path relative to it ("/" separators), in name
// order. Symbolic links (never followed), other special files and names that are not UTF-8 or
// not safe entry paths are left out with a "[veltocart]" warning.
[[nodiscard]] Result<std::vector<CartFile>> collect_cart_files(const std::filesystem::path& folder);

}  // namespace velto::core
