// Palette: the 256 colours of a run (0xAARRGGBB), held by the graphics bus and shared by every
// interpreter context. SCENE copies it on entry and puts the copy back at END SCENE.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "veltocore/value/concurrency.hpp"

namespace velto::core {

using PaletteColors = std::array<std::uint32_t, 256>;

// The default colours: the 16 EGA colours, a 6 x 6 x 6 cube, then 24 greys.
[[nodiscard]] const PaletteColors& default_palette_colors();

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
