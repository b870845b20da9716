// Statement execution: the run loop, the block runners (lowered, or on the tree with their GOTO
// handling and per-statement checks), and the dispatch over every statement kind to its handler
// in statements/.
#include <new>

#include "veltobase/log.hpp"
#include "veltocore/debug/debugger.hpp"
#include "veltocore/eval/code/executor.hpp"
#include "veltocore/eval/code/fallback.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/shader/shader_compiler.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

// The index of the label statement of that name directly in the list; the later one wins.
std::optional<std::size_t> find_label(const ast::Block& block, std::string_view label) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < block.size(); ++i)
        if (const auto* mark = block[i].kind.get_if<ast::Label>())
            if (mark->name.view() == label) found = i;
    return found;
}

enum class BlockEnd { Report, PassOutward };

// After a statement left a GOTO pending: the index of its label in this block, or nothing when
// the block ends here (the label is elsewhere, or unknown and reported).
[[gnu::noinline]] std::optional<std::size_t> follow_goto(const ast::Block& block,
                                                         Interpreter& interpreter,
                                                         BlockEnd unknown_label) {
    const std::string label = *interpreter.pending_goto();
    if (const std::optional<std::size_t> target = find_label(block, label)) {
        interpreter.clear_pending_goto();
        return target;
    }
    if (unknown_label == BlockEnd::Report) {
        interpreter.report_runtime_error(
            "GOTO", "GOTO target '" + label + "' not found in current scope",
            "Labels must be defined in the same function or main program block");
        interpreter.clear_pending_goto();
    }
    return std::nullopt;
}

[[gnu::cold, gnu::noinline]] void consult_debugger(Debugger& debugger,
                                                   const ast::Statement& statement,
                                                   Interpreter& interpreter) {
    if (debugger.should_pause(statement.position, interpreter))
        debugger.pause(statement, interpreter);
}

// The start of a statement and the statement: `checked` when the caller has just seen that
// neither a stop nor the end is pending.
template <bool checked>
void run_statement(const ast::Statement& statement, Interpreter& interpreter) {
    record_position(statement, interpreter);
    if (Debugger* debugger = interpreter.debugger()) [[unlikely]] {
        // A pause in the debugger may end with a stop.
        consult_debugger(*debugger, statement, interpreter);
        if (interpreter.must_stop()) return;
    }
    if (!checked && interpreter.must_stop()) [[unlikely]]
        return;
    if (interpreter.count_statement() > kStatementBudget) [[unlikely]] {
        interpreter.report_statement_budget_exceeded();
        return;
    }
    if (interpreter.shared().trace) [[unlikely]] {
        if (trace_enabled()) trace_statement(interpreter, statement, std::nullopt);
    }
    execute_statement_body(statement, interpreter);
}

// A block on the tree: before each statement the block stops when its context must stop, a
// RETURN or loop exit is pending, or a pause ends in a stop; after it a pending GOTO is
// followed to a label of this block, or ends the block.
void walk(const ast::Block& block, Interpreter& interpreter, BlockEnd unknown_label,
          const StopFlag* stop) {
    std::size_t i = 0;
    while (i < block.size()) {
        if (stop && stop->is_set()) return;
        interpreter.settle();
        if (interpreter.should_stop_block() || !interpreter.wait_while_paused()) return;
        run_statement<true>(block[i], interpreter);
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
void dispatch(const ast::Statement& statement, Interpreter& interpreter) {
#define VELTO_DISPATCH_CASE(number, Record)                                 \
    case ast::Kind::Record:                                                 \
        execute(statement.kind.get<ast::Record>(), statement, interpreter); \
        return;
    switch (statement.kind_number()) { VELTO_STATEMENT_KINDS(VELTO_DISPATCH_CASE) }
#undef VELTO_DISPATCH_CASE
    __builtin_unreachable();
}

}  // namespace

void report_not_available(const ast::Statement& statement, Interpreter& interpreter) {
    const std::string_view name = ast::kind_name(statement);
    interpreter.report_runtime_error(
        name, "internal error: the " + std::string(name) + " statement is not available yet");
}

void execute_block(const ast::Block& block, Interpreter& interpreter) {
    execute_routine_body(block, interpreter, nullptr);
}

void execute_routine_body(const ast::Block& block, Interpreter& interpreter, const StopFlag* stop) {
    if (interpreter.walker_only()) {
        walk(block, interpreter, BlockEnd::Report, stop);
        return;
    }
    code::run_block(code::code_of(block, code::Way::Body, interpreter), interpreter, stop);
}

void execute_nested_block(const ast::Block& block, Interpreter& interpreter) {
    if (interpreter.walker_only()) {
        walk(block, interpreter, BlockEnd::PassOutward, nullptr);
        return;
    }
    code::run_block(code::code_of(block, code::Way::Nested, interpreter), interpreter, nullptr);
}

void execute_statement(const ast::Statement& statement, Interpreter& interpreter) {
    run_statement<false>(statement, interpreter);
}

void execute_statement_body(const ast::Statement& statement, Interpreter& interpreter) {
    try {
        if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) [[likely]] {
            assign_lvalue(assignment->target, evaluate_expression(assignment->value, interpreter),
                          interpreter);
            return;
        }
        dispatch(statement, interpreter);
    } catch (const ValueLimitError& error) {
        interpreter.report_value_limit(error.what());
    } catch (const std::bad_alloc&) {
        interpreter.report_value_limit("Out of memory");
    }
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
    if (!interpreter.walker_only()) {
        code::run_program_code(code::code_of(block, code::Way::Program, interpreter), interpreter);
        interpreter.stop_all_activity();
        return;
    }
    std::size_t i = 0;
    while (i < block.size()) {
        interpreter.settle();
        if (interpreter.must_stop()) break;
        if (!interpreter.wait_while_paused()) break;
        run_statement<false>(block[i], interpreter);
        if (!interpreter.has_pending_goto()) {
            ++i;
            continue;
        }
        const std::string label = *interpreter.pending_goto();
        if (const std::optional<std::size_t> target = find_label(block, label)) {
            interpreter.clear_pending_goto();
            i = *target;
            continue;
        }
        interpreter.report_runtime_error(
            "GOTO", "GOTO target '" + label + "' not found in current scope",
            "Labels must be defined in the same function or main program block");
        interpreter.clear_pending_goto();
        break;
    }
    interpreter.stop_all_activity();
}

// ---- what the lowered code leaves to the walker

namespace code {

void walk_statement(const ast::Statement& statement, Interpreter& interpreter) {
    execute_statement_body(statement, interpreter);
}

Value walk_expression(const ast::Expr& expression, Interpreter& interpreter) {
    return evaluate_expression(expression, interpreter);
}

void walk_store(const ast::LValue& target, Value value, Interpreter& interpreter) {
    assign_lvalue(target, std::move(value), interpreter);
}

void walk_trace(const ast::Statement& statement, Interpreter& interpreter) {
    trace_statement(interpreter, statement, std::nullopt);
}

void walk_block(const ast::Block& block, Interpreter& interpreter) {
    walk(block, interpreter, BlockEnd::Report, nullptr);
}

}  // namespace code

}  // namespace velto::core
