// Typewriter: the queue of prints that carry a rate. Each tick reveals at most one character of
// the front job, never sooner than `rate` milliseconds after the previous one (or after the job
// was queued), and says when typing starts and ends, so that a program can wait for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/text_renderer/typed_print.hpp"
#include "veltogfx/engine/typewriter/typing_clock.hpp"

namespace velto::gfx {

// A print being typed out. The print's pen (x, y) is where the next character goes.
struct TypewriterJob {
    TypedPrint print;
    std::size_t revealed = 0;  // characters handled so far
    TypingTime last_reveal{};  // when queued, then at each reveal

    // Where the next character starts in the text, and the one before it, so that a tick steps
    // on from there.
    std::size_t next_byte = 0;
    char32_t previous = 0;
};

namespace typewriter_output {
struct Started {};
struct Finished {};
// The character's bytes and the font name point into the front job, which the queue keeps until
// a later tick.
struct Reveal {
    std::string_view font_name;
    std::string_view character;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t foreground = 15;
    std::optional<std::int32_t> background;
    LayerId layer = 0;
    float font_size = 8.0f;
};
struct JobDone {
    std::int32_t window_x1 = 0;
    std::int32_t window_y1 = 0;
    std::int32_t pen_x = 0;
    std::int32_t pen_y = 0;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    LayerId layer = 0;
    bool newline = true;
};
}  // namespace typewriter_output

using TypewriterOutput = std::variant<typewriter_output::Started, typewriter_output::Finished,
                                      typewriter_output::Reveal, typewriter_output::JobDone>;

// The width of a word in a print's font, for word wrapping.
using MeasureWord = std::function<std::int32_t(std::string_view word, const TypedPrint& print)>;

class Typewriter {
  public:
    // Queues a print; its pacing starts at `now`.
    void push(TypedPrint print, TypingTime now) {
        jobs_.push_back(TypewriterJob{std::move(print), 0, now});
    }
    // One frame's step: replaces `out` with what happened, in order.
    void tick(const MeasureWord& measure, TypingTime now, std::vector<TypewriterOutput>& out);

    // Drops every print still to type, without events: for the engine's shutdown, after which
    // nobody waits for them.
    void clear() {
        jobs_.clear();
        typing_ = false;
    }

    [[nodiscard]] bool typing() const { return typing_; }
    [[nodiscard]] bool empty() const { return jobs_.empty(); }
    [[nodiscard]] std::size_t size() const { return jobs_.size(); }
    [[nodiscard]] TypewriterJob& front() { return jobs_.front(); }

  private:
    std::deque<TypewriterJob> jobs_;
    bool typing_ = false;
};

struct CharacterPlace {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const CharacterPlace&) const = default;
};

// Where character `c` of the job goes from its pen: to the next line when the word it starts
// (`word_width` wide) does not fit before `right` but would fit on a line of its own, or when
// the character itself passes `right`; a space at the edge stays on its line.
[[nodiscard]] CharacterPlace typewriter_char_position(char32_t c, const TypewriterJob& job,
                                                      std::int32_t word_width,
                                                      std::int32_t line_height,
                                                      std::int32_t cell_width, std::int32_t left,
                                                      std::int32_t right);

}  // namespace velto::gfx
