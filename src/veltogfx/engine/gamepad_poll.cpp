// The gamepads' part of the engine's input turn: their key changes become KeyDown and KeyUp
// events (with no scancode or modifiers, and outside the window's held-key bookkeeping), and
// the physical sticks become GamepadAxis events while controllers are enabled.
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {
namespace {

namespace ev = gfxproto::event;

void queue_keys(GfxEngine& engine, std::vector<PadKeyEvent> keys) {
    for (PadKeyEvent& key : keys) {
        if (key.pressed) {
            engine.queue_event(ev::KeyDown{std::move(key.key), 0, 0});
        } else {
            engine.queue_event(ev::KeyUp{std::move(key.key), 0, 0});
        }
    }
}

}  // namespace

void GfxEngine::poll_virtual_gamepad() {
    queue_keys(*this, virtual_gamepad_.take_key_events());
}

// Four axis events at every poll while enabled, changed or not.
void GfxEngine::poll_physical_gamepad() {
    physical_gamepad_.poll();
    queue_keys(*this, physical_gamepad_.take_key_events());
    if (!physical_gamepad_.enabled()) return;
    const StickAxes& axes = physical_gamepad_.axes();
    for (std::uint8_t axis = 0; axis < axes.size(); ++axis)
        queue_event(ev::GamepadAxis{0, axis, axes[axis]});
}

}  // namespace velto::gfx
