// CALL EVENT, CALL TIMER, CALL THREAD, CALL RENDER, the STOP statements, SET STATE and the
// firing of events, with the bodies of the timer, BASIC-thread and event-handler threads. Every
// registered SUB runs the same way: a call frame and a scope of its own, its parameters bound to
// copies of the arguments, and a RETURN that ends only that run.
#include <cmath>

#include "veltobase/log.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/scheduling/timer_pool.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

std::vector<Value> evaluate_all(std::span<const ast::Expr> expressions, Interpreter& interpreter) {
    std::vector<Value> values;
    values.reserve(expressions.size());
    for (const ast::Expr& expression : expressions)
        values.push_back(evaluate_expression(expression, interpreter));
    return values;
}

}  // namespace

void run_routine(Interpreter& context, const Callable& routine, std::span<const Value> args,
                 bool push_frame, const StopFlag* stop) {
    if (push_frame) context.push_call_frame(routine.name);
    context.registry().push_scope();
    std::optional<std::string> saved_namespace = enter_routine_namespace(context, routine.name);
    const std::size_t bound = std::min(routine.params.size(), args.size());
    for (std::size_t i = 0; i < bound; ++i)
        context.registry().declare_local(context.symbol(routine.params[i].name, true),
                                         args[i].clone());
    execute_routine_body(*routine.body, context, stop);
    (void)context.take_return_value();
    context.set_namespace(std::move(saved_namespace));
    context.pop_scope();
    if (push_frame) context.pop_call_frame();
}

