#include "veltogfx/engine/typewriter/text_typing.hpp"

#include "veltobase/overloaded.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {

namespace {
namespace ev = gfxproto::event;
namespace out = typewriter_output;

// Cursor divisions take a cell below 2 pixels as 1, so a tiny font cannot divide by zero.
std::int32_t cells(std::int64_t pixels, std::int32_t cell) {
    const std::int64_t quotient = pixels / (cell < 2 ? 1 : cell);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(quotient));
}
}  // namespace

void TextTyping::queue_print(TypewriterJob job) {
    job.last_reveal = clock_();
    typewriter_.push(std::move(job));
}

void TextTyping::step_typewriter() {
    const MeasureWord measure = [this](std::string_view word, const TypewriterJob& job) {
        return measure_text_width(engine_, word, job.font_name, job.font_size, job.width_factor);
    };
    typewriter_.tick(measure, clock_(), outputs_);
    for (const TypewriterOutput& output : outputs_) {
        std::visit(Overloaded{
                       [&](const out::Started&) { engine_.queue_event(ev::TypingStarted{}); },
                       [&](const out::Finished&) { engine_.queue_event(ev::TypingFinished{}); },
                       [&](const out::Reveal& reveal) {
                           const TextRunStyle style{reveal.font_name, reveal.font_size,
                                                    reveal.foreground, reveal.background};
                           const std::int32_t width =
                               draw_text_run(engine_, reveal.layer, reveal.character, reveal.x,
                                             reveal.y, style, false, 0);
                           if (!typewriter_.empty()) typewriter_.front().pen_x += width;
                       },
                       [&](const out::JobDone& done) { finish_job(done); },
                   },
                   output);
    }
}

// The cursor goes where the typing actually ended, in cells of the current font.
void TextTyping::finish_job(const out::JobDone& done) {
    const CharacterCell cell = character_cell(engine_);
    std::int32_t row =
        cells(std::int64_t{done.pen_y} - done.window_y1 - done.origin_y, cell.line_height);
    std::int32_t column = 0;
    if (done.newline) {
        row = static_cast<std::int32_t>(static_cast<std::uint32_t>(row) + 1u);
    } else {
        column = cells(std::int64_t{done.pen_x} - done.window_x1 - done.origin_x, cell.width);
    }
    move_text_cursor(engine_, done.layer, row, column);
}

void TextTyping::step_line_input() {
    line_input_.blink(clock_());
    line_input_.draw();
}

}  // namespace velto::gfx
