// The process-wide input state: what the player does, recorded by the host loop from the graphics
// engine's events (`apply_input_event`) and read by builtins, pseudo-variables and statements on
// any interpreter thread. Each field has its own lock, held for one read or one update only (the
// number pairs, masks, flags and the FPS gauge are lone atomic words), so a reader may see a new
// pointer position with an older button mask.
//
// Key names are kept as the engine spells them in the last key, and upper-cased (full Unicode
// mapping) in the held-key sets, so "a" and "A" are the same held key.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velto::gfxproto {
struct GfxEvent;
}

namespace velto::core {

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class InputState {
  public:
    // ---- writers (the host loop; a few statements)
    // Applies one engine event; kinds that carry no input leave the state alone.
    void apply_input_event(const gfxproto::GfxEvent& event);
    void key_down(std::string_view name);
    void key_up(std::string_view name);
    void set_last_key(std::string_view name);
    void clear_last_key();
    void set_mouse_position(std::int32_t x, std::int32_t y);
    void set_mouse_buttons(std::uint8_t mask);
    void begin_press(std::int32_t x, std::int32_t y);
    void end_press();
    void set_typing(bool typing);
    // A name starts a transition on the layer; none ends it.
    void set_layer_transition(std::uint8_t layer, std::optional<std::string_view> name);
    void set_gamepad_connected(bool connected);
    void set_gamepad_axis(std::uint8_t axis, float value);  // axes 4 and above are ignored
    void set_gamepad_button(std::uint8_t button, bool pressed);
    void set_screen_size(std::uint32_t width, std::uint32_t height);
    void set_fps_gauge(std::uint32_t tenths) {
        fps_gauge_.store(tenths, std::memory_order_relaxed);
    }
    // Keys held by a player slot of a multiplayer room.
    void set_player_key(std::uint8_t slot, std::string_view name, bool down);
    // Clears what the player does (keys, pointer, buttons, press, gamepad, typing, transitions);
    // the screen size, the FPS gauge and the press point stay.
    void reset();

    // ---- readers
    [[nodiscard]] bool is_key_down(std::string_view name) const;
    [[nodiscard]] bool player_key_down(std::uint8_t slot, std::string_view name) const;
    [[nodiscard]] std::uint32_t held_key_count() const {
        return held_count_.load(std::memory_order_relaxed);
    }
    [[nodiscard]] std::string last_key() const;
    [[nodiscard]] ScreenPoint mouse_position() const;
    [[nodiscard]] std::uint8_t mouse_buttons() const {
        return buttons_.load(std::memory_order_relaxed);
    }
    [[nodiscard]] bool is_pressed() const { return pressed_.load(std::memory_order_relaxed); }
    [[nodiscard]] ScreenPoint press_point() const;
    [[nodiscard]] bool is_typing() const;
    [[nodiscard]] std::string layer_transition_name(std::uint8_t layer) const;
    [[nodiscard]] bool gamepad_connected() const {
        return gamepad_connected_.load(std::memory_order_relaxed);
    }
    [[nodiscard]] float gamepad_axis(std::uint8_t axis) const;
    [[nodiscard]] bool gamepad_button_down(std::uint8_t button) const;
    [[nodiscard]] std::uint32_t screen_width() const;
    [[nodiscard]] std::uint32_t screen_height() const;
    // Ten times the frames per second; 0 until the first report.
    [[nodiscard]] std::uint32_t fps_gauge() const {
        return fps_gauge_.load(std::memory_order_relaxed);
    }

    // ---- touch gestures
    // While a press is active, (pointer - press point) over the screen width (height), clamped
    // to -1 .. 1; 0 without a press or with a zero screen size.
    [[nodiscard]] float drag_x() const;
    [[nodiscard]] float drag_y() const;
    // The left button is held and the pointer is within 5 pixels of the press point.
    [[nodiscard]] bool is_tap() const;

  private:
    mutable std::mutex keys_mutex_;  // taken before last_key_mutex_, never after
    std::set<std::string, std::less<>> held_keys_;
    std::atomic<std::uint32_t> held_count_{0};
    mutable std::mutex last_key_mutex_;
    std::string last_key_;
    mutable std::mutex player_keys_mutex_;
    std::map<std::uint8_t, std::set<std::string, std::less<>>> player_keys_;
    std::atomic<std::uint64_t> mouse_{0};  // x in the low half, y in the high half
    std::atomic<std::uint8_t> buttons_{0};
    std::atomic<bool> pressed_{false};
    std::atomic<std::uint64_t> press_point_{0};
    std::atomic<bool> typing_{false};
    mutable std::mutex transitions_mutex_;
    std::map<std::uint8_t, std::string> transitions_;
    std::atomic<bool> gamepad_connected_{false};
    std::array<std::atomic<float>, 4> axes_{};
    std::atomic<std::uint32_t> gamepad_buttons_{0};
    std::atomic<std::uint64_t> screen_{0};  // width in the low half, height in the high half
    std::atomic<std::uint32_t> fps_gauge_{0};
};

// The one input state of the process.
[[nodiscard]] InputState& input_state();
// Clears the input state (game start, after every blocking system request).
void reset_input_state();

}  // namespace velto::core
