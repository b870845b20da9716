#include "veltogfx/engine/typewriter/typewriter.hpp"

#include <algorithm>
#include <limits>

#include "veltobase/utf8.hpp"
#include "veltobase/white_space.hpp"
#include "veltogfx_protocol/font_cells.hpp"

namespace velto::gfx {

namespace {

namespace out = typewriter_output;

// Pen arithmetic saturates: a long text far down a layer must not wrap round to the top.
std::int32_t saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool starts_word(const TypewriterJob& job) {
    return job.revealed == 0 || is_white_space(job.previous);
}

// The word that begins at `at`: up to the next white space or the end.
std::string_view word_at(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && !is_white_space(decode_char(text, end)))
        end = next_char_boundary(text, end);
    return text.substr(at, end - at);
}

}  // namespace

CharacterPlace typewriter_char_position(char32_t c, const TypewriterJob& job,
                                        std::int32_t word_width, std::int32_t line_height,
                                        std::int32_t cell_width, std::int32_t left,
                                        std::int32_t right) {
    const std::int64_t x = job.pen_x;
    const std::int64_t y = job.pen_y;
    const std::int64_t x2 = right;
    const CharacterPlace next_line{left, saturate(y + line_height)};
    if (job.word_wrap && !is_white_space(c) && starts_word(job)) {
        if (word_width > 0 && x > left && x2 - x < word_width && word_width <= x2 - left)
            return next_line;
    }
    const bool control_space = c >= 9 && c <= 13;
    if (x2 < x + cell_width && !control_space) {
        if (is_white_space(c)) return {job.pen_x, job.pen_y};
        return next_line;
    }
    return {job.pen_x, job.pen_y};
}

void Typewriter::tick(const MeasureWord& measure, TypingTime now,
                      std::vector<TypewriterOutput>& outputs) {
    outputs.clear();
    if (jobs_.empty()) {
        if (typing_) {
            typing_ = false;
            outputs.emplace_back(out::Finished{});
        }
        return;
    }
    if (!typing_) {
        typing_ = true;
        outputs.emplace_back(out::Started{});
    }
    TypewriterJob& job = jobs_.front();
    if (elapsed_ms(job.last_reveal, now) < std::int64_t{job.rate}) return;

    if (job.next_byte >= job.text.size()) {
        // Every character is out and the rate has passed once more: the job is done.
        outputs.emplace_back(out::JobDone{job.window.x1, job.window.y1, job.pen_x, job.pen_y,
                                          job.origin_x, job.origin_y, job.layer, job.newline});
        jobs_.pop_front();
        return;
    }

    const std::string_view text = job.text;
    const std::size_t at = job.next_byte;
    const std::size_t end = next_char_boundary(text, at);
    const char32_t c = decode_char(text, at);
    const std::int32_t line_height = gfxproto::cell_pixels(job.line_height_factor * job.font_size);
    const std::int32_t cell_width = gfxproto::cell_pixels(job.width_factor * job.font_size);
    const std::int32_t left = saturate(std::int64_t{job.origin_x} + job.window.x1);
    if (c == U'\n') {
        job.pen_x = left;
        job.pen_y = saturate(std::int64_t{job.pen_y} + line_height);
    } else {
        std::int32_t word_width = 0;
        if (job.word_wrap && !is_white_space(c) && starts_word(job))
            word_width = measure(word_at(text, at), job);
        const CharacterPlace place = typewriter_char_position(c, job, word_width, line_height,
                                                              cell_width, left, job.window.x2);
        outputs.emplace_back(out::Reveal{job.font_name, text.substr(at, end - at), place.x, place.y,
                                         job.foreground, job.background, job.layer, job.font_size});
        job.pen_x = place.x;
        job.pen_y = place.y;
    }
    ++job.revealed;
    job.previous = c;
    job.next_byte = end;
    job.last_reveal = now;
}

}  // namespace velto::gfx
