/*
 * Tests one window event against each handled alternative in turn and copies its payload into the
 * single shared input state.
 */
#include "veltocore/start/host_input.hpp"

#include <cmath>

#include "veltocore/input/input_state.hpp"

namespace velto::core {

void record_input_event(const gfxproto::GfxEvent& event) {
    namespace ev = gfxproto::event;
    InputState& state = input_state();
    if (const auto* ready = std::get_if<ev::Ready>(&event)) {
        // A size is stored only when both axes are present; with one missing, the earlier size
        // stays.
        if (ready->width && ready->height) state.set_screen_size(*ready->width, *ready->height);
    } else if (const auto* key = std::get_if<ev::KeyDown>(&event)) {
        state.set_last_key(key->key);
    } else if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
        state.set_mouse_position(move->x, move->y);
    } else if (std::holds_alternative<ev::TypingStarted>(event)) {
        state.set_typing(true);
    } else if (std::holds_alternative<ev::TypingFinished>(event)) {
        state.set_typing(false);
    } else if (const auto* fps = std::get_if<ev::FpsUpdate>(&event)) {
        // The gauge counts tenths of a frame per second, fraction cut off: 59.96 becomes 599.
        const float tenths = fps->fps * 10.0f;
        // NaN, infinite, zero and negative rates give 0, as NaN and infinity have no defined
        // integer conversion.
        state.set_fps_gauge(std::isfinite(tenths) && tenths > 0
                                ? static_cast<std::uint32_t>(std::fmin(tenths, 4294967295.0f))
                                : 0);
    }
}

}  // namespace velto::core
