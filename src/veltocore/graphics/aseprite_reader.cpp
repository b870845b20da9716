/*
 * Turns the bytes of an Aseprite file into one PNG in which the frames stand side by side. Parsing
 * runs first and checks the header, then walks frames and their chunks, collecting layers, cels
 * and a palette that belong to the file as a whole. Only afterwards is each frame composed, by
 * blending its cels in layer order into its own column range of a shared RGBA buffer, which is
 * then encoded. Compressed cels are inflated during composition, so damage inside them surfaces
 * there and not while parsing. Cel pixels are views into the input, which must therefore stay
 * alive until composition is done.
 */
#include "veltocore/graphics/aseprite_reader.hpp"

#include <zlib.h>

#include <algorithm>

#include "veltocore/graphics/png_image.hpp"

namespace velto::core {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kFrameHeaderSize = 16;
constexpr std::size_t kChunkHeaderSize = 6;
// Also caps the number of layers, which keeps each layer index within the 16 bits that a cel uses
// to name its layer.
constexpr std::size_t kMaxChunksPerFrame = 1u << 16;

constexpr std::uint16_t kOldPalette64 = 0x0011;
constexpr std::uint16_t kOldPalette = 0x0004;
constexpr std::uint16_t kLayerChunk = 0x2004;
constexpr std::uint16_t kCelChunk = 0x2005;
constexpr std::uint16_t kPaletteChunk = 0x2019;

// Little-endian reads within a span; a read past its end is refused by the caller's checks.
class Bytes {
  public:
    explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
    // The subtraction relies on at_ never passing the end. The reads and skip() do not check this
    // themselves, so a has() or an equivalent size test must come before them.
    [[nodiscard]] bool has(std::size_t count) const { return data_.size() - at_ >= count; }
    [[nodiscard]] std::size_t left() const { return data_.size() - at_; }
    std::uint8_t u8() { return data_[at_++]; }
    std::uint16_t u16() {
        const auto value = static_cast<std::uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return value;
    }
    std::uint32_t u32() {
        const std::uint32_t value =
            std::uint32_t{data_[at_]} | (std::uint32_t{data_[at_ + 1]} << 8) |
            (std::uint32_t{data_[at_ + 2]} << 16) | (std::uint32_t{data_[at_ + 3]} << 24);
        at_ += 4;
        return value;
    }
    void skip(std::size_t count) { at_ += count; }
    [[nodiscard]] std::span<const std::uint8_t> rest() const { return data_.subspan(at_); }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

Error damaged(std::string_view what) {
    return make_error(std::string(what));
}

// Puts red in the lowest byte, so blend() can take channel c with a shift of 8 * c and alpha with
// a shift of 24.
std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16) |
           (std::uint32_t{a} << 24);
}

// Source-over of one pixel with an extra opacity (0..255).
void blend(std::uint8_t* dst, std::uint32_t src, std::uint32_t opacity) {
    // Adding 127 before the division rounds to nearest: alpha 128 at opacity 128 gives (16384 +
    // 127) / 255 = 64.
    const std::uint32_t sa = ((src >> 24) * opacity + 127) / 255;
    // Besides saving work, this keeps out_a above zero, and out_a is the divisor below.
    if (sa == 0) return;
    const std::uint32_t da = dst[3];
    // Over an opaque pixel the result stays opaque: with sa = 64 and da = 255 it is 64 + 191 =
    // 255. Over an empty pixel it is just sa, and the source colour is taken over unchanged.
    const std::uint32_t out_a = sa + da * (255 - sa) / 255;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t s = (src >> (8 * c)) & 0xFF;
        const std::uint32_t d = dst[c];
        dst[c] = static_cast<std::uint8_t>((s * sa + d * da * (255 - sa) / 255) / out_a);
    }
    dst[3] = static_cast<std::uint8_t>(out_a);
}

