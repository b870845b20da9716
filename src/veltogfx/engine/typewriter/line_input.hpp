// LineInput: the one-line editor behind INPUT on the graphics screen. It collects the typed text
// after its prompt with a blinking cursor, takes Backspace by whole characters, completes with
// Enter and gives up with Escape. The keys come from the window input (LineInputKeys); the line
// is redrawn by the engine every frame and, once submitted, drawn once more without its cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "veltogfx/engine/cursor_blink.hpp"
#include "veltogfx/engine/event_handler.hpp"
#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/typewriter/typing_clock.hpp"

namespace velto::gfx {

class GfxEngine;

inline constexpr std::string_view kDefaultLineCursor = "_";

// Where the editing line starts (after the prompt) and how it is drawn.
struct LineInputPlace {
    std::int32_t x = 0;
    std::int32_t y = 0;
    LayerId layer = 0;
    std::string font_name{"IBM EGA 8x8"};
    float font_size = 8.0f;
    std::int32_t foreground = 15;
    std::optional<std::int32_t> background;
};

class LineInput final : public LineInputKeys {
  public:
    LineInput(GfxEngine& engine, TypingTime now) : engine_(engine), blink_timer_(now) {}

    // Opens the line, replacing one already open, with an empty buffer and the cursor shown.
    void start(LineInputPlace place, std::optional<std::string> cursor_text, TypingTime now);
    // The key's effect: Enter, Return and KpEnter submit, Escape cancels, Backspace removes the
    // last character; other keys are taken without effect.
    LineKeyOutcome handle_key(std::string_view key);
    // Closes an open line without a result; false when none was open.
    bool cancel();
    // Flips the cursor once kCursorBlink has passed since the last flip.
    void blink(TypingTime now);
    // The buffer, with the cursor while it shows.
    [[nodiscard]] std::string_view display_text();
    // The line's step of a frame: redrawn over a strip as wide and as deep as it has ever been.
    void draw();

    // The window input's side.
    LineKeyOutcome offer_key(std::string_view key) override { return handle_key(key); }
    void type_text(std::string_view text) override;
    // Draws the submitted text over the editing line, without the cursor, and hands it over.
    [[nodiscard]] std::optional<std::string> take_completed() override;

    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] const std::string& buffer() const { return buffer_; }
    [[nodiscard]] bool cursor_visible() const { return cursor_visible_; }
    [[nodiscard]] const LineInputPlace& place() const { return place_; }
    [[nodiscard]] std::int32_t widest() const { return widest_; }
    [[nodiscard]] std::uint32_t deepest() const { return deepest_; }

  private:
    void present_if_frame_open();
    // What the layer holds from the line's start to its right edge, one line high, taken when
    // the line opens: the editing strip is put back to it, so a coloured or pictured layer keeps
    // its ground under the typed text. None when the layer has no picture to take it from.
    void take_ground();
    void release_ground();

    GfxEngine& engine_;
    bool active_ = false;
    std::string buffer_;
    std::string cursor_text_{kDefaultLineCursor};
    bool cursor_visible_ = true;
    TypingTime blink_timer_;
    LineInputPlace place_;
    std::int32_t widest_ = 0;
    // How far below the line's top its glyphs have reached since it opened: the cursor "_" hangs
    // below the font size, and the strip must wipe it while the cursor is off and after Enter.
    std::uint32_t deepest_ = 0;
    std::optional<std::string> completed_;
    std::optional<TextureHandle> ground_;
    std::string display_;  // kept for its capacity: the line is drawn every frame
};

}  // namespace velto::gfx
