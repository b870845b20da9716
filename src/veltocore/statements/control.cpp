// The compound statements (IF, SELECT CASE, the loops, NAMESPACE, COOLDOWN, the world loops),
// the waiting statements (DELAY, DELAY UNTIL, PAUSE, YIELD), the jumps (GOTO, the EXIT
// statements, END) and the DEBUGGER breakpoint.
//
// Every loop runs its body once per pass and ends after a pass that was cut short: by a stop, a
// return, any loop exit, or a GOTO whose label the body does not hold. It clears only its own
// exit flag, so EXIT FOR inside a WHILE inside a FOR leaves both loops.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "veltobase/log.hpp"
#include "veltocore/debug/debugger.hpp"
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/each_code.hpp"
#include "veltocore/eval/code/fast_eval.hpp"
#include "veltocore/eval/code/loop_passes.hpp"
#include "veltocore/eval/ops/kernels.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

Value eval(const ast::Expr& expression, Interpreter& interpreter) {
    return evaluate_expression(expression, interpreter);
}

void declare_local(Interpreter& interpreter, const ast::Name& name, Value value) {
    interpreter.registry().declare_local(interpreter.symbol(name, true), std::move(value));
}

// A Float truncated and clamped to 0 .. 2^64 - 1, NaN 0.
std::uint64_t saturating_f64_to_u64(double value) {
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// Leaving a loop closes a frame that its body opened.
void exit_loop(Interpreter& interpreter, void (Interpreter::*request)()) {
    GraphicsBus& graphics = interpreter.graphics_bus();
    if (graphics.in_frame()) (void)graphics.end_frame();
    (interpreter.*request)();
}

// The loop code (the FOR bodies' kind) of a DO body whose tests run nothing, or whose one test
// calls FUNCTIONs that the passes work out in place; null when the loop runs on the tree
// walker. Entering the code costs about what the walker spends on one statement, so a body of
// one statement stays there unless the code runs its passes back to back (its test looked at
// in place, or no test).
const BodyCode* loop_code(const ast::DoLoop& loop, Interpreter& interpreter) {
    if (!body_code_enabled(interpreter) || interpreter.anything_unusual() ||
        interpreter.shared().trace)
        return nullptr;
    const BodyCode* code = BodyCode::of(loop, interpreter);
    if (!code || (loop.body.size() < 2 && !code->tests_in_place())) return nullptr;
    return code;
}

bool condition_holds(const ast::LoopCondition& condition, Interpreter& interpreter) {
    const bool truthy = evaluate_condition(condition.condition, interpreter);
    return condition.test == ast::LoopTest::TestWhile ? truthy : !truthy;
}

bool case_item_matches(const ast::CaseItem& item, const Value& selector, Interpreter& interpreter) {
    if (const auto* equal = std::get_if<ast::CaseItem::Equal>(&item.node))
        return select_case_equal(selector, eval(equal->value, interpreter));
    if (const auto* range = std::get_if<ast::CaseItem::Between>(&item.node)) {
        const double low = eval(range->low, interpreter).to_f64();
        const double high = eval(range->high, interpreter).to_f64();
        return ops::case_between(selector.to_f64(), low, high);
    }
    const auto& test = std::get<ast::CaseItem::Is>(item.node);
    const Value operand = eval(test.operand, interpreter);
    switch (test.op) {
        case ast::BinaryOp::Eq:
            return select_case_equal(selector, operand);
        case ast::BinaryOp::Ne:
            return !select_case_equal(selector, operand);
        case ast::BinaryOp::Lt:
            return selector.to_f64() < operand.to_f64();
        case ast::BinaryOp::Le:
            return selector.to_f64() <= operand.to_f64();
        case ast::BinaryOp::Gt:
            return selector.to_f64() > operand.to_f64();
        case ast::BinaryOp::Ge:
            return selector.to_f64() >= operand.to_f64();
        default:
            return false;
    }
}

// A CASE operand written as a number literal: its value, without making one.
[[gnu::always_inline]] inline const double* number_literal(const ast::Expr& expression) {
    if (const auto* number = std::get_if<ast::Number>(&expression.node)) return &number->value;
    return nullptr;
}

// select_case_equal of a number selector `x` and a literal (a Float): never two Integers.
[[gnu::always_inline]] inline bool equal_to_literal(double x, double literal) {
    return ops::case_equal(x, literal);
}

// case_item_matches for a selector that holds a number `x`: literals are compared in doubles,
// every other operand the general way, in the same order.
bool case_item_matches_number(const ast::CaseItem& item, const Value& selector, double x,
                              Interpreter& interpreter) {
    if (const auto* equal = std::get_if<ast::CaseItem::Equal>(&item.node)) {
        if (const double* literal = number_literal(equal->value))
            return equal_to_literal(x, *literal);
        return select_case_equal(selector, evaluate_operand(equal->value, interpreter));
    }
    if (const auto* range = std::get_if<ast::CaseItem::Between>(&item.node)) {
        const double* low_literal = number_literal(range->low);
        const double low =
            low_literal ? *low_literal : evaluate_operand(range->low, interpreter).to_f64();
        const double* high_literal = number_literal(range->high);
        const double high =
            high_literal ? *high_literal : evaluate_operand(range->high, interpreter).to_f64();
        return ops::case_between(x, low, high);
    }
    const auto& test = std::get<ast::CaseItem::Is>(item.node);
    const double* literal = number_literal(test.operand);
    if (!literal) return case_item_matches(item, selector, interpreter);
    switch (test.op) {
        case ast::BinaryOp::Eq:
            return equal_to_literal(x, *literal);
        case ast::BinaryOp::Ne:
            return !equal_to_literal(x, *literal);
        case ast::BinaryOp::Lt:
            return x < *literal;
        case ast::BinaryOp::Le:
            return x <= *literal;
        case ast::BinaryOp::Gt:
            return x > *literal;
        case ast::BinaryOp::Ge:
            return x >= *literal;
        default:
            return false;
    }
}

}  // namespace

