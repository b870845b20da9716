/*
 * Binds each read-only name to a small getter, so registration computes nothing and the work
 * happens when a program reads the name. Getters that depend on the running program take the
 * `InterpreterContext`; clock, mouse, key and screen values come from the free functions for local
 * time and input state.
 */
#include "veltocore/builtins/pseudo_variables.hpp"

#include "veltocore/builtins/local_clock.hpp"
#include "veltocore/eval/state/interpreter_context.hpp"
#include "veltocore/eval/state/variable_registry.hpp"
#include "veltocore/graphics/graphics_bus.hpp"
#include "veltocore/input/input_state.hpp"

namespace velto::core {

void register_pseudo_variables(VariableRegistry& registry) {
    // The number comes from the context's own generator, so two uses of RND in one expression draw
    // twice.
    registry.register_context_pseudo_variable(
        "RND", [](InterpreterContext& context) { return Value::from_float(context.random_f64()); });
    registry.register_pseudo_variable("PI", [] { return Value::from_float(3.141592653589793); });
    registry.register_pseudo_variable("TRUE", [] { return Value::from_int(1); });
    registry.register_pseudo_variable("FALSE", [] { return Value::from_int(0); });
    registry.register_pseudo_variable("TIME$", [] { return Value::from_text(time_text()); });
    registry.register_pseudo_variable("DATE$", [] { return Value::from_text(date_text()); });
    // Each read takes the local time anew, so the difference of two reads on either side of
    // midnight is negative.
    registry.register_pseudo_variable(
        "TIMER", [] { return Value::from_float(seconds_since_midnight(local_time_now())); });
    registry.register_context_pseudo_variable("INKEY$", [](InterpreterContext& context) {
        // Keys pressed before any screen exists were not meant for the game.
        if (!context.graphics_bus().is_screen_initialized()) return Value::from_text("");
        return Value::from_text(input_state().last_key());
    });
    // MOUSEX and MOUSEY each ask for the position separately, so the pair is not one snapshot of
    // the mouse.
    registry.register_context_pseudo_variable("MOUSEX", [](InterpreterContext&) {
        return Value::from_int(input_state().mouse_position().x);
    });
    registry.register_context_pseudo_variable("MOUSEY", [](InterpreterContext&) {
        return Value::from_int(input_state().mouse_position().y);
    });
    registry.register_pseudo_variable("SCREENWIDTH",
                                      [] { return Value::from_int(input_state().screen_width()); });
    registry.register_pseudo_variable(
        "SCREENHEIGHT", [] { return Value::from_int(input_state().screen_height()); });
    registry.register_context_pseudo_variable(
        "TYPING", [](InterpreterContext&) { return Value::from_bool(input_state().is_typing()); });
    // The result is a truth value, not text, in spite of the $ in the name.
    registry.register_context_pseudo_variable("INSTATE$", [](InterpreterContext& context) {
        return Value::from_bool(context.state_handler_current());
    });
    // The gauge counts tenths of a frame: 599 reads as 59.9. The divisor is a double so that the
    // fraction survives.
    registry.register_pseudo_variable(
        "FPS", [] { return Value::from_float(input_state().fps_gauge() / 10.0); });
    registry.register_pseudo_variable("VERSION$", [] { return Value::from_text(kPlayerVersion); });
}

}  // namespace velto::core
