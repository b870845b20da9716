// The gamepad statements: the virtual gamepad on screen, its buttons and d-pad, and physical
// gamepads.
//
// Not built yet: each handler reports that its statement is not available, as every statement
// without its engine behind it does; the issue that builds a statement replaces its handler.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

void execute(const ast::GamepadOn&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadOff&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadMap&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadSetImage&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadAlpha&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadReset&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadPhysicalOn&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadPhysicalOff&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadDpadJoystick&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadDpadButtons&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadDpadDrag&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadButton&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GamepadButtonAt&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