bool select_case_equal(const Value& left, const Value& right) {
    if (left.is_integer() && right.is_integer()) return left.as_int() == right.as_int();
    const bool left_number = left.is_integer() || left.is_float();
    const bool right_number = right.is_integer() || right.is_float();
    if (left_number && right_number) return ops::case_equal(left.to_f64(), right.to_f64());
    if (left.is_string() && right.is_string()) return left.as_text() == right.as_text();
    return false;
}

void execute(const ast::If& statement, const ast::Statement&, Interpreter& interpreter) {
    if (evaluate_condition<true>(statement.condition, interpreter)) {
        execute_nested_block(statement.then_block, interpreter);
        return;
    }
    for (const ast::ElseIfClause& clause : statement.elseif_clauses) {
        if (evaluate_condition<true>(clause.condition, interpreter)) {
            execute_nested_block(clause.block, interpreter);
            return;
        }
    }
    if (statement.else_block) execute_nested_block(*statement.else_block, interpreter);
}

void execute(const ast::SelectCase& statement, const ast::Statement&, Interpreter& interpreter) {
    const Value selector = evaluate_operand(statement.selector, interpreter);
    // A number selector, the common case, is taken as a double once.
    if (selector.is_float() || selector.is_integer()) [[likely]] {
        const double x = selector.to_f64();
        for (const ast::CaseClause& clause : statement.cases) {
            for (const ast::CaseItem& item : clause.items) {
                if (case_item_matches_number(item, selector, x, interpreter)) {
                    execute_nested_block(clause.body, interpreter);
                    return;
                }
            }
        }
        if (statement.case_else) execute_nested_block(*statement.case_else, interpreter);
        return;
    }
    for (const ast::CaseClause& clause : statement.cases) {
        for (const ast::CaseItem& item : clause.items) {
            if (case_item_matches(item, selector, interpreter)) {
                execute_nested_block(clause.body, interpreter);
                return;
            }
        }
    }
    if (statement.case_else) execute_nested_block(*statement.case_else, interpreter);
}

namespace {
// A FOR's bound as a double: a number literal or its negation read from the tree (the bounds of
// a neighbour loop, `-1 TO 1`, started once for every cell), anything else evaluated.
double bound_of(const ast::Expr& expression, Interpreter& interpreter) {
    if (const std::optional<double> literal = numbers::literal_of(expression)) return *literal;
    return eval(expression, interpreter).to_f64();
}
}  // namespace

