// The text and colour statements of the window: COLOR, LOCATE, WINDOW, GPRINT, LOADFONT,
// SETFONT, FONT RESET and PALETTE.
//
// Not built yet: each handler reports that its statement is not available, as every statement
// without its engine behind it does; the issue that builds a statement replaces its handler.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

void execute(const ast::GfxColor&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GfxLocate&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GfxWindow&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GfxPrint&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::LoadFont&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetFont&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::FontReset&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::Palette&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
