// The process-wide input state: what the player does, recorded by the host loop from the graphics
// engine's events and read by builtins and pseudo-variables on any interpreter thread. Each field
// has its own lock (the number pairs and the FPS gauge are lone atomic words), held for one read or
// write only.
//
// Holds the fields that the pseudo-variables read so far; the graphics statements subsystem adds
// the rest (held keys, buttons, presses, gamepad, transitions) and apply_input_event here.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace velto::core {

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class InputState {
  public:
    // Writers.
    void set_last_key(std::string_view name);
    void clear_last_key();
    void set_mouse_position(std::int32_t x, std::int32_t y);
    void set_typing(bool typing);
    void set_screen_size(std::uint32_t width, std::uint32_t height);
    // Key-down and key-up of a key name (kept upper-cased).
    void press_key(std::string_view name);
    void release_key(std::string_view name);
    void set_fps_gauge(std::uint32_t tenths) {
        fps_gauge_.store(tenths, std::memory_order_relaxed);
    }
    // Every field back to its initial value.
    void reset();

    // Readers.
    [[nodiscard]] std::string last_key() const;
    [[nodiscard]] ScreenPoint mouse_position() const;
    [[nodiscard]] bool is_typing() const;
    [[nodiscard]] std::uint32_t screen_width() const;
    [[nodiscard]] std::uint32_t screen_height() const;
    [[nodiscard]] bool is_key_down(std::string_view name) const;
    // The number of keys held now (PAUSE waits on it).
    [[nodiscard]] std::uint32_t held_key_count() const {
        return held_count_.load(std::memory_order_relaxed);
    }
    // Ten times the frames per second; 0 until the first report.
    [[nodiscard]] std::uint32_t fps_gauge() const {
        return fps_gauge_.load(std::memory_order_relaxed);
    }

  private:
    mutable std::mutex last_key_mutex_;
    std::string last_key_;
    std::atomic<std::uint64_t> mouse_{0};  // x in the low half, y in the high half
    std::atomic<bool> typing_{false};
    std::atomic<std::uint64_t> screen_{0};  // width in the low half, height in the high half
    std::atomic<std::uint32_t> fps_gauge_{0};
    mutable std::mutex held_mutex_;
    std::set<std::string, std::less<>> held_;
    std::atomic<std::uint32_t> held_count_{0};
};

// The one input state of the process.
[[nodiscard]] InputState& input_state();
// Clears the whole input state (game start, after every blocking system request).
void reset_input_state();

}  // namespace velto::core
