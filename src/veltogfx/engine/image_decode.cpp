#include "veltogfx/engine/image_decode.hpp"

#include <algorithm>
#include <array>

namespace velto::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;

// 0-63 for an alphabet character, -1 otherwise.
constexpr std::array<std::int8_t, 256> kBase64Values = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return values;
}();

std::uint32_t be16(Bytes b, std::size_t at) {
    return std::uint32_t(b[at]) << 8 | b[at + 1];
}
std::uint32_t le16(Bytes b, std::size_t at) {
    return std::uint32_t(b[at + 1]) << 8 | b[at];
}
std::uint32_t be32(Bytes b, std::size_t at) {
    return be16(b, at) << 16 | be16(b, at + 2);
}
std::uint32_t le32(Bytes b, std::size_t at) {
    return le16(b, at + 2) << 16 | le16(b, at);
}
std::uint32_t le24(Bytes b, std::size_t at) {
    return std::uint32_t(b[at + 2]) << 16 | le16(b, at);
}

bool starts_with(Bytes bytes, std::string_view magic, std::size_t at = 0) {
    if (bytes.size() < at + magic.size()) return false;
    return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

std::optional<Size> png_size(Bytes b) {
    if (b.size() < 24 || !starts_with(b, "\x89PNG\r\n\x1a\n")) return std::nullopt;
    return Size{be32(b, 16), be32(b, 20)};
}

std::optional<Size> jpeg_size(Bytes b) {
    std::size_t at = 2;
    while (at + 1 < b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (at + 4 > b.size()) return std::nullopt;
        const std::uint32_t length = be16(b, at + 2);
        const bool frame_header =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame_header) {
            if (at + 9 > b.size()) return std::nullopt;
            return Size{be16(b, at + 7), be16(b, at + 5)};
        }
        if (length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

// Skips a run of GIF data sub-blocks (each a length byte and its bytes, ended by a zero one);
// the offset after them, or none when the file ends first.
std::optional<std::size_t> skip_gif_sub_blocks(Bytes b, std::size_t at) {
    while (at < b.size()) {
        const std::size_t length = b[at];
        at += 1 + length;
        if (length == 0) return at;
    }
    return std::nullopt;
}

constexpr std::uint8_t kMaxGifCodeSize = 12;

// Whether the LZW codes of a frame's data sub-blocks (from `at`) all name a table entry that
// exists: SDL2_image's GIF loader writes through a null pointer on a first code that is not a
// colour or on a code past the table's end.
bool gif_lzw_codes_valid(Bytes b, std::size_t at, std::uint8_t code_size) {
    const std::uint32_t clear = 1u << code_size;
    std::uint32_t width = code_size + 1u;
    std::uint32_t next = clear + 2;
    bool after_clear = true;
    std::uint32_t bits = 0;
    std::uint32_t bit_count = 0;
    while (at < b.size()) {
        const std::size_t length = b[at++];
        if (length == 0) return true;
        for (std::size_t i = 0; i < length && at < b.size(); ++i) {
            bits |= std::uint32_t(b[at++]) << bit_count;
            bit_count += 8;
            while (bit_count >= width) {
                const std::uint32_t code = bits & ((1u << width) - 1);
                bits >>= width;
                bit_count -= width;
                if (code == clear) {
                    width = code_size + 1u;
                    next = clear + 2;
                    after_clear = true;
                    continue;
                }
                if (code == clear + 1) return true;
                if (after_clear ? code >= clear : code > next) return false;
                if (!after_clear && next < 4096) {
                    ++next;
                    if (next >= (1u << width) && width < 12) ++width;
                }
                after_clear = false;
            }
        }
    }
    return true;
}

// The decoder makes each frame as large as its own descriptor says, which may exceed the
// logical screen of the header: the size is what every frame that can be read reaches. With
// `lzw_fault`, it is set when a frame the decoder would read holds an invalid LZW code.
std::optional<Size> gif_walk(Bytes b, bool* lzw_fault) {
    if (b.size() < 10 || !(starts_with(b, "GIF87a") || starts_with(b, "GIF89a"))) {
        return std::nullopt;
    }
    Size size{le16(b, 6), le16(b, 8)};
    std::size_t at = 13;
    if (b.size() > 10 && (b[10] & 0x80) != 0) at += 3u << ((b[10] & 7) + 1);
    // Decoders skip bytes they do not know until the next block and read on past broken
    // blocks, so this scan does too: a malformed file is measured as generously as it may be read.
    while (at < b.size() && b[at] != 0x3B) {
        const std::uint8_t introducer = b[at];
        if (introducer == 0x21 && at + 1 < b.size()) {
            const auto next = skip_gif_sub_blocks(b, at + 2);
            at = next ? *next : at + 1;
        } else if (introducer == 0x2C && at + 10 <= b.size()) {
            size.width = std::max(size.width, le16(b, at + 1) + le16(b, at + 5));
            size.height = std::max(size.height, le16(b, at + 3) + le16(b, at + 7));
            std::size_t data = at + 10;
            if ((b[at + 9] & 0x80) != 0) data += 3u << ((b[at + 9] & 7) + 1);
            // SDL2_image gives up on a frame without pixels or with an LZW code size above 12
            // right after reading that byte, and looks for the next block from there, inside
            // what would have been the frame's data.
            const bool refused_frame =
                data < b.size() &&
                (b[data] > kMaxGifCodeSize || le16(b, at + 5) == 0 || le16(b, at + 7) == 0);
            if (refused_frame) {
                at = data + 1;
                continue;
            }
            if (lzw_fault != nullptr && data < b.size() &&
                !gif_lzw_codes_valid(b, data + 1, b[data])) {
                *lzw_fault = true;
            }
            const auto next = skip_gif_sub_blocks(b, data + 1);  // after the LZW code size
            at = next ? *next : at + 1;
        } else {
            ++at;
        }
    }
    return size;
}

std::optional<Size> gif_size(Bytes b) {
    return gif_walk(b, nullptr);
}

std::optional<Size> webp_size(Bytes b) {
    if (b.size() < 30 || !starts_with(b, "RIFF") || !starts_with(b, "WEBP", 8)) return std::nullopt;
    if (starts_with(b, "VP8 ", 12)) return Size{le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF};
    if (starts_with(b, "VP8L", 12)) {
        const std::uint32_t bits = le32(b, 21);
        return Size{1 + (bits & 0x3FFF), 1 + ((bits >> 14) & 0x3FFF)};
    }
    if (starts_with(b, "VP8X", 12)) return Size{1 + le24(b, 24), 1 + le24(b, 27)};
    return std::nullopt;
}

std::optional<Size> bmp_size(Bytes b) {
    if (b.size() < 26 || !starts_with(b, "BM")) return std::nullopt;
    if (le32(b, 14) == 12) return Size{le16(b, 18), le16(b, 20)};
    const auto magnitude = [](std::uint32_t value) {
        const auto signed_value = static_cast<std::int32_t>(value);
        return signed_value < 0 ? 0u - value : value;
    };
    return Size{magnitude(le32(b, 18)), magnitude(le32(b, 22))};
}

std::optional<Size> tiff_size(Bytes b) {
    const bool little = starts_with(b, "II*\0");
    if (!little && !starts_with(b, std::string_view("MM\0*", 4))) return std::nullopt;
    const auto u16 = [&](std::size_t at) { return little ? le16(b, at) : be16(b, at); };
    const auto u32 = [&](std::size_t at) { return little ? le32(b, at) : be32(b, at); };
    if (b.size() < 8) return std::nullopt;
    const std::size_t ifd = u32(4);
    if (ifd > b.size() || b.size() - ifd < 2) return std::nullopt;
    const std::size_t count = u16(ifd);
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        if (entry + 12 > b.size()) break;
        const std::uint32_t tag = u16(entry);
        const std::uint32_t type = u16(entry + 2);
        const std::uint32_t value = type == 3 ? u16(entry + 8) : u32(entry + 8);
        if (tag == 256) width = value;
        if (tag == 257) height = value;
    }
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

// The largest picture of the icon's directory; an entry holding a PNG counts with the PNG's size.
std::optional<Size> ico_size(Bytes b) {
    if (b.size() < 6 || !starts_with(b, std::string_view("\0\0\1\0", 4))) return std::nullopt;
    const std::size_t count = le16(b, 4);
    if (count == 0) return std::nullopt;
    Size largest;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        if (entry + 16 > b.size()) return std::nullopt;
        Size size{b[entry] == 0 ? 256u : b[entry], b[entry + 1] == 0 ? 256u : b[entry + 1]};
        const std::size_t offset = le32(b, entry + 12);
        if (offset < b.size()) {
            if (const auto embedded = png_size(b.subspan(offset))) size = *embedded;
        }
        largest.width = std::max(largest.width, size.width);
        largest.height = std::max(largest.height, size.height);
    }
    return largest;
}

std::optional<Size> qoi_size(Bytes b) {
    if (b.size() < 14 || !starts_with(b, "qoif")) return std::nullopt;
    return Size{be32(b, 4), be32(b, 8)};
}

}  // namespace

Result<Pixels> decode_base64_strict(std::string_view text) {
    if (text.size() % 4 != 0) {
        return make_error("Invalid length " + std::to_string(text.size()) +
                          " (not a multiple of 4).");
    }
    Pixels bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        std::array<std::int32_t, 4> values{};
        std::size_t padding = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto c = static_cast<unsigned char>(text[at + i]);
            if (c == '=' && last && i >= 2) {
                ++padding;
                continue;
            }
            if (padding > 0 || kBase64Values[c] < 0) {
                return make_error("Invalid symbol " + std::to_string(c) + ", offset " +
                                  std::to_string(at + i) + ".");
            }
            values[i] = kBase64Values[c];
        }
        const std::uint32_t group = std::uint32_t(values[0]) << 18 |
                                    std::uint32_t(values[1]) << 12 | std::uint32_t(values[2]) << 6 |
                                    std::uint32_t(values[3]);
        // The bits after the last byte must be zero, so that one text means one byte string.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
            return make_error("Invalid last symbol, offset " + std::to_string(at + 3 - padding) +
                              ".");
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return bytes;
}

