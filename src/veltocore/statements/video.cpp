// The video statements: LOADVIDEO, PLAYVIDEO, PAUSEVIDEO, RESUMEVIDEO, STOPVIDEO, SEEKVIDEO
// and WAITVIDEO.
//
// Not built yet: each handler reports that its statement is not available, as every statement
// without its engine behind it does; the issue that builds a statement replaces its handler.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

void execute(const ast::LoadVideo&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::PlayVideo&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::PauseVideo&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::ResumeVideo&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::StopVideo&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SeekVideo&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::WaitVideo&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
