/*
 * Turns controller input into key presses and releases by comparing states, not by forwarding
 * events. Each poll folds the library's events into one button mask per controller, joins the
 * masks and queues only what differs from the last poll. The left stick has a second comparison,
 * made after the buttons because it depends on what they now hold.
 */
#include "veltogfx/engine/physical_gamepad.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "veltobase/log.hpp"

namespace velto::gfx {
namespace {

constexpr std::string_view kTarget = "veltogfx::physical_gamepad";

// The names of the named buttons, in ControllerButton order.
constexpr std::array<std::string_view, 12> kButtonNames{
    "A", "B", "Y", "X", "LB", "RB", "SELECT", "START", "UP", "DOWN", "LEFT", "RIGHT"};
constexpr std::size_t kNamedButtons = kButtonNames.size();

constexpr std::uint16_t bit(ControllerButton button) {
    // `other` has no bit, so its events leave the masks unchanged. START, at index 7, is 128.
    return button == ControllerButton::other ? 0 : std::uint16_t(1u << unsigned(button));
}

// The directions the left stick gives beyond half way; exactly 0.5 gives none.
std::uint16_t stick_directions(const StickAxes& axes) {
    std::uint16_t dirs = 0;
    if (axes[0] < -0.5f) dirs |= bit(ControllerButton::dpad_left);
    if (axes[0] > 0.5f) dirs |= bit(ControllerButton::dpad_right);
    if (axes[1] > 0.5f) dirs |= bit(ControllerButton::dpad_up);
    if (axes[1] < -0.5f) dirs |= bit(ControllerButton::dpad_down);
    return dirs;
}

// Stands in for a null library, so `library_` can be called without a check. Its start always
// fails, which keeps `context_` false and `poll` away from its events.
class NoControllerLibrary final : public ControllerLibrary {
  public:
    std::string_view name() const override { return "none"; }
    Status create_context() override { return make_error("no controller library in this build"); }
    std::vector<ControllerInfo> controllers() override { return {}; }
    std::optional<ControllerEvent> next_event() override { return std::nullopt; }
    StickAxes axes(std::uint32_t) override { return {}; }
};

}  // namespace

PhysicalGamepad::PhysicalGamepad(std::unique_ptr<ControllerLibrary> library)
    : library_(library ? std::move(library) : std::make_unique<NoControllerLibrary>()) {}

void PhysicalGamepad::set_enabled(bool enabled) {
    enabled_ = enabled;
    // `context_` survives disabling, so a library that has started is not started again.
    if (!enabled || context_) return;
    if (Status started = library_->create_context(); !started) {
        log::warn(kTarget,
                  "Failed to initialize " + std::string(library_->name()) + ": " + started.error());
        // `enabled_` stays true here; with `context_` still false, `poll` runs but sees no
        // controllers.
        return;
    }
    context_ = true;
    for (const ControllerInfo& controller : library_->controllers()) {
        log::info(kTarget, "Gamepad connected: " + controller.name + " (" +
                               (controller.connected ? "connected" : "disconnected") + ")");
    }
}

std::vector<PadKeyEvent> PhysicalGamepad::take_key_events() {
    return std::exchange(key_events_, {});
}

// The button must be a named one, as it indexes the twelve names; the loops in `poll` pass 0 to
// 11.
void PhysicalGamepad::queue_if_mapped(ControllerButton button, bool pressed) {
    if (mappings_.empty()) return;
    if (const std::string* key = mapped_key(mappings_, kButtonNames[std::size_t(button)]))
        key_events_.push_back({*key, pressed});
}

void PhysicalGamepad::button_pressed(ControllerButton button) {
    held_ |= bit(button);
    queue_if_mapped(button, true);
}

void PhysicalGamepad::button_released(ControllerButton button) {
    held_ &= std::uint16_t(~bit(button));
    queue_if_mapped(button, false);
}

void PhysicalGamepad::poll() {
    if (!enabled_) return;
    if (context_) {
        // All waiting events are taken before anything is compared, so a press and release of one
        // button within a single turn cancel out and queue no key.
        while (const std::optional<ControllerEvent> event = library_->next_event()) {
            switch (event->kind) {
                case ControllerEvent::Kind::button_pressed:
                    pad_buttons_[event->id] |= bit(event->button);
                    break;
                case ControllerEvent::Kind::button_released:
                    // A release from a controller with no entry is ignored instead of creating an
                    // empty one.
                    if (const auto pad = pad_buttons_.find(event->id); pad != pad_buttons_.end())
                        pad->second &= std::uint16_t(~bit(event->button));
                    break;
                case ControllerEvent::Kind::disconnected:
                    pad_buttons_.erase(event->id);
                    break;
                case ControllerEvent::Kind::other:
                    break;
            }
        }
    }
    std::uint16_t current = 0;
    // With two controllers holding the same button, the key is released only when the second lets
    // go.
    for (const auto& [id, buttons] : pad_buttons_) current |= buttons;
    // A controller that went away with a button down so releases it here.
    for (std::size_t b = 0; b < kNamedButtons; ++b) {
        // If `held_` is 0b110 and `current` is 0b011, this loop presses bit 0 and the next
        // releases bit 2. Each call updates only its own bit of `held_`.
        if ((current & ~held_) & (1u << b)) button_pressed(ControllerButton(b));
    }
    for (std::size_t b = 0; b < kNamedButtons; ++b) {
        if ((held_ & ~current) & (1u << b)) button_released(ControllerButton(b));
    }

    // Centred unless a connected controller is found, so losing the last one also ends the stick's
    // directions below. The first connected controller supplies the axes.
    axes_ = {};
    if (context_) {
        for (const ControllerInfo& controller : library_->controllers()) {
            if (!controller.connected) continue;
            axes_ = library_->axes(controller.id);
            break;
        }
    }
    // The stick presses directions whose d-pad button is not down, and never changes `held_`.
    const std::uint16_t dirs = stick_directions(axes_);
    const std::uint16_t pressed = dirs & ~stick_dirs_ & ~held_;
    const std::uint16_t released = stick_dirs_ & ~dirs & ~held_;
    for (std::size_t b = 0; b < kNamedButtons; ++b) {
        if (pressed & (1u << b)) queue_if_mapped(ControllerButton(b), true);
    }
    for (std::size_t b = 0; b < kNamedButtons; ++b) {
        if (released & (1u << b)) queue_if_mapped(ControllerButton(b), false);
    }
    // Stored last, since both masks above need the previous turn's directions.
    stick_dirs_ = dirs;
}

}  // namespace velto::gfx
