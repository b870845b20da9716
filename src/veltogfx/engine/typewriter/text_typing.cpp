/*
 * Carries out what the typewriter and the line input decide for a frame. A typewriter step ticks
 * the queue once, then handles its outputs in order: start and end become engine events, a
 * revealed character is drawn, and a finished job sets the layer's text cursor. The tick places
 * the pen at the character, and the drawing here moves it on by the width drawn, so the two must
 * alternate.
 */
#include "veltogfx/engine/typewriter/text_typing.hpp"

#include "veltobase/overloaded.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/truncation.hpp"
#include "veltogfx/engine/typewriter/text_runs.hpp"

namespace velto::gfx {

namespace {
namespace ev = gfxproto::event;
namespace out = typewriter_output;

// Cursor divisions take a cell below 2 pixels as 1, so a tiny font cannot divide by zero.
std::int32_t cells(std::int64_t pixels, std::int32_t cell) {
    // Division truncates: 35 pixels in cells of 8 give column 4. The 64-bit input lets callers
    // subtract coordinates without overflow before the result is saturated.
    return saturate_i32(pixels / (cell < 2 ? 1 : cell));
}
}  // namespace

void TextTyping::step_typewriter() {
    const MeasureWord measure = [this](std::string_view word, const TypedPrint& print) {
        return engine_.text().measure_text(word, print.font_name, print.font_size,
                                           print.width_factor);
    };
    typewriter_.tick(measure, clock_(), outputs_);
    for (const TypewriterOutput& output : outputs_) {
        std::visit(Overloaded{
                       [&](const out::Started&) { engine_.queue_event(ev::TypingStarted{}); },
                       [&](const out::Finished&) { engine_.queue_event(ev::TypingFinished{}); },
                       [&](const out::Reveal& reveal) {
                           // The style borrows the font name from the front job, so the drawing
                           // must happen before a later tick can pop that job.
                           const TextRunStyle style{reveal.font_name, reveal.font_size,
                                                    reveal.foreground, reveal.background};
                           const std::int32_t width =
                               draw_text_run(engine_, reveal.layer, reveal.character, reveal.x,
                                             reveal.y, style, false, 0);
                           // A tick that reveals a character does not pop its job, so the front is
                           // still the job it came from. A pen at 40 and a width of 8 put the next
                           // character at 48; without this step characters would pile up in one
                           // place.
                           if (!typewriter_.empty()) {
                               std::int32_t& pen = typewriter_.front().print.x;
                               pen = saturate_i32(std::int64_t{pen} + width);
                           }
                       },
                       [&](const out::JobDone& done) { finish_job(done); },
                   },
                   output);
    }
}

// The cursor goes where the typing actually ended, in cells of the current font.
void TextTyping::finish_job(const out::JobDone& done) {
    const CellSize cell =
        engine_.text().cell_size(engine_.current_font_name(), engine_.current_font_size());
    TextState& state = engine_.text_state(done.layer);
    // Window and origin are taken off first, as rows count from the text origin: pen 52, window
    // 10, origin 2 and line height 20 give row 2, or row 3 with a newline.
    state.row = cells(std::int64_t{done.pen_y} - done.window_y1 - done.origin_y, cell.line_height);
    if (done.newline) {
        state.column = 0;
        state.row = saturate_i32(std::int64_t{state.row} + 1);
    } else {
        state.column = cells(std::int64_t{done.pen_x} - done.window_x1 - done.origin_x, cell.width);
    }
}

// Blinking comes first so that the line is drawn with this frame's cursor state.
void TextTyping::step_line_input() {
    line_input_.blink(clock_());
    line_input_.draw();
}

}  // namespace velto::gfx
