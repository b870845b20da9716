// The shader statements: a SHADER definition and SET SPRITE SHADER.
//
// Not built yet: each handler reports that its statement is not available, as every statement
// without its engine behind it does; the issue that builds a statement replaces its handler.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

void execute(const ast::ShaderDef&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetSpriteShader&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