// Succeeds only when the stream ends after exactly `size` bytes, so compose_frame can index the
// result by the cel's declared dimensions without further checks.
Result<std::vector<std::uint8_t>> inflate_exactly(std::span<const std::uint8_t> in,
                                                  std::size_t size) {
    std::vector<std::uint8_t> out(size);
    // The zeroed struct makes zlib use its default allocators and start with no input.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return damaged("cannot start zlib");
    // The cast is needed because next_in may be declared non-const; inflate only reads the input.
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = size - stream.avail_out;
    // The buffer full before the stream's end: one byte more tells whether the stream ends there
    // or holds more pixels than the cel declares.
    if ((status == Z_OK || status == Z_BUF_ERROR) && stream.avail_out == 0) {
        std::uint8_t probe = 0;
        stream.next_out = &probe;
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        // An untouched probe byte (avail_out still 1) together with Z_STREAM_END means that only
        // the stream's ending was left to read.
        if (status != Z_STREAM_END || stream.avail_out == 0)
            return damaged("compressed cel holds more pixels than its size");
        return out;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return damaged("compressed cel data is damaged");
    if (produced != size) return damaged("compressed cel holds fewer pixels than its size");
    return out;
}

}  // namespace

// Checks the structure of the whole file and records cels without decoding compressed pixels. On
// failure the partly filled object is dropped and only the error is returned.
Result<AsepriteFile> AsepriteFile::parse(std::span<const std::uint8_t> bytes) {
    // This one test covers the header reads below, which stop well before byte 128.
    if (bytes.size() < kHeaderSize) return damaged("file is shorter than its header");
    Bytes header(bytes);
    header.skip(4);  // file size: the frames are read from what is there
    if (header.u16() != 0xA5E0) return damaged("not an Aseprite file (bad magic number)");
    const std::uint16_t frames = header.u16();
    AsepriteFile file;
    file.width_ = header.u16();
    file.height_ = header.u16();
    file.depth_ = header.u16();
    if (file.depth_ != 32 && file.depth_ != 16 && file.depth_ != 8)
        return damaged("unsupported colour depth " + std::to_string(file.depth_));
    file.layer_opacity_valid_ = (header.u32() & 1u) != 0;
    header.skip(2 + 4 + 4);
    file.transparent_index_ = header.u8();
    // Widening the first factor makes the whole product 64-bit, so large dimensions cannot wrap
    // around the limit. A zero dimension passes here and is refused by assemble_aseprite_sheet.
    const std::uint64_t sheet = std::uint64_t{file.width_} * frames * file.height_;
    if (sheet > kMaxAsepritePixels)
        return damaged("sprite sheet of " + std::to_string(std::uint64_t{file.width_} * frames) +
                       "x" + std::to_string(file.height_) + " pixels is too large");

    // A default greyscale ramp until a palette chunk says otherwise.
    file.palette_.resize(256);
    // The palette keeps 256 entries from here on, since palette chunks only overwrite them. Any
    // 8-bit pixel value is therefore a valid index.
    for (std::uint32_t i = 0; i < 256; ++i)
        file.palette_[i] = rgba(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                static_cast<std::uint8_t>(i), 255);

    Bytes body(bytes.subspan(kHeaderSize));
    file.frames_.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        if (!body.has(kFrameHeaderSize))
            return damaged("frame " + std::to_string(i) + " is missing");
        const std::span<const std::uint8_t> rest = body.rest();
        Bytes frame(rest);
        const std::uint32_t size = frame.u32();
        if (size < kFrameHeaderSize || size > rest.size())
            return damaged("frame " + std::to_string(i) + " has a wrong size");
        // The frame gets only its own bytes, so a chunk inside it cannot reach into the next
        // frame.
        if (Status read = file.read_frame(rest.first(size), i); !read)
            return std::move(read).take_error();
        // Advances by the declared size, whatever read_frame consumed, so unread bytes at a
        // frame's end do not shift the next one.
        body.skip(size);
    }
    return file;
}

