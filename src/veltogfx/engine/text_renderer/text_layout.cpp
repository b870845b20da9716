/*
 * Breaks text into positioned runs, or computes where the pen ends after it, by walking one pen
 * through the text. The end position advances in whole cells, while the two run layouts test for a
 * wrap in cells but advance by the measured width. Coordinates are clamped to 32 bits only when a
 * run or result is handed out.
 */
#include "veltogfx/engine/text_renderer/text_layout.hpp"

#include "veltobase/utf8.hpp"
#include "veltoerror/text.hpp"
#include "veltogfx/engine/text_renderer/text_renderer.hpp"
#include "veltogfx/engine/truncation.hpp"

namespace velto::gfx {

namespace {

// The pen of a layout, kept in 64 bits so that no step overflows; a new line starts at the
// window's left plus the origin.
struct Pen {
    // The pen starts at x0, which need not be the left edge; only the lines after a wrap or line
    // feed begin there.
    Pen(std::int32_t x0, std::int32_t y0, const TextWindow& window, std::int32_t origin_x,
        std::int32_t line_height)
        : left(std::int64_t{window.x1} + origin_x), line_height(line_height), x(x0), y(y0) {}

    void new_line() {
        x = left;
        y += line_height;
    }
    [[nodiscard]] TextRun run(std::string_view text) const {
        return {text, saturate_i32(x), saturate_i32(y)};
    }

    std::int64_t left;
    std::int64_t line_height;
    std::int64_t x;
    std::int64_t y;
};

}  // namespace

std::int32_t TextMeasure::operator()(std::string_view piece) const {
    return text.measure_text(piece, font, size, width_factor);
}

TextPosition text_end_position(std::string_view text, std::int32_t x0, std::int32_t y0,
                               const TextWindow& window, std::int32_t origin_x,
                               std::int32_t cell_width, std::int32_t line_height, bool word_wrap) {
    const std::int64_t right = window.x2;
    Pen pen(x0, y0, window, origin_x, line_height);
    bool after_space = true;  // the first character starts a word
    for (std::size_t at = 0; at < text.size(); at = next_char_boundary(text, at)) {
        const char32_t c = decode_char(text, at);
        const bool space = error::is_white_space(c);
        if (c == U'\n') {
            pen.new_line();
            after_space = true;
            continue;
        }
        if (word_wrap && !space && pen.x > pen.left && after_space) {
            std::int64_t count = 0;
            for (std::size_t i = at;
                 i < text.size() && !error::is_white_space(decode_char(text, i));
                 i = next_char_boundary(text, i))
                ++count;
            const std::int64_t width = count * cell_width;
            // With left 0, right 80, 8-pixel cells and the pen at 56, a four-letter word needs 32
            // pixels but has 24, so it moves down. A word wider than a whole line stays put and is
            // cut by the edge test below.
            if (right - pen.x < width && width <= right - pen.left) pen.new_line();
        }
        pen.x += cell_width;
        // Wraps as soon as the edge is reached: ten 8-pixel cells in an 80-pixel line leave the
        // pen on the next line.
        if (pen.x >= right) pen.new_line();
        after_space = space;
    }
    return {saturate_i32(pen.x), saturate_i32(pen.y)};
}

std::vector<TextRun> layout_chars(std::string_view text, std::int32_t x0, std::int32_t y0,
                                  const TextWindow& window, std::int32_t origin_x,
                                  std::int32_t cell_width, std::int32_t line_height,
                                  const TextMeasure& measure) {
    Pen pen(x0, y0, window, origin_x, line_height);
    std::vector<TextRun> runs;
    runs.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = next_char_boundary(text, at);
        const std::string_view c = text.substr(at, next - at);
        at = next;
        if (c == "\n") {
            pen.new_line();
            continue;
        }
        // Tested before placing, so a character ending exactly on the edge stays: with 8-pixel
        // cells and an edge of 80 it fits at 72 and wraps at 73.
        if (pen.x + cell_width > window.x2) pen.new_line();
        runs.push_back(pen.run(c));
        pen.x += measure(c);
    }
    return runs;
}

std::vector<TextRun> layout_words(std::string_view text, std::int32_t x0, std::int32_t y0,
                                  const TextWindow& window, std::int32_t origin_x,
                                  std::int32_t cell_width, std::int32_t line_height,
                                  const TextMeasure& measure) {
    Pen pen(x0, y0, window, origin_x, line_height);
    std::vector<TextRun> runs;
    auto place_word = [&](std::string_view word) {
        if (word.empty()) return;
        const auto n = static_cast<std::int64_t>(count_chars(word));
        // A word already at the left edge is not moved, however wide, since a new line would give
        // it no more room.
        if (pen.x > pen.left && pen.x + n * cell_width > window.x2) pen.new_line();
        runs.push_back(pen.run(word));
        pen.x += measure(word);
    };
    std::size_t start = 0;
    // Bytes can be scanned singly because in UTF-8 a space or line feed byte never occurs inside a
    // multi-byte character.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != ' ' && c != '\n') continue;
        place_word(text.substr(start, at - start));
        start = at + 1;
        if (c == ' ') {
            if (pen.x + cell_width <= window.x2) pen.x += cell_width;
        } else {
            pen.new_line();
        }
    }
    // Places the word that no separator follows; after a trailing separator, start equals the size
    // and the empty view makes no run.
    place_word(text.substr(start));
    return runs;
}

}  // namespace velto::gfx
