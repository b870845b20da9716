// Text layout in character cells: where the pen ends after a text (the cursor update), and how a
// text breaks into runs with character or word wrapping inside a text window. Lines continue
// below the window's bottom; nothing is clipped or scrolled.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "veltogfx/engine/text_renderer/text_state.hpp"

namespace velto::gfx {

class TextRenderer;

// A piece of text with the top-left of its line; the text points into the laid-out text.
struct TextRun {
    std::string_view text;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TextRun&) const = default;
};

struct TextPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TextPosition&) const = default;
};

// How far the pen moves over a piece of text: measured in a font, or cells of the width factor
// when the font is not there.
struct TextMeasure {
    TextRenderer& text;
    std::string_view font;
    float size = 0;
    float width_factor = 0;
    [[nodiscard]] std::int32_t operator()(std::string_view piece) const;
};

// The pen after the text in whole cells: a line feed, a word that does not fit (word wrap) and
// the right edge move it to the next line at the window's left plus the origin.
[[nodiscard]] TextPosition text_end_position(std::string_view text, std::int32_t x, std::int32_t y,
                                             const TextWindow& window, std::int32_t origin_x,
                                             std::int32_t cell_width, std::int32_t line_height,
                                             bool word_wrap);

// One run per character: the wrap test uses the cell width, the pen moves by the measured width.
[[nodiscard]] std::vector<TextRun> layout_chars(std::string_view text, std::int32_t x,
                                                std::int32_t y, const TextWindow& window,
                                                std::int32_t origin_x, std::int32_t cell_width,
                                                std::int32_t line_height,
                                                const TextMeasure& measure);

// One run per word (the pieces between spaces and line feeds); a space that would cross the right
// edge is dropped.
[[nodiscard]] std::vector<TextRun> layout_words(std::string_view text, std::int32_t x,
                                                std::int32_t y, const TextWindow& window,
                                                std::int32_t origin_x, std::int32_t cell_width,
                                                std::int32_t line_height,
                                                const TextMeasure& measure);

}  // namespace velto::gfx
