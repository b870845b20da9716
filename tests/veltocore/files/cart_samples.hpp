// Sample game folders and carts for the cart tests.
#pragma once

#include <map>
#include <random>
#include <set>

#include "temp_folder.hpp"
#include "veltocore/files/cart_reader.hpp"
#include "veltocore/files/cart_writer.hpp"

namespace velto::core::testing {

inline const CartKey& test_key() {
    static const CartKey key = *parse_cart_key(std::string(64, '7'));
    return key;
}

// Bytes that zstd can shrink a little: random words from a small vocabulary mixed with noise.
inline Bytes sample_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random() % 7 == 0 ? random() : 'a' + random() % 4);
    return bytes;
}

// A game in name order; "main.bas" comes last, so its chunk ends the chunk area.
inline std::vector<CartFile> sample_game() {
    auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    return {
        {"assets/big.bin", sample_bytes((5u << 19) + 123, 1)},  // three chunks
        {"deep/a/b/c.txt", text("deep\n")},
        {"empty.txt", {}},
        {"main.bas", text("PRINT \"hello\"\n")},
    };
}

inline Bytes sample_cart(const std::vector<CartFile>& files = sample_game()) {
    auto cart = build_cart(files, CartInfo{"Sample Game", "sample", "1.0"}, test_key());
    EXPECT_TRUE(cart.ok());
    return cart.ok() ? *cart : Bytes{};
}

// Every regular file below a folder: relative path to content.
inline std::map<std::string, std::string> files_below(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_symlink() || !item.is_regular_file()) continue;
        files[item.path().lexically_relative(folder).generic_string()] = read_file(item.path());
    }
    return files;
}

// Names directly in a folder.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        names.insert(item.path().filename().string());
    }
    return names;
}

}  // namespace velto::core::testing
