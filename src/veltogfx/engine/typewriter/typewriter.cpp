/*
 * Paces queued prints one character at a time and reports each step as outputs for the caller to
 * act on. A tick looks at the front job only: it waits until the rate has passed, then either
 * handles the next character or, with the text used up, reports the job done and pops it. The
 * job's pen carries the position between ticks; the tick sets it to where a character goes, and
 * the caller must add the drawn width before the next tick.
 */
#include "veltogfx/engine/typewriter/typewriter.hpp"

#include "veltobase/utf8.hpp"
#include "veltoerror/text.hpp"
#include "veltogfx/engine/truncation.hpp"
#include "veltogfx_protocol/font_cells.hpp"

namespace velto::gfx {

namespace {

namespace out = typewriter_output;
using error::is_white_space;

// The first character needs its own test, because `previous` starts as 0, which is not white
// space.
bool starts_word(const TypewriterJob& job) {
    return job.revealed == 0 || is_white_space(job.previous);
}

// The word that begins at `at`: up to the next white space or the end.
std::string_view word_at(std::string_view text, std::size_t at) {
    // For "ab cd", offset 0 gives "ab" and offset 3 gives "cd"; stepping by character boundaries
    // keeps multi-byte characters whole.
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
    const std::int64_t x = job.print.x;
    const std::int64_t y = job.print.y;
    const std::int64_t x2 = right;
    const CharacterPlace next_line{left, saturate_i32(y + line_height)};
    if (job.print.word_wrap && !is_white_space(c) && starts_word(job)) {
        // With left 0, right 100 and the pen at 80, a word 30 wide moves down, while one 120 wide
        // stays and is broken by the cell check below. Requiring `x > left` keeps a word at the
        // line start from moving again.
        if (word_width > 0 && x > left && x2 - x < word_width && word_width <= x2 - left)
            return next_line;
    }
    const bool control_space = c >= 9 && c <= 13;
    // A cell may end exactly on the edge: with right 100 and cell 8, a pen at 92 fits and one at
    // 93 wraps.
    if (x2 < x + cell_width && !control_space) {
        if (is_white_space(c)) return {job.print.x, job.print.y};
        return next_line;
    }
    return {job.print.x, job.print.y};
}

void Typewriter::tick(const MeasureWord& measure, TypingTime now,
                      std::vector<TypewriterOutput>& outputs) {
    outputs.clear();
    if (jobs_.empty()) {
        // The end is reported on the tick after the last job was popped, so a print queued in
        // between continues the same typing without another start or end.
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
    TypedPrint& print = job.print;
    // The first character waits too, counted from when the print was queued. A job that waited
    // behind others for longer than its rate is therefore due as soon as it reaches the front.
    if (elapsed_ms(job.last_reveal, now) < std::int64_t{print.rate}) return;

    // Empty text comes straight here and reveals nothing.
    if (job.next_byte >= print.text.size()) {
        // Every character is out and the rate has passed once more: the job is done.
        outputs.emplace_back(out::JobDone{print.window.x1, print.window.y1, print.x, print.y,
                                          print.origin_x, print.origin_y, print.layer,
                                          print.newline});
        jobs_.pop_front();
        return;
    }

    const std::string_view text = print.text;
    const std::size_t at = job.next_byte;
    const std::size_t end = next_char_boundary(text, at);
    const char32_t c = decode_char(text, at);
    const std::int32_t line_height =
        gfxproto::cell_pixels(print.line_height_factor * print.font_size);
    const std::int32_t cell_width = gfxproto::cell_pixels(print.width_factor * print.font_size);
    const std::int32_t left = saturate_i32(std::int64_t{print.origin_x} + print.window.x1);
    // A line feed moves the pen without a reveal, but still uses up one rate interval.
    if (c == U'\n') {
        print.x = left;
        print.y = saturate_i32(std::int64_t{print.y} + line_height);
    } else {
        // Zero switches the word rule off in `typewriter_char_position`; measuring is needed only
        // where a word begins.
        std::int32_t word_width = 0;
        if (print.word_wrap && !is_white_space(c) && starts_word(job))
            word_width = measure(word_at(text, at), print);
        const CharacterPlace place = typewriter_char_position(c, job, word_width, line_height,
                                                              cell_width, left, print.window.x2);
        outputs.emplace_back(out::Reveal{print.font_name, text.substr(at, end - at), place.x,
                                         place.y, print.foreground, print.background, print.layer,
                                         print.font_size});
        print.x = place.x;
        print.y = place.y;
    }
    ++job.revealed;
    job.previous = c;
    job.next_byte = end;
    // Counted from the actual reveal, so a late frame causes no burst: at rate 50, a reveal at 70
    // ms makes the next one due at 120 ms.
    job.last_reveal = now;
}

}  // namespace velto::gfx