void execute(const ast::For& statement, const ast::Statement&, Interpreter& interpreter) {
    const double start = bound_of(statement.start, interpreter);
    const double end = bound_of(statement.end, interpreter);
    const double step = statement.step ? bound_of(*statement.step, interpreter) : 1.0;
    const ast::Name& variable = statement.variable;
    Symbol* symbol = interpreter.symbol(variable, true);
    VariableRegistry& registry = interpreter.registry();
    registry.declare_local(symbol, Value::from_float(start));
    // Inside a NAMESPACE, a read of the variable may find the namespace's variable of the name
    // rather than the loop's own local: the loop then runs the way below.
    if (!symbol->reserved.load(std::memory_order_acquire) &&
        (!interpreter.has_namespace() || !interpreter.namespace_shadow(*symbol))) {
        // The loop's own local stays the innermost binding of its name for the whole loop
        // (routine calls in the body bind above it and are gone when they return), so each
        // pass reads and steps it in place.
        run_for_passes(statement, interpreter, registry.innermost_binding(symbol), start, end,
                       step);
        interpreter.clear_loop_exit();
        return;
    }
    for (;;) {
        if (interpreter.must_stop() || interpreter.loop_exit_requested()) break;
        const double value = interpreter.get_variable(variable).to_f64();
        if ((step < 0 && value < end) || (step >= 0 && value > end)) break;
        execute_nested_block(statement.body, interpreter);
        if (interpreter.pass_ends()) break;
        const double next = interpreter.get_variable(variable).to_f64();
        declare_local(interpreter, variable, Value::from_float(next + step));
    }
    interpreter.clear_loop_exit();
}

void execute(const ast::ForEach& statement, const ast::Statement&, Interpreter& interpreter) {
    const Value collection = eval(statement.array, interpreter);
    if (run_each_on_code(statement, collection, interpreter)) {
        interpreter.clear_loop_exit();
        return;
    }
    auto pass = [&](Value key, Value item) {
        if (interpreter.must_stop() || interpreter.loop_exit_requested()) return false;
        if (statement.key_variable) declare_local(interpreter, *statement.key_variable, key);
        declare_local(interpreter, statement.variable, std::move(item));
        execute_nested_block(statement.body, interpreter);
        return !interpreter.pass_ends();
    };
    if (collection.is_array()) {
        std::int64_t index = 0;
        for (Value& element : collection.as_array().to_values())
            if (!pass(Value::from_int(index++), std::move(element))) break;
    } else if (collection.is_object()) {
        for (auto& [key, value] : collection.as_object().entries())
            if (!pass(Value::from_text(key), std::move(value))) break;
    } else {
        interpreter.report_runtime_error(
            "FOR EACH", "Expected an array or object, got " + std::string(collection.type_name()),
            "FOR EACH iterates over arrays or objects: FOR EACH item IN myArray, FOR EACH key, "
            "value IN myObj");
        return;
    }
    interpreter.clear_loop_exit();
}

void execute(const ast::While& statement, const ast::Statement&, Interpreter& interpreter) {
    if (run_while_on_code(statement, interpreter)) return;
    for (;;) {
        if (interpreter.must_stop() || interpreter.exit_while_requested()) break;
        if (!evaluate_condition(statement.condition, interpreter)) break;
        execute_nested_block(statement.body, interpreter);
        if (interpreter.pass_ends()) break;
    }
    interpreter.clear_exit_while();
}

void execute(const ast::DoLoop& statement, const ast::Statement&, Interpreter& interpreter) {
    if (const BodyCode* code = loop_code(statement, interpreter)) {
        {
            LoopPasses passes(statement.body, *code, interpreter);
            // A test's FUNCTIONs called on the walker may have moved the thread's locals.
            const bool test_calls = code->test_calls();
            const auto holds = [&](const ast::LoopCondition& test) {
                const bool held = condition_holds(test, interpreter);
                if (test_calls) passes.find_slots_again();
                return held;
            };
            // A DO whose one test comes first has it looked at in place before the first pass
            // too, where the passes can (with nothing run where they cannot).
            bool going = !statement.pre_test || statement.post_test || passes.first_pass();
            while (going) {
                passes.settle();
                going = (!statement.pre_test || holds(*statement.pre_test)) && passes.pass();
                if (!going) break;
                passes.settle();
                going = !statement.post_test || holds(*statement.post_test);
            }
        }
        interpreter.clear_exit_do();
        return;
    }
    for (;;) {
        if (statement.pre_test && !condition_holds(*statement.pre_test, interpreter)) break;
        execute_nested_block(statement.body, interpreter);
        if (interpreter.pass_ends()) break;
        if (statement.post_test && !condition_holds(*statement.post_test, interpreter)) break;
    }
    interpreter.clear_exit_do();
}

