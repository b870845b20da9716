// A small writer of Aseprite files for the reader's tests: a header, frames of layer, cel and
// palette chunks, raw, linked and zlib-compressed cels. Fields can be spoiled afterwards through
// the byte offsets it reports.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velto::core::testing {

// Builds an Aseprite file in memory, so that a test can describe an image in a few chained calls.
// The chunk methods each make a body and hand it to chunk(), which frames it, appends it to the
// newest frame and counts it. bytes() then writes the file header and the frames in order, and
// fills in the total size last. It is const and leaves the stored frames alone, so it can be
// called again after more chunks. Numbers are stored with the low byte first, as the format
// demands.
class AsepriteWriter {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // The depth is in bits per pixel: 32, 16 or 8 for pixels of 4, 2 or 1 bytes. layer_opacity
    // becomes bit 0 of the header flags, which tells a reader whether the opacity bytes of the
    // layers count.
    AsepriteWriter(std::uint16_t width, std::uint16_t height, std::uint16_t depth,
                   bool layer_opacity = true)
        : width_(width), height_(height), depth_(depth), layer_opacity_(layer_opacity) {}

    // Chunks go into the current frame; a new frame starts with frame().
    AsepriteWriter& frame() {
        // A call before the first chunk is optional, since chunk() opens a frame when there is
        // none. Two calls in a row leave a frame without chunks.
        frames_.emplace_back();
        return *this;
    }
    AsepriteWriter& layer(bool visible = true, std::uint8_t opacity = 255, std::uint16_t level = 0,
                          bool group = false) {
        Bytes b;
        // Bit 0 of the flags is visibility; the next word is the layer type, 1 for a group. The
        // level gives the nesting depth, by which a reader finds the parent group.
        u16(b, visible ? 1 : 0);
        u16(b, group ? 1 : 0);
        u16(b, level);
        u16(b, 0);
        u16(b, 0);
        u16(b, 0);  // normal blending
        b.push_back(opacity);
        b.insert(b.end(), 3, 0);
        // The name is a string with a 16-bit length in front, so this 1 must match the single byte
        // that follows.
        u16(b, 1);
        b.push_back('L');
        return chunk(0x2004, b);
    }
    // Pixels: 4, 2 or 1 bytes each as the depth says.
    AsepriteWriter& cel(std::uint16_t layer, std::int16_t x, std::int16_t y, std::uint16_t w,
                        std::uint16_t h, const Bytes& pixels, bool compressed = false,
                        std::uint8_t opacity = 255) {
        // Kind 0 is raw pixels and 2 is zlib data. Both put width and height ahead of the pixels,
        // and those two stay uncompressed.
        Bytes b = cel_head(layer, x, y, opacity, compressed ? 2 : 0);
        u16(b, w);
        u16(b, h);
        if (compressed) {
            // compressBound gives the worst-case size, and compress then sets size to the bytes
            // really written. Without the resize below, unused bytes would end up in the chunk.
            uLongf size = compressBound(static_cast<uLong>(pixels.size()));
            Bytes packed(size);
            compress(packed.data(), &size, pixels.data(), static_cast<uLong>(pixels.size()));
            packed.resize(size);
            b.insert(b.end(), packed.begin(), packed.end());
        } else {
            b.insert(b.end(), pixels.begin(), pixels.end());
        }
        return chunk(0x2005, b);
    }
    AsepriteWriter& linked_cel(std::uint16_t layer, std::uint16_t frame) {
        // A linked cel has kind 1 and holds just the number of the frame whose cel it repeats,
        // with no size or pixels.
        Bytes b = cel_head(layer, 0, 0, 255, 1);
        u16(b, frame);
        return chunk(0x2005, b);
    }
    // Entries from `first`, each RGBA.
    AsepriteWriter& palette(std::uint32_t first, const std::vector<std::uint32_t>& colors) {
        Bytes b;
        // The count comes first, then the first and last index, both inclusive: three colors from
        // 2 give 5, 2, 4.
        u32(b, first + static_cast<std::uint32_t>(colors.size()));
        u32(b, first);
        u32(b, first + static_cast<std::uint32_t>(colors.size()) - 1);
        b.insert(b.end(), 8, 0);
        for (const std::uint32_t c : colors) {
            u16(b, 0);
            // Red is the lowest byte of the number: 0x04030201 is written as R 1, G 2, B 3, A 4.
            // The zero word before it says that the entry has no name.
            for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(c >> (8 * k)));
        }
        return chunk(0x2019, b);
    }
    AsepriteWriter& chunk(std::uint16_t type, const Bytes& body) {
        if (frames_.empty()) frame();
        Bytes& f = frames_.back();
        // The stored size includes the chunk's own header, four bytes of size and two of type, so
        // an empty body gives 6.
        u32(f, static_cast<std::uint32_t>(body.size() + 6));
        u16(f, type);
        f.insert(f.end(), body.begin(), body.end());
        ++chunk_counts_[frames_.size() - 1];
        return *this;
    }

    [[nodiscard]] Bytes bytes() const {
        Bytes out;
        // Holds the place of the file size, which is known only once the frames are written.
        u32(out, 0);
        u16(out, 0xA5E0);
        u16(out, static_cast<std::uint16_t>(frames_.size()));
        u16(out, width_);
        u16(out, height_);
        u16(out, depth_);
        u32(out, layer_opacity_ ? 1 : 0);
        u16(out, 100);
        u32(out, 0);
        u32(out, 0);
        out.push_back(0);  // transparent index
        out.insert(out.end(), 3, 0);
        u16(out, 0);
        out.push_back(1);
        out.push_back(1);
        // The fields above take 36 bytes; the zeros fill the header up to its fixed 128, where the
        // first frame must begin.
        out.resize(128, 0);
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Bytes& f = frames_[i];
            // The frame size includes its own 16-byte header.
            u32(out, static_cast<std::uint32_t>(f.size() + 16));
            u16(out, 0xF1FA);
            // The chunk count is written twice, in the old 16-bit field and in the newer 32-bit
            // one. A frame without chunks has no map entry and gets 0.
            u16(out, static_cast<std::uint16_t>(chunk_counts_.count(i) ? chunk_counts_.at(i) : 0));
            u16(out, 100);
            u16(out, 0);
            u32(out, chunk_counts_.count(i) ? chunk_counts_.at(i) : 0);
            out.insert(out.end(), f.begin(), f.end());
        }
        const auto size = static_cast<std::uint32_t>(out.size());
        for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(size >> (8 * k));
        return out;
    }

    static void u16(Bytes& b, std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void u32(Bytes& b, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }

  private:
    // The 16 bytes that start each kind of cel. Negative positions keep their two's complement
    // bits, so -1 is stored as FF FF.
    static Bytes cel_head(std::uint16_t layer, std::int16_t x, std::int16_t y, std::uint8_t opacity,
                          std::uint16_t kind) {
        Bytes b;
        u16(b, layer);
        u16(b, static_cast<std::uint16_t>(x));
        u16(b, static_cast<std::uint16_t>(y));
        b.push_back(opacity);
        u16(b, kind);
        u16(b, 0);
        b.insert(b.end(), 5, 0);
        return b;
    }

    std::uint16_t width_, height_, depth_;
    bool layer_opacity_;
    std::vector<Bytes> frames_;
    // Keyed by frame index; chunk() creates the entry on the first chunk of a frame.
    std::map<std::size_t, std::uint32_t> chunk_counts_;
};

}  // namespace velto::core::testing
