// The multiplayer statements: the registrations CALL HOST and CALL PLAYER and their STOP
// statements, over the network state of a multiplayer run. VELTONET and SYNC do nothing when
// they run (handlers.hpp).
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

void report_net_error(std::string_view keyword, std::optional<std::string> error,
                      Interpreter& interpreter) {
    if (error) interpreter.report_runtime_error(keyword, *error);
}

}  // namespace

std::optional<std::string> exec_call_host(const ast::CallHost& statement,
                                          Interpreter& interpreter) {
    NetState* net = interpreter.net_state();
    if (!net) return "CALL HOST requires multiplayer mode";
    net->register_host_routine(statement.id, statement.routine.text());
    return std::nullopt;
}

std::optional<std::string> exec_call_player(const ast::CallPlayer& statement,
                                            Interpreter& interpreter) {
    NetState* net = interpreter.net_state();
    if (!net) return "CALL PLAYER requires multiplayer mode";
    net->register_player_routine("join", statement.routine.text(), statement.id);
    return std::nullopt;
}

void execute(const ast::CallPlayer& statement, const ast::Statement&, Interpreter& interpreter) {
    report_net_error("CALL PLAYER", exec_call_player(statement, interpreter), interpreter);
}

void execute(const ast::CallHost& statement, const ast::Statement&, Interpreter& interpreter) {
    report_net_error("CALL HOST", exec_call_host(statement, interpreter), interpreter);
}

void execute(const ast::StopPlayer& statement, const ast::Statement&, Interpreter& interpreter) {
    if (NetState* net = interpreter.net_state()) net->stop_player_routine("join", statement.id);
}

void execute(const ast::StopHost& statement, const ast::Statement&, Interpreter& interpreter) {
    if (NetState* net = interpreter.net_state()) net->stop_host_routine(statement.id);
}

}  // namespace velto::core
