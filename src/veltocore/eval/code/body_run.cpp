// Running a loop body's steps: statement by statement, and in plain passes.
#include "veltocore/eval/code/body_code_detail.hpp"
#include "veltocore/eval/code/fast_eval.hpp"
#include "veltocore/eval/code/kept_body.hpp"
#include "veltocore/eval/code/statement_start.hpp"
#include "veltocore/eval/code/walker_entry.hpp"

#include <utility>

namespace velto::core {

namespace {

[[gnu::always_inline]] inline Number operand_of(BodyCode::Operand operand, const Number* registers,
                                                const BodyCode::Frame& frame,
                                                const Number* constants) {
    switch (operand.source) {
        case BodyCode::Source::Register:
            return registers[operand.index];
        case BodyCode::Source::Slot: {
            const Value& value = *frame.read[operand.index];
            if (value.is_float()) [[likely]]
                return Number::floating(value.as_float());
            return numbers::number_in(&value);
        }
        default:
            return constants[operand.index];
    }
}

using ops::exact;
using ops::exact_sum;
using ops::kExactDouble;
using ops::whole_exact;

// A rounding builtin's Integer on a Float, or nothing where whole_exact is not.
[[gnu::noinline]] Number rounded(FloatFunction function, double x) noexcept {
    const double whole = function(x);
    return whole_exact(whole) ? Number::integer(static_cast<std::int64_t>(whole)) : Number{};
}

// The operators on two Floats, the common case, without the general operators' dispatch over
// kinds; false for the others and for a division (which may divide by zero).
[[gnu::always_inline]] inline bool combine_floats(ast::BinaryOp op, double x, double y,
                                                  Number& out) {
    using Op = ast::BinaryOp;
    switch (op) {
        case Op::Add:
            out = Number::floating(ops::add(x, y));
            return true;
        case Op::Sub:
            out = Number::floating(ops::sub(x, y));
            return true;
        case Op::Mul:
            out = Number::floating(ops::mul(x, y));
            return true;
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
        case Op::Eq:
        case Op::Ne:
            out = Number::boolean(ops::test(op, x, y));
            return true;
        default:
            return false;
    }
}

// Register storage left uninitialised: every register is written before it is read.
union Registers {
    Registers() {}
    Number at[BodyCode::kMaxRegisters];
};

}  // namespace

[[gnu::always_inline]] inline bool BodyCode::evaluate_floats(const Step& step, Frame& frame,
                                                             double& out, double& index,
                                                             CellSeen& seen) const {
    if (step.float_count != 0) [[likely]] {
        const Step* at = &step;
        Passes none;
        return run_floats<false>(at, frame, out, index, seen, none);
    }
    double registers[kMaxRegisters];
    const Number* const constants = constants_.data();
    const auto operand = [&](Operand from, double& value) {
        switch (from.source) {
            case Source::Register:
                value = registers[from.index];
                return true;
            case Source::Slot: {
                const Value& held = *frame.read[from.index];
                value = held.as_float();
                return held.is_float();
            }
            default:
                value = constants[from.index].f;
                return true;
        }
    };
    const Instruction* instruction = instructions_.data() + step.first;
    for (const Instruction* end = instruction + step.count; instruction != end; ++instruction) {
        double& target = registers[instruction->target];
        const Code code = instruction->code;
        double a;
        // A measure gives an Integer: the Number way takes it.
        if (code >= Code::Measure) return false;
        if (code >= Code::Cell) {
            const Value* owner = frame.read[instruction->a.index];
            if (code != Code::Member) {
                double at;
                double second = 0.0;
                if (!operand(instruction->b, at) ||
                    (instruction->pair && !operand(instruction->c, second)) || !owner->is_array())
                    return false;
                const std::int64_t cells[2] = {index_of(at), index_of(second)};
                owner = owner->peek_element_unshared(
                    std::span<const std::int64_t>(cells, instruction->pair ? 2 : 1));
                if (!owner) return false;
            }
            if (code != Code::Cell) {
                if (!owner->is_object()) return false;
                owner = member_of(*owner, instruction->key);
                if (!owner) return false;
            }
            if (!owner->is_float()) return false;
            target = owner->as_float();
            continue;
        }
        if (!operand(instruction->a, a)) return false;
        switch (code) {
            case Code::Move:
                target = a;
                break;
            case Code::Negate:
                target = ops::neg(a);
                break;
            case Code::Not:
                target = ops::as_double(!ops::truthy(a));
                break;
            case Code::Apply:
                target = calls_[instruction->b.index].function(a);
                break;
            case Code::Round:
                target = calls_[instruction->b.index].function(a);
                if (!whole_exact(target)) return false;
                break;
            default: {
                double b;
                if (!operand(instruction->b, b)) return false;
                using Op = ast::BinaryOp;
                switch (instruction->op) {
                    case Op::Add:
                        target = ops::add(a, b);
                        break;
                    case Op::Sub:
                        target = ops::sub(a, b);
                        break;
                    case Op::Mul:
                        target = ops::mul(a, b);
                        break;
                    case Op::Div:
                        if (!ops::div_defined(b)) return false;
                        target = ops::div(a, b);
                        break;
                    case Op::Mod:
                    case Op::IntDiv:
                        if (!whole_division(instruction->op == Op::Mod, a, b, target)) return false;
                        break;
                    default:
                        target = ops::as_double(ops::test(instruction->op, a, b));
                        break;
                }
                break;
            }
        }
    }
    if (!operand(step.value, out)) return false;
    if (step.pair) {
        double second;
        if (!operand(step.cell2, second)) return false;
        frame.second_index = Number::floating(second);
    }
    return (step.code != StatementCode::StoreCell && step.code != StatementCode::StoreCellMember) ||
           operand(step.cell, index);
}

[[gnu::always_inline]] inline bool BodyCode::evaluate_floats_first(const Step& step, Frame& frame,
                                                                   double& out, double& index,
                                                                   CellSeen& seen) const {
    if (!step.floats || step.copies) return false;
    const std::uint64_t bit = step.order < 64 ? std::uint64_t{1} << step.order : 0;
    if (frame.mixed & bit) return false;
    if (evaluate_floats(step, frame, out, index, seen)) [[likely]]
        return true;
    frame.mixed |= bit;
    return false;
}

bool BodyCode::run_frame_step(const Step& step, Frame& frame, Interpreter& interpreter,
                              Number& value) const {
    // Its pure FUNCTIONs could run out of budget: their general calls report it.
    if (interpreter.statements_since_yield() + step.calls + step.frame_statements >
        kStatementBudget)
        return false;
    double x;
    double at;
    CellSeen seen;
    frame.called = 0;
    if (evaluate_floats_first(step, frame, x, at, seen)) [[likely]] {
        value = kept(step, x);
        if (step.code != StatementCode::If &&
            !store(step, frame, value, Number::floating(at), seen))
            return false;
    } else {
        // An Integer among its values, or a FUNCTION whose result is one: the step over
        // numbers, its calls run again from their start (they had no effect).
        frame.called = 0;
        Number index;
        if (step.select || step.text || step.code == StatementCode::Text ||
            !evaluate(step, frame, value, index) ||
            (step.code != StatementCode::If && !store(step, frame, value, index, seen)))
            return false;
    }
    if (frame.called != 0) count_statements(interpreter, frame.called);
    return true;
}

[[gnu::always_inline]] inline bool BodyCode::evaluate(const Step& step, Frame& frame, Number& out,
                                                      Number& index) const {
    Registers storage;
    Number* const registers = storage.at;
    const Number* const constants = constants_.data();
    const auto operand = [&](Operand from) {
        return operand_of(from, registers, frame, constants);
    };
    const Instruction* instruction = instructions_.data() + step.first;
    for (const Instruction* end = instruction + step.count; instruction != end; ++instruction) {
        Number& target = registers[instruction->target];
        const Code code = instruction->code;
        if (code >= Code::Measure) [[unlikely]] {
            const Value* held = frame.read[instruction->a.index];
            if (code == Code::MeasureCell) {
                const Number at = operand(instruction->b);
                if (!at.valid() || !held->is_array()) return false;
                const std::int64_t cell = at.as_i64();
                held = held->peek_element_unshared(std::span<const std::int64_t>(&cell, 1));
                if (!held) return false;
            }
            if (!held->is_string()) return false;
            target = Number::integer(
                texts_.measure(instruction->key)(held->as_text(), held->text_is_ascii()));
            continue;
        }
        if (code == Code::CallFrame) [[unlikely]] {
            // A FUNCTION's call over the numbers of its arguments, for a statement whose float
            // form could not take it (run_frame_step).
            const CallSite& site = calls_[instruction->b.index];
            std::uint32_t ran = 0;
            if (!frame.interpreter) return false;
            if (site.slots) {
                if (!site.slots->run_function_numbers(registers + instruction->a.index, target, ran,
                                                      *frame.interpreter))
                    return false;
            } else {
                // A frame code's body over numbers: its nested form, where that gives what the
                // call would now (this way is taken only by a step without a float form).
                const Callable& routine = *site.routine;
                const FrameCode* nested = FrameCode::nested_of(routine, *frame.interpreter);
                if (!nested || !nested->nested_may_run(routine, *frame.interpreter) ||
                    !nested->run_nested(registers + instruction->a.index, target, ran))
                    return false;
            }
            frame.called += ran;
            continue;
        }
        if (code >= Code::Cell) {
            // An array's cell, an object's member or a cell's member, read in place.
            const Value* owner = frame.read[instruction->a.index];
            if (code != Code::Member) {
                const Number at = operand(instruction->b);
                if (!at.valid() || !owner->is_array()) return false;
                std::int64_t cells[2] = {at.as_i64(), 0};
                if (instruction->pair) {
                    const Number second = operand(instruction->c);
                    if (!second.valid()) return false;
                    cells[1] = second.as_i64();
                }
                owner = owner->peek_element_unshared(
                    std::span<const std::int64_t>(cells, instruction->pair ? 2 : 1));
                if (!owner) return false;
                if (code == Code::Cell) {
                    target = numbers::number_in(owner);
                    if (!target.valid()) return false;
                    continue;
                }
            }
            if (!owner->is_object()) return false;
            target = numbers::number_in(member_of(*owner, instruction->key));
            if (!target.valid()) return false;
            continue;
        }
        const Number a = operand(instruction->a);
        if (!a.valid()) return false;
        switch (code) {
            case Code::Move:
                target = a;
                break;
            case Code::Negate:
                target = a.kind == NumberKind::Integer ? Number::integer(ops::neg(a.i))
                                                       : Number::floating(ops::neg(a.f));
                break;
            case Code::Not:
                target = Number::boolean(!a.truthy());
                break;
            case Code::Apply:
                // The builtins take Floats; an Integer argument goes the general way.
                if (a.kind != NumberKind::Float) return false;
                target = Number::floating(calls_[instruction->b.index].function(a.f));
                break;
            case Code::Round:
                if (a.kind != NumberKind::Float) return false;
                target = rounded(calls_[instruction->b.index].function, a.f);
                if (!target.valid()) return false;
                break;
            default: {
                const Number b = operand(instruction->b);
                if (a.kind == NumberKind::Float && b.kind == NumberKind::Float &&
                    combine_floats(instruction->op, a.f, b.f, target)) [[likely]]
                    break;
                if (!b.valid()) return false;
                target = numbers::combine(instruction->op, a, b);
                if (!target.valid()) return false;
                break;
            }
        }
    }
    out = operand(step.value);
    if (step.code == StatementCode::StoreCell || step.code == StatementCode::StoreCellMember)
        index = operand(step.cell);
    if (step.pair) frame.second_index = operand(step.cell2);
    return out.valid();
}

bool BodyCode::run_text(const Step& step, Frame& frame, Interpreter& interpreter,
                        bool& truth) const {
    if (step.code == StatementCode::Text)
        return texts_.store(step.target, text_storage(frame), interpreter);
    const int tested = texts_.test(float_ops_[step.float_first + step.float_count - 1].a,
                                   text_storage(frame), interpreter);
    truth = tested > 0;
    return tested >= 0;
}

BodyCode::Flow BodyCode::run_steps(const Step* step, const Step* end, Interpreter& interpreter,
                                   Frame& frame) const {
    while (step != end) {
        const ast::Statement& statement = *step->statement;
        // An ELSEIF's test goes on with its statement, looked at and counted at the IF; nothing
        // has run since.
        if (!step->chained) [[likely]] {
            if (interpreter.anything_unusual() || (frame.stale && !resolve(interpreter, frame)))
                [[unlikely]] {
                execute_nested_block_from(*step->block, interpreter, step->index);
                return Flow::HandedOver;
            }
        }
        record_position(statement, interpreter);
        if (!step->chained) [[likely]] {
            if (!count_within_budget(interpreter)) [[unlikely]] {
                step = after(step);
                continue;
            }
        } else if (frame.stale && !resolve(interpreter, frame)) [[unlikely]] {
            // The tree walker runs the statement again from its first test, which has no effect.
            execute_statement_body(statement, interpreter);
            // (Its branch may have left the loop.)
            if (interpreter.should_stop_block()) [[unlikely]]
                return Flow::Stopped;
            step = after(step);
            continue;
        }
        if (step->code == StatementCode::Exit) [[unlikely]] {
            execute_statement_body(statement, interpreter);
            return Flow::Stopped;
        }
        if (step->code == StatementCode::Tree) [[unlikely]] {
            // A wait or a PRINT: other contexts may have made variables or moved the scopes'
            // storage meanwhile.
            execute_statement_body(statement, interpreter);
            frame.stale = true;
            if (interpreter.should_stop_block()) [[unlikely]]
                return Flow::Stopped;
            step = after(step);
            continue;
        }
        Number value;
        Number index;
        double x;
        double at;
        bool done;
        CellSeen seen;
        // The FUNCTIONs it runs in place would run out of budget: their calls report it.
        if (step->calls != 0 &&
            interpreter.statements_since_yield() + step->calls > kStatementBudget) [[unlikely]] {
            done = false;
        } else if (step->frame_statements != 0) [[unlikely]] {
            done = run_frame_step(*step, frame, interpreter, value);
        } else if (evaluate_floats_first(*step, frame, x, at, seen)) [[likely]] {
            value = kept(*step, x);
            index = Number::floating(at);
            done = step->code == StatementCode::If || store(*step, frame, value, index, seen);
        } else if (step->code == StatementCode::CallSlots) {
            done = run_slot_call(*step, frame, interpreter);
            if (done) {
                ++step;
                continue;
            }
        } else if (step->code == StatementCode::Text || step->text) {
            bool truth = false;
            done = run_text(*step, frame, interpreter, truth);
            value = Number::boolean(truth);
        } else {
            done = !step->select && evaluate(*step, frame, value, index) &&
                   (step->code == StatementCode::If || store(*step, frame, value, index, seen));
        }
        if (!done) [[unlikely]] {
            // Not numbers, a target of another kind, or an error to report: the tree walker
            // runs the statement, and has nothing done twice, as neither a read nor a failed
            // store has an effect.
            execute_statement_body(statement, interpreter);
            frame.stale = true;
            // An IF or SELECT run so may have left the loop from a branch.
            if (step->code == StatementCode::If && interpreter.should_stop_block()) [[unlikely]]
                return Flow::Stopped;
            step = after(step);
            continue;
        }
        if (step->calls != 0) count_statements(interpreter, step->calls);
        if (step->code != StatementCode::If) {
            ++step;
            continue;
        }
        const Step* then_begin = step + 1;
        const Step* else_begin = then_begin + step->then_count;
        const Step* next = else_begin + step->else_count;
        // A branch without statements (most IFs have no ELSE) is not entered.
        const bool truth = value.truthy();
        const Step* branch = truth ? then_begin : else_begin;
        const Step* branch_end = truth ? else_begin : next;
        if (branch != branch_end) {
            const Flow flow = run_steps(branch, branch_end, interpreter, frame);
            if (flow == Flow::HandedOver) [[unlikely]] {
                // A chained test's statement is handed over by the IF that holds it.
                if (!step->chained)
                    execute_nested_block_from(*step->block, interpreter, step->index + 1);
                return Flow::HandedOver;
            }
            if (flow == Flow::Stopped) [[unlikely]]
                return Flow::Stopped;  // an EXIT in the branch
        }
        step = next;
    }
    return Flow::Next;
}

BodyCode::Flow BodyCode::run_routine_steps(const Step* step, const Step* end,
                                           Interpreter& interpreter, Frame& frame) const {
    while (step != end) {
        const ast::Statement& statement = *step->statement;
        // An ELSEIF's test, or a later CASE's, goes on with its statement, looked at and
        // counted at the IF or SELECT; nothing has run since but the tests before it.
        if (!step->chained) [[likely]] {
            if (interpreter.anything_unusual() || (frame.stale && !resolve(interpreter, frame)))
                [[unlikely]] {
                hand_over(*step, step->index, interpreter);
                return Flow::HandedOver;
            }
            record_position(statement, interpreter);
            if (!count_within_budget(interpreter)) [[unlikely]] {
                step = after(step);
                continue;
            }
        } else if (frame.stale && !resolve(interpreter, frame)) [[unlikely]] {
            // The tree walker runs the statement again from its first test, which has no
            // effect.
            record_position(statement, interpreter);
            execute_statement_body(statement, interpreter);
            if (interpreter.has_pending_goto()) [[unlikely]]
                return Flow::HandedOver;  // the IF's step hands the rest of its block over
            if (interpreter.should_stop_block()) return Flow::Stopped;
            step = after(step);
            continue;
        }
        if (step->code >= StatementCode::Label) [[unlikely]] {
            if (step->code == StatementCode::Label) {
                ++step;
                continue;
            }
            // A Goto: to its label in this block, else out to the enclosing block that holds it.
            const Step* target = steps_.data() + step->jump;
            if (target->block != step->block) {
                frame.jump = step->jump;
                return Flow::Jumped;
            }
            step = target;
            continue;
        }
        bool truth = false;
        if (step->values || step->code == StatementCode::Tree) {
            if (step->code == StatementCode::Tree) {
                execute_statement_body(statement, interpreter);
            } else {
                Value value = evaluate_values(*step, interpreter);
                switch (step->code) {
                    case StatementCode::Assign: {
                        const auto& assignment = *statement.kind.get_if<ast::Assignment>();
                        interpreter.assign_variable_byref(
                            std::get_if<ast::LValue::Variable>(&assignment.target.node)->name,
                            std::move(value));
                        break;
                    }
                    case StatementCode::If:
                        truth = value.is_truthy();
                        break;
                    case StatementCode::Return:
                        if (step->has_value)
                            interpreter.set_return_value(std::move(value));
                        else
                            interpreter.request_return();
                        break;
                    case StatementCode::Call:
                        break;
                    default:
                        assign_lvalue(statement.kind.get_if<ast::Assignment>()->target,
                                      std::move(value), interpreter);
                        break;
                }
            }
            // A call or the tree walker may have made variables or moved the scopes' storage.
            frame.stale = true;
            if (interpreter.has_pending_goto()) [[unlikely]] {
                hand_over(*step, step->index + 1, interpreter);
                return Flow::HandedOver;
            }
            if (interpreter.should_stop_block()) return Flow::Stopped;
            if (step->code != StatementCode::If) {
                step = after(step);
                continue;
            }
        } else {
            if (step->code == StatementCode::Return && !step->has_value) {
                interpreter.request_return();
                return Flow::Stopped;
            }
            Number value;
            Number index;
            double x;
            double at;
            bool done;
            const bool stores =
                step->code != StatementCode::If && step->code != StatementCode::Return;
            CellSeen seen;
            if (evaluate_floats_first(*step, frame, x, at, seen)) [[likely]] {
                value = kept(*step, x);
                index = Number::floating(at);
                done = !stores || store(*step, frame, value, index, seen) ||
                       make_routine_variable(*step, frame, value, interpreter);
            } else {
                // A CASE's test has no form over numbers: the SELECT goes to the tree walker.
                done = !step->select && evaluate(*step, frame, value, index) &&
                       (!stores || store(*step, frame, value, index, seen) ||
                        make_routine_variable(*step, frame, value, interpreter));
            }
            if (!done) [[unlikely]] {
                // As in a loop body: nothing has happened yet (a chained test's statement runs
                // again from its first test, which has no effect), so the tree walker runs the
                // statement from the start (and makes a variable that does not exist yet).
                execute_statement_body(statement, interpreter);
                frame.stale = true;
                // A GOTO of a branch it ran: the rest of the block goes to the tree walker,
                // which finds the label (a chained test's by the IF that holds it).
                if (interpreter.has_pending_goto()) [[unlikely]] {
                    if (!step->chained) hand_over(*step, step->index + 1, interpreter);
                    return Flow::HandedOver;
                }
                if (interpreter.should_stop_block()) return Flow::Stopped;
                step = after(step);
                continue;
            }
            if (step->code == StatementCode::Return) {
                interpreter.set_return_value(value.value());
                return Flow::Stopped;
            }
            if (step->code != StatementCode::If) {
                ++step;
                continue;
            }
            truth = value.truthy();
        }
        const Step* then_begin = step + 1;
        const Step* else_begin = then_begin + step->then_count;
        const Step* next = else_begin + step->else_count;
        const Step* branch = truth ? then_begin : else_begin;
        const Step* branch_end = truth ? else_begin : next;
        // A branch without statements is not entered; `IF ... THEN GOTO label` jumps from here,
        // as the branch's run would, while nothing unusual asks for the hand-over.
        if (branch == branch_end) {
            step = next;
            continue;
        }
        if (branch + 1 == branch_end && branch->code == StatementCode::Goto &&
            !interpreter.anything_unusual()) {
            record_position(*branch->statement, interpreter);
            if (!count_within_budget(interpreter)) [[unlikely]] {
                step = next;
                continue;
            }
            // A chained test runs in its IF's ELSE branch: the IF's level makes the jump.
            const Step* target = steps_.data() + branch->jump;
            if (target->block != step->block || step->chained) {
                frame.jump = branch->jump;
                return Flow::Jumped;
            }
            step = target;
            continue;
        }
        const Flow flow = run_routine_steps(branch, branch_end, interpreter, frame);
        if (flow != Flow::Next) [[unlikely]] {
            if (flow == Flow::HandedOver) {
                // A chained test's statement is handed over by the IF that holds it.
                if (!step->chained) hand_over(*step, step->index + 1, interpreter);
                return Flow::HandedOver;
            }
            if (flow == Flow::Stopped) return Flow::Stopped;
            // Jumped: the label is in this block or further out.
            const Step* target = steps_.data() + frame.jump;
            if (target->block != step->block || step->chained) return Flow::Jumped;
            step = target;
            continue;
        }
        step = next;
    }
    return Flow::Next;
}

const BodyCode::Step* BodyCode::block_end(const Step* held) const {
    const Step* const steps = steps_.data();
    if (held->parent == kNoParent) return steps + steps_.size();
    const Step& choice = steps[held->parent];
    const Step* else_begin = &choice + 1 + choice.then_count;
    return held < else_begin ? else_begin : else_begin + choice.else_count;
}

BodyCode::Flow BodyCode::run_rest(const Step* step, Interpreter& interpreter, Frame& frame) const {
    // As run_steps would have gone on from there: the rest of the statement's block, then the
    // rest of each enclosing IF's block, outwards.
    const Step* const steps = steps_.data();
    Flow flow = run_steps(step, block_end(step), interpreter, frame);
    for (std::uint16_t parent = step->parent; parent != kNoParent && flow != Flow::Stopped;) {
        const Step& choice = steps[parent];
        if (flow == Flow::HandedOver) {
            // A chained test's statement is handed over by the IF that holds it.
            if (!choice.chained)
                execute_nested_block_from(*choice.block, interpreter, choice.index + 1);
        } else {
            const Step* next = after(&choice);
            const Step* end = block_end(&choice);
            if (next != end) flow = run_steps(next, end, interpreter, frame);
        }
        parent = choice.parent;
    }
    return flow;
}

void BodyCode::settle(Interpreter& interpreter, Frame& frame) {
    if (frame.last) {
        record_position(*frame.last, interpreter);
        frame.last = nullptr;
    }
}

bool BodyCode::may_run_body_plain(Interpreter& interpreter, const Frame& frame) const {
    return (plain_ || nested_plain_) && frame.mixed == 0 && !frame.stale &&
           !interpreter.anything_unusual() &&
           interpreter.statements_since_yield() + pass_statements_ <= kStatementBudget;
}

bool BodyCode::may_run_plain(Interpreter& interpreter, const Frame& frame) const {
    return plain_ && frame.mixed == 0 && !frame.stale && !interpreter.anything_unusual() &&
           interpreter.statements_since_yield() + pass_statements_ <= kStatementBudget;
}

bool BodyCode::run_plain(Interpreter& interpreter, Frame& frame, Passes& passes,
                         bool while_test) const {
    const Step* step = steps_.data();
    double value;
    double index;
    CellSeen seen;
    passes.interpreter = &interpreter;
    passes.budget = kStatementBudget - interpreter.statements_since_yield();
    // Where the passes do not look at the test: one pass, which the budget given ends.
    if (while_test && !test_between_passes())
        passes.budget = calls_in_place_ ? pass_statements_ : steps_.size();
    if (passes.each) [[unlikely]]
        frame.plain = frame_calls_ ? run_floats<true, false, true, false, true, true>(
                                         step, frame, value, index, seen, passes)
                      : calls_in_place_ ? run_floats<true, false, true, false, false, true>(
                                              step, frame, value, index, seen, passes)
                                        : run_floats<true, false, false, false, false, true>(
                                              step, frame, value, index, seen, passes);
    else if (frame_calls_) [[unlikely]]
        frame.plain = while_test ? run_floats<true, true, true, false, true>(step, frame, value,
                                                                             index, seen, passes)
                                 : run_floats<true, false, true, false, true>(step, frame, value,
                                                                              index, seen, passes);
    else if (while_test)
        frame.plain = calls_in_place_
                          ? run_floats<true, true, true>(step, frame, value, index, seen, passes)
                      : while_test_.compound
                          ? run_floats<true, true, false, false, false, false, true>(
                                step, frame, value, index, seen, passes)
                          : run_floats<true, true>(step, frame, value, index, seen, passes);
    else
        frame.plain = calls_in_place_
                          ? run_floats<true, false, true>(step, frame, value, index, seen, passes)
                          : run_floats<true>(step, frame, value, index, seen, passes);
    count_statements(interpreter, passes.counted);
    if (frame.plain) [[likely]]
        return true;
    // Nothing of this statement has happened: it starts again the per-statement way.
    frame.last = nullptr;
    return run_rest(step, interpreter, frame) == Flow::Next;
}

bool BodyCode::run_plain_floats(const Step*& step, Frame& frame, double& out, double& index,
                                CellSeen& seen, Passes& passes) const {
    if (kept_ && (step == steps_.data() || nested_)) {
        const KeptBody::Outcome outcome = kept_->run(*this, frame, passes, step);
        if (outcome != KeptBody::Outcome::GivenWay) return outcome == KeptBody::Outcome::Ended;
    }
    return run_floats<true, false, false, true>(step, frame, out, index, seen, passes);
}

BodyCode::Flow BodyCode::run_plain_body(Interpreter& interpreter, Frame& frame) const {
    const Step* const end = steps_.data() + steps_.size();
    const Step* step = steps_.data();
    for (;;) {
        double value;
        double index;
        CellSeen seen;
        Passes passes;
        passes.interpreter = &interpreter;
        passes.budget = kStatementBudget - interpreter.statements_since_yield();
        const bool ended = run_plain_floats(step, frame, value, index, seen, passes);
        count_statements(interpreter, passes.counted);
        // The position of the last statement run, as the per-statement way leaves it (which
        // records its own from the next statement on).
        settle(interpreter, frame);
        if (ended) return Flow::Next;
        // An assignment made its variable and the frame could not be resolved again.
        if (frame.stale)
            return step != end ? run_routine_rest(step, interpreter, frame) : Flow::Next;
        if (gives_way(*step)) [[unlikely]] {
            // A nested body's step over Values or of the tree walker's, neither an IF nor a
            // GOTO it holds, so its run ends after it; the plain run goes on after it when it
            // still may.
            const Flow flow = run_routine_steps(step, step + 1, interpreter, frame);
            if (flow != Flow::Next) return flow;
            step = steps_.data() + step->cont;
            if (step == end) return Flow::Next;
            if ((frame.stale && !resolve(interpreter, frame)) ||
                !may_run_body_plain(interpreter, frame))
                break;
            continue;
        }
        // A look at a GOTO found something, or an IF's condition was not in doubles.
        if (step->code >= StatementCode::If) break;
        // An assignment the doubles or the store gave way on (a variable it makes, a value of
        // another kind): the tree walker runs it, as the per-statement way does, and the plain
        // run goes on after it when it still may.
        const ast::Statement& statement = *step->statement;
        record_position(statement, interpreter);
        if (count_within_budget(interpreter)) execute_statement_body(statement, interpreter);
        frame.stale = true;
        if (interpreter.should_stop_block()) return Flow::Stopped;
        step = steps_.data() + step->cont;
        if (step == end) return Flow::Next;
        if (!resolve(interpreter, frame) || !may_run_body_plain(interpreter, frame)) break;
    }
    return run_routine_rest(step, interpreter, frame);
}

bool BodyCode::run_pass(Interpreter& interpreter, Frame& frame) const {
    if (may_run_plain(interpreter, frame)) [[likely]] {
        Passes passes;
        return run_plain(interpreter, frame, passes);
    }
    // (A nested body is never plain_.)
    if (nested_) return run_nested_pass(interpreter, frame);
    settle(interpreter, frame);
    frame.plain = false;
    return run_steps(steps_.data(), steps_.data() + steps_.size(), interpreter, frame) ==
           Flow::Next;
}

bool BodyCode::run_while_passes(Interpreter& interpreter, Frame& frame) const {
    if ((while_test_.present || do_body_) && may_run_plain(interpreter, frame)) [[likely]] {
        Passes passes;
        return run_plain(interpreter, frame, passes, true);
    }
    return run_pass(interpreter, frame);
}

bool BodyCode::run_while_tested_first(Interpreter& interpreter, Frame& frame,
                                      bool& untested) const {
    untested = !test_between_passes() || while_test_.endless || !may_run_plain(interpreter, frame);
    if (untested) return true;
    Passes passes;
    passes.test_first = true;
    return run_plain(interpreter, frame, passes, true);
}

bool BodyCode::run_passes(Interpreter& interpreter, Frame& frame, Stepping& stepping) const {
    stepping.stepped = false;
    stepping.ended = false;
    // Plain passes only while the run's one context reaches its variables (may_run_plain
    // looks at the unusual flag): other contexts read a variable under its lock.
    if (may_run_plain(interpreter, frame)) [[likely]] {
        Passes passes;
        passes.loop = &stepping;
        return run_plain(interpreter, frame, passes);
    }
    // Passes the per-statement way (a step over numbers, a statement of the walker's): the
    // loop's step in place after each one, as the walker steps a Float variable, while nothing
    // is going on that the walker's checks between passes are for. A pass that ran a statement
    // on the walker or that could go plain again goes back to the walker's loop. The variable
    // is found afresh after each pass, as the walker finds it: a pass may make locals.
    if (stepping.binding < 0) return run_pass(interpreter, frame);
    for (;;) {
        // (The walker's checks after a pass look at the variable, not at the value stepped to.)
        stepping.stepped = false;
        if (!run_pass(interpreter, frame)) return false;
        if (frame.plain || frame.stale || !interpreter.plain_statement_start() ||
            interpreter.should_stop_block() || interpreter.has_pending_goto())
            return true;
        Value& current = interpreter.registry().local_at(stepping.binding);
        if (!current.is_float() || !interpreter.sole_context()) return true;
        const double value = current.as_float() + stepping.step;
        stepping.stepped = true;
        stepping.value = value;
        if ((stepping.step < 0 && value < stepping.end) ||
            (stepping.step >= 0 && value > stepping.end)) {
            stepping.ended = true;
            // The variable holds the value past the end, as the walker's step leaves it.
            current.overwrite_float(value);
            return true;
        }
        current.overwrite_float(value);
        if (may_run_plain(interpreter, frame)) return true;
    }
}

bool BodyCode::run_each_passes(Interpreter& interpreter, Frame& frame, Each& each) const {
    if (may_run_plain(interpreter, frame)) [[likely]] {
        Passes passes;
        passes.each = &each;
        return run_plain(interpreter, frame, passes);
    }
    return run_pass(interpreter, frame);
}

}  // namespace velto::core
