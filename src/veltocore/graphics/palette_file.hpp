// Palette files (`default.vbp`): a JSON object whose "colors" array gives palette entries 0, 1,
// 2 ... in order, each a colour text ("#RGB", "#RRGGBB", "#RRGGBBAA", "rgb(r, g, b)",
// "rgba(r, g, b, a)"). Reading never fails on a colour: a text it cannot read is opaque black,
// and a part it cannot read is 0 (255 for alpha).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core {

// A palette element's colour as ARGB.
[[nodiscard]] std::uint32_t palette_color_from_text(std::string_view text);

// The colours of at most the first 256 elements of the file's "colors" array; an element that is
// not a string is opaque black. Errors: "Failed to parse palette JSON: ..." and
// "Palette file must have a 'colors' array".
[[nodiscard]] Result<std::vector<std::uint32_t>> read_palette_colors(std::string_view text);

}  // namespace velto::core
