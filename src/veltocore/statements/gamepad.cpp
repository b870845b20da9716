// The gamepad statements: the virtual gamepad on screen, its buttons and d-pad, and physical
// gamepads. Each sends one command to the engine, which keeps the gamepad's state; names are
// upper-cased and not checked here, positions and alpha clamped to 0..1.
#include <algorithm>
#include <cmath>

#include "veltobase/unicode_case.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/statements/graphics_args.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

// Buttons, keys and images all pass through here, so jump and Jump both reach the engine as JUMP.
std::string name_operand(const ast::Expr& operand, Interpreter& interpreter) {
    return unicode::to_upper(text_operand(operand, interpreter));
}

// A number clamped to 0..1 as a 32-bit float; NaN stays NaN.
float unit_operand(const ast::Expr& operand, Interpreter& interpreter) {
    const double value = evaluate_expression(operand, interpreter).to_f64();
    // NaN is kept away from std::clamp, which relies on ordered comparisons. The clamp runs on the
    // double, before the narrowing, so a huge number becomes 1 rather than overflowing the float:
    // 1.7 gives 1, -0.2 gives 0 and 0.25 passes unchanged.
    return std::isnan(value) ? static_cast<float>(value)
                             : static_cast<float>(std::clamp(value, 0.0, 1.0));
}

}  // namespace

void execute(const ast::GamepadOn&, const ast::Statement&, Interpreter& interpreter) {
    // The flag is sent whatever was sent before, since nothing is remembered here: a second
    // GAMEPAD ON simply sends the command again.
    send_state(interpreter, gfxproto::VirtualGamepadVisible{true}, "GAMEPAD ON");
}

void execute(const ast::GamepadOff&, const ast::Statement&, Interpreter& interpreter) {
    send_state(interpreter, gfxproto::VirtualGamepadVisible{false}, "GAMEPAD OFF");
}

void execute(const ast::GamepadMap& statement, const ast::Statement&, Interpreter& interpreter) {
    // Both operands are evaluated into locals, the button first, and then moved into the command,
    // so neither string may be used after the send.
    std::string button = name_operand(statement.button, interpreter);
    std::string key = name_operand(statement.key, interpreter);
    send_state(interpreter, gfxproto::GamepadMapButton{std::move(button), std::move(key)},
               "GAMEPAD MAP");
}

void execute(const ast::GamepadSetImage& statement, const ast::Statement&,
             Interpreter& interpreter) {
    std::string button = name_operand(statement.button, interpreter);
    // The image name is upper-cased like the button's, so whatever looks it up must expect LOGO
    // where the program wrote logo.
    std::string image = name_operand(statement.image, interpreter);
    send_state(interpreter, gfxproto::GamepadSetButtonImage{std::move(button), std::move(image)},
               "GAMEPAD SETIMAGE");
}

void execute(const ast::GamepadAlpha& statement, const ast::Statement&, Interpreter& interpreter) {
    // An alpha out of range is no error: 1.5 is sent as 1 and -1 as 0.
    send_state(interpreter, gfxproto::GamepadSetAlpha{unit_operand(statement.alpha, interpreter)},
               "GAMEPAD ALPHA");
}

void execute(const ast::GamepadReset&, const ast::Statement&, Interpreter& interpreter) {
    // The command carries no data, and there is no local copy of the mappings to clear along with
    // it.
    send_state(interpreter, gfxproto::GamepadResetMappings{}, "GAMEPAD RESET");
}

void execute(const ast::GamepadPhysicalOn&, const ast::Statement&, Interpreter& interpreter) {
    // A command of its own, apart from the visibility of the virtual gamepad, so switching one
    // sends nothing about the other.
    send_state(interpreter, gfxproto::PhysicalGamepadEnabled{true}, "GAMEPAD PHYSICAL ON");
}

void execute(const ast::GamepadPhysicalOff&, const ast::Statement&, Interpreter& interpreter) {
    send_state(interpreter, gfxproto::PhysicalGamepadEnabled{false}, "GAMEPAD PHYSICAL OFF");
}

void execute(const ast::GamepadDpadJoystick&, const ast::Statement&, Interpreter& interpreter) {
    // The mode travels as text, so the spelling must match what the receiver compares with. The
    // three modes are written in lower case, unlike the upper-cased button names.
    send_state(interpreter, gfxproto::GamepadDpadMode{"joystick"}, "GAMEPAD DPAD JOYSTICK");
}

void execute(const ast::GamepadDpadButtons&, const ast::Statement&, Interpreter& interpreter) {
    send_state(interpreter, gfxproto::GamepadDpadMode{"buttons"}, "GAMEPAD DPAD BUTTONS");
}

void execute(const ast::GamepadDpadDrag&, const ast::Statement&, Interpreter& interpreter) {
    send_state(interpreter, gfxproto::GamepadDpadMode{"drag"}, "GAMEPAD DPAD DRAG");
}

void execute(const ast::GamepadButton& statement, const ast::Statement&, Interpreter& interpreter) {
    // One handler serves both forms. The flag goes into the command and also picks the label, so
    // the two must stay in step.
    send_state(interpreter,
               gfxproto::GamepadSetButtonEnabled{name_operand(statement.button, interpreter),
                                                 statement.enabled},
               statement.enabled ? "GAMEPAD BUTTON ON" : "GAMEPAD BUTTON OFF");
}

void execute(const ast::GamepadButtonAt& statement, const ast::Statement&,
             Interpreter& interpreter) {
    std::string button = name_operand(statement.button, interpreter);
    // The position is a pair of fractions, not pixels: 0.5 and 1.2 are sent as 0.5 and 1, and a
    // pixel position such as 300 would end up at 1.
    const float x = unit_operand(statement.x, interpreter);
    const float y = unit_operand(statement.y, interpreter);
    send_state(interpreter, gfxproto::GamepadSetButtonPosition{std::move(button), x, y},
               "GAMEPAD BUTTON AT");
}

}  // namespace velto::core
