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

void dispatch_room_events(Interpreter& interpreter) {
    NetState* net = interpreter.net_state();
    const std::optional<std::uint8_t> local = interpreter.player_slot();
    if (net == nullptr || !local) return;
    for (const NetPlayerEvent& event : net->take_player_events(*local)) {
        if (const auto* host = std::get_if<net_event::HostChanged>(&event)) {
            if (host->new_host != *local) continue;
            for (const auto& [as_name, routine] : net->host_routine_list())
                (void)call_sub_by_name(interpreter, routine, {});
            continue;
        }
        const bool joined = std::holds_alternative<net_event::Joined>(event);
        const std::uint8_t slot = joined ? std::get<net_event::Joined>(event).slot
                                         : std::get<net_event::Left>(event).slot;
        Value player;
        if (std::optional<NetPlayer> known = net->player(slot)) {
            player = known->to_object();
        } else {
            Object bare = Object::make();
            bare.insert("SLOT", Value::from_int(slot));
            if (!joined)
                bare.insert("NAME$", Value::from_text(std::get<net_event::Left>(event).name));
            player = Value::from_object(std::move(bare));
        }
        player.as_object().insert("JOINED", Value::from_int(joined ? 1 : 0));
        const Value args[] = {player};
        // A routine that is not defined, or does not take exactly the player, is skipped.
        for (const auto& [routine, as_name] : net->player_routines("join")) {
            const std::shared_ptr<const Callable> sub = interpreter.functions().get(routine);
            if (sub && !sub->is_builtin && sub->params.size() == 1)
                run_routine(interpreter, *sub, args, true, nullptr);
        }
    }
}

void execute(const ast::StopHost& statement, const ast::Statement&, Interpreter& interpreter) {
    if (NetState* net = interpreter.net_state()) net->stop_host_routine(statement.id);
}

}  // namespace velto::core
