// The input family: keys, mouse and touch, gamepad, typewriter, transitions, device and loaded
// resources, the program's state, and one geometric test. Each reads the process-wide input
// state, the graphics bus's tables or the interpreter once; none waits and none reports.
#include <cmath>

#include "veltobase/unicode_case.hpp"
#include "veltocore/builtins/arg_text.hpp"
#include "veltocore/builtins/builtin_table.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/input/input_state.hpp"

namespace velto::core {
namespace {

// Only the low bits of a number argument count.
std::uint8_t low_byte(const Value& value) {
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value.to_i64()));
}

// A context of a room player reads that slot's keys. The window's own keys are the local
// player's, and every context of a remote run acts for the local slot, so they count too;
// otherwise no key would ever be down in a remote run.
Value keydown_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const ArgText key(args[0]);
    const auto slot = interpreter.player_slot();
    return Value::from_bool((slot && input_state().player_key_down(*slot, key)) ||
                            input_state().is_key_down(key));
}

Value mousedown_fn(Interpreter&, std::vector<Value>&& args) {
    const unsigned bit = args.empty() ? 0u : low_byte(args[0]) & 7u;
    return Value::from_bool((input_state().mouse_buttons() >> bit & 1u) != 0);
}

Value mousex_fn(Interpreter&, std::vector<Value>&&) {
    return Value::from_int(input_state().mouse_position().x);
}

Value mousey_fn(Interpreter&, std::vector<Value>&&) {
    return Value::from_int(input_state().mouse_position().y);
}

Value ismobile_fn(Interpreter& interpreter, std::vector<Value>&&) {
    return Value::from_bool(interpreter.graphics_bus().is_mobile());
}

Value joyconnected_fn(Interpreter&, std::vector<Value>&&) {
    return Value::from_bool(input_state().gamepad_connected());
}

Value joyaxis_fn(Interpreter&, std::vector<Value>&& args) {
    return Value::from_float(input_state().gamepad_axis(low_byte(args[0])));
}

Value joybutton_fn(Interpreter&, std::vector<Value>&& args) {
    return Value::from_bool(input_state().gamepad_button_down(low_byte(args[0]) & 31u));
}

Value tap_fn(Interpreter&, std::vector<Value>&&) {
    return Value::from_bool(input_state().is_tap());
}

Value dragx_fn(Interpreter&, std::vector<Value>&&) {
    return Value::from_float(input_state().drag_x());
}

Value dragy_fn(Interpreter&, std::vector<Value>&&) {
    return Value::from_float(input_state().drag_y());
}

// The pointer while any button is held, -1 otherwise.
template <std::int32_t ScreenPoint::*Axis>
Value touch_fn(Interpreter&, std::vector<Value>&&) {
    if (input_state().mouse_buttons() == 0) return Value::from_int(-1);
    return Value::from_int(input_state().mouse_position().*Axis);
}

// Overlap tests on plain numbers; touching counts for circles and points, not for boxes. A NaN
// anywhere makes the comparisons false.
Value collision_fn(Interpreter&, std::vector<Value>&& args) {
    if (args.empty()) return Value::from_int(0);
    const std::string kind = unicode::to_upper(ArgText(args[0]).view());
    auto n = [&](std::size_t i) { return args[i].to_f64(); };
    if (kind == "CIRCLE" && args.size() >= 7) {
        const double dx = n(4) - n(1);
        const double dy = n(5) - n(2);
        const double reach = n(3) + n(6);
        return Value::from_bool(reach * reach >= dx * dx + dy * dy);
    }
    if (kind == "POINT" && args.size() >= 7) {
        const double px = n(1), py = n(2), rx = n(3), ry = n(4);
        return Value::from_bool(rx <= px && px <= rx + n(5) && ry <= py && py <= ry + n(6));
    }
    if (kind == "BOX" && args.size() >= 9) {
        const double x1 = n(1), y1 = n(2), x2 = n(5), y2 = n(6);
        return Value::from_bool(x2 < x1 + n(3) && x1 < x2 + n(7) && y2 < y1 + n(4) &&
                                y1 < y2 + n(8));
    }
    return Value::from_int(0);
}

// TRANSITION$ and TRANSITION alike: the effect running on a layer, the drawing layer by default.
Value transition_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const std::uint8_t layer = args.empty() ? interpreter.drawing().current_layer() : low_byte(args[0]);
    return Value::from_text(input_state().layer_transition_name(layer));
}

Value typing_fn(Interpreter&, std::vector<Value>&&) {
    return Value::from_bool(input_state().is_typing());
}

Value framecount_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const std::string name = unicode::to_upper(ArgText(args[0]).view());
    return Value::from_int(interpreter.graphics_bus().frame_count(name));
}

// A loaded resource, or else a file of that name.
Value exists_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const ArgText name(args[0]);
    if (interpreter.graphics_bus().resource_exists(unicode::to_upper(name.view())))
        return Value::from_int(1);
    return Value::from_bool(interpreter.file_access().exists(name));
}

Value instate_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const std::string asked = unicode::to_upper(ArgText(args[0]).view());
    const std::optional<std::string> state = interpreter.current_state();
    return Value::from_bool(asked == unicode::to_upper(state ? *state : std::string()));
}

constexpr BuiltinBinding kInputBodies[] = {
    {"KEYDOWN", keydown_fn},
    {"MOUSEDOWN", mousedown_fn},
    {"MOUSEX", mousex_fn},
    {"MOUSEY", mousey_fn},
    {"ISMOBILE", ismobile_fn},
    {"JOYCONNECTED", joyconnected_fn},
    {"JOYAXIS", joyaxis_fn},
    {"JOYBUTTON", joybutton_fn},
    {"TAP", tap_fn},
    {"DRAGX", dragx_fn},
    {"DRAGY", dragy_fn},
    {"TOUCHX", touch_fn<&ScreenPoint::x>},
    {"TOUCHY", touch_fn<&ScreenPoint::y>},
    {"COLLISION", collision_fn},
    {"TRANSITION$", transition_fn},
    {"TRANSITION", transition_fn},
    {"TYPING", typing_fn},
    {"FRAMECOUNT", framecount_fn},
    {"EXISTS", exists_fn},
    {"INSTATE$", instate_fn},
};

}  // namespace

std::span<const BuiltinBinding> input_builtin_bodies() {
    return kInputBodies;
}

}  // namespace velto::core
