/*
 * Edits one line of text in a buffer and redraws it over a strip of the layer until it is
 * submitted or cancelled. start takes a copy of the ground under the line, which draw hands on
 * with the text each frame to cover what was there. Submitting moves the buffer to completed_ and
 * keeps the ground, because take_completed still draws the text a last time before releasing it;
 * cancelling releases it at once.
 */
#include "veltogfx/engine/typewriter/line_input.hpp"

#include <algorithm>
#include <utility>

#include "veltobase/utf8.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/typewriter/text_runs.hpp"

namespace velto::gfx {

namespace {

bool is_submit_key(std::string_view key) {
    return key == "Enter" || key == "Return" || key == "KpEnter";
}

// The start of the last character; a stray continuation byte counts as a character of its own.
std::size_t last_char_start(std::string_view text) {
    // Remembers each character's start until the end is reached. In "aé", of three bytes, it steps
    // from 0 to 1 to 3 and returns 1, so Backspace cuts both bytes of the é. Empty text gives 0.
    std::size_t at = 0;
    for (std::size_t next = 0; next < text.size(); next = next_char_boundary(text, next)) at = next;
    return at;
}

}  // namespace

void LineInput::start(LineInputPlace place, std::optional<std::string> cursor_text,
                      TypingTime now) {
    active_ = true;
    buffer_.clear();
    // Only an absent cursor text gets the default; an empty one is kept and gives a line without a
    // visible cursor.
    cursor_text_ = cursor_text ? std::move(*cursor_text) : std::string(kDefaultLineCursor);
    cursor_visible_ = true;
    blink_timer_ = now;
    place_ = std::move(place);
    widest_ = 0;
    deepest_ = 0;
    // Comes last because it reads place_, and has to run before the first draw puts text on that
    // ground.
    take_ground();
}

void LineInput::take_ground() {
    // A line opened over another one would otherwise lose the handle of the earlier copy.
    release_ground();
    // Image slots (100 and up) keep the plain clearing strip.
    if (place_.x < 0 || place_.y < 0 || place_.layer >= 100) return;
    const LayerParams* size = engine_.layers().params(place_.layer);
    if (size == nullptr) return;
    const auto x = static_cast<std::uint32_t>(place_.x);
    const auto y = static_cast<std::uint32_t>(place_.y);
    // Together with the check for negative places this keeps the unsigned subtractions below from
    // wrapping and the copied region at least one pixel wide and high.
    if (x >= size->width || y >= size->height) return;
    const std::optional<TextureHandle> layer = engine_.draw_target_for(place_.layer);
    if (!layer) return;
    // Glyphs may reach below the font size; twice it covers every line the strip wipes.
    const auto high = static_cast<std::uint32_t>(std::max(1.0f, place_.font_size * 2.0f));
    // With font size 8 the copy is 16 rows high; at y = 190 on a layer 200 high it is cut to 10.
    Result<TextureHandle> copy = engine_.renderer().copy_texture_region(
        *layer, TextureRegion{x, y, size->width - x, std::min(high, size->height - y)});
    if (copy) ground_ = *copy;
}

void LineInput::release_ground() {
    if (ground_) engine_.renderer().free_texture(*std::exchange(ground_, std::nullopt));
}

LineKeyOutcome LineInput::handle_key(std::string_view key) {
    if (!active_) return LineKeyOutcome::not_active;
    if (is_submit_key(key)) {
        // Leaves the buffer empty and the text waiting for take_completed. The ground is
        // deliberately not released here.
        completed_ = std::exchange(buffer_, {});
        active_ = false;
        return LineKeyOutcome::submitted;
    }
    if (key == "Escape") {
        (void)cancel();
        return LineKeyOutcome::cancelled;
    }
    // On an empty buffer the key has no effect but still counts as consumed.
    if (key == "Backspace" && !buffer_.empty()) buffer_.resize(last_char_start(buffer_));
    return LineKeyOutcome::consumed;
}

bool LineInput::cancel() {
    if (!active_) return false;
    buffer_.clear();
    active_ = false;
    release_ground();
    return true;
}

void LineInput::type_text(std::string_view text) {
    if (active_) buffer_.append(text);
}

void LineInput::blink(TypingTime now) {
    if (!active_ || elapsed_ms(blink_timer_, now) < kCursorBlink.count()) return;
    // One flip per call, however late it comes, with the next interval counted from now.
    cursor_visible_ = !cursor_visible_;
    blink_timer_ = now;
}

// The view points into display_ and holds only until the next call or draw, which reuse that
// string.
std::string_view LineInput::display_text() {
    display_.assign(buffer_);
    if (cursor_visible_) display_.append(cursor_text_);
    return display_;
}

void LineInput::draw() {
    if (!active_) return;
    const TextRunStyle style{place_.font_name, place_.font_size, place_.foreground,
                             place_.background};
    // The strip covers the line with its cursor at its widest, so deleted characters and the
    // blinking cursor leave nothing behind.
    display_.assign(buffer_).append(cursor_text_);
    // Measured before display_text is called, since that overwrites display_ with the text
    // actually shown.
    const TextRunExtent extent =
        text_run_extent(engine_, display_, place_.font_name, place_.font_size);
    // These only grow while the line is open. In a font 8 pixels wide "abc_" makes the strip 32
    // wide, and after Backspace "ab_" needs 24 but the strip stays at 32, wiping the old cursor.
    widest_ = std::max(widest_, extent.width);
    deepest_ = std::max(deepest_, extent.height);
    const std::string_view shown = display_text();
    // An empty text still has to be drawn once the strip has a width: that is how the cursor
    // disappears from an empty line when it blinks off.
    if (!shown.empty() || widest_ > 0) {
        (void)draw_text_run(engine_, place_.layer, shown, place_.x, place_.y, style, true, widest_,
                            ground_, deepest_);
    }
    if (place_.layer < 100) present_if_frame_open();
}

std::optional<std::string> LineInput::take_completed() {
    if (!completed_) return std::nullopt;
    // Emptied as it is taken, so each submitted line is handed over once.
    std::string text = *std::exchange(completed_, std::nullopt);
    const TextRunStyle style{place_.font_name, place_.font_size, place_.foreground,
                             place_.background};
    (void)draw_text_run(engine_, place_.layer, text, place_.x, place_.y, style, true, widest_,
                        ground_, deepest_);
    present_if_frame_open();
    // Only after the drawing above, which still uses the ground to wipe the cursor.
    release_ground();
    return text;
}

// Outside a frame the drawing has shown itself; inside one the line must not wait for its end.
void LineInput::present_if_frame_open() {
    if (engine_.layers().frame_open())
        engine_.layers().present_layer(engine_.renderer(), place_.layer);
}

}  // namespace velto::gfx
