// Assignment and the storing statements DIM, REDIM, CONST, ERASE, SWAP, PUSH and QUEUE, over the
// assignment targets of eval/assign.cpp. The run loop carries out most assignments itself
// (eval/walker/execute.cpp); this handler is the general way.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

void execute(const ast::Assignment& statement, const ast::Statement&, Interpreter& interpreter) {
    assign_lvalue(statement.target, evaluate_expression(statement.value, interpreter), interpreter);
}

void execute(const ast::Dim& statement, const ast::Statement&, Interpreter& interpreter) {
    exec_dim(statement.decls, interpreter);
}

void execute(const ast::Redim& statement, const ast::Statement&, Interpreter& interpreter) {
    exec_dim(statement.decls, interpreter);
}

void execute(const ast::Const& statement, const ast::Statement&, Interpreter& interpreter) {
    exec_const(statement, interpreter);
}

void execute(const ast::Erase& statement, const ast::Statement&, Interpreter& interpreter) {
    exec_erase(statement, interpreter);
}

void execute(const ast::Swap& statement, const ast::Statement&, Interpreter& interpreter) {
    exec_swap(statement, interpreter);
}

void execute(const ast::Push& statement, const ast::Statement&, Interpreter& interpreter) {
    exec_push(statement.array, statement.value, interpreter);
}

void execute(const ast::Queue& statement, const ast::Statement&, Interpreter& interpreter) {
    exec_push(statement.array, statement.value, interpreter);
}

}  // namespace velto::core
