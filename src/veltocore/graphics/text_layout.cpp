// The drawing state: the per-layer text cursors (LOCATE, WINDOW, origins, and how printed text
// moves a cursor), the saved layer and the SCENE snapshot.
#include "veltobase/utf8.hpp"
#include "veltocore/graphics/drawing_state.hpp"

namespace velto::core {

namespace {

// The Unicode white space characters, including the no-break spaces, so a word also ends at those.
bool is_white_space(char32_t c) {
    return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Cursor arithmetic wraps like the engine's 32-bit numbers instead of overflowing.
std::int32_t wrap32(std::int64_t value) {
    // The unsigned cast keeps the low 32 bits: 2147483648 becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

// Copies field by field through each field's own get and set, not as one unit. A field added to
// the state needs a line here to be carried over.
void DrawingState::copy_from(const DrawingState& other) {
    current_layer_.set(other.current_layer_.get());
    saved_layer_.set(other.saved_layer_.get());
    text_states_.set(other.text_states_.get());
    screen_size_.set(other.screen_size_.get());
    font_name_.set(other.font_name_.get());
    font_size_.set(other.font_size_.get());
    foreground_.set(other.foreground_.get());
    background_.set(other.background_.get());
}

// A layer without an entry reads as the default state, and reading does not create the entry; the
// writers below create it through states[layer].
LayerTextState DrawingState::text_state(std::uint8_t layer) const {
    return text_states_.read([&](const TextStateMap& states) {
        const auto found = states.find(layer);
        return found == states.end() ? LayerTextState{} : found->second;
    });
}

// Replaces the whole entry, so the window, origin and cell size go back to their defaults along
// with the cursor.
void DrawingState::reset_text_state(std::uint8_t layer) {
    text_states_.write([&](TextStateMap& states) { states[layer] = LayerTextState{}; });
}

void DrawingState::set_text_cell_size(std::uint8_t layer, std::int32_t char_width,
                                     std::int32_t line_height) {
    text_states_.write([&](TextStateMap& states) {
        states[layer].char_width = char_width;
        states[layer].line_height = line_height;
    });
}

// Uses the cell size passed in, not the one stored for the layer, and leaves the stored one alone.
// A missing row or column keeps that coordinate.
void DrawingState::locate(std::uint8_t layer, std::optional<std::int32_t> row,
                         std::optional<std::int32_t> column, std::int32_t char_width,
                         std::int32_t line_height) {
    text_states_.write([&](TextStateMap& states) {
        LayerTextState& state = states[layer];
        // Rows and columns count from 1: row 3 with a line height of 8 puts the cursor at y = 16.
        // The cursor is relative to the origin.
        if (row) state.cursor_y = wrap32(std::int64_t{line_height} * (std::int64_t{*row} - 1));
        if (column) state.cursor_x = wrap32(std::int64_t{char_width} * (std::int64_t{*column} - 1));
    });
}

void DrawingState::locate_relative(std::uint8_t layer, std::optional<std::int32_t> rows,
                                  std::optional<std::int32_t> columns, std::int32_t char_width,
                                  std::int32_t line_height) {
    text_states_.write([&](TextStateMap& states) {
        LayerTextState& state = states[layer];
        // The product is formed in 64 bits, so only the final store wraps. Negative counts move up
        // or left.
        if (rows) state.cursor_y = wrap32(state.cursor_y + std::int64_t{*rows} * line_height);
        if (columns) state.cursor_x = wrap32(state.cursor_x + std::int64_t{*columns} * char_width);
    });
}

void DrawingState::set_text_origin(std::uint8_t layer, std::optional<std::int32_t> x,
                                  std::optional<std::int32_t> y) {
    text_states_.write([&](TextStateMap& states) {
        LayerTextState& state = states[layer];
        if (x) state.origin_x = *x;
        if (y) state.origin_y = *y;
    });
}

// A new window moves the cursor to its top left corner; removing the window leaves the cursor
// where it is.
void DrawingState::set_text_window(std::uint8_t layer, std::optional<TextWindow> window) {
    text_states_.write([&](TextStateMap& states) {
        LayerTextState& state = states[layer];
        state.window = window;
        if (window) {
            state.cursor_x = window->x1;
            state.cursor_y = window->y1;
        }
    });
}

// Walks the text one code point at a time, each taking one cell, and stores where the cursor ends.
// Positions include the origin during the walk; it is subtracted again when the cursor is stored
// and added back for the returned pair.
std::pair<std::int32_t, std::int32_t> DrawingState::advance_text_cursor(
    std::uint8_t layer, std::string_view text, std::int32_t char_width, std::int32_t line_height,
    std::int32_t right_edge, bool wrap, bool newline) {
    return text_states_.write([&](TextStateMap& states) {
        LayerTextState& state = states[layer];
        const std::int64_t cw = char_width;
        const std::int64_t lh = line_height;
        const std::int64_t left = state.window ? std::int64_t{state.origin_x} + state.window->x1
                                               : std::int64_t{state.origin_x};
        const std::int64_t right = state.window ? std::int64_t{state.window->x2} : right_edge;
        std::int64_t x = std::int64_t{state.cursor_x} + state.origin_x;
        std::int64_t y = std::int64_t{state.cursor_y} + state.origin_y;
        bool after_space = true;  // the text's first character starts a word
        for (std::size_t pos = 0; pos < text.size();) {
            const char32_t c = decode_char(text, pos);
            const std::size_t next = next_char_boundary(text, pos);
            const bool space = is_white_space(c);
            // Only '\n' breaks the line; other white space, a carriage return included, advances
            // by one cell.
            if (c == U'\n') {
                x = left;
                y += lh;
            } else {
                // Tested only at the start of a word, and not at the left edge, where moving to a
                // new line would gain nothing.
                if (wrap && !space && after_space && x > left) {
                    std::int64_t run = 0;
                    for (std::size_t at = pos;
                         at < text.size() && !is_white_space(decode_char(text, at));
                         at = next_char_boundary(text, at))
                        ++run;
                    const std::int64_t width = run * cw;
                    // The word moves down only if it does not fit here but would fit on a whole
                    // line. With 8-pixel cells, left 0, right 80 and x = 64, five letters (40)
                    // move, while twelve (96) stay and are broken at the edge.
                    if (width > right - x && width <= right - left) {
                        x = left;
                        y += lh;
                    }
                }
                x += cw;
                // Applies with `wrap` off too, which only stops whole words from moving. Reaching
                // the edge is enough: the tenth 8-pixel character of an 80-pixel line already puts
                // the cursor on the next one.
                if (x >= right) {
                    x = left;
                    y += lh;
                }
            }
            after_space = space;
            pos = next;
        }
        if (newline) {
            // The cursor is kept relative to the origin, so the line start is the window's x1 or
            // 0, without origin_x.
            state.cursor_x = state.window ? state.window->x1 : 0;
            state.cursor_y = wrap32(y + lh - state.origin_y);
        } else {
            state.cursor_x = wrap32(x - state.origin_x);
            state.cursor_y = wrap32(y - state.origin_y);
        }
        return std::pair<std::int32_t, std::int32_t>(
            wrap32(std::int64_t{state.origin_x} + state.cursor_x),
            wrap32(std::int64_t{state.origin_y} + state.cursor_y));
    });
}

// Layers from 100 up are not recorded: with 5 saved and 100 current, 5 stays saved.
void DrawingState::save_current_layer() {
    const std::uint8_t layer = current_layer();
    if (layer < 100) saved_layer_.set(layer);
}

// Holds the current layer and the text states of all layers; the saved layer, font, colours and
// screen size are not part of it, so restoring leaves them as they are.
DrawingStateSnapshot DrawingState::snapshot_drawing_state() const {
    DrawingStateSnapshot snapshot;
    snapshot.current_layer = current_layer();
    snapshot.text_states = text_states_.get();
    return snapshot;
}

// Taken by value so that the map of text states can be moved out of the snapshot.
void DrawingState::restore_drawing_state(DrawingStateSnapshot snapshot) {
    current_layer_.set(snapshot.current_layer);
    text_states_.set(std::move(snapshot.text_states));
}

}  // namespace velto::core