void execute(const ast::Namespace& statement, const ast::Statement&, Interpreter& interpreter) {
    std::optional<std::string> saved = interpreter.current_namespace();
    interpreter.set_namespace(statement.name.text());
    execute_nested_block(statement.body, interpreter);
    interpreter.set_namespace(std::move(saved));
}

void execute(const ast::Cooldown& statement, const ast::Statement&, Interpreter& interpreter) {
    const Value period_value = eval(statement.duration, interpreter);
    std::uint64_t period = 0;
    if (period_value.is_float())
        period = saturating_f64_to_u64(period_value.as_float());
    else if (period_value.is_integer() && period_value.as_int() >= 1)
        period = static_cast<std::uint64_t>(period_value.as_int());
    if (interpreter.cooldown_ready(statement.origin.line, statement.origin.column, period))
        execute_nested_block(statement.body, interpreter);
}

void execute(const ast::ForSprites& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::string tag = eval(statement.tag, interpreter).display();
    const ast::Name& variable = statement.variable;
    for (const std::uint16_t id : interpreter.shared().sprites->sprites_with_tag(tag)) {
        if (interpreter.must_stop()) break;
        interpreter.assign_variable(variable, Value::from_int(id));
        execute_nested_block(statement.body, interpreter);
        if (interpreter.pass_ends()) break;
    }
}

void execute(const ast::ForCollisions& statement, const ast::Statement&, Interpreter& interpreter) {
    auto assign = [&](const ast::Name& name, Value value) {
        interpreter.assign_variable(name, std::move(value));
    };
    SpriteWorld& world = *interpreter.shared().sprites;
    if (!statement.name_var) {
        for (const auto& [first, second] : world.overlapping_pairs()) {
            if (interpreter.must_stop()) break;
            assign(statement.sprite_var, Value::from_int(first));
            assign(statement.other_var, Value::from_int(second));
            execute_nested_block(statement.body, interpreter);
            if (interpreter.pass_ends()) break;
        }
        return;
    }
    for (const CollisionRecord& contact : world.collisions()) {
        if (interpreter.must_stop()) break;
        assign(statement.sprite_var, Value::from_int(contact.sprite));
        assign(statement.other_var, Value::from_int(contact.other));
        assign(*statement.name_var, Value::from_text(contact.boundary));
        if (statement.side_var) assign(*statement.side_var, Value::from_text(contact.side));
        execute_nested_block(statement.body, interpreter);
        if (interpreter.pass_ends()) break;
    }
}

void execute(const ast::ForMapData& statement, const ast::Statement&, Interpreter& interpreter) {
    // A layer number outside 0 .. 255 keeps its low bits, as every narrow number does.
    const std::uint8_t layer =
        statement.layer
            ? static_cast<std::uint8_t>(eval(*statement.layer, interpreter).to_i64() & 0xff)
            : interpreter.drawing().current_layer();
    const Value area = eval(statement.range, interpreter);
    if (!area.is_range()) {
        interpreter.report_runtime_error("FOR MAPDATA",
                                         "Expected range expression (x1,y1)-(x2,y2)");
        return;
    }
    const Range& range = area.as_range();
    auto component = [](const std::vector<std::int64_t>& list, std::size_t i) {
        return static_cast<std::int32_t>(i < list.size() ? list[i] : 0);
    };
    Result<std::vector<MapCell>> cells = interpreter.graphics_bus().map_cells_in_range(
        layer, component(range.start, 0), component(range.start, 1), component(range.end, 0),
        component(range.end, 1));
    if (!cells) {
        interpreter.report_runtime_error("FOR MAPDATA", cells.error());
        return;
    }
    for (const MapCell& cell : *cells) {
        if (interpreter.must_stop()) break;
        const std::string meta = cell.meta.value_or("");
        if (!statement.tile_var && meta.empty()) continue;
        declare_local(interpreter, statement.x_var, Value::from_int(cell.x));
        declare_local(interpreter, statement.y_var, Value::from_int(cell.y));
        declare_local(interpreter, statement.meta_var, Value::from_text(meta));
        if (statement.tile_var)
            declare_local(interpreter, *statement.tile_var, Value::from_int(cell.tile));
        execute_nested_block(statement.body, interpreter);
        if (interpreter.pass_ends()) break;
    }
}

