#include "veltocore/input/input_state.hpp"

#include "veltobase/unicode_case.hpp"

namespace velto::core {
namespace {

std::uint64_t pack(std::uint32_t low, std::uint32_t high) {
    return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
}
std::uint32_t low_half(std::uint64_t word) {
    return static_cast<std::uint32_t>(word);
}
std::uint32_t high_half(std::uint64_t word) {
    return static_cast<std::uint32_t>(word >> 32);
}

}  // namespace

void InputState::set_last_key(std::string_view name) {
    std::lock_guard lock(last_key_mutex_);
    last_key_.assign(name);
}

void InputState::clear_last_key() {
    std::lock_guard lock(last_key_mutex_);
    last_key_.clear();
}

void InputState::set_mouse_position(std::int32_t x, std::int32_t y) {
    mouse_.store(pack(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)),
                 std::memory_order_relaxed);
}

void InputState::set_typing(bool typing) {
    typing_.store(typing, std::memory_order_relaxed);
}

void InputState::set_screen_size(std::uint32_t width, std::uint32_t height) {
    screen_.store(pack(width, height), std::memory_order_relaxed);
}

void InputState::press_key(std::string_view name) {
    std::lock_guard lock(held_mutex_);
    held_.insert(unicode::to_upper(name));
    held_count_.store(static_cast<std::uint32_t>(held_.size()), std::memory_order_relaxed);
}

void InputState::release_key(std::string_view name) {
    std::lock_guard lock(held_mutex_);
    if (const auto found = held_.find(unicode::to_upper(name)); found != held_.end())
        held_.erase(found);
    held_count_.store(static_cast<std::uint32_t>(held_.size()), std::memory_order_relaxed);
}

bool InputState::is_key_down(std::string_view name) const {
    const std::string upper = unicode::to_upper(name);
    std::lock_guard lock(held_mutex_);
    return held_.count(upper) != 0;
}

void InputState::reset() {
    {
        std::lock_guard lock(held_mutex_);
        held_.clear();
        held_count_.store(0, std::memory_order_relaxed);
    }
    clear_last_key();
    mouse_.store(0, std::memory_order_relaxed);
    typing_.store(false, std::memory_order_relaxed);
    screen_.store(0, std::memory_order_relaxed);
    fps_gauge_.store(0, std::memory_order_relaxed);
}

std::string InputState::last_key() const {
    std::lock_guard lock(last_key_mutex_);
    return last_key_;
}

ScreenPoint InputState::mouse_position() const {
    const std::uint64_t word = mouse_.load(std::memory_order_relaxed);
    return {static_cast<std::int32_t>(low_half(word)), static_cast<std::int32_t>(high_half(word))};
}

bool InputState::is_typing() const {
    return typing_.load(std::memory_order_relaxed);
}

std::uint32_t InputState::screen_width() const {
    return low_half(screen_.load(std::memory_order_relaxed));
}

std::uint32_t InputState::screen_height() const {
    return high_half(screen_.load(std::memory_order_relaxed));
}

InputState& input_state() {
    static InputState state;
    return state;
}

void reset_input_state() {
    input_state().reset();
}

}  // namespace velto::core