// Appends exactly one entry to frames_ once the frame's header is accepted, so `index` must equal
// the number of frames read before. Layers and palette entries go into the shared file state
// instead.
Status AsepriteFile::read_frame(std::span<const std::uint8_t> data, std::size_t index) {
    Bytes frame(data);
    frame.skip(4);
    if (frame.u16() != 0xF1FA)
        return damaged("frame " + std::to_string(index) + " has a bad magic number");
    const std::uint16_t old_chunks = frame.u16();
    frame.skip(2 + 2);
    const std::uint32_t new_chunks = frame.u32();
    // The 32-bit count takes precedence, and the 16-bit one serves only when it is zero. With 24
    // bytes left after the frame header, at most 24 / 6 = 4 chunks are accepted.
    const std::uint64_t chunks = new_chunks != 0 ? new_chunks : old_chunks;
    // Every chunk takes at least its header, so a count the frame cannot hold is damage.
    if (chunks > kMaxChunksPerFrame || chunks * kChunkHeaderSize > frame.left())
        return damaged("frame " + std::to_string(index) + " has too many chunks");
    std::vector<Cel>& cels = frames_.emplace_back();
    for (std::uint64_t c = 0; c < chunks; ++c) {
        if (!frame.has(kChunkHeaderSize)) return damaged("chunk past the end of its frame");
        const std::span<const std::uint8_t> rest = frame.rest();
        Bytes chunk(rest);
        const std::uint32_t size = chunk.u32();
        const std::uint16_t type = chunk.u16();
        if (size < kChunkHeaderSize || size > rest.size())
            return damaged("chunk of a wrong size in frame " + std::to_string(index));
        Bytes body(rest.subspan(kChunkHeaderSize, size - kChunkHeaderSize));
        // Moving on before the chunk is interpreted lets unknown types, and the `continue` for
        // undrawn cels, go straight to the next chunk.
        frame.skip(size);
        if (type == kLayerChunk) {
            if (!body.has(16)) return damaged("layer chunk is too short");
            Layer layer;
            const std::uint16_t flags = body.u16();
            layer.visible = (flags & 1u) != 0;
            layer.background = (flags & 2u) != 0;
            layer.group = body.u16() == 1;
            layer.level = body.u16();
            body.skip(2 + 2 + 2);
            // Without the header flag the stored opacity byte is ignored and the layer counts as
            // fully opaque.
            layer.opacity = layer_opacity_valid_ ? body.u8() : 255;
            if (layers_.size() >= kMaxChunksPerFrame) return damaged("too many layers");
            // A layer's position in this list is the number cels refer to, and also the drawing
            // order, so layers must be appended in file order.
            layers_.push_back(layer);
        } else if (type == kCelChunk) {
            if (!body.has(16)) return damaged("cel chunk is too short");
            Cel cel;
            cel.layer = body.u16();
            // Offsets are signed, because a cel may start left of or above the canvas: 0xFFFD
            // becomes -3.
            cel.x = static_cast<std::int16_t>(body.u16());
            cel.y = static_cast<std::int16_t>(body.u16());
            cel.opacity = body.u8();
            cel.kind = body.u16();
            body.skip(2 + 5);
            if (cel.kind == 1) {
                if (!body.has(2)) return damaged("linked cel is too short");
                cel.link = body.u16();
                // Requiring an earlier frame keeps link chains finite and their frame numbers
                // valid: frame 3 may link to 0, 1 or 2, and frame 0 to none.
                if (cel.link >= index)
                    return damaged("cel links to frame " + std::to_string(cel.link) +
                                   " that does not come before it");
            } else if (cel.kind == 0 || cel.kind == 2) {
                if (!body.has(4)) return damaged("cel chunk is too short");
                cel.cel_width = body.u16();
                cel.cel_height = body.u16();
                const std::uint64_t pixels = std::uint64_t{cel.cel_width} * cel.cel_height;
                if (pixels > kMaxAsepritePixels) return damaged("cel is too large");
                cel.pixels = body.rest();
                const std::uint64_t bytes = pixels * (depth_ / 8);
                // Raw pixels are checked here because compose_frame reads them directly. Surplus
                // bytes are tolerated and ignored.
                if (cel.kind == 0 && cel.pixels.size() < bytes)
                    return damaged("cel pixel data is shorter than its size");
                // zlib expands at most about a thousand times: a larger claim is damage, found
                // before the pixels are allocated.
                if (cel.kind == 2 && bytes > (std::uint64_t{cel.pixels.size()} + 64) * 1100)
                    return damaged("compressed cel holds fewer pixels than its size");
            } else {
                continue;  // tilemap cels and later kinds are not drawn
            }
            cels.push_back(cel);
        } else if (type == kPaletteChunk) {
            if (!body.has(20)) return damaged("palette chunk is too short");
            body.skip(4);
            const std::uint32_t first = body.u32();
            const std::uint32_t last = body.u32();
            body.skip(8);
            // The upper bound keeps palette_[i] in range and also lets the inclusive loop below
            // end.
            if (first > last || last > 255) return damaged("palette range is out of bounds");
            for (std::uint32_t i = first; i <= last; ++i) {
                if (!body.has(6)) return damaged("palette chunk is too short");
                const std::uint16_t flags = body.u16();
                // Declarators in one declaration are evaluated left to right, so the bytes are
                // taken in the order r, g, b, a.
                const std::uint8_t r = body.u8(), g = body.u8(), b = body.u8(), a = body.u8();
                palette_[i] = rgba(r, g, b, a);
                // Flagged entries carry a length-prefixed block after the colour. It has to be
                // skipped or the next entry would be read from its middle.
                if (flags & 1u) {
                    if (!body.has(2)) return damaged("palette chunk is too short");
                    const std::uint16_t length = body.u16();
                    if (!body.has(length)) return damaged("palette chunk is too short");
                    body.skip(length);
                }
            }
        } else if (type == kOldPalette || type == kOldPalette64) {
            if (!body.has(2)) return damaged("palette chunk is too short");
            const std::uint16_t packets = body.u16();
            std::uint32_t at = 0;
            for (std::uint16_t p = 0; p < packets; ++p) {
                if (!body.has(2)) return damaged("palette chunk is too short");
                // Each packet's first byte is a gap relative to where the previous packet stopped.
                // Gap 2 with count 3 fills entries 2 to 4 and leaves `at` at 5; a following gap of
                // 1 starts at 6.
                at += body.u8();
                std::uint32_t count = body.u8();
                // A byte cannot hold 256, so zero stands for a full palette.
                if (count == 0) count = 256;
                if (!body.has(std::size_t{count} * 3)) return damaged("palette chunk is too short");
                for (std::uint32_t k = 0; k < count; ++k, ++at) {
                    std::uint8_t r = body.u8(), g = body.u8(), b = body.u8();
                    if (type == kOldPalette64) {
                        // Stretches the range 0..63 to 0..255: 63 becomes 255 and 32 becomes 129.
                        r = static_cast<std::uint8_t>(r * 255 / 63);
                        g = static_cast<std::uint8_t>(g * 255 / 63);
                        b = static_cast<std::uint8_t>(b * 255 / 63);
                    }
                    // Colours beyond the last entry are still read, which keeps the position right
                    // for the next packet, but they are dropped.
                    if (at < 256) palette_[at] = rgba(r, g, b, 255);
                }
            }
        }
    }
    return ok_status();
}

