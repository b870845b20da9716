/*
 * Turns one icon image into a macOS icon file built up in memory. `convert_icon_to_icns` loads the
 * image, makes a square PNG for each side length in the size table, hands the entries in table
 * order to `encode_icns` and writes the result last, so a failed decoding or encoding writes
 * nothing.
 */
#include "veltopackager/icon/icns_file.hpp"

#include <array>
#include <map>
#include <optional>

#include "veltopackager/file_ops.hpp"
#include "veltopackager/icon/rgba_image.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {
namespace {

struct IcnsSize {
    std::string_view type;
    int side;  // in pixels; the "@2x" entries hold twice their point size
};

// The PNG entry types of macOS icons, in the order the system's own tools write them.
constexpr std::array<IcnsSize, 11> kIcnsSizes{{
    {"icp4", 16},
    {"icp5", 32},
    {"icp6", 64},
    {"ic07", 128},
    {"ic08", 256},
    {"ic09", 512},
    {"ic10", 1024},
    {"ic11", 32},
    {"ic12", 64},
    {"ic13", 256},
    {"ic14", 512},
}};

constexpr std::uint32_t kHeaderSize = 8;

void put_u32_big_endian(std::string& out, std::uint32_t value) {
    // The shift is signed because the loop ends by going below zero (24, 16, 8, 0, -8).
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

std::string encode_icns(const std::vector<IcnsEntry>& entries) {
    // The file length comes before the entries, so it is added up first: a single PNG of 100 bytes
    // gives 8 + 8 + 100 = 116, and that entry's own length is 108.
    std::uint32_t length = kHeaderSize;
    for (const IcnsEntry& entry : entries)
        length += kHeaderSize + static_cast<std::uint32_t>(entry.png.size());
    std::string out = "icns";
    put_u32_big_endian(out, length);
    for (const IcnsEntry& entry : entries) {
        out.append(entry.type);
        put_u32_big_endian(out, kHeaderSize + static_cast<std::uint32_t>(entry.png.size()));
        out.append(entry.png.begin(), entry.png.end());
    }
    return out;
}

Status convert_icon_to_icns(const std::filesystem::path& icon, const std::filesystem::path& icns) {
    Result<RgbaImage> image = load_icon_image(icon);
    if (!image) return std::move(image).take_error();
    std::map<int, std::vector<std::uint8_t>> by_side;  // each side is scaled and encoded once
    std::vector<IcnsEntry> entries;
    for (const IcnsSize& size : kIcnsSizes) {
        // Sides 32, 64, 256 and 512 occur twice in the table, so eleven entries need only seven
        // images.
        auto found = by_side.find(size.side);
        if (found == by_side.end()) {
            std::optional<std::vector<std::uint8_t>> png = square_png(*image, size.side);
            if (!png)
                return other_error("icns encode failed: PNG encoding of the " +
                                   std::to_string(size.side) + "x" + std::to_string(size.side) +
                                   " image failed");
            found = by_side.emplace(size.side, std::move(*png)).first;
        }
        // The PNG is copied, not moved, since a later entry may need the same one.
        entries.push_back(IcnsEntry{size.type, found->second});
    }
    return write_whole_file(icns, encode_icns(entries));
}

}  // namespace velto::packager
