// A reader of Aseprite sprite files (.ase, .aseprite) for LOADPNG: the header, the frames and
// their layer, cel and palette chunks, in RGBA, grayscale and indexed colour. Each frame is
// composed from the visible layers in order with layer and cel opacity (normal blending). The
// file comes from a game folder or a downloaded cart, so every count and size is checked against
// the bytes that are there and against fixed caps before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core {

// The largest image the reader makes: a cel, or the sprite sheet of all frames.
inline constexpr std::uint64_t kMaxAsepritePixels = std::uint64_t{1} << 26;

class AsepriteFile {
  public:
    // Checks the header and finds every frame's chunks; the bytes must outlive the result.
    [[nodiscard]] static Result<AsepriteFile> parse(std::span<const std::uint8_t> bytes);

    [[nodiscard]] std::uint16_t width() const noexcept { return width_; }
    [[nodiscard]] std::uint16_t height() const noexcept { return height_; }
    [[nodiscard]] std::size_t frame_count() const noexcept { return frames_.size(); }

    // Composes frame `index` into RGBA pixels at `target`, rows `stride` bytes apart, over what
    // is there (a transparent sheet).
    Status compose_frame(std::size_t index, std::uint8_t* target, std::size_t stride) const;

    struct Cel {
        std::uint16_t layer = 0;
        std::int16_t x = 0;
        std::int16_t y = 0;
        std::uint8_t opacity = 255;
        std::uint16_t kind = 0;  // 0 raw, 1 linked, 2 compressed
        std::uint16_t link = 0;  // linked: the frame whose cel this is
        std::uint16_t cel_width = 0;
        std::uint16_t cel_height = 0;
        std::span<const std::uint8_t> pixels;  // raw or compressed pixel bytes
    };
    struct Layer {
        bool visible = true;
        bool background = false;
        bool group = false;
        std::uint16_t level = 0;
        std::uint8_t opacity = 255;
    };

  private:
    Status read_frame(std::span<const std::uint8_t> frame, std::size_t index);
    const Cel* cel_of(std::size_t frame, std::uint16_t layer) const;
    bool layer_shown(std::size_t layer) const;

    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    std::uint16_t depth_ = 32;  // bits per pixel: 32 RGBA, 16 grayscale, 8 indexed
    bool layer_opacity_valid_ = false;
    std::uint8_t transparent_index_ = 0;
    std::vector<Layer> layers_;
    std::vector<std::vector<Cel>> frames_;
    std::vector<std::uint32_t> palette_;  // RGBA, R in the low byte
};

// Every frame side by side, left to right, encoded as one RGBA PNG.
struct AsepriteSheet {
    std::vector<std::uint8_t> png;
    std::uint16_t frame_width = 0;  // the canvas
    std::uint16_t frame_height = 0;
    std::size_t frames = 0;
};

// The sheet of an Aseprite file, or the text saying why there is none: "Cannot parse ASE file:
// ...", "ASE file has no frames", "Failed to copy frame <i>: ...", "Cannot encode PNG: ...".
[[nodiscard]] Result<AsepriteSheet> assemble_aseprite_sheet(std::span<const std::uint8_t> bytes);

}  // namespace velto::core
