// The virtual gamepad's buttons, pointers, joystick and drag.
#include "veltogfx/engine/virtual_gamepad.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velto::gfx {
namespace {

// Directions in bit order.
constexpr std::array<std::string_view, 4> kDirections{"UP", "DOWN", "LEFT", "RIGHT"};
// Each bit is 1 shifted by the direction's index in `kDirections`; the loops below rely on this,
// so both orders must change together.
constexpr std::uint8_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;

// The centre is a fraction of the layout's width and height, the radius a fraction of its smaller
// side.
constexpr float kJoystickX = 0.18f;
constexpr float kJoystickY = 0.74f;
constexpr float kJoystickRadius = 0.12f;
// Fractions of the smaller layout side.
constexpr float kDragDeadZone = 0.024f;
// How far outside its drawn circle a button still takes a touch, and the joystick.
constexpr float kHitSlack = 1.3f;
constexpr float kJoystickSlack = 1.2f;
// Above this cosine or sine a direction counts.
constexpr float kDirectionThreshold = 0.38f;

// Compares addresses, so the button must be an element of `kPadButtons` itself, not a copy, and
// the D-pad entries must come first in that table.
bool is_dpad(const PadButton& button) {
    return &button < kPadButtons.data() + kDpadButtonCount;
}

float distance(float dx, float dy) {
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// The match is exact and case-sensitive; other text selects the buttons.
DpadMode dpad_mode_from_text(std::string_view text) {
    if (text == "joystick") return DpadMode::joystick;
    if (text == "drag") return DpadMode::drag;
    return DpadMode::buttons;
}

// ---- commands

void VirtualGamepad::show(std::uint32_t layout_width, std::uint32_t layout_height) {
    layout_width_ = layout_width;
    layout_height_ = layout_height;
    visible_ = true;
}

void VirtualGamepad::hide() {
    if (!visible_) return;
    // Each release takes its name out of `pressed_`, which ends the loop. The name is copied
    // because the set's own string is destroyed before the release looks up its key. The key-up
    // events stay queued for `take_key_events`.
    visible_ = false;
    while (!pressed_.empty()) release_button(std::string(*pressed_.begin()));
    pointers_.clear();
    release_joystick();
    release_drag();
}

void VirtualGamepad::set_dpad_mode(DpadMode mode) {
    if (mode == dpad_mode_) return;
    // Directions are let go before the mode changes, so none stays held by a control that is no
    // longer in use. Those not held send nothing.
    for (std::string_view direction : kDirections) release_button(direction);
    dpad_mode_ = mode;
    release_joystick();
    release_drag();
}

void VirtualGamepad::set_alpha(float alpha) {
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
    // `clamp` lets NaN through, as its comparisons are false; only NaN differs from itself.
    if (alpha_ != alpha_) alpha_ = 0.0f;  // NaN
}

void VirtualGamepad::set_button_enabled(std::string_view button, bool enabled) {
    if (enabled) {
        if (const auto found = disabled_.find(button); found != disabled_.end())
            disabled_.erase(found);
        return;
    }
    release_button(button);
    // Forgetting the pointers as well means that a finger still resting on the button does nothing
    // when it moves or lifts.
    std::erase_if(pointers_, [&](const auto& entry) { return entry.second == button; });
    disabled_.emplace(button);
}

void VirtualGamepad::set_button_position(std::string button, float x, float y) {
    const auto fraction = [](float value) {
        return value != value ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    };
    positions_.insert_or_assign(std::move(button), std::array{fraction(x), fraction(y)});
}

// Leaves the queue empty, so each event is handed out once, in the order it arose.
std::vector<PadKeyEvent> VirtualGamepad::take_key_events() {
    return std::exchange(key_events_, {});
}

// ---- buttons

void VirtualGamepad::press_button(std::string_view name) {
    // A button that is already held sends no second key-down, even when another pointer lands on
    // it.
    if (pressed_.contains(name)) return;
    pressed_.emplace(name);
    // A button without a mapped key still counts as held, but queues no event.
    if (const std::string* key = mapped_key(mappings_, name)) key_events_.push_back({*key, true});
}

// The key is the one mapped at release time.
void VirtualGamepad::release_button(std::string_view name) {
    const auto found = pressed_.find(name);
    // Releasing a button that is not held does nothing, so callers need not check first.
    if (found == pressed_.end()) return;
    pressed_.erase(found);
    if (const std::string* key = mapped_key(mappings_, name)) key_events_.push_back({*key, false});
}

float VirtualGamepad::smaller_side() const {
    return float(std::min(layout_width_, layout_height_));
}

// A position set by name replaces both default fractions; 0.5 across a layout 640 wide gives 320.
std::array<float, 2> VirtualGamepad::button_position(const PadButton& button) const {
    std::array<float, 2> fraction{button.x, button.y};
    if (const auto found = positions_.find(button.name); found != positions_.end())
        fraction = found->second;
    return {fraction[0] * float(layout_width_), fraction[1] * float(layout_height_)};
}

// Also decides what can be touched, since `hit_test` skips what is not drawn. In joystick and drag
// mode the D-pad buttons are neither.
bool VirtualGamepad::drawn(const PadButton& button) const {
    if (is_dpad(button) && dpad_mode_ != DpadMode::buttons) return false;
    return !disabled_.contains(button.name);
}

// Where enlarged circles overlap, the first button in table order wins, not the nearest. A radius
// of 0.05 on a smaller side of 480 is drawn as 24 pixels and takes touches up to 31.2.
const PadButton* VirtualGamepad::hit_test(float x, float y) const {
    const float m = smaller_side();
    for (const PadButton& button : kPadButtons) {
        if (!drawn(button)) continue;
        const auto [bx, by] = button_position(button);
        if (distance(x - bx, y - by) <= button.radius * m * kHitSlack) return &button;
    }
    return nullptr;
}

// ---- joystick and drag

void VirtualGamepad::update_directions(Directions& held, float dx, float dy, float dead_zone) {
    Directions now = 0;
    // At or inside the dead zone `now` stays 0, so whatever was held is released below.
    if (distance(dx, dy) > dead_zone) {
        const float angle = std::atan2(dy, dx);  // y grows downward
        // The threshold lets two neighbouring directions hold together. An offset of (20, 20) has
        // cosine and sine near 0.71 and gives right and down; (30, 10) has a sine near 0.32 and
        // gives right only.
        if (std::cos(angle) > kDirectionThreshold) now |= kRight;
        if (std::cos(angle) < -kDirectionThreshold) now |= kLeft;
        if (std::sin(angle) > kDirectionThreshold) now |= kDown;
        if (std::sin(angle) < -kDirectionThreshold) now |= kUp;
    }
    // Only changes send events: going from right (8) to right and down (10) leaves bit 2, so DOWN
    // alone is pressed. New directions are pressed before old ones are released.
    for (std::size_t bit = 0; bit < kDirections.size(); ++bit) {
        if ((now & ~held) & (1u << bit)) press_button(kDirections[bit]);
    }
    for (std::size_t bit = 0; bit < kDirections.size(); ++bit) {
        if ((held & ~now) & (1u << bit)) release_button(kDirections[bit]);
    }
    held = now;
}

void VirtualGamepad::release_directions(Directions& held) {
    for (std::size_t bit = 0; bit < kDirections.size(); ++bit) {
        if (held & (1u << bit)) release_button(kDirections[bit]);
    }
    held = 0;
}

void VirtualGamepad::update_joystick(float x, float y) {
    knob_ = {x, y};
    const float m = smaller_side();
    // The dead zone is a fifth of the joystick's radius: 12 pixels when the smaller side is 500.
    update_directions(joystick_dirs_, x - kJoystickX * float(layout_width_),
                      y - kJoystickY * float(layout_height_), kJoystickRadius * m * 0.2f);
}

// Directions are released before the state is reset; with nothing held this sends no events, so
// `hide` and `set_dpad_mode` call it in any mode.
void VirtualGamepad::release_joystick() {
    release_directions(joystick_dirs_);
    joystick_pointer_.reset();
    knob_ = {0.0f, 0.0f};
}

void VirtualGamepad::release_drag() {
    release_directions(drag_dirs_);
    drag_pointer_.reset();
    drag_origin_ = {0.0f, 0.0f};
}

// ---- pointers

void VirtualGamepad::pointer_down(PointerId id, float x, float y) {
    if (!visible_) return;
    const PadButton* hit = nullptr;
    // One pointer owns the joystick at a time. While it is held, or when a touch lands outside its
    // reach, touches are tried against the buttons instead.
    if (dpad_mode_ == DpadMode::joystick && !joystick_pointer_) {
        const float reach = kJoystickRadius * smaller_side() * kJoystickSlack;
        if (distance(x - kJoystickX * float(layout_width_),
                     y - kJoystickY * float(layout_height_)) <= reach) {
            joystick_pointer_ = id;
            update_joystick(x, y);
            return;
        }
        hit = hit_test(x, y);
        if (hit == nullptr) return;
    } else {
        hit = hit_test(x, y);
        if (hit == nullptr) {
            // The first touch that misses the buttons starts the drag where it lands. No direction
            // is pressed until it moves beyond the dead zone.
            if (dpad_mode_ == DpadMode::drag && !drag_pointer_) {
                drag_pointer_ = id;
                drag_origin_ = {x, y};
            }
            return;
        }
    }
    // A pointer that was already down keeps its old button pressed.
    pointers_.insert_or_assign(id, hit->name);
    press_button(hit->name);
}

void VirtualGamepad::pointer_move(PointerId id, float x, float y) {
    if (!visible_) return;
    // An empty optional equals no id, so this matches only while a pointer owns the joystick.
    if (joystick_pointer_ == id) {
        update_joystick(x, y);
        return;
    }
    if (drag_pointer_ == id) {
        update_directions(drag_dirs_, x - drag_origin_[0], y - drag_origin_[1],
                          kDragDeadZone * smaller_side());
        return;
    }
    const auto held = pointers_.find(id);
    // Only a pointer that holds a button is followed. One that slides off into empty space is
    // forgotten, and sliding back on does not press again.
    if (held == pointers_.end()) return;
    const PadButton* hit = hit_test(x, y);
    if (hit != nullptr && hit->name == held->second) return;
    // Taken out before the erase, which invalidates `held`. The old button is released before the
    // new one is pressed.
    const std::string_view old = held->second;
    pointers_.erase(held);
    release_button(old);
    if (hit != nullptr) {
        pointers_.insert_or_assign(id, hit->name);
        press_button(hit->name);
    }
}

// The joystick and drag owners are checked first because they are not kept in `pointers_`.
void VirtualGamepad::pointer_up(PointerId id) {
    if (!visible_) return;
    if (joystick_pointer_ == id) {
        release_joystick();
        return;
    }
    if (drag_pointer_ == id) {
        release_drag();
        return;
    }
    const auto held = pointers_.find(id);
    if (held == pointers_.end()) return;
    const std::string_view button = held->second;
    pointers_.erase(held);
    release_button(button);
}

}  // namespace velto::gfx