namespace {

// What a procedure thread takes with it.
struct RoutineJob {
    std::shared_ptr<Interpreter> context;
    std::shared_ptr<const Callable> routine;
    std::vector<Value> args;
    std::string name;  // event, thread or timer name
    StopFlag stop;
};

// A thread's locals go with it, so short threads do not pile up scope stacks.
void drop_thread_locals(Interpreter& context) {
    context.registry().remove_thread_stack(VariableRegistry::current_thread_id());
}

void run_counted(RoutineJob& job, const StopFlag* stop) {
    job.context->reset_statement_budget();
    run_routine(*job.context, *job.routine, job.args, true, stop);
    job.context->reset_statement_budget();
}

// Runs a BASIC thread's or event handler's routine in the run's turn (turn_taking.hpp), and lets
// go of what the job holds of the run's values in it too. A stop before the turn comes skips
// the routine. The turn is an exclusive one, as the program's is: while it is held no other
// thread reaches the run's variables, so the routine's loops and calls run as compiled code
// and store in place, and the locks are taken only where the run shares its variables with
// threads outside the turns (a debugger, the run's end).
void run_procedure(RoutineJob& job, const std::string& key, std::string_view label) {
    const std::shared_ptr<SharedComponents> shared = job.context->shared_handle();
    const std::function<bool()> running = [&] {
        return !job.stop.is_set() && !shared->stop.load(std::memory_order_acquire);
    };
    TurnTaking::Held turn(shared->turns, &running);
    job.context->set_thread_label(std::string(label) + job.name);
    if (turn && !job.stop.is_set()) run_counted(job, &job.stop);
    shared->schedule.threads.remove(key, job.stop);
    drop_thread_locals(*job.context);
    job.args.clear();
    job.context.reset();
}

void event_handler_main(RoutineJob& job, const std::string& key) {
    run_procedure(job, key, "event:");
}

void call_thread_main(RoutineJob& job) {
    run_procedure(job, job.name, "thread:");
}

// A timer on the run's timer pool: each run of the SUB on the timer's own context, on whichever
// worker takes it; when it ends, it leaves the timer table.
TimerTask timer_task(RoutineJob job, double period_ms, bool repeat) {
    auto shared = std::make_shared<RoutineJob>(std::move(job));
    shared->context->set_thread_label("timer:" + shared->name);
    TimerTask task;
    task.period_ms = period_ms;
    task.repeat = repeat;
    task.stopped = [shared] { return shared->stop.is_set() || shared->context->stop_requested(); };
    task.run = [shared] {
        SharedComponents& run = shared->context->shared();
        const std::function<bool()> running = [&] {
            return !shared->stop.is_set() && !run.stop.load(std::memory_order_acquire);
        };
        if (TurnTaking::Held turn(run.turns, &running); turn) run_counted(*shared, nullptr);
    };
    task.done = [shared] { shared->context->schedule().timers.remove(shared->name, shared->stop); };
    // The workers serve only this run's timers, so any timer's registry will do.
    task.thread_ends = [registry = shared->context->shared_handle()->registry] {
        registry->remove_thread_stack(VariableRegistry::current_thread_id());
    };
    return task;
}

struct Refusal {
    std::string_view native;
    std::string_view native_hint;
    std::string_view missing;
    std::string_view missing_hint;
};

constexpr Refusal kTimerRefusal{
    "CALL TIMER requires a BASIC SUB, not native function: ", "Define the timer callback as a SUB",
    "Undefined SUB for CALL TIMER: ", "Make sure the SUB is defined before CALL TIMER"};
constexpr Refusal kRenderRefusal{
    "CALL RENDER requires a BASIC SUB, not native function: ",
    "Define the render callback as a SUB",
    "Undefined SUB for CALL RENDER: ", "Make sure the SUB is defined before CALL RENDER"};
constexpr Refusal kThreadRefusal{
    "CALL THREAD requires a BASIC SUB, not native function: ",
    "Define the thread entry point as a SUB",
    "Undefined SUB for CALL THREAD: ", "Make sure the SUB is defined before CALL THREAD"};

// The BASIC routine that a scheduling statement names; reported and null when it is missing or
// a builtin.
std::shared_ptr<const Callable> basic_routine(const ast::Name& name, const Refusal& refusal,
                                              Interpreter& interpreter) {
    const Callable* found = lookup_routine(name.view(), interpreter);
    if (!found) {
        interpreter.report_runtime_error("CALL", std::string(refusal.missing) + name.text(),
                                         refusal.missing_hint);
        return nullptr;
    }
    if (found->is_builtin) {
        interpreter.report_runtime_error("CALL", std::string(refusal.native) + name.text(),
                                         refusal.native_hint);
        return nullptr;
    }
    return interpreter.functions().get(found->name);
}

void report_spawn_failure(std::string_view statement, const std::string& why,
                          Interpreter& interpreter) {
    interpreter.report_runtime_error(
        "CALL", std::string(statement) + " could not start its thread: " + why,
        "Fewer threads at once may help: stop the ones you no longer need with STOP THREAD.");
}

// A job for the routine of a CALL TIMER, CALL THREAD or fired event, on a context of its own.
// A BASIC thread and an event handler end at their next statement once stopped, however deep in
// a loop they are; a timer notices its stop before its next run.
RoutineJob routine_job(std::shared_ptr<const Callable> routine, std::vector<Value> args,
                       std::string name, Interpreter& interpreter, bool ends_when_stopped) {
    RoutineJob job{interpreter.fork_context(), std::move(routine), std::move(args), std::move(name),
                   StopFlag(interpreter.shared().wake)};
    if (ends_when_stopped) job.context->end_with(job.stop);
    return job;
}

// Runs `main` on a procedure thread; when none can start, the job leaves `table`, where the
// caller entered it, and `statement` reports the failure.
template <typename Table, typename Main>
void start_job(Table& table, const std::string& name, const StopFlag& stop, Main main,
               std::string_view statement, Interpreter& interpreter) {
    Status started = interpreter.schedule().procedures.spawn(std::move(main));
    if (!started) {
        table.remove(name, stop);
        report_spawn_failure(statement, started.error(), interpreter);
    }
}

// The interval of CALL TIMER in milliseconds. NaN and negative intervals count as 0 and huge
// ones are capped, so every interval is a duration the clock can hold.
double timer_period_ms(const ast::CallTimer& statement, Interpreter& interpreter) {
    const double interval = evaluate_expression(statement.interval, interpreter).to_f64();
    double ms = interval;
    if (statement.unit == ast::TimeUnit::Seconds) ms = interval * 1000.0;
    if (statement.unit == ast::TimeUnit::Minutes) ms = interval * 60'000.0;
    if (!(ms > 0)) return 0;
    return std::min(ms, 1e15);
}

}  // namespace

