// The cart manifest: the game's name and identity and the list of its files with their chunks.
// As JSON: {"format": 1, "gameName"?, "gameId"?, "version"?, "files": [{"path", "size",
// "sha256", "chunks": [{"offset", "length", "rawSize", "nonce"}]}]}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/files/cart_crypto.hpp"

namespace velto::core {

struct CartChunk {
    std::uint64_t offset = 0;    // within the chunk area
    std::uint64_t length = 0;    // sealed bytes, the 16-byte tag included
    std::uint32_t raw_size = 0;  // bytes of the file that the chunk holds
    std::uint64_t nonce = 0;     // nonce counter, 1 or more (0 seals the manifest)
};

struct FileEntry {
    std::string path;  // relative, "/" between names
    std::uint64_t size = 0;
    cart_crypto::Digest sha256{};
    std::vector<CartChunk> chunks;
};

struct VeltoCartManifest {
    std::optional<std::string> game_name;  // "gameName": the game's display name
    std::optional<std::string> game_id;
    std::optional<std::string> version;
    std::vector<FileEntry> files;
};

// Parses and checks the manifest's shape and sizes (each chunk 1 byte to 1 MiB before
// compression with a sealed length that compression can give, chunk sizes adding up to the
// file's size, all files within 4 GiB). Errors read "Invalid cart manifest: <why>". Entry paths
// are not judged here: extraction skips unsafe ones.
[[nodiscard]] Result<VeltoCartManifest> parse_cart_manifest(std::string_view json);

[[nodiscard]] std::string write_cart_manifest(const VeltoCartManifest& manifest);

}  // namespace velto::core
