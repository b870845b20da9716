// The in-app purchase statements: FOR PURCHASE and PURCHASE NEW, RESTORE, LOGIN and LOGOUT.
//
// Not built yet: each handler reports that its statement is not available, as every statement
// without its engine behind it does; the issue that builds a statement replaces its handler.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

void execute(const ast::ForPurchase&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::PurchaseNew&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::PurchaseRestore&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::PurchaseLogin&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::PurchaseLogout&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
