// The layer and map statements: CREATE LAYER, CREATE MAP, SET LAYER, SET SCROLL, SET CURSOR
// and RESET LAYERS.
//
// Not built yet, SET CURSOR apart: each handler reports that its statement is not available, as
// every statement without its engine behind it does; the issue that builds a statement replaces
// its handler.
#include "veltocore/eval/execute.hpp"
#include "veltocore/statements/graphics_args.hpp"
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

// SET CURSOR image [, x, y]: the image name as written; SET CURSOR OFF gives no image, the
// system cursor.
void execute(const ast::SetCursor& statement, const ast::Statement&, Interpreter& interpreter) {
    gfxproto::SetCursor command;
    if (statement.image) command.texture = text_operand(*statement.image, interpreter);
    if (statement.hotspot_x)
        command.hotspot_x = narrow_signed(evaluate_expression(*statement.hotspot_x, interpreter));
    if (statement.hotspot_y)
        command.hotspot_y = narrow_signed(evaluate_expression(*statement.hotspot_y, interpreter));
    send_state(interpreter, std::move(command), "SET CURSOR");
}

void execute(const ast::ResetLayers&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
