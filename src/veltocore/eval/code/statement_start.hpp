// What every statement does before it runs, on the tree walker and in the compiled code alike:
// its position recorded, and the statement counted against the budget.
#pragma once

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// The start of every statement: its position recorded for errors and listings.
[[gnu::always_inline]] inline void record_position(const ast::Statement& statement,
                                                   Interpreter& interpreter) {
    const ast::SourcePosition& position = statement.position;
    interpreter.set_position(position.line, position.column);
    if (position.file && position.file.get() != interpreter.recorded_file) [[unlikely]]
        interpreter.set_current_file(position.file);
}
// Counts the statement; false (and reported) when the statements since the last yield are
// more than the budget allows and no other context waits meanwhile, and the statement does
// not run.
[[gnu::always_inline]] inline bool count_within_budget(Interpreter& interpreter) {
    if (interpreter.count_statement() > kStatementBudget) [[unlikely]]
        return interpreter.budget_starts_again();
    return true;
}

}  // namespace velto::core
