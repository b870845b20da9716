// Palette: the 256 colours of a run as the interpreter keeps them (0xAARRGGBB), held by the
// graphics bus and shared by every interpreter context. It starts from the built-in palette that
// the engine starts from too; SCENE copies it on entry and puts the copy back at END SCENE, and
// every change is also sent to the engine as a SetPalette command.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "veltocore/value/concurrency.hpp"
#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::core {

using PaletteColors = std::array<std::uint32_t, 256>;

// The built-in palette as ARGB words.
[[nodiscard]] const PaletteColors& default_palette_colors();

[[nodiscard]] constexpr std::uint32_t argb(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                           std::uint32_t a) {
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// The command that gives the engine's entry `index` the colour.
[[nodiscard]] gfxproto::SetPalette set_palette_command(std::uint8_t index, std::uint32_t color);

class Palette {
  public:
    Palette() : colors_(default_palette_colors()) {}

    void set_color(std::uint8_t index, std::uint32_t color) {
        colors_.write([&](PaletteColors& colors) { colors[index] = color; });
    }
    [[nodiscard]] std::uint32_t color(std::uint8_t index) const {
        return colors_.read([&](const PaletteColors& colors) { return colors[index]; });
    }
    [[nodiscard]] PaletteColors snapshot() const { return colors_.get(); }
    // Stores the colours and gives the indices whose colour changed, ascending.
    std::vector<std::uint8_t> replace_all(const PaletteColors& colors);

  private:
    Guarded<PaletteColors> colors_;
};

}  // namespace velto::core
