// Statement execution: the run loop, the block runners with their GOTO handling, the
// per-statement checks, and the dispatch over every statement kind to its handler in
// statements/.
#include <new>

#include "veltobase/log.hpp"
#include "veltocore/debug/debugger.hpp"
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/loop_passes.hpp"
#include "veltocore/eval/code/number_program.hpp"
#include "veltocore/eval/walker/call.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/shader/shader_compiler.hpp"
#include "veltocore/eval/walker/text_slice.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

// The index of the label statement of that name directly in the list; the later one wins.
// Only a pending GOTO asks, so blocks without jumps never pay for a label table.
std::optional<std::size_t> find_label(const ast::Block& block, const ast::Name& label) {
    std::optional<std::size_t> found;
    const std::size_t hash = label.hash();
    for (std::size_t i = 0; i < block.size(); ++i)
        if (const auto* mark = block[i].kind.get_if<ast::Label>())
            if (mark->name.hash() == hash && mark->name.view() == label.view()) found = i;
    return found;
}

[[gnu::cold, gnu::noinline]] void report_unknown_label(Interpreter& interpreter,
                                                       const ast::Name& label) {
    interpreter.report_runtime_error(
        "GOTO", "GOTO target '" + label.text() + "' not found in current scope",
        "Labels must be defined in the same function or main program block");
}

enum class BlockEnd { Report, PassOutward };

// `checked`: the caller has just seen that neither a stop nor the end is pending; `plain`: that
// nothing unusual was (so there is no debugger to ask either).
template <bool checked = false>
[[gnu::always_inline]] inline void run_statement(const ast::Statement& statement,
                                                 Interpreter& interpreter, bool plain = false);

// After a statement left a GOTO pending: the index of its label in this block, or nothing when
// the block ends here (the label is elsewhere, or unknown and reported).
[[gnu::noinline]] std::optional<std::size_t> follow_goto(const ast::Block& block,
                                                         Interpreter& interpreter,
                                                         BlockEnd unknown_label) {
    const ast::Name& label = *interpreter.pending_label();
    if (const std::optional<std::size_t> target = find_label(block, label)) {
        interpreter.clear_pending_goto();
        return target;
    }
    if (unknown_label == BlockEnd::Report) {
        report_unknown_label(interpreter, label);
        interpreter.clear_pending_goto();
    }
    return std::nullopt;
}

// What the next assignment's value reads first: its compiled program (a pair in the node itself
// needs nothing more), the operands when it has none, a call's arguments.
[[gnu::always_inline]] inline void prefetch_value(const ast::Expr& value) {
    if (const auto* binary = std::get_if<ast::Binary>(&value.node)) {
        const ast::EvalCache::Entry* code = binary->cache.get();
        if (code == ast::EvalCache::inline_data_entry()) return;
        if (code && code != ast::EvalCache::nothing() && code != ast::EvalCache::being_written()) {
            __builtin_prefetch(code);
            __builtin_prefetch(reinterpret_cast<const char*>(code) + 64);
            return;
        }
        __builtin_prefetch(&*binary->left);
        __builtin_prefetch(&*binary->right);
    } else if (const auto* call = std::get_if<ast::Call>(&value.node)) {
        __builtin_prefetch(call->args.data());
    }
}

// Asks the processor for what the next assignments will read while this statement runs: the
// record of the one after next, and what the value of the next reads. A long body that runs
// once in a while is never in the cache, and the tree's pieces are spread over the heap.
[[gnu::always_inline]] inline void prefetch_ahead(const ast::Statement* statements, std::size_t i,
                                                  std::size_t n) {
    if (i + 2 < n) {
        if (const auto* later = statements[i + 2].kind.get_if<ast::Assignment>())
            __builtin_prefetch(later);
    }
    if (i + 1 < n) {
        if (const auto* next = statements[i + 1].kind.get_if<ast::Assignment>())
            prefetch_value(next->value);
    }
}