// A linked cel's pixels are those of the cel it names; links only point back, so this ends.
const AsepriteFile::Cel* AsepriteFile::cel_of(std::size_t frame, std::uint16_t layer) const {
    for (;;) {
        const Cel* found = nullptr;
        for (const Cel& cel : frames_[frame])
            if (cel.layer == layer) {
                found = &cel;
                break;
            }
        // Null means that this frame, or one reached through links, has no cel on the layer. If a
        // frame holds several cels for a layer, the first one counts.
        if (found == nullptr || found->kind != 1) return found;
        frame = found->link;
    }
}

bool AsepriteFile::layer_shown(std::size_t layer) const {
    if (!layers_[layer].visible || layers_[layer].group) return false;
    // Hidden when any group above it is hidden.
    std::uint16_t level = layers_[layer].level;
    // Walks back through the ancestors: the nearest earlier layer with a lower level is the
    // parent, and the search goes on from its level. With levels 0, 1, 2, 1, the last layer skips
    // the two before it and tests only the first, so a hidden sibling group does not affect it.
    for (std::size_t i = layer; i-- > 0 && level > 0;) {
        if (layers_[i].level < level) {
            if (!layers_[i].visible) return false;
            level = layers_[i].level;
        }
    }
    return true;
}

// Blends onto what `target` already holds, so the caller must clear it first. `target` is the
// frame's top-left pixel and `stride` the bytes from one row to the next, which may span more than
// this frame.
Status AsepriteFile::compose_frame(std::size_t index, std::uint8_t* target,
                                   std::size_t stride) const {
    if (index >= frames_.size()) return damaged("no such frame");
    const std::size_t bytes_per_pixel = depth_ / 8;
    for (std::size_t layer = 0; layer < layers_.size(); ++layer) {
        if (!layer_shown(layer)) continue;
        // The frame's own cel of the layer decides its link and its opacity.
        const Cel* own = nullptr;
        for (const Cel& cel : frames_[index])
            if (cel.layer == layer) {
                own = &cel;
                break;
            }
        if (own == nullptr) continue;
        // The cast loses nothing, because read_frame caps the number of layers at 65536.
        const Cel* cel = cel_of(index, static_cast<std::uint16_t>(layer));
        if (cel == nullptr) return damaged("linked cel leads nowhere");
        // Size, position and pixels come from the cel at the end of the link chain; only the
        // opacity below comes from the frame's own cel.
        const std::size_t count = std::size_t{cel->cel_width} * cel->cel_height;
        std::vector<std::uint8_t> inflated;
        std::span<const std::uint8_t> pixels = cel->pixels;
        if (cel->kind == 2) {
            Result<std::vector<std::uint8_t>> out =
                inflate_exactly(cel->pixels, count * bytes_per_pixel);
            if (!out) return std::move(out).take_error();
            // The buffer is declared outside this block because `pixels` keeps pointing into it
            // through the loops below.
            inflated = std::move(*out);
            pixels = inflated;
        }
        // Both opacities are merged into one factor with rounding: 200 and 128 give (25600 + 127)
        // / 255 = 100.
        const std::uint32_t opacity =
            (std::uint32_t{own->opacity} * layers_[layer].opacity + 127) / 255;
        for (std::int64_t row = 0; row < cel->cel_height; ++row) {
            // Signed 64-bit arithmetic lets parts outside the canvas be clipped by comparison:
            // with cel->x = -3, columns 0 to 2 are skipped and column 3 lands at x = 0.
            const std::int64_t y = cel->y + row;
            if (y < 0 || y >= height_) continue;
            for (std::int64_t column = 0; column < cel->cel_width; ++column) {
                const std::int64_t x = cel->x + column;
                if (x < 0 || x >= width_) continue;
                const std::uint8_t* p =
                    pixels.data() + (static_cast<std::size_t>(row) * cel->cel_width +
                                     static_cast<std::size_t>(column)) *
                                        bytes_per_pixel;
                std::uint32_t color = 0;
                if (depth_ == 32) {
                    color = rgba(p[0], p[1], p[2], p[3]);
                } else if (depth_ == 16) {
                    // Greyscale pixels are a value and an alpha byte, so the value is repeated for
                    // all three colour channels.
                    color = rgba(p[0], p[0], p[0], p[1]);
                } else {
                    // On a background layer the transparent index is an ordinary colour and is
                    // drawn from the palette.
                    if (p[0] == transparent_index_ && !layers_[layer].background) continue;
                    color = palette_[p[0]];
                }
                blend(
                    target + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4,
                    color, opacity);
            }
        }
    }
    return ok_status();
}