void execute(const ast::CallEvent& statement, const ast::Statement&, Interpreter& interpreter) {
    const Callable* found = lookup_routine(statement.target.view(), interpreter);
    const std::string handler = found && !found->is_builtin ? found->name : statement.target.text();
    EventTable& events = interpreter.schedule().events;
    if (statement.args.empty())
        events.register_handler(statement.id, handler);
    else
        events.register_with_args(statement.id, handler, evaluate_all(statement.args, interpreter));
    interpreter.track_scene_event(statement.id);
}

void execute(const ast::CallTimer& statement, const ast::Statement&, Interpreter& interpreter) {
    interpreter.reset_statement_budget();
    auto routine = basic_routine(statement.target, kTimerRefusal, interpreter);
    if (!routine) return;
    std::vector<Value> args = evaluate_all(statement.args, interpreter);
    const double period = timer_period_ms(statement, interpreter);
    const bool repeat = !statement.after;
    RoutineJob job =
        routine_job(std::move(routine), std::move(args), statement.id, interpreter, false);
    interpreter.track_scene_timer(statement.id);
    TimerTable& timers = interpreter.schedule().timers;
    timers.replace(statement.id, job.stop);
    const StopFlag stop = job.stop;
    if (Status started = interpreter.schedule().procedures.start_timer(
            timer_task(std::move(job), period, repeat));
        !started) {
        timers.remove(statement.id, stop);
        report_spawn_failure("CALL TIMER", started.error(), interpreter);
    }
}

void execute(const ast::CallThread& statement, const ast::Statement&, Interpreter& interpreter) {
    interpreter.reset_statement_budget();
    auto routine = basic_routine(statement.target, kThreadRefusal, interpreter);
    if (!routine) return;
    std::vector<Value> args = evaluate_all(statement.args, interpreter);
    RoutineJob job =
        routine_job(std::move(routine), std::move(args), statement.id, interpreter, true);
    interpreter.track_scene_thread(statement.id);
    ThreadTable& threads = interpreter.schedule().threads;
    threads.stop(statement.id);
    threads.add(statement.id, job.stop);
    const StopFlag stop = job.stop;
    start_job(
        threads, statement.id, stop, [job = std::move(job)]() mutable { call_thread_main(job); },
        "CALL THREAD", interpreter);
}

void execute(const ast::CallRender& statement, const ast::Statement&, Interpreter& interpreter) {
    interpreter.reset_statement_budget();
    auto routine = basic_routine(statement.target, kRenderRefusal, interpreter);
    if (!routine) return;
    interpreter.schedule().render_hooks.register_hook(statement.id, routine->name,
                                                      evaluate_all(statement.args, interpreter));
    interpreter.track_scene_render_hook(statement.id);
}

void execute(const ast::StopTimer& statement, const ast::Statement&, Interpreter& interpreter) {
    TimerTable& timers = interpreter.schedule().timers;
    if (statement.id)
        (void)timers.stop(*statement.id);
    else
        timers.stop_all();
}

void execute(const ast::StopThread& statement, const ast::Statement&, Interpreter& interpreter) {
    ThreadTable& threads = interpreter.schedule().threads;
    if (statement.id)
        threads.stop(*statement.id);
    else
        threads.stop_all();
}

void execute(const ast::StopRender& statement, const ast::Statement&, Interpreter& interpreter) {
    RenderHooks& hooks = interpreter.schedule().render_hooks;
    if (statement.id)
        (void)hooks.remove(*statement.id);
    else
        hooks.clear();
}

void execute(const ast::Event& statement, const ast::Statement&, Interpreter& interpreter) {
    fire_event(interpreter, statement.name, {});
}