std::optional<DeclaredImage> declared_image(Bytes bytes) {
    struct Reader {
        ImageFormat format;
        std::optional<Size> (*size)(Bytes);
    };
    static constexpr Reader kReaders[] = {
        {ImageFormat::Png, png_size}, {ImageFormat::Jpeg, jpeg_size},
        {ImageFormat::Gif, gif_size}, {ImageFormat::Webp, webp_size},
        {ImageFormat::Bmp, bmp_size}, {ImageFormat::Tiff, tiff_size},
        {ImageFormat::Ico, ico_size}, {ImageFormat::Qoi, qoi_size},
    };
    for (const Reader& reader : kReaders) {
        if (reader.format == ImageFormat::Jpeg && !starts_with(bytes, "\xFF\xD8")) continue;
        if (const auto size = reader.size(bytes)) return DeclaredImage{reader.format, *size};
    }
    return std::nullopt;
}

std::optional<Size> declared_image_size(Bytes bytes) {
    const auto declared = declared_image(bytes);
    if (!declared) return std::nullopt;
    return declared->size;
}

// What makes the decoder spin on a PNG: a chunk that claims more bytes than the file holds has it
// read and checksum what is not there for as long as the length says, and a file that ends
// before its image data has it read the last chunk header again and again without end.
std::optional<std::string_view> png_structure_fault(Bytes b) {
    if (!starts_with(b, "\x89PNG\r\n\x1a\n")) return std::nullopt;
    std::size_t at = 8;
    for (; at + 8 <= b.size();) {
        const std::uint64_t end = std::uint64_t{at} + 12 + be32(b, at);
        if (end > b.size()) return "A PNG chunk runs past the end of the file";
        if (starts_with(b, "IDAT", at + 4) || starts_with(b, "IEND", at + 4)) return std::nullopt;
        at = static_cast<std::size_t>(end);
    }
    return "The PNG file ends before its image data";
}

