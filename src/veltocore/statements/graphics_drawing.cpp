// The screen and drawing statements: SCREEN, SCREEN TEXT, CLS, PSET, PRESET, LINE, CIRCLE,
// POLYGON and the frame brackets BEGIN FRAME / END FRAME.
//
// Not built yet: each handler reports that its statement is not available, as every statement
// without its engine behind it does; the issue that builds a statement replaces its handler.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

void execute(const ast::Screen&, const ast::Statement& statement, Interpreter& interpreter) {
    interpreter.shared().patterns->start_tick_thread(interpreter.fork_context());
    report_not_available(statement, interpreter);
}

void execute(const ast::ScreenText&, const ast::Statement& statement, Interpreter& interpreter) {
    interpreter.shared().patterns->start_tick_thread(interpreter.fork_context());
    report_not_available(statement, interpreter);
}

void execute(const ast::Cls&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::Pset&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::Preset&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::Line&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::Circle&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::Polygon&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::BeginFrame&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::EndFrame&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
