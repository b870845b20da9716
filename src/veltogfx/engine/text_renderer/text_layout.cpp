#include "veltogfx/engine/text_renderer/text_layout.hpp"

#include "veltobase/utf8.hpp"
#include "veltoerror/text.hpp"
#include "veltogfx/engine/text_renderer/text_renderer.hpp"
#include "veltogfx/engine/truncation.hpp"

namespace velto::gfx {

std::int32_t TextMeasure::operator()(std::string_view piece) const {
    return text.measure_text(piece, font, size, width_factor);
}

// Positions are kept in 64 bits while laying out, so that no step overflows.
TextPosition text_end_position(std::string_view text, std::int32_t x0, std::int32_t y0,
                               const TextWindow& window, std::int32_t origin_x,
                               std::int32_t cell_width, std::int32_t line_height, bool word_wrap) {
    const std::int64_t left = std::int64_t{window.x1} + origin_x;
    const std::int64_t right = window.x2;
    std::int64_t x = x0;
    std::int64_t y = y0;
    bool after_space = true;  // the first character starts a word
    for (std::size_t at = 0; at < text.size(); at = next_char_boundary(text, at)) {
        const char32_t c = decode_char(text, at);
        const bool space = error::is_white_space(c);
        if (c == U'\n') {
            x = left;
            y += line_height;
            after_space = true;
            continue;
        }
        if (word_wrap && !space && x > left && after_space) {
            std::int64_t count = 0;
            for (std::size_t i = at;
                 i < text.size() && !error::is_white_space(decode_char(text, i));
                 i = next_char_boundary(text, i))
                ++count;
            const std::int64_t width = count * cell_width;
            if (right - x < width && width <= right - left) {
                x = left;
                y += line_height;
            }
        }
        x += cell_width;
        if (x >= right) {
            x = left;
            y += line_height;
        }
        after_space = space;
    }
    return {saturate_i32(x), saturate_i32(y)};
}

std::vector<TextRun> layout_chars(std::string_view text, std::int32_t x0, std::int32_t y0,
                                  const TextWindow& window, std::int32_t origin_x,
                                  std::int32_t cell_width, std::int32_t line_height,
                                  const TextMeasure& measure) {
    const std::int64_t left = std::int64_t{window.x1} + origin_x;
    std::int64_t x = x0;
    std::int64_t y = y0;
    std::vector<TextRun> runs;
    runs.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = next_char_boundary(text, at);
        const std::string_view c = text.substr(at, next - at);
        at = next;
        if (c == "\n") {
            x = left;
            y += line_height;
            continue;
        }
        if (x + cell_width > window.x2) {
            x = left;
            y += line_height;
        }
        runs.push_back({c, saturate_i32(x), saturate_i32(y)});
        x += measure(c);
    }
    return runs;
}

std::vector<TextRun> layout_words(std::string_view text, std::int32_t x0, std::int32_t y0,
                                  const TextWindow& window, std::int32_t origin_x,
                                  std::int32_t cell_width, std::int32_t line_height,
                                  const TextMeasure& measure) {
    const std::int64_t left = std::int64_t{window.x1} + origin_x;
    std::int64_t x = x0;
    std::int64_t y = y0;
    std::vector<TextRun> runs;
    auto place_word = [&](std::string_view word) {
        if (word.empty()) return;
        const auto n = static_cast<std::int64_t>(count_chars(word));
        if (x > left && x + n * cell_width > window.x2) {
            x = left;
            y += line_height;
        }
        runs.push_back({word, saturate_i32(x), saturate_i32(y)});
        x += measure(word);
    };
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != ' ' && c != '\n') continue;
        place_word(text.substr(start, at - start));
        start = at + 1;
        if (c == ' ') {
            if (x + cell_width <= window.x2) x += cell_width;
        } else {
            x = left;
            y += line_height;
        }
    }
    place_word(text.substr(start));
    return runs;
}

}  // namespace velto::gfx
