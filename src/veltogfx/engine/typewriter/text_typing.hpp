// TextTyping: the engine's text that appears over time, the typewriter and the line input, with
// the clock that paces both. `render_frame` steps it once per frame: the typewriter first, then
// the line input's line.
#pragma once

#include <utility>
#include <vector>

#include "veltogfx/engine/typewriter/line_input.hpp"
#include "veltogfx/engine/typewriter/typewriter.hpp"
#include "veltogfx/engine/typewriter/typing_clock.hpp"

namespace velto::gfx {

class GfxEngine;

class TextTyping {
  public:
    explicit TextTyping(GfxEngine& engine, TypingClockReader clock = &TypingClock::now)
        : engine_(engine), clock_(std::move(clock)), line_input_(engine, clock_()) {}

    // A print with a rate: its pacing starts now.
    void queue_print(TypedPrint print) { typewriter_.push(std::move(print), clock_()); }
    // The typewriter's step of a frame: its events queued, the revealed character drawn.
    void step_typewriter();
    // The line input's step of a frame: the cursor blinks and the line is redrawn.
    void step_line_input();

    [[nodiscard]] TypingTime now() const { return clock_(); }
    void set_clock(TypingClockReader clock) { clock_ = std::move(clock); }
    [[nodiscard]] Typewriter& typewriter() { return typewriter_; }
    [[nodiscard]] LineInput& line_input() { return line_input_; }

  private:
    void finish_job(const typewriter_output::JobDone& done);

    GfxEngine& engine_;
    TypingClockReader clock_;
    Typewriter typewriter_;
    LineInput line_input_;
    std::vector<TypewriterOutput> outputs_;  // one tick's, kept for the capacity
};

}  // namespace velto::gfx
