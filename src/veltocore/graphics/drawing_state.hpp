// DrawingState: what one interpreter context draws with: the text cursor of each layer (LOCATE,
// WINDOW, origins, and how printed text moves it), the current and the saved layer, the screen
// size, the font and the colours. Held by each context, copied into a forked one; every part
// behind its own lock, for the listings of other threads. SCENE keeps a snapshot of the layers'
// text states and puts it back at END SCENE.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "veltocore/value/concurrency.hpp"

namespace velto::core {

struct TextWindow {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct LayerTextState {
    std::optional<TextWindow> window;
    std::int32_t cursor_x = 0;
    std::int32_t cursor_y = 0;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::int32_t char_width = 8;
    std::int32_t line_height = 10;
};

using TextStateMap = std::map<std::uint8_t, LayerTextState>;

struct DrawingStateSnapshot {
    TextStateMap text_states;
    std::uint8_t current_layer = 0;
};

class DrawingState {
  public:
    // A copy of `other`, part by part in lock order; only the owning thread writes it, so the
    // copies are consistent.
    void copy_from(const DrawingState& other);

    // ---- text cursors (text_layout.cpp)
    [[nodiscard]] TextStateMap text_states() const { return text_states_.get(); }
    void set_text_states(TextStateMap states) { text_states_.set(std::move(states)); }
    template <typename F>
    decltype(auto) update_text_states(F&& f) {
        return text_states_.write(std::forward<F>(f));
    }
    // A copy of the layer's text state; the default state when it has none.
    [[nodiscard]] LayerTextState text_state(std::uint8_t layer) const;
    void reset_text_state(std::uint8_t layer);
    void set_text_cell_size(std::uint8_t layer, std::int32_t char_width, std::int32_t line_height);
    // LOCATE: a given row or column moves the cursor to that cell (counted from 1).
    void locate(std::uint8_t layer, std::optional<std::int32_t> row,
                std::optional<std::int32_t> column, std::int32_t char_width,
                std::int32_t line_height);
    void locate_relative(std::uint8_t layer, std::optional<std::int32_t> rows,
                         std::optional<std::int32_t> columns, std::int32_t char_width,
                         std::int32_t line_height);
    void set_text_origin(std::uint8_t layer, std::optional<std::int32_t> x,
                         std::optional<std::int32_t> y);
    // A window moves the cursor to its corner; none removes it and leaves the cursor.
    void set_text_window(std::uint8_t layer, std::optional<TextWindow> window);
    // Moves the layer's cursor over printed text; the new position (origin + cursor).
    std::pair<std::int32_t, std::int32_t> advance_text_cursor(
        std::uint8_t layer, std::string_view text, std::int32_t char_width,
        std::int32_t line_height, std::int32_t right_edge, bool wrap, bool newline);

    // ---- layers
    [[nodiscard]] std::uint8_t current_layer() const { return current_layer_.get(); }
    void set_current_layer(std::uint8_t layer) { current_layer_.set(layer); }
    [[nodiscard]] std::uint8_t saved_layer() const { return saved_layer_.get(); }
    void set_saved_layer(std::uint8_t layer) { saved_layer_.set(layer); }
    // Remembers the current layer unless it is an image target (100 and above).
    void save_current_layer();
    [[nodiscard]] DrawingStateSnapshot snapshot_drawing_state() const;
    void restore_drawing_state(DrawingStateSnapshot snapshot);

    // ---- screen, font and colours
    [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> screen_size() const {
        return screen_size_.get();
    }
    void set_screen_size(std::uint32_t width, std::uint32_t height) {
        screen_size_.set({width, height});
    }
    [[nodiscard]] std::string current_font_name() const { return font_name_.get(); }
    [[nodiscard]] float current_font_size() const { return font_size_.get(); }
    void set_font(std::string name, float size) {
        font_name_.set(std::move(name));
        font_size_.set(size);
    }
    [[nodiscard]] std::uint32_t foreground_color() const { return foreground_.get(); }
    [[nodiscard]] std::optional<std::int32_t> background_color() const { return background_.get(); }
    void set_colors(std::uint32_t foreground, std::optional<std::int32_t> background) {
        foreground_.set(foreground);
        background_.set(background);
    }

  private:
    Guarded<std::uint8_t> current_layer_{0};
    Guarded<std::uint8_t> saved_layer_{0};
    Guarded<TextStateMap> text_states_;
    Guarded<std::pair<std::uint32_t, std::uint32_t>> screen_size_{{0, 0}};
    Guarded<std::string> font_name_{std::string("IBM EGA 8x8")};
    Guarded<float> font_size_{8.0f};
    Guarded<std::uint32_t> foreground_{15};
    Guarded<std::optional<std::int32_t>> background_;
};

}  // namespace velto::core