void execute(const ast::SetState& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::string name =
        upper_name(evaluate_expression(statement.state, interpreter).display());
    const std::shared_ptr<const Callable> routine = interpreter.functions().get(name);
    if (!routine) {
        interpreter.report_runtime_error("SET STATE",
                                         "No SUB named '" + name + "' found for SET STATE",
                                         "Define a SUB with the state name before using SET STATE");
        return;
    }
    if (routine->is_builtin) {
        interpreter.report_runtime_error(
            "SET STATE", "SET STATE requires a BASIC SUB, not native function: '" + name + "'",
            "Define the state handler as a SUB");
        return;
    }
    interpreter.set_current_state(name);
    interpreter.push_running_state(name);
    // A state handler that sets another state nests on this thread's stack.
    if (interpreter.enter_call()) {
        run_routine(interpreter, *routine, {}, false, nullptr);
        interpreter.leave_call();
    }
    (void)interpreter.pop_running_state();
}

void fire_event(Interpreter& interpreter, std::string_view event, std::span<const Value> args) {
    EventTable& events = interpreter.schedule().events;
    events.record_fire(event);
    std::optional<EventHandler> handler = events.get_handler(event);
    if (!handler) return;
    std::vector<Value> values = handler->uses_fire_arguments
                                    ? std::vector<Value>(args.begin(), args.end())
                                    : std::move(handler->args);
    const std::shared_ptr<const Callable> routine = interpreter.functions().get(handler->routine);
    if (!routine) {
        interpreter.report_runtime_error(
            "EVENT",
            "No SUB named '" + handler->routine + "' found for event '" + std::string(event) + "'",
            "Define the SUB before registering it as an event handler");
        return;
    }
    if (routine->is_builtin) {
        interpreter.report_runtime_error(
            "EVENT",
            "Event handler '" + handler->routine + "' must be a SUB, not a native function",
            "Define a SUB to handle this event");
        return;
    }
    if (routine->params.size() != values.size()) {
        if (handler->uses_fire_arguments && routine->params.empty())
            interpreter.report_runtime_error(
                "BEVENT",
                "BEVENT passes the sprite ID to '" + handler->routine +
                    "', but it takes no parameters",
                "BEVENT automatically passes the sprite ID as an argument. Define your handler "
                "as: SUB " +
                    handler->routine + "(spriteId)");
        else
            interpreter.report_argument_count_error(handler->routine, routine->params.size(),
                                                    values.size(), routine->params);
        return;
    }
    const std::string key = ThreadTable::event_key(event);
    RoutineJob job = routine_job(routine, std::move(values), std::string(event), interpreter, true);
    ThreadTable& threads = interpreter.schedule().threads;
    threads.add(key, job.stop);
    const StopFlag stop = job.stop;
    const bool queued = interpreter.schedule().procedures.queue_handler(
        [job = std::move(job), key]() mutable { event_handler_main(job, key); });
    if (!queued) {
        threads.remove(key, stop);
        velto::log::warning("[VeltoCore]", "Too many event handlers are waiting; the firing of '" +
                                               std::string(event) + "' was dropped");
    }
}

bool call_sub_by_name(Interpreter& interpreter, std::string_view name,
                      std::span<const Value> args) {
    const std::shared_ptr<const Callable> routine = interpreter.functions().get(name);
    if (!routine || routine->is_builtin) return false;
    run_routine(interpreter, *routine, args, true, nullptr);
    return true;
}

void fire_event_inline(Interpreter& interpreter, std::string_view event,
                       std::span<const Value> args) {
    EventTable& events = interpreter.schedule().events;
    events.record_fire(event);
    std::optional<EventHandler> handler = events.get_handler(event);
    if (!handler) return;
    std::vector<Value> values = handler->uses_fire_arguments
                                    ? std::vector<Value>(args.begin(), args.end())
                                    : std::move(handler->args);
    const std::shared_ptr<const Callable> routine = interpreter.functions().get(handler->routine);
    if (!routine || routine->is_builtin || routine->params.size() != values.size()) return;
    run_routine(interpreter, *routine, values, true, nullptr);
}

}  // namespace velto::core
