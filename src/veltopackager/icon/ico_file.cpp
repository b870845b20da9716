/*
 * Turns one source image into a Windows ICO file. convert_icon_to_ico decodes the image once,
 * makes a PNG for each size in kIconSizes and gives the list to encode_ico, which lays out header,
 * directory and images in one string without touching the disk. The target is opened after all
 * that, so a failure in decoding or encoding leaves an existing file as it was.
 */
#include "veltopackager/icon/ico_file.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "veltopackager/icon/rgba_image.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

constexpr std::array<int, 6> kIconSizes{16, 32, 48, 64, 128, 256};
constexpr std::size_t kWriteBuffer = 8192;
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;

// Low byte first, as ICO requires, whatever the byte order of the host; bits above the sixteenth
// are dropped. 0x0120 becomes 20 01.
void put_u16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

}  // namespace

std::string encode_ico(const std::vector<IcoEntry>& entries) {
    std::string out;
    put_u16(out, 0);  // reserved
    put_u16(out, 1);  // resource type: icon
    put_u16(out, static_cast<std::uint32_t>(entries.size()));
    // Offsets count from the start of the file, so the first image follows the whole directory:
    // with six entries, 6 + 16 * 6 = 102.
    std::uint32_t offset = static_cast<std::uint32_t>(kDirectorySize + kEntrySize * entries.size());
    for (const IcoEntry& entry : entries) {
        const auto side = static_cast<std::uint8_t>(entry.size >= 256 ? 0 : entry.size);
        out.push_back(static_cast<char>(side));  // width, 0 meaning 256
        out.push_back(static_cast<char>(side));  // height
        out.push_back(0);                        // palette size
        out.push_back(0);                        // reserved
        put_u16(out, 1);                         // colour planes
        put_u16(out, 32);                        // bits per pixel
        put_u32(out, static_cast<std::uint32_t>(entry.png.size()));
        put_u32(out, offset);
        // Holds only while the loop below appends the images in this same order. Images of 700 and
        // 1500 bytes put the first three offsets at 102, 802 and 2302.
        offset += static_cast<std::uint32_t>(entry.png.size());
    }
    for (const IcoEntry& entry : entries) out.append(entry.png.begin(), entry.png.end());
    return out;
}

Status convert_icon_to_ico(const fs::path& icon, const fs::path& ico) {
    Result<RgbaImage> image = load_icon_image(icon);
    if (!image) return std::move(image).take_error();
    std::vector<IcoEntry> entries;
    for (int size : kIconSizes) {
        std::optional<std::vector<std::uint8_t>> png = square_png(*image, size);
        if (!png)
            return other_error("ico encode failed: PNG encoding of the " + std::to_string(size) +
                               "x" + std::to_string(size) + " image failed");
        entries.push_back(IcoEntry{size, std::move(*png)});
    }
    const std::string bytes = encode_ico(entries);
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(ico.c_str(), "wb"), std::fclose);
    if (!out)
        return io_error("cannot create", ico, std::error_code(errno, std::generic_category()));
    // The stream works in this array until it is closed, so the array must outlive the fclose
    // below; setvbuf has to come before the first write.
    char buffer[kWriteBuffer];
    std::setvbuf(out.get(), buffer, _IOFBF, sizeof buffer);
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    // Releasing the pointer keeps its deleter from closing the stream twice. The close flushes
    // buffered bytes, so a full disk may show up only here, and its result counts as much as that
    // of fwrite.
    const bool closed = std::fclose(out.release()) == 0;
    if (!written || !closed) return other_error(std::string("write ico: ") + std::strerror(errno));
    return ok_status();
}

}  // namespace velto::packager
