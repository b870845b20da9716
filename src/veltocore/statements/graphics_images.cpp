// The image statements: LOADIMG, NEWIMAGE, AS IMAGE, PUTIMAGE, GETIMAGE, SETIMAGE,
// TEXT TO IMAGE, TO SPRITESHEET and FREE.
//
// Not built yet: each handler reports that its statement is not available, as every statement
// without its engine behind it does; the issue that builds a statement replaces its handler.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

void execute(const ast::LoadImg&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::NewImage&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::AsImage&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::PutImage&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::GetImage&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetImage&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::TextToImage&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::ToSpriteSheet&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::Free& free, const ast::Statement& statement, Interpreter& interpreter) {
    if (free.kind == ast::FreeKind::Wav || free.kind == ast::FreeKind::Mp3) {
        execute_free_sound(free, interpreter);
        return;
    }
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
