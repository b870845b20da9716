// The multiplayer statements: the registrations CALL HOST and CALL PLAYER and their STOP
// statements, over the network state of a multiplayer run, and the serving of those routines.
// VELTONET and SYNC do nothing when they run (handlers.hpp).
//
// The room's events are served by the runtime tick once SCREEN has started it; until then (a
// terminal run never starts it) a thread of their own serves them, started by the first
// registration, so the events since the run began reach the routines then, in order. Each serves
// in the run's turn, as every context runs BASIC, and holds the NetState's dispatch lock
// meanwhile, so that a routine that waits (and so lets others have the turn) never has another
// room routine run beside it.
#include "veltobase/log.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

void report_net_error(std::string_view keyword, std::optional<std::string> error,
                      Interpreter& interpreter) {
    if (error) interpreter.report_runtime_error(keyword, *error);
}

// Serves the room's events every tick interval until the run stops or the slot's runtime tick
// runs (it serves them from then on).
void room_dispatch_main(std::shared_ptr<Interpreter>& context, std::uint8_t slot) {
    Interpreter& c = *context;
    c.set_thread_label("room:" + std::to_string(slot));
    const std::shared_ptr<PatternRuntime> runtime = c.shared().patterns;
    const double interval_ms = static_cast<double>(PatternRuntime::kTickIntervalMicros) / 1000.0;
    const std::shared_ptr<SharedComponents> shared = c.shared_handle();
    const std::function<bool()> running = [&] { return !c.must_stop(); };
    try {
        while (running() && !runtime->slot_tick_running(slot)) {
            {
                const TurnTaking::Held turn(shared->turns, &running);
                if (!turn) break;
                dispatch_room_events(c);
            }
            if (c.sleep_unless_stopped(interval_ms)) break;
        }
    } catch (const std::exception& failure) {
        log::warning("[VeltoCore]",
                     std::string("Serving the room's events failed: ") + failure.what());
    }
    // What the context holds of the run's values goes in a turn as well.
    const TurnTaking::Held last(shared->turns, nullptr);
    c.registry().remove_thread_stack(VariableRegistry::current_thread_id());
    context.reset();
}

void start_room_dispatch(Interpreter& interpreter, NetState& net) {
    const std::optional<std::uint8_t> slot = interpreter.player_slot();
    if (!slot || !net.begin_room_dispatch()) return;
    Status started = interpreter.schedule().procedures.spawn(
        [context = interpreter.fork_helper_context(), slot = *slot]() mutable {
            room_dispatch_main(context, slot);
        });
    if (!started)
        log::warning("[VeltoCore]", "The room's events cannot be served: " + started.error());
}

}  // namespace

std::optional<std::string> exec_call_host(const ast::CallHost& statement,
                                          Interpreter& interpreter) {
    NetState* net = interpreter.net_state();
    if (!net) return "CALL HOST requires multiplayer mode";
    net->register_host_routine(statement.id, statement.routine.text());
    start_room_dispatch(interpreter, *net);
    return std::nullopt;
}

std::optional<std::string> exec_call_player(const ast::CallPlayer& statement,
                                            Interpreter& interpreter) {
    NetState* net = interpreter.net_state();
    if (!net) return "CALL PLAYER requires multiplayer mode";
    net->register_player_routine("join", statement.routine.text(), statement.id);
    start_room_dispatch(interpreter, *net);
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
    // The other thread that serves the room may be in a routine that waits for the turn: the
    // wait for the lock leaves the turn to it.
    std::unique_lock<std::mutex> serving = net->try_hold_dispatch();
    if (!serving.owns_lock()) {
        const TurnTaking::Away away(interpreter.shared().turns);
        serving.lock();
    }
    bool hosted = false;
    for (const NetPlayerEvent& event : net->take_player_events(*local)) {
        if (const auto* host = std::get_if<net_event::HostChanged>(&event)) {
            // The host role is this player's when the server (or, after a leave, the local
            // election) names it and nothing has named another since: a superseded election
            // runs nothing, and the routines run once however often the name came.
            if (host->new_host != *local || hosted || net->host_slot() != *local) continue;
            hosted = true;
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