[[gnu::always_inline]] inline void run_block(const ast::Block& block, Interpreter& interpreter,
                                             BlockEnd unknown_label, const StopFlag* stop = nullptr,
                                             std::size_t first = 0) {
    const ast::Statement* const statements = block.data();
    const std::size_t n = block.size();
    std::size_t i = first;
    while (i < n) {
        if (stop && stop->is_set()) [[unlikely]]
            return;
        const bool plain = interpreter.plain_statement_start();
        if (!plain) [[unlikely]] {
            interpreter.settle_unusual();
            if (interpreter.should_stop_block() || !interpreter.wait_while_paused()) return;
        }
        prefetch_ahead(statements, i, n);
        run_statement<true>(statements[i], interpreter, plain);
        if (interpreter.has_pending_goto()) [[unlikely]] {
            const std::optional<std::size_t> target =
                follow_goto(block, interpreter, unknown_label);
            if (!target) return;
            i = *target;
            continue;
        }
        ++i;
    }
}

// Every kind has a handler: a kind added to VELTO_STATEMENT_KINDS without one stops the build
// here, with its name.
#define VELTO_CHECK_HANDLER(number, Record)                                                      \
    static_assert(                                                                               \
        requires(const ast::Record& record, const ast::Statement& s, Interpreter& interpreter) { \
            execute(record, s, interpreter);                                                     \
        },                                                                                       \
        "statement kind " #Record " has no execute handler in statements/handlers.hpp");
VELTO_STATEMENT_KINDS(VELTO_CHECK_HANDLER)
#undef VELTO_CHECK_HANDLER

// Every kind to its handler (statements/handlers.hpp), generated from the kind list. There is no
// default: a kind without a handler does not compile.
[[gnu::noinline]] void dispatch(const ast::Statement& statement, Interpreter& interpreter) {
#define VELTO_DISPATCH_CASE(number, Record)                                 \
    case ast::Kind::Record:                                                 \
        execute(statement.kind.get<ast::Record>(), statement, interpreter); \
        return;
    switch (statement.kind_number()) { VELTO_STATEMENT_KINDS(VELTO_DISPATCH_CASE) }
#undef VELTO_DISPATCH_CASE
    __builtin_unreachable();
}

}  // namespace

void report_value_limit(Interpreter& interpreter, std::string_view message) {
    interpreter.report_runtime_error("", message,
                                     "Work with smaller pieces: very large texts and arrays "
                                     "do not fit in memory.");
}

void report_not_available(const ast::Statement& statement, Interpreter& interpreter) {
    const std::string_view name = ast::kind_name(statement);
    interpreter.report_runtime_error(
        name, "internal error: the " + std::string(name) + " statement is not available yet");
}

void execute_block(const ast::Block& block, Interpreter& interpreter) {
    run_block(block, interpreter, BlockEnd::Report);
}

void execute_routine_body(const ast::Block& block, Interpreter& interpreter, const StopFlag* stop) {
    run_block(block, interpreter, BlockEnd::Report, stop);
}

void execute_nested_block(const ast::Block& block, Interpreter& interpreter) {
    run_block(block, interpreter, BlockEnd::PassOutward);
}

void execute_nested_block_from(const ast::Block& block, Interpreter& interpreter,
                               std::size_t first) {
    run_block(block, interpreter, BlockEnd::PassOutward, nullptr, first);
}

void resume_block(const ast::Block& block, Interpreter& interpreter, std::size_t next,
                  bool outermost) {
    const BlockEnd unknown_label = outermost ? BlockEnd::Report : BlockEnd::PassOutward;
    if (interpreter.has_pending_goto()) {
        const std::optional<std::size_t> target = follow_goto(block, interpreter, unknown_label);
        if (!target) return;
        next = *target;
    }
    run_block(block, interpreter, unknown_label, nullptr, next);
}

