// The routine statements: SUB and FUNCTION definitions, RETURN and the CALL statements, over the
// call protocol of eval/call.cpp.
#include "veltocore/eval/walker/call.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

// A definition is recorded with the source position of its statement, which only the enclosing
// ast::Statement carries here; the call and RETURN handlers below have no need of it.
void execute(const ast::FunctionDef& statement, const ast::Statement& position,
             Interpreter& interpreter) {
    define_function(statement, position.position, interpreter);
}

void execute(const ast::SubDef& statement, const ast::Statement& position,
             Interpreter& interpreter) {
    define_sub(statement, position.position, interpreter);
}

void execute(const ast::Return& statement, const ast::Statement&, Interpreter& interpreter) {
    execute_return(statement, interpreter);
}

void execute(const ast::CallBasic& statement, const ast::Statement&, Interpreter& interpreter) {
    call_statement(statement.name, statement.args, interpreter);
}

// The routine is chosen at run time: the target's value is turned to text and passed through
// upper_name, so one statement can call different routines on different runs. The result is
// dropped, as a statement has no place for it.
void execute(const ast::CallDeref& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::string name =
        upper_name(evaluate_expression(statement.target, interpreter).display());
    (void)call_routine(name, statement.args, interpreter);
}

}  // namespace velto::core
