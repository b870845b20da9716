// How each engine event changes the input state; kinds that carry no input change nothing.
#include <cmath>
#include <type_traits>
#include <variant>

#include "veltocore/input/input_state.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::core {
namespace {

// fps x 10 as a 32-bit count: below 0 or NaN gives 0, too large the largest count.
std::uint32_t fps_tenths(float fps) {
    // The product is exact in double, and the final cast cuts rather than rounds: 59.97 fps
    // becomes 599.
    const double tenths = static_cast<double>(fps) * 10.0;
    // Written as a negated comparison because NaN fails every comparison: `tenths <= 0` would let
    // it through to the cast, which is undefined for NaN.
    if (!(tenths > 0)) return 0;
    // 4294967295 is the largest 32-bit count. Casting a larger double is undefined, so big values
    // and infinity must end here.
    if (tenths >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(tenths);
}

}  // namespace

void InputState::apply_input_event(const gfxproto::GfxEvent& event) {
    namespace ev = gfxproto::event;
    // The generic lambda is compiled once for each event kind, and `if constexpr` drops the
    // branches of the other kinds, so `e.key` need only exist where it is used. The chain has no
    // final else: a kind not listed compiles and does nothing.
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ev::Ready>) {
                // A Ready event lacking either number leaves the stored size as it was.
                if (e.width && e.height) set_screen_size(*e.width, *e.height);
            } else if constexpr (std::is_same_v<E, ev::KeyDown>) {
                key_down(e.key);
            } else if constexpr (std::is_same_v<E, ev::KeyUp>) {
                key_up(e.key);
            } else if constexpr (std::is_same_v<E, ev::MouseMove>) {
                set_mouse_position(e.x, e.y);
            } else if constexpr (std::is_same_v<E, ev::MouseDown>) {
                // The atomic OR sets one bit and keeps the other buttons. Numbers wrap at 8, so
                // button 9 shares bit 1 with button 1.
                buttons_.fetch_or(static_cast<std::uint8_t>(1u << (e.button % 8)),
                                  std::memory_order_relaxed);
                // Button 0 alone starts a press, and its position becomes the origin that drags
                // and taps are measured from.
                if (e.button == 0) begin_press(e.x, e.y);
            } else if constexpr (std::is_same_v<E, ev::MouseUp>) {
                buttons_.fetch_and(static_cast<std::uint8_t>(~(1u << (e.button % 8))),
                                   std::memory_order_relaxed);
                if (e.button == 0) end_press();
            } else if constexpr (std::is_same_v<E, ev::TypingStarted>) {
                set_typing(true);
            } else if constexpr (std::is_same_v<E, ev::TypingFinished>) {
                set_typing(false);
            } else if constexpr (std::is_same_v<E, ev::TransitionStarted>) {
                set_layer_transition(e.layer, e.effect);
            } else if constexpr (std::is_same_v<E, ev::TransitionFinished>) {
                // No name makes the setter remove the layer's entry.
                set_layer_transition(e.layer, std::nullopt);
            } else if constexpr (std::is_same_v<E, ev::FpsUpdate>) {
                set_fps_gauge(fps_tenths(e.fps));
            } else if constexpr (std::is_same_v<E, ev::GamepadConnected>) {
                set_gamepad_connected(true);
            } else if constexpr (std::is_same_v<E, ev::GamepadDisconnected>) {
                set_gamepad_connected(false);
            } else if constexpr (std::is_same_v<E, ev::GamepadAxis>) {
                set_gamepad_axis(e.axis, e.value);
            } else if constexpr (std::is_same_v<E, ev::GamepadButton>) {
                set_gamepad_button(e.button, e.pressed);
            }
        },
        event.as_variant());
}

}  // namespace velto::core
