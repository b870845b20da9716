/*
 * Keeps the current input where one thread can write it while others read it. Numbers and flags
 * sit in relaxed atomics, while key sets, the last key and transition names sit behind mutexes and
 * are handed out as copies, so a caller holds no reference into guarded storage. Drags and taps
 * are not stored: each call works them out from the pointer, the press point and, for drags, the
 * screen size. Those values are loaded one after another, so a gesture may mix two moments.
 */
#include "veltocore/input/input_state.hpp"

#include <cstdlib>

#include "veltobase/unicode_case.hpp"

namespace velto::core {
namespace {

// Two numbers share one atomic word so that a reader gets both from the same store: 800 x 600 is
// held as 600 * 2^32 + 800. `high` is widened before the shift because shifting a 32-bit value by
// 32 is undefined.
std::uint64_t pack(std::uint32_t low, std::uint32_t high) {
    return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
}
std::uint32_t low_half(std::uint64_t word) {
    return static_cast<std::uint32_t>(word);
}
std::uint32_t high_half(std::uint64_t word) {
    return static_cast<std::uint32_t>(word >> 32);
}
// Coordinates go through unsigned so that a negative x does not spread its sign into the half of
// y: -1 is stored as 0xFFFFFFFF and unpack_point turns it back into -1.
std::uint64_t pack_point(std::int32_t x, std::int32_t y) {
    return pack(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}
ScreenPoint unpack_point(std::uint64_t word) {
    return {static_cast<std::int32_t>(low_half(word)), static_cast<std::int32_t>(high_half(word))};
}

// Signed share of the screen covered since the press: from 100 to 500 on a width of 800 gives 0.5.
// An extent of 0, as before a size is set, would divide by zero and gives 0 instead.
float drag(std::int32_t now, std::int32_t from, std::uint32_t extent) {
    if (extent == 0) return 0.0f;
    // The difference wraps in 32 bits as the engine's coordinates do.
    const auto delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                 static_cast<std::uint32_t>(from));
    const float ratio = static_cast<float>(delta) / static_cast<float>(extent);
    // A move longer than the screen is cut to the limit: 1000 over 800 is 1.25 and returns 1.
    return ratio < -1.0f ? -1.0f : ratio > 1.0f ? 1.0f : ratio;
}

}  // namespace

void InputState::key_down(std::string_view name) {
    // The conversion is done before locking, so the mutex is held for the set and count changes
    // only.
    std::string key = unicode::to_upper(name);
    std::lock_guard keys(keys_mutex_);
    // insert reports whether the key was new. A repeated key-down for a held key is therefore not
    // counted again, and the count stays equal to the size of the set.
    if (held_keys_.insert(std::move(key)).second)
        held_count_.fetch_add(1, std::memory_order_relaxed);
    // The key lock is still held here, so two key events cannot interleave between the held set
    // and the last key.
    std::lock_guard last(last_key_mutex_);
    last_key_.assign(name);
}

void InputState::key_up(std::string_view name) {
    const std::string key = unicode::to_upper(name);
    std::lock_guard keys(keys_mutex_);
    // Releasing a key that is not in the set must leave the count alone, since at 0 it would wrap
    // to 4294967295.
    if (const auto found = held_keys_.find(key); found != held_keys_.end()) {
        held_keys_.erase(found);
        held_count_.fetch_sub(1, std::memory_order_relaxed);
    }
    // The last key is emptied by every key-up, whichever key it names.
    std::lock_guard last(last_key_mutex_);
    last_key_.clear();
}

void InputState::set_last_key(std::string_view name) {
    std::lock_guard lock(last_key_mutex_);
    last_key_.assign(name);
}

void InputState::clear_last_key() {
    std::lock_guard lock(last_key_mutex_);
    last_key_.clear();
}

void InputState::set_mouse_position(std::int32_t x, std::int32_t y) {
    mouse_.store(pack_point(x, y), std::memory_order_relaxed);
}

void InputState::set_mouse_buttons(std::uint8_t mask) {
    buttons_.store(mask, std::memory_order_relaxed);
}

void InputState::begin_press(std::int32_t x, std::int32_t y) {
    press_point_.store(pack_point(x, y), std::memory_order_relaxed);
    pressed_.store(true, std::memory_order_relaxed);
}

void InputState::end_press() {
    // The press point keeps its value after the release; it is this flag that makes the drag
    // readers return 0.
    pressed_.store(false, std::memory_order_relaxed);
}

void InputState::set_typing(bool typing) {
    typing_.store(typing, std::memory_order_relaxed);
}

void InputState::set_layer_transition(std::uint8_t layer, std::optional<std::string_view> name) {
    std::lock_guard lock(transitions_mutex_);
    // The map holds running transitions only. A second start on the same layer replaces the name,
    // and ending a layer that has none does nothing.
    if (name)
        transitions_[layer] = std::string(*name);
    else
        transitions_.erase(layer);
}

void InputState::set_gamepad_connected(bool connected) {
    gamepad_connected_.store(connected, std::memory_order_relaxed);
}

void InputState::set_gamepad_axis(std::uint8_t axis, float value) {
    if (axis < axes_.size()) axes_[axis].store(value, std::memory_order_relaxed);
}

void InputState::set_gamepad_button(std::uint8_t button, bool pressed) {
    // The remainder keeps the shift below 32, where it would be undefined; button 32 thus shares
    // bit 0 with button 0. The reader must wrap the same way.
    const std::uint32_t bit = std::uint32_t{1} << (button % 32);
    if (pressed)
        gamepad_buttons_.fetch_or(bit, std::memory_order_relaxed);
    else
        gamepad_buttons_.fetch_and(~bit, std::memory_order_relaxed);
}

void InputState::set_screen_size(std::uint32_t width, std::uint32_t height) {
    screen_.store(pack(width, height), std::memory_order_relaxed);
}

void InputState::set_player_key(std::uint8_t slot, std::string_view name, bool down) {
    std::string key = unicode::to_upper(name);
    std::lock_guard lock(player_keys_mutex_);
    // A slot's set is made by its first key-down. A release for an unknown slot goes through find,
    // so it adds no empty entry.
    if (down)
        player_keys_[slot].insert(std::move(key));
    else if (const auto held = player_keys_.find(slot); held != player_keys_.end())
        held->second.erase(key);
}

// Each block frees its locks before the next begins, so the state is cleared in steps and a reader
// may meet it half cleared.
void InputState::reset() {
    {
        std::lock_guard keys(keys_mutex_);
        held_keys_.clear();
        // Zeroed under the same lock as the set, or a key_down on another thread could fall
        // between the two and leave them disagreeing.
        held_count_.store(0, std::memory_order_relaxed);
        std::lock_guard last(last_key_mutex_);
        last_key_.clear();
    }
    {
        std::lock_guard lock(player_keys_mutex_);
        player_keys_.clear();
    }
    // A zero word unpacks to the point (0, 0).
    mouse_.store(0, std::memory_order_relaxed);
    buttons_.store(0, std::memory_order_relaxed);
    pressed_.store(false, std::memory_order_relaxed);
    gamepad_connected_.store(false, std::memory_order_relaxed);
    for (auto& axis : axes_) axis.store(0.0f, std::memory_order_relaxed);
    gamepad_buttons_.store(0, std::memory_order_relaxed);
    typing_.store(false, std::memory_order_relaxed);
    std::lock_guard lock(transitions_mutex_);
    transitions_.clear();
}

bool InputState::is_key_down(std::string_view name) const {
    const std::string key = unicode::to_upper(name);
    std::lock_guard lock(keys_mutex_);
    return held_keys_.contains(key);
}

bool InputState::player_key_down(std::uint8_t slot, std::string_view name) const {
    const std::string key = unicode::to_upper(name);
    std::lock_guard lock(player_keys_mutex_);
    const auto held = player_keys_.find(slot);
    return held != player_keys_.end() && held->second.contains(key);
}

std::string InputState::last_key() const {
    std::lock_guard lock(last_key_mutex_);
    return last_key_;
}

ScreenPoint InputState::mouse_position() const {
    return unpack_point(mouse_.load(std::memory_order_relaxed));
}

ScreenPoint InputState::press_point() const {
    return unpack_point(press_point_.load(std::memory_order_relaxed));
}

bool InputState::is_typing() const {
    return typing_.load(std::memory_order_relaxed);
}

std::string InputState::layer_transition_name(std::uint8_t layer) const {
    std::lock_guard lock(transitions_mutex_);
    const auto found = transitions_.find(layer);
    return found == transitions_.end() ? std::string() : found->second;
}

float InputState::gamepad_axis(std::uint8_t axis) const {
    // An axis outside the array reads as 0, matching the setter, which ignores it.
    return axis < axes_.size() ? axes_[axis].load(std::memory_order_relaxed) : 0.0f;
}

bool InputState::gamepad_button_down(std::uint8_t button) const {
    // The shift binds tighter than `&`, so this moves the button's bit to the bottom and then
    // tests it.
    return (gamepad_buttons_.load(std::memory_order_relaxed) >> (button % 32) & 1u) != 0;
}

std::uint32_t InputState::screen_width() const {
    return low_half(screen_.load(std::memory_order_relaxed));
}

std::uint32_t InputState::screen_height() const {
    return high_half(screen_.load(std::memory_order_relaxed));
}

float InputState::drag_x() const {
    if (!is_pressed()) return 0.0f;
    return drag(mouse_position().x, press_point().x, screen_width());
}

float InputState::drag_y() const {
    if (!is_pressed()) return 0.0f;
    return drag(mouse_position().y, press_point().y, screen_height());
}

bool InputState::is_tap() const {
    // Tests bit 0 of the button mask and not the pressed flag, so a mask put in by
    // set_mouse_buttons counts too.
    if ((mouse_buttons() & 1u) == 0) return false;
    const ScreenPoint now = mouse_position();
    const ScreenPoint from = press_point();
    // Widened to 64 bits because the difference of two 32-bit coordinates may not fit in 32. Each
    // axis is tested alone: 5 across and 5 down still counts, 6 on either does not.
    return std::llabs(std::int64_t{now.x} - from.x) < 6 &&
           std::llabs(std::int64_t{now.y} - from.y) < 6;
}

InputState& input_state() {
    // A local static is built on the first call, and the language makes concurrent first calls
    // wait for it.
    static InputState state;
    return state;
}

void reset_input_state() {
    input_state().reset();
}

}  // namespace velto::core