void run_for_passes(const ast::For& loop, Interpreter& interpreter, std::int32_t binding,
                    double value, double end, double step) {
    VariableRegistry& registry = interpreter.registry();
    const ast::Block& body = loop.body;
    // The register code runs while nothing unusual is going on; the tree walker otherwise (see
    // PassTaker).
    PassTaker taker;
    BodyCode::Frame frame;
    if (body_code_enabled(interpreter) && !interpreter.anything_unusual() &&
        !interpreter.shared().trace) {
        if (const BodyCode* made = BodyCode::of(loop, interpreter))
            taker.start(*made, interpreter, frame);
    }
    // After the first pass, pass_ends (which takes in a stop, the end and EXIT FOR) has said
    // whether to go on.
    if (interpreter.must_stop() || interpreter.loop_exit_requested()) return;
    for (;;) {
        if ((step < 0 && value < end) || (step >= 0 && value > end)) break;
        // A plain pass of the code cannot have ended the loop; a stop or an end from elsewhere
        // raises the unusual flag.
        const BodyCode* code = taker.before_pass(interpreter, frame);
        if (code) [[likely]] {
            BodyCode::Stepping stepping{&registry.local_at(binding), value, end, step,
                                        false, false, binding};
            if (!code->run_passes(interpreter, frame, stepping)) {
                taker.handed_over();
                code = nullptr;
            } else if (stepping.stepped) {
                if (stepping.ended) break;
                value = stepping.value;
                continue;
            }
        } else {
            run_block(body, interpreter, BlockEnd::PassOutward);
            taker.walker_ran();
        }
        if ((!code || !frame.plain || interpreter.anything_unusual()) && interpreter.pass_ends())
            break;
        // The body may have set the variable to anything.
        Value& current = registry.local_at(binding);
        value = current.to_f64() + step;
        // Other contexts read the stack under its lock, so the store in place is for a run
        // without them.
        if (current.is_float() && interpreter.sole_context())
            current.overwrite_float(value);
        else
            registry.set_local_at(binding, Value::from_float(value));
    }
    BodyCode::settle(interpreter, frame);
}