// The wait ends early when the context must stop: no statement of it would run afterwards.
void execute(const ast::Delay& statement, const ast::Statement&, Interpreter& interpreter) {
    interpreter.reset_statement_budget();
    const double ms = eval(statement.duration, interpreter).to_f64();
    if (!(ms > 0)) return;
    const double deadline = elapsed_ms() + ms;
    // Away for the whole wait, not for each of its sleeps: the turn is not taken in between.
    TurnTaking::Away away(interpreter.shared().turns);
    for (double now = elapsed_ms(); now < deadline; now = elapsed_ms())
        if (interpreter.sleep_unless_stopped(std::max(1.0, std::floor(deadline - now)))) return;
}

void execute(const ast::DelayUntil& statement, const ast::Statement&, Interpreter& interpreter) {
    interpreter.reset_statement_budget();
    const std::string event = eval(statement.condition, interpreter).display();
    EventTable& events = interpreter.schedule().events;
    const std::uint64_t count = events.fire_count(event);
    std::optional<double> deadline;
    if (statement.timeout) {
        const double timeout = eval(*statement.timeout, interpreter).to_f64();
        deadline = elapsed_ms() + (timeout > 0 ? timeout : 0.0);
    }
    TurnTaking::Away away(interpreter.shared().turns);
    while (!interpreter.should_stop_block() && events.fire_count(event) == count &&
           (!deadline || elapsed_ms() < *deadline))
        (void)interpreter.sleep_unless_stopped(1.0);
}

void execute(const ast::Pause&, const ast::Statement&, Interpreter& interpreter) {
    interpreter.reset_statement_budget();
    if (interpreter.graphics_bus().is_screen_initialized()) {
        InputState& input = input_state();
        // A key held when PAUSE starts must be let go first; then any new press ends it.
        auto wait_keys = [&](bool held) {
            while ((input.held_key_count() > 0) != held)
                if (interpreter.sleep_unless_stopped(16.0)) return false;
            return true;
        };
        if (wait_keys(false) && wait_keys(true)) input.clear_last_key();
        return;
    }
    // Standard input and output carry a protocol (--dap): the wait ends as at the end of input.
    if (log::stdout_carries_protocol()) return;
    std::fputs("Press Enter to continue...", stdout);
    std::fflush(stdout);
    // The byte is awaited in short polls so that a stop can still end the run.
    while (!interpreter.must_stop()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 50);
        if (ready == 0) continue;
        if (ready > 0) {
            char byte = 0;
            (void)::read(STDIN_FILENO, &byte, 1);
        }
        break;
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

void execute(const ast::Yield&, const ast::Statement&, Interpreter& interpreter) {
    interpreter.reset_statement_budget();
    TurnTaking::Away away(interpreter.shared().turns);
    // Cut short only when the context must stop, so that the run's end does not wait it out.
    const double deadline = elapsed_ms() + 16.0;
    for (double now = elapsed_ms(); now < deadline; now = elapsed_ms())
        if (interpreter.sleep_unless_stopped(deadline - now)) return;
}

void execute(const ast::Debugger&, const ast::Statement& statement, Interpreter& interpreter) {
    if (Debugger* debugger = interpreter.debugger()) debugger->pause(statement, interpreter);
}

void execute(const ast::ExitFor&, const ast::Statement&, Interpreter& interpreter) {
    exit_loop(interpreter, &Interpreter::request_loop_exit);
}

void execute(const ast::ExitDo&, const ast::Statement&, Interpreter& interpreter) {
    exit_loop(interpreter, &Interpreter::request_exit_do);
}

void execute(const ast::ExitWhile&, const ast::Statement&, Interpreter& interpreter) {
    exit_loop(interpreter, &Interpreter::request_exit_while);
}

void execute(const ast::ExitSub&, const ast::Statement&, Interpreter& interpreter) {
    interpreter.request_return();
}

void execute(const ast::ExitFunction&, const ast::Statement&, Interpreter& interpreter) {
    interpreter.request_return();
}

// The block runner follows the pending label.
void execute(const ast::Goto& statement, const ast::Statement&, Interpreter& interpreter) {
    interpreter.set_pending_goto(statement.label);
}

void execute(const ast::End&, const ast::Statement&, Interpreter& interpreter) {
    interpreter.reset_statement_budget();
    interpreter.set_ended();
    interpreter.schedule().threads.stop_all();
    interpreter.schedule().timers.stop_all();
    interpreter.shared().patterns->stop_tick();
}

}  // namespace velto::core