// Works all or nothing: the first frame that fails ends the call with its number in the message,
// and no partial sheet is returned.
Result<AsepriteSheet> assemble_aseprite_sheet(std::span<const std::uint8_t> bytes) {
    Result<AsepriteFile> file = AsepriteFile::parse(bytes);
    if (!file) return make_error("Cannot parse ASE file: " + file.error());
    const std::size_t frames = file->frame_count();
    if (frames == 0) return make_error("ASE file has no frames");
    const std::size_t width = file->width(), height = file->height();
    if (width == 0 || height == 0) return make_error("Cannot parse ASE file: canvas has no pixels");
    // parse() bounded the sheet to kMaxAsepritePixels.
    const std::size_t stride = width * frames * 4;
    // The zero fill gives fully transparent pixels, the starting state that blend() needs because
    // it reads the target.
    std::vector<std::uint8_t> sheet(stride * height, 0);
    for (std::size_t i = 0; i < frames; ++i)
        if (Status copied = file->compose_frame(i, sheet.data() + i * width * 4, stride); !copied)
            return make_error("Failed to copy frame " + std::to_string(i) + ": " + copied.error());
    Result<std::vector<std::uint8_t>> png = encode_png_rgba(
        sheet, static_cast<std::uint32_t>(width * frames), static_cast<std::uint32_t>(height));
    if (!png) return make_error("Cannot encode PNG: " + png.error());
    return AsepriteSheet{std::move(*png), file->width(), file->height(), frames};
}

}  // namespace velto::core
