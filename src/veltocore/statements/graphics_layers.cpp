// The layer and map statements: CREATE LAYER, CREATE MAP, SET LAYER, SET SCROLL, SET CURSOR
// and RESET LAYERS.
//
// Not built yet: each handler reports that its statement is not available, as every statement
// without its engine behind it does; the issue that builds a statement replaces its handler.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

void execute(const ast::CreateLayer&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::CreateMap&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetLayer&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetScroll&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetCursor&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::ResetLayers&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