namespace {

[[gnu::cold, gnu::noinline]] void consult_debugger(Debugger& debugger,
                                                   const ast::Statement& statement,
                                                   Interpreter& interpreter) {
    if (debugger.should_pause(statement.position, interpreter))
        debugger.pause(statement, interpreter);
}

// The checks before a statement, then the statement; assignments, the most common kind, are
// carried out here and every other kind through the dispatch.
// VARIABLE = arithmetic: the value from the compiled program when it can give one, else the
// general way, without trying the program a second time; VARIABLE = NAME(arguments) by
// assign_call when it can; false for other assignments.
[[gnu::always_inline]] inline bool assign_arithmetic(const ast::Assignment& assignment,
                                                     Interpreter& interpreter) {
    const auto* variable = std::get_if<ast::LValue::Variable>(&assignment.target.node);
    if (!variable) return false;
    const auto* binary = std::get_if<ast::Binary>(&assignment.value.node);
    if (!binary) {
        const auto* call = std::get_if<ast::Call>(&assignment.value.node);
        return call && assign_call(variable->name, *call, interpreter);
    }
    const numbers::Number result = NumberProgram::evaluate(*binary, interpreter);
    if (result.valid()) [[likely]] {
        interpreter.assign_variable_byref(variable->name, result.value());
        return true;
    }
    if (has_append_shape(variable->name, *binary) &&
        append_to_text_variable(variable->name, *binary, interpreter))
        return true;
    interpreter.assign_variable_byref(variable->name,
                                      evaluate_binary_uncompiled(*binary, interpreter));
    return true;
}

[[gnu::always_inline]] inline void run_statement_body(const ast::Statement& statement,
                                                      Interpreter& interpreter);

template <bool checked>
[[gnu::always_inline]] inline void run_statement(const ast::Statement& statement,
                                                 Interpreter& interpreter, bool plain) {
    record_position(statement, interpreter);
    if (Debugger* debugger = plain ? nullptr : interpreter.debugger()) [[unlikely]] {
        // A pause in the debugger may end with a stop.
        consult_debugger(*debugger, statement, interpreter);
        if (interpreter.stop_requested() || interpreter.ended()) return;
    }
    if (!checked && (interpreter.stop_requested() || interpreter.ended())) [[unlikely]]
        return;
    if (!count_within_budget(interpreter)) [[unlikely]]
        return;
    if (interpreter.shared().trace) [[unlikely]] {
        if (trace_enabled()) trace_statement(interpreter, statement, std::nullopt);
    }
    run_statement_body(statement, interpreter);
}

[[gnu::always_inline]] inline void run_statement_body(const ast::Statement& statement,
                                                      Interpreter& interpreter) {
    try {
        // The commonest kinds go straight to their handlers; the dispatch over every kind is
        // a large function whose entry costs more than these statements themselves.
        switch (statement.kind_number()) {
            case ast::Kind::Assignment: {
                const auto& assignment = *statement.kind.get_if<ast::Assignment>();
                if (!assign_arithmetic(assignment, interpreter) &&
                    !assign_text_call(assignment, interpreter))
                    assign_lvalue(assignment.target,
                                  evaluate_expression(assignment.value, interpreter), interpreter);
                break;
            }
            case ast::Kind::If:
                execute(statement.kind.get<ast::If>(), statement, interpreter);
                break;
            case ast::Kind::Return:
                execute_return(*statement.kind.get_if<ast::Return>(), interpreter);
                break;
            default:
                dispatch(statement, interpreter);
        }
    } catch (const ValueLimitError& error) {
        report_value_limit(interpreter, error.what());
    } catch (const std::bad_alloc&) {
        report_value_limit(interpreter, "Out of memory");
    }
}

// The value `NAME = value` stores, evaluated as run_statement_body evaluates it; false, with
// nothing evaluated, for the shapes it stores another way (an append in place, a text slice).
[[gnu::always_inline]] inline bool assigned_value(const ast::Assignment& assignment,
                                                  const ast::Name& name, Interpreter& interpreter,
                                                  Value& out) {
    if (const auto* binary = std::get_if<ast::Binary>(&assignment.value.node)) {
        if (const numbers::Number result = NumberProgram::evaluate(*binary, interpreter);
            result.valid()) [[likely]] {
            out = result.value();
            return true;
        }
        if (has_append_shape(name, *binary)) return false;
        out = evaluate_binary_uncompiled(*binary, interpreter);
        return true;
    }
    if (const auto* call = std::get_if<ast::Call>(&assignment.value.node);
        call && has_slice_shape(call->args))
        return false;
    out = evaluate_expression(assignment.value, interpreter);
    return true;
}

// Storing `value` under the routine's name would make a new local in the call's scope (no
// constant, global, pseudo-variable or visible local of that name, no alias or namespace to go
// through), and the implicit result would read exactly that local back.
[[gnu::always_inline]] inline bool stores_own_local(const Callable& routine, const ast::Name& name,
                                                    const Value& value, Interpreter& interpreter) {
    if (interpreter.has_namespace() || interpreter.has_byref_aliases() || value.is_mutation() ||
        interpreter.has_pending_goto() || interpreter.return_requested())
        return false;
    const Symbol* symbol = interpreter.cached_symbol(name);
    return symbol && symbol == routine.result_symbol &&
           !symbol->is_const.load(std::memory_order_acquire) &&
           !symbol->has_global.load(std::memory_order_acquire) &&

           !symbol->reserved.load(std::memory_order_acquire) &&
           !interpreter.registry().has_local(symbol);
}

}  // namespace