std::optional<std::string_view> gif_structure_fault(Bytes b) {
    bool lzw_fault = false;
    if (!gif_walk(b, &lzw_fault) || !lzw_fault) return std::nullopt;
    return "A GIF frame holds an invalid LZW code";
}

std::optional<std::string> oversized_image(std::uint64_t width, std::uint64_t height) {
    if (width <= kMaxImageEdge && height <= kMaxImageEdge && width * height <= kMaxImagePixels) {
        return std::nullopt;
    }
    return "Image of " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels is too large";
}

namespace {

// The checks made before decoding: the size the header declares.
Result<Size> checked_declaration(std::span<const std::uint8_t> bytes) {
    const std::optional<Size> declared = declared_image_size(bytes);
    if (!declared)
        return make_error("Image decode error: The image format could not be determined");
    if (auto refused = oversized_image(declared->width, declared->height)) {
        return make_error("Image decode error: " + *refused);
    }
    for (const auto check : {png_structure_fault, gif_structure_fault}) {
        if (const auto fault = check(bytes))
            return make_error("Image decode error: " + std::string(*fault));
    }
    return *declared;
}

}  // namespace

Result<Size> declared_image_text(std::string_view text) {
    Result<Pixels> bytes = decode_base64_strict(text);
    if (!bytes) return make_error("Base64 decode error: " + bytes.error());
    return checked_declaration(*bytes);
}

Result<DecodedImage> decode_image_text(std::string_view text, ImageDecoder decoder) {
    Result<Pixels> bytes = decode_base64_strict(text);
    if (!bytes) return make_error("Base64 decode error: " + bytes.error());
    if (Result<Size> declared = checked_declaration(*bytes); !declared)
        return std::move(declared).take_error();
    if (decoder == nullptr) return make_error("Image decode error: No image decoder available");
    Result<DecodedImage> image = decoder(*bytes);
    if (!image) return make_error("Image decode error: " + image.error());
    if (auto refused = oversized_image(image->width, image->height)) {
        return make_error("Image decode error: " + *refused);
    }
    return image;
}

}  // namespace velto::gfx