bool run_result_assignment(const Callable& routine, Interpreter& interpreter, Value& result) {
    const ast::Block& body = *routine.body;
    // Register code, a debugger, a trace, a stop or pause, a second context, or a block that
    // ends before its first statement: the general way.
    if ((routine.code.get() != ast::EvalCache::nothing() && body_code_enabled(interpreter)) ||
        interpreter.anything_unusual() || interpreter.shared().trace || interpreter.debugger() ||
        interpreter.should_stop_block()) [[unlikely]] {
        run_routine_body(routine, interpreter);
        return false;
    }
    // The statement's start as run_statement makes it.
    const ast::Statement& statement = body.front();
    record_position(statement, interpreter);
    if (!count_within_budget(interpreter)) [[unlikely]]
        return false;
    const auto& assignment = *statement.kind.get_if<ast::Assignment>();
    const ast::Name& name = std::get_if<ast::LValue::Variable>(&assignment.target.node)->name;
    try {
        // The value is made where the caller keeps the result; stored, it leaves from there.
        if (!assigned_value(assignment, name, interpreter, result)) {
            run_statement_body(statement, interpreter);
        } else if (stores_own_local(routine, name, result, interpreter)) [[likely]] {
            return true;
        } else {
            interpreter.assign_variable_byref(name, std::move(result));
        }
    } catch (const ValueLimitError& error) {
        report_value_limit(interpreter, error.what());
    } catch (const std::bad_alloc&) {
        report_value_limit(interpreter, "Out of memory");
    }
    // What run_block does after the statement.
    if (interpreter.has_pending_goto()) [[unlikely]] {
        if (const std::optional<std::size_t> target =
                follow_goto(body, interpreter, BlockEnd::Report))
            run_block(body, interpreter, BlockEnd::Report, nullptr, *target);
    }
    return false;
}

void execute_statement(const ast::Statement& statement, Interpreter& interpreter) {
    run_statement(statement, interpreter);
}

void execute_statement_body(const ast::Statement& statement, Interpreter& interpreter) {
    run_statement_body(statement, interpreter);
}

void run_program(const ast::Program& program, Interpreter& interpreter) {
    GraphicsBus& graphics = interpreter.graphics_bus();
    if (Result<std::optional<ScreenSize>> screen = graphics.init_default_screen(); !screen) {
        velto::log::raw(
            "[VeltoCore] Warning: Failed to initialize default screen: " + screen.error() + "\n");
    } else if (*screen) {
        // Recorded like a screen made by SCREEN, so text layout has a width.
        interpreter.drawing().set_screen_size((*screen)->width, (*screen)->height);
        // The shader that sprites and layers fall back on, once with the screen; without an
        // engine there is none to ask.
        if (graphics.has_engine()) {
            if (Status created = graphics.create_shader(std::string(kPassthroughShader),
                                                        compile_passthrough_shader());
                !created) {
                velto::log::raw(
                    "[VeltoCore] Warning: Failed to register builtin passthrough shader: " +
                    created.error() + "\n");
            }
        }
    }

    const ast::Block& block = program.statements;
    std::size_t i = 0;
    while (i < block.size()) {
        interpreter.settle_unusual();
        if (interpreter.stop_requested() || interpreter.ended()) break;
        if (!interpreter.wait_while_paused()) break;
        run_statement(block[i], interpreter);
        ++i;
        // A GOTO the statement before i left pending: on at its label, or the run ends.
        bool lost = false;
        while (interpreter.has_pending_goto()) {
            const ast::Name& label = *interpreter.pending_label();
            const std::optional<std::size_t> target = find_label(block, label);
            if (!target) {
                report_unknown_label(interpreter, label);
                interpreter.clear_pending_goto();
                lost = true;
                break;
            }
            interpreter.clear_pending_goto();
            // A jump back makes a loop, which may run from code (and leave a GOTO pending).
            i = *target < i ? run_top_loop(block, *target, i - 1, interpreter) : *target;
        }
        if (lost) break;
    }
    interpreter.stop_all_activity();
}

}  // namespace velto::core
