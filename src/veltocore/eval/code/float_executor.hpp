// The threaded executor of float forms (run_floats), its template and the helpers it inlines,
// for the units that instantiate it: body_floats.cpp (FOR bodies, routine bodies, FOR EACH and
// the forms outside a pass), while_floats.cpp (WHILE and DO bodies) and while_compound_floats.cpp
// (WHILE and DO bodies whose test is looked at as a whole). Apart, a change to one kind of loop's
// passes leaves the others' code as the compiler made it.
#pragma once

#include "veltocore/eval/code/body_code_detail.hpp"
#include "veltocore/eval/code/grid_cells.hpp"
#include "veltocore/eval/code/slot_call.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velto::core {

namespace {

// (Not every unit calls every helper.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

using ops::exact;
using ops::exact_sum;
using ops::kExactDouble;
using ops::whole_exact;

// The cells of the one-dimensional arrays a run of plain passes met last (two: a body that
// adds one array into another reads both each pass), at hand from pass to pass: the variable
// that holds each array, where its cells start and how many there are. Only a variable's store
// can let an array go or put another in its place (nothing in a plain pass resizes an array or
// makes a variable), so they stay right until a store to that variable.
struct CellsAtHand {
    struct Cells {
        const Value* owner = nullptr;
        Value* cells = nullptr;
        std::uint64_t size = 0;

        // The cell that the index `at` names, as the general way finds it (the index truncated
        // toward zero), when it is one of this array's; false otherwise, for the general way
        // to decide.
        [[nodiscard, gnu::always_inline]] bool find(double at, Value*& cell) const noexcept {
#if defined(__x86_64__)
            // The conversion gives the least 64-bit integer for NaN and for what is out of its
            // range: no cell's index, as unsigned.
            const auto index = static_cast<std::uint64_t>(_mm_cvttsd_si64(_mm_set_sd(at)));
            if (index >= size) [[unlikely]]
                return false;
#else
            if (!(at >= 0.0 && at < static_cast<double>(size))) [[unlikely]]
                return false;
            const auto index = static_cast<std::uint64_t>(at);
#endif
            cell = cells + index;
            return true;
        }
    };
    Cells first;
    Cells second;

    // Whether the array `holder` holds is at hand, then first (the two swapped when it was
    // the second one; taken in when it was neither): find looks in it. False when it holds
    // none of one dimension, for the general way to decide.
    [[nodiscard, gnu::always_inline]] bool holds(const Value* holder) noexcept {
        return holder == first.owner || take(holder);
    }
    // The cell of the first array at hand that the index `at` names (see Cells::find).
    [[nodiscard, gnu::always_inline]] bool find(double at, Value*& cell) const noexcept {
        return first.find(at, cell);
    }
    // After a store to the variable `written`: the array it held is no longer at hand.
    [[gnu::always_inline]] void let_go(const Value* written) noexcept {
        if (written == first.owner)
            first = Cells{};
        else if (written == second.owner)
            second = Cells{};
    }
    // Makes the array that `holder` holds the first at hand: the second one swapped in, or
    // else taken in now (the older one at hand goes); false when it holds none of one
    // dimension. Out of line, and the look in the first one apart from the index, so that the
    // passes keep what that look needs in registers.
    [[gnu::noinline]] bool take(const Value* holder) noexcept {
        if (holder == second.owner) {
            std::swap(first, second);
            return true;
        }
        // Plain passes run only while the run's one context reaches its variables.
        Value* cells;
        std::uint64_t count;
        if (!cells_of_one(*holder, cells, count)) return false;
        second = first;
        first = Cells{holder, cells, count};
        return true;
    }
};

// An Integer a loop's test may take, as its double: one below 2^53, which the double holds
// exactly, so that it compares as the Integer does. False for a larger one.
[[nodiscard, gnu::always_inline]] inline bool integer_read(std::int64_t value, double& out) {
    out = static_cast<double>(value);
    return ops::whole_exact(out);
}

// How many statements plain passes may run between two looks at what other threads ask for
// (a stop, a pause): a stop takes effect within that many.
constexpr std::int64_t kWatchStatements = 256;

// A Float stored into a number cell where it is, as the general store leaves it (the cell
// holds a Float then); false for a cell of another kind.
[[gnu::always_inline]] inline bool stored_in_place(Value& cell, double value) noexcept {
    if (cell.is_float()) [[likely]] {
        cell.overwrite_float(value);
        return true;
    }
    if (!cell.is_integer()) return false;
    // An Integer holds nothing to let go: the Float is made over it.
    std::construct_at(&cell, Value::from_float(value));
    return true;
}
// What the text forms' calls below give for a step done: this plus the step the pass goes on
// at (BodyCode::kTextGoesOn, as text_operation gives it).
constexpr int kGoesOn = 0x10000;

// A TextSwitch in a pass: kGoesOn plus the step it goes on at (its statement is counted there,
// as its chained tests would have counted it), or -1 where the per-statement way must run the
// SELECT.
[[gnu::noinline]] int run_text_switch(const TextSteps& texts, const BodyCode::FloatOp& op,
                                      const BodyCode::Step& step,
                                      const BodyCode::Frame& frame) noexcept {
    if (op.target == BodyCode::kSwitchOnSlot) {
        const Value& selector = *frame.read[op.b];
        if (!selector.is_string()) [[unlikely]]
            return -1;
        const int target = texts.switch_of(op.a, selector.as_text());
        return kGoesOn + (target == TextSteps::kOtherwise ? step.cont : target);
    }
    const TextSteps::Storage storage{frame.read.data(), frame.write.data(), true, nullptr};
    const int target = texts.quick_switch(op.a, storage);
    if (target < 0) [[unlikely]]
        return -1;
    return kGoesOn + (target == TextSteps::kOtherwise ? step.cont : target);
}

// A TextCellStore of a variable given one cell (BodyCode::kCellRead): as run_text_cells, the
// cell's text given with no look at the store's pieces.
[[gnu::noinline]] int read_text_cell(const BodyCode::FloatOp& op, const BodyCode::Step& step,
                                     BodyCode::Frame& frame, CellsAtHand& hand) noexcept {
    double at;
    if (op.number) {
        at = frame.values[op.b];
    } else {
        const Value& index = *frame.read[op.b];
        if (index.is_float()) [[likely]]
            at = index.as_float();
        else if (index.is_integer())
            at = static_cast<double>(index.as_int());
        else
            return -1;
    }
    Value* cell;
    if (!hand.holds(frame.read[op.a]) || !hand.find(at, cell) || !cell->is_string()) [[unlikely]]
        return -1;
    Value* const target = frame.write[op.key];
    // (A variable that holds an array or an object may hold the very cell read: the general
    // store copies it first.)
    if (!target || target->is_array() || target->is_object()) [[unlikely]]
        return -1;
    if (cell != target) *target = *cell;
    return kGoesOn + step.cont;
}

// A TextCellStore or TextCellTest in a pass, its cells found among the arrays at hand: kGoesOn
// plus the next step (stored), the test's truth, or -1 where the per-statement way must run
// the statement. Out of line, as text_operation is: the passes' threaded code stays as small
// as it is without texts.
[[gnu::noinline]] int run_text_cells(const TextSteps& texts, const BodyCode::FloatOp& op,
                                     const BodyCode::Step& step, BodyCode::Frame& frame,
                                     CellsAtHand& hand) noexcept {
    const auto find = [&hand](const Value* holder, std::int64_t index, Value*& cell) {
        if (!hand.holds(holder)) [[unlikely]]
            return false;
        if (static_cast<std::uint64_t>(index) >= hand.first.size) [[unlikely]]
            return false;
        cell = hand.first.cells + index;
        return true;
    };
    if (op.code == BodyCode::FloatCode::TextCellTest)
        return texts.cell_test(op.a, frame.read.data(), frame.values, find);
    const int done =
        texts.cell_store(step.target, frame.read.data(), frame.write.data(), frame.values, find);
    return done < 0 ? -1 : kGoesOn + step.cont;
}

// A CopyValue: the number read given to the step's variable or cell as it is, an Integer an
// Integer, as the general assignment copies it; its cells found by `find(holder, index, cell)`.
// False, with nothing done, where the per-statement way must run the statement: a value or a
// target that is no number (a text, an array), a cell not found (an index out of range).
template <class Find>
[[nodiscard, gnu::always_inline]] inline bool copy_keeping_kind(const BodyCode::FloatOp& op,
                                                                const BodyCode::Step& step,
                                                                BodyCode::Frame& frame,
                                                                Find&& find) noexcept {
    // (Variables and cells are only read here: the const_cast gives the type find gives.)
    Value* source = const_cast<Value*>(frame.read[op.a]);
    if (op.b != BodyCode::kWhole && !find(frame.read[op.a], frame.values[op.b], source))
        [[unlikely]]
        return false;
    if (!source->is_float() && !source->is_integer()) [[unlikely]]
        return false;
    Value* target;
    if (step.code == BodyCode::StatementCode::Assign) {
        target = frame.write[step.target];
        if (!target) [[unlikely]]
            return false;
    } else if (!find(frame.read[step.target], frame.values[step.float_cell], target)) [[unlikely]] {
        return false;
    }
    // A number holds nothing to let go (and held no array at hand): the copy is made over it.
    if (!target->is_float() && !target->is_integer()) [[unlikely]]
        return false;
    if (target != source) std::construct_at(target, *source);
    return true;
}

// copy_keeping_kind in a FOR body's plain pass, its cells found among the arrays at hand.
[[nodiscard, gnu::always_inline]] inline bool copy_at_hand(const BodyCode::FloatOp& op,
                                                           const BodyCode::Step& step,
                                                           BodyCode::Frame& frame,
                                                           CellsAtHand& hand) noexcept {
    const auto find = [&hand](const Value* holder, double at, Value*& cell) {
        return hand.holds(holder) && hand.find(at, cell);
    };
    return copy_keeping_kind(op, step, frame, find);
}

// copy_at_hand out of line, as the text cell forms are: kGoesOn plus the next step, or -1
// where the per-statement way must run the statement.
[[gnu::noinline]] int run_copy(const BodyCode::FloatOp& op, const BodyCode::Step& step,
                               BodyCode::Frame& frame, CellsAtHand& hand) noexcept {
    return copy_at_hand(op, step, frame, hand) ? kGoesOn + step.cont : -1;
}

#pragma GCC diagnostic pop

}  // namespace

template <bool kPass, bool kWhile, bool kCalls, bool kRoutine, bool kFrames, bool kEach,
          bool kCompound>
bool BodyCode::run_floats(const Step*& step_at, Frame& frame, double& out, double& index,
                          CellSeen& seen_out, Passes& passes) const {
    double* const v = frame.values;
    const Number* const constants = constants_.data();
    const FloatOp* const ops = float_ops_.data();
    const Step* const steps = steps_.data();
    const auto count = static_cast<std::uint16_t>(steps_.size());
    // The loop's step and end, at hand for the step after each pass.
    // A pass's count, last statement and cell found stay at hand, and go back to `passes` and
    // `frame` when it returns.
    CellSeen seen_here;
    CellSeen& seen = kPass ? seen_here : seen_out;
    std::uint64_t counted = passes.counted;
    const std::uint64_t budget = passes.budget;
    // The statements the pure FUNCTIONs of the current step ran, counted when it is done.
    std::uint64_t called = 0;
    const Step* step = step_at;
    std::uint16_t next;  // the step after the one that ended
    bool truth;          // an IF's condition
    int text_done;       // what a text step's call gave
    static_assert(kGoesOn == kTextGoesOn);
    // The text cell forms and switches have calls of their own in a FOR body's plain passes;
    // elsewhere text_operation runs them (the other passes keep their code as it is).
    constexpr bool kTextCalls = kPass && !kWhile && !kRoutine && !kEach;
    const ast::Statement* last = frame.last;
    const auto leave = [&](bool done) {
        passes.counted = counted;
        frame.last = last;
        step_at = step;
        return done;
    };
    Stepping* const loop = passes.loop;
    const double by = loop ? loop->step : 0.0;
    const double until = loop ? loop->end : 0.0;
    const bool downward = by < 0;
    Value* const variable = loop ? loop->variable : nullptr;
    const FloatOp* op = ops + step->float_first;
    const FloatOp* const first_op = ops + steps->float_first;
    // Whether the operation is of the loop test's own form (placed after every step's). (A
    // macro, not a lambda: one over the executor's locals costs every instance's passes
    // registers.)
#define VELTO_IN_TEST_FORM(at) ((at) >= ops + while_test_.form_first && while_test_.form)
    CellsAtHand hand;
    // The two-dimensional arrays at hand, each taken in the first time a cell of it is met.
    // Unlike `hand` they need not be let go after a store: they are only taken for variables
    // that no statement of the body writes (take_grid).
    GridsAtHand grids;
    const auto grid_of = [&](const Value* holder) -> const GridAtHand* {
        if (const GridAtHand* grid = grids.of(holder)) [[likely]]
            return grid;
        if (holder == grids.refused) return nullptr;
        return take_grid(grids, holder, frame, passes.loop);
    };
    // A Cell2's cell at the indices `x` and `y`, read in a pass from the grid at hand when it is a
    // number the form may take; false for the general way.
    // (The grid is taken in by the general read, once.)
    const auto read_pair = [&](const FloatOp& at, double x, double y) {
        if constexpr (kPass) {
            Value* cell;
            const GridAtHand* const grid = grids.of(frame.read[at.a]);
            if (grid && grid->find(x, y, cell)) [[likely]] {
                if (cell->is_float()) [[likely]] {
                    v[at.target] = cell->as_float();
                    return true;
                }
                if (at.number && cell->is_integer()) {
                    v[at.target] = static_cast<double>(cell->as_int());
                    return true;
                }
            }
        }
        return false;
    };
    // The loop's variable holds a Float when the passes start; when no statement of the body
    // may write it, it still does after each.
    bool variable_kept = false;
    // The last count of statements after which another pass fits in the budget, and the next
    // one at which to look out for something unusual.
    const std::int64_t last_start =
        static_cast<std::int64_t>(budget) -
        static_cast<std::int64_t>(kCalls || kCompound ? pass_statements_ : count);
    std::int64_t watch = -1;
    const UnusualFlag* unusual_flag = nullptr;
    const std::atomic<bool>* pause_flag = nullptr;
    // A DO without tests: its passes go on until one of them ends it. A DO whose tests are not
    // looked at in place runs so too, with the budget of one pass (see run_plain).
    const bool endless = kWhile && (while_test_.endless || !while_test_.present ||
                                    (!kCompound && while_test_.compound));
    // Where each pass's first operation would put the loop's variable, when that is all it
    // does and the variable cannot change but by the loop's step: the step puts it there, and
    // the passes after the first start past that operation.
    double unread = 0.0;
    double* variable_place = &unread;
    const FloatOp* start_op = first_op;
    if constexpr (kPass) {
        if (loop) {
            variable_kept = loop->variable->is_float() &&
                            std::none_of(steps, steps + count, [&](const Step& each) {
                                return (each.code == StatementCode::Assign &&
                                        frame.write[each.target] == loop->variable) ||
                                       (each.code == StatementCode::CallSlots &&
                                        call_writes(each, frame, loop->variable)) ||
                                       text_writes(each, frame, loop->variable);
                            });
            watch = std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
            unusual_flag = &passes.interpreter->shared().unusual;
            pause_flag = &passes.interpreter->shared().pause;
            if (variable_kept && first_op->code == FloatCode::LoadSlot &&
                frame.read[first_op->a] == loop->variable) {
                variable_place = v + first_op->target;
                ++start_op;
            }
        } else if constexpr (kWhile || kEach) {
            watch = std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
            unusual_flag = &passes.interpreter->shared().unusual;
            pause_flag = &passes.interpreter->shared().pause;
        }
        if constexpr (kRoutine) {
            watch = std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
            unusual_flag = &passes.interpreter->shared().unusual;
            pause_flag = &passes.interpreter->shared().pause;
        }
    }
    // Threaded: each operation jumps straight to the next one's code; a statement's form ends
    // in End, which in a pass stores the value and goes on to the next statement's form. (An
    // Exit ends a loop's pass; a LoadSlots is met only in a DO body's passes, and elsewhere
    // runs as its first LoadSlot.)
    static constexpr const void* kNext[] = {
        &&load_slot,
        &&load_constant,
        &&array_cell,
        &&cell,
        &&cell,
        &&cell_of_two,
        &&first_up,
        &&first_down,
        &&second_up,
        &&second_down,
        &&shift,
        kPass ? &&end_cell2 : &&end,
        &&move,
        &&negate,
        &&logical_not,
        &&apply,
        &&square_root,
        &&round,
        &&add,
        &&sub,
        &&mul,
        &&div,
        &&logical_and,
        &&logical_or,
        &&modulo,
        &&whole_quotient,
        &&add_exact,
        &&sub_exact,
        &&mul_exact,
        &&lt,
        &&le,
        &&gt,
        &&ge,
        &&eq,
        &&ne,
        &&case_equal,
        &&case_between,
        kPass ? &&lt_if : &&lt,
        kPass ? &&le_if : &&le,
        kPass ? &&gt_if : &&gt,
        kPass ? &&ge_if : &&ge,
        kPass ? &&eq_if : &&eq,
        kPass ? &&ne_if : &&ne,
        kPass ? &&case_equal_if : &&case_equal,
        kPass ? &&case_between_if : &&case_between,
        &&call_slots,
        &&end_kept,
        &&end,
        kRoutine ? &&label_line : &&end,
        kRoutine ? &&jump : &&end,
        &&call_frame,
        kPass && !kRoutine ? &&exit_pass : &&mixed,
        kPass && !kRoutine ? &&end_assign : &&end,
        kWhile ? &&load_slots : &&load_slot,
        kRoutine ? &&give_way : &&end,
        &&text_operation,
        &&text_operation,
        &&measure,
        &&measure,
        kEach ? &&mixed : &&exact,
        kTextCalls ? &&text_cells : &&text_operation,
        kTextCalls ? &&text_cells : &&text_operation,
        kTextCalls ? &&text_switch : &&text_operation,
        kTextCalls || kCompound ? &&copy_value : &&text_operation};
    static_assert(std::size(kNext) == static_cast<std::size_t>(FloatCode::CopyValue) + 1);
    // The loop's test looked at in place after a pass (kWhile), by its comparison.
    static constexpr const void* kTests[] = {&&test_eq, &&test_ne, &&test_lt,
                                             &&test_le, &&test_gt, &&test_ge};
    const void* test_code = kTests[0];
    std::uint8_t test_slot = 0;
    std::uint8_t test_other = 0;
    bool test_against = false;
    bool test_until = false;
    double test_x = 0.0;
    double test_y = 0.0;
    if constexpr (kWhile) {
        using Op = ast::BinaryOp;
        const WhileTest& test = while_test_;
        test_code = kTests[test.op == Op::Eq   ? 0
                           : test.op == Op::Ne ? 1
                           : test.op == Op::Lt ? 2
                           : test.op == Op::Le ? 3
                           : test.op == Op::Gt ? 4
                                               : 5];
        test_slot = test.slot;
        test_other = test.other;
        test_against = test.against_slot;
        // A condition of comparisons joined by AND and OR, looked at by compound_truth.
        if constexpr (kCompound) test_code = test.form ? &&test_form : &&test_compound;
        test_until = test.until;
        test_y = test.value;
    }
    const void* const start_code = kNext[static_cast<std::size_t>(start_op->code)];
#define VELTO_NEXT goto* kNext[static_cast<std::size_t>((++op)->code)]
    // A WHILE's (or a DO's) test before its first pass, where the tree walker looks at it;
    // one the passes leave to the loop is left to it now too, nothing having run.
    // (Written out here, as after a pass: a lambda over the test's operands would take their
    // addresses, which costs every instance's passes registers.)
    if constexpr (kWhile) {
        if (passes.test_first) [[unlikely]] {
            if (endless) return leave(true);
            if constexpr (!kCompound) {
                const Value& held = *frame.read[test_slot];
                if (!held.is_float()) [[unlikely]]
                    return leave(true);
                test_x = held.as_float();
                if (test_against) {
                    const Value& against = *frame.read[test_other];
                    if (!against.is_float()) [[unlikely]]
                        return leave(true);
                    test_y = against.as_float();
                }
            }
            goto* test_code;
        }
    }
    goto* kNext[static_cast<std::size_t>(op->code)];
load_slot : {
    const Value& held = *frame.read[op->a];
    if (held.is_float()) [[likely]] {
        v[op->target] = held.as_float();
    } else {
        if (!op->number || !held.is_integer()) goto mixed;
        v[op->target] = static_cast<double>(held.as_int());
    }
    VELTO_NEXT;
}
load_slots : {
    const Value& first = *frame.read[op->a];
    const Value& second = *frame.read[op->b];
    if (first.is_float() && second.is_float()) [[likely]] {
        v[op->target] = first.as_float();
        v[op->key] = second.as_float();
        op += 2;
        goto* kNext[static_cast<std::size_t>(op->code)];
    }
    goto load_slot;
}
load_constant:
    v[op->target] = constants[op->a].f;
    VELTO_NEXT;
array_cell:
    if constexpr (kPass) {
        Value* cell;
        if (hand.holds(frame.read[op->a]) && hand.find(v[op->b], cell)) [[likely]] {
            if (cell->is_float()) [[likely]] {
                v[op->target] = cell->as_float();
                VELTO_NEXT;
            }
            if (op->number && cell->is_integer()) {
                v[op->target] = static_cast<double>(cell->as_int());
                VELTO_NEXT;
            }
        }
    }
    goto cell;
cell : {
    // An array's cell, an object's member or a cell's member, read in place.
    const Value* owner = frame.read[op->a];
    if (op->code != FloatCode::Member) {
        if (seen.cell && seen.slot == op->a && seen.at == v[op->b]) {
            owner = seen.cell;
        } else {
            if (!owner->is_array()) goto mixed;
            const std::int64_t at = index_of(v[op->b]);
            owner = owner->peek_element_unshared(std::span<const std::int64_t>(&at, 1));
            if (!owner) goto mixed;
            seen = CellSeen{owner, op->a, v[op->b]};
        }
    }
    if (op->code != FloatCode::Cell) {
        if (!owner->is_object()) goto mixed;
        owner = member_of(*owner, op->key);
        if (!owner) goto mixed;
    }
    if (owner->is_float()) [[likely]] {
        v[op->target] = owner->as_float();
    } else {
        if (!op->number || !owner->is_integer()) goto mixed;
        v[op->target] = static_cast<double>(owner->as_int());
    }
    VELTO_NEXT;
}
// The index the Shift after it gives, then the cell; the general way reads the index where
// the + or - would have left it.
#define VELTO_SHIFTED(place, operation)                                       \
    {                                                                         \
        const FloatOp& by = op[1];                                            \
        const double at = operation(v[by.a], v[by.b]);                        \
        if (read_pair(*op, &op->place == &op->b ? at : v[op->b],              \
                      &op->place == &op->key ? at : v[op->key])) [[likely]] { \
            ++op;                                                             \
            VELTO_NEXT;                                                       \
        }                                                                     \
        v[op->place] = at;                                                    \
        goto cell_of_two;                                                     \
    }
first_up:
    VELTO_SHIFTED(b, ops::add)
first_down:
    VELTO_SHIFTED(b, ops::sub)
second_up:
    VELTO_SHIFTED(key, ops::add)
second_down:
    VELTO_SHIFTED(key, ops::sub)
#undef VELTO_SHIFTED
shift:
    VELTO_NEXT;
cell_of_two : {
    if (read_pair(*op, v[op->b], v[op->key])) [[likely]]
        VELTO_NEXT;
    if constexpr (kPass) {
        // A grid not at hand yet: taken in, and the read tried again.
        const Value* const holder = frame.read[op->a];
        if (!grids.of(holder) && holder != grids.refused && grid_of(holder) &&
            read_pair(*op, v[op->b], v[op->key]))
            VELTO_NEXT;
    }
    const Value* owner = frame.read[op->a];
    if (!owner->is_array()) goto mixed;
    const std::int64_t at[2] = {index_of(v[op->b]), index_of(v[op->key])};
    owner = owner->peek_element_unshared(std::span<const std::int64_t>(at, 2));
    if (!owner) goto mixed;
    if (owner->is_float()) [[likely]] {
        v[op->target] = owner->as_float();
    } else {
        if (!op->number || !owner->is_integer()) goto mixed;
        v[op->target] = static_cast<double>(owner->as_int());
    }
    VELTO_NEXT;
}
move:
    v[op->target] = v[op->a];
    VELTO_NEXT;
negate:
    v[op->target] = ops::neg(v[op->a]);
    VELTO_NEXT;
logical_not:
    v[op->target] = ops::as_double(!ops::truthy(v[op->a]));
    VELTO_NEXT;
apply:
    v[op->target] = calls_[op->a].function(v[op->b]);
    VELTO_NEXT;
square_root:
    v[op->target] = std::sqrt(v[op->b]);
    VELTO_NEXT;
round : {
    const double whole = calls_[op->a].function(v[op->b]);
    if (!whole_exact(whole)) [[unlikely]]
        goto mixed;
    v[op->target] = whole;
    VELTO_NEXT;
}
add:
    v[op->target] = ops::add(v[op->a], v[op->b]);
    VELTO_NEXT;
sub:
    v[op->target] = ops::sub(v[op->a], v[op->b]);
    VELTO_NEXT;
mul:
    v[op->target] = ops::mul(v[op->a], v[op->b]);
    VELTO_NEXT;
    // + - * of two operands that may both hold Integers give an Integer the doubles hold only
    // while it stays exact.
add_exact : {
    const double x = v[op->a];
    const double y = v[op->b];
    v[op->target] = ops::add(x, y);
    if (!exact_sum(x, y)) [[unlikely]]
        goto mixed;
    VELTO_NEXT;
}
sub_exact : {
    const double x = v[op->a];
    const double y = v[op->b];
    v[op->target] = ops::sub(x, y);
    if (!exact_sum(x, y)) [[unlikely]]
        goto mixed;
    VELTO_NEXT;
}
mul_exact : {
    const double x = v[op->a];
    const double y = v[op->b];
    v[op->target] = ops::mul(x, y);
    if (!exact(x, y, v[op->target])) [[unlikely]]
        goto mixed;
    VELTO_NEXT;
}
div:
    if (!ops::div_defined(v[op->b])) goto mixed;
    v[op->target] = ops::div(v[op->a], v[op->b]);
    VELTO_NEXT;
logical_and:
    v[op->target] = ops::as_double(ops::both(ops::truthy(v[op->a]), ops::truthy(v[op->b])));
    VELTO_NEXT;
logical_or:
    v[op->target] = ops::as_double(ops::either(ops::truthy(v[op->a]), ops::truthy(v[op->b])));
    VELTO_NEXT;
modulo:
    if (!whole_division(true, v[op->a], v[op->b], v[op->target])) goto mixed;
    VELTO_NEXT;
whole_quotient:
    if (!whole_division(false, v[op->a], v[op->b], v[op->target])) goto mixed;
    VELTO_NEXT;
lt:
    v[op->target] = ops::as_double(ops::lt(v[op->a], v[op->b]));
    VELTO_NEXT;
le:
    v[op->target] = ops::as_double(ops::le(v[op->a], v[op->b]));
    VELTO_NEXT;
gt:
    v[op->target] = ops::as_double(ops::gt(v[op->a], v[op->b]));
    VELTO_NEXT;
ge:
    v[op->target] = ops::as_double(ops::ge(v[op->a], v[op->b]));
    VELTO_NEXT;
eq:
    v[op->target] = ops::as_double(ops::eq(v[op->a], v[op->b]));
    VELTO_NEXT;
ne:
    v[op->target] = ops::as_double(ops::ne(v[op->a], v[op->b]));
    VELTO_NEXT;
case_equal:
    v[op->target] = ops::as_double(ops::case_equal(v[op->a], v[op->b]));
    VELTO_NEXT;
exact:
    // Before a comparison of two that may hold Integers: doubles equal past 2^53 go the
    // general way.
    if (!ops::compared_exactly(v[op->a], v[op->b])) [[unlikely]]
        goto mixed;
    VELTO_NEXT;
case_between:
    v[op->target] = ops::as_double(ops::case_between(v[op->a], v[op->b], v[op->key]));
    VELTO_NEXT;
call_frame : {
    // A pure FUNCTION over the arguments in place: nothing else sees the call, and what it
    // cannot give leaves the statement to the general way, nothing having happened.
    std::uint32_t ran;
    const CallSite& site = calls_[op->a];
    if (site.frame ? !site.frame->run_pure(v + op->b, v[op->target], ran)
                   : !site.slots->run_function(v + op->b, v[op->target], ran, op->number))
        [[unlikely]]
        goto mixed;
    if constexpr (!kPass)
        frame.called += ran;
    else if constexpr (kFrames)
        called += ran;
    else
        goto mixed;  // (a pass over such steps is a kFrames one)
    VELTO_NEXT;
}
measure:
    if (text_operation_slow(*step, *op, frame, nullptr) < 0) [[unlikely]]
        goto mixed;
    VELTO_NEXT;
text_cells:
    // A text store or test over cells, its cells found among the arrays at hand; a SELECT
    // over a text variable, gone on with at the CASE that matches. (A cell form's store lets
    // no array go: it gives way where its variable holds one.)
    if constexpr (!kTextCalls) goto mixed;
    // (Only a TextCellStore's `target` may be kCellRead.)
    text_done = op->target == kCellRead ? read_text_cell(*op, *step, frame, hand)
                                        : run_text_cells(texts_, *op, *step, frame, hand);
    goto text_done;
text_switch:
    if constexpr (!kTextCalls) goto mixed;
    text_done = run_text_switch(texts_, *op, *step, frame);
    goto text_done;
copy_value:
    // A copy that keeps its value's kind (a swap's three statements in a sort): in place in the
    // passes of a body without calls, where a call out of line cost a sixth of a number sort's
    // pass; through the cell forms' way back in the others, whose code spills more registers
    // with it in place (a twentieth more instructions for a loop calling FUNCTIONs). In a
    // WHILE's or DO's passes, in place in the compound ones, which every such body that copies
    // runs (their code is a unit of its own: the other WHILE and DO passes keep theirs).
    if constexpr (kTextCalls && !kCalls && !kFrames) {
        if (!copy_at_hand(*op, *step, frame, hand)) [[unlikely]]
            goto mixed;
        next = step->cont;
        goto counted;
    } else if constexpr (kTextCalls) {
        text_done = run_copy(*op, *step, frame, hand);
        goto text_done;
    } else if constexpr (kCompound) {
        if (!copy_at_hand(*op, *step, frame, hand)) [[unlikely]]
            goto mixed;
        next = step->cont;
        goto counted;
    }
    goto mixed;
text_operation:
    // A text step's form, or LEN or ASC of a text variable or cell (an Integer, which its
    // double holds exactly), through one call out of line: the passes' threaded code stays as
    // small as it is without texts. (A FOR body's passes share what follows the call with the
    // cell forms' calls; the others keep it as it was.)
    if constexpr (kTextCalls) {
        text_done = text_operation(*step, *op, frame, passes.interpreter);
        goto text_done;
    }
    {
        const int done = text_operation(*step, *op, frame, passes.interpreter);
        if (done < 0) [[unlikely]]
            goto mixed;
        if constexpr (kPass) {
            // A variable stored may have let an array at hand go.
            if (op->code == FloatCode::TextStore) {
                seen.cell = nullptr;
                hand = CellsAtHand{};
                next = step->cont;
                goto counted;
            }
            if (done >= kTextGoesOn) {
                next = static_cast<std::uint16_t>(done - kTextGoesOn);
                goto counted;
            }
            truth = done != 0;
            goto decide;
        }
        goto mixed;
    }
text_done:
    if constexpr (kTextCalls) {
        const int done = text_done;
        if (done < 0) [[unlikely]]
            goto mixed;
        // A variable stored may have let an array at hand go.
        if (op->code == FloatCode::TextStore) {
            seen.cell = nullptr;
            hand = CellsAtHand{};
            next = step->cont;
            goto counted;
        }
        if (done >= kTextGoesOn) {
            next = static_cast<std::uint16_t>(done - kTextGoesOn);
            goto counted;
        }
        truth = done != 0;
        goto decide;
    }
    goto mixed;
#undef VELTO_NEXT
    // A comparison that decides the IF whose form it ends goes straight to the branch in a
    // pass (the IF's value is not kept); outside a pass it is the comparison it names.
lt_if:
    truth = v[op->a] < v[op->b];
    goto decide;
le_if:
    truth = v[op->a] <= v[op->b];
    goto decide;
gt_if:
    truth = v[op->a] > v[op->b];
    goto decide;
ge_if:
    truth = v[op->a] >= v[op->b];
    goto decide;
eq_if:
    truth = v[op->a] == v[op->b];
    goto decide;
ne_if:
    truth = v[op->a] != v[op->b];
    goto decide;
case_equal_if:
    truth = ops::case_equal(v[op->a], v[op->b]);
    goto decide;
case_between_if:
    truth = ops::case_between(v[op->a], v[op->b], v[op->key]);
    goto decide;
    // The end of a form whose store a pass does not make in place (a cell of two indices, or
    // a kept `\` or MOD); outside a pass, any form's end.
end_cell2:
    // A cell of two indices of a number array given a kept Integer or a Float, where it is.
    if constexpr (kPass) {
        Value* cell;
        const GridAtHand* const grid = grid_of(frame.read[step->target]);
        if (grid && grid->find(v[step->float_cell], v[step->float_cell2], cell) &&
            number_stored_in_place(*cell, v[step->float_value], step->whole)) [[likely]] {
            next = step->cont;
            goto counted;
        }
    }
end_kept:
    if constexpr (kPass) {
        if (step->pair) frame.second_index = Number::floating(v[step->float_cell2]);
        if (!store(*step, frame, kept(*step, v[step->float_value]),
                   Number::floating(v[step->float_cell]), seen)) [[unlikely]]
            return leave(false);
        if (step->code == StatementCode::Assign) {
            seen.cell = nullptr;
            if (step->lets_go) [[unlikely]]
                hand.let_go(frame.write[step->target]);
        }
        next = step->cont;
        goto counted;
    }
end:
    if constexpr (kCompound) {
        // The end of the test's form: the next pass while its truth holds (for an UNTIL,
        // while it does not).
        if (VELTO_IN_TEST_FORM(op)) {
            counted += while_test_.form_calls;
            if (ops::truthy(v[while_test_.form_value]) == test_until) goto tested_out;
            goto next_pass;
        }
    }
    if constexpr (!kPass) {
        out = v[step->float_value];
        if (step->code == StatementCode::StoreCell || step->code == StatementCode::StoreCellMember)
            index = v[step->float_cell];
        if (step->pair) frame.second_index = Number::floating(v[step->float_cell2]);
        return true;
    } else {
        const double result = v[step->float_value];
        if constexpr (kRoutine || kEach) {
            // A routine's (or a FOR EACH body's) Float variable given a Float, the common
            // case, first.
            if (step->code == StatementCode::Assign) {
                Value* const written = frame.write[step->target];
                if (written && written->is_float()) [[likely]] {
                    written->overwrite_float(result);
                    seen.cell = nullptr;
                    if (step->lets_go) [[unlikely]]
                        hand.let_go(written);
                    next = step->cont;
                    goto counted;
                }
            }
        }
        switch (step->code) {
            case StatementCode::If:
                truth = ops::truthy(result);
                goto decide;
            case StatementCode::StoreCell: {
                Value* cell;
                if (hand.holds(frame.read[step->target]) && hand.find(v[step->float_cell], cell) &&
                    stored_in_place(*cell, result)) [[likely]] {
                    next = step->cont;
                    goto counted;
                }
                break;
            }
            default:
                break;
        }
        if (!store(*step, frame, Number::floating(result), Number::floating(v[step->float_cell]),
                   seen)) [[unlikely]] {
            // A routine's assignment that makes its variable makes it here, and the run goes
            // on; with the frame to be resolved again, the per-statement way goes on after it.
            if constexpr (kRoutine) {
                if (step->code == StatementCode::Assign &&
                    make_variable(*step, frame, result, *passes.interpreter)) {
                    seen.cell = nullptr;
                    hand = CellsAtHand{};
                    if (frame.stale) [[unlikely]] {
                        ++counted;
                        last = step->statement;
                        step = steps + step->cont;
                        return leave(false);
                    }
                    next = step->cont;
                    goto counted;
                }
            }
            return leave(false);
        }
        if (step->code == StatementCode::Assign) {
            // A cell found stays the same cell for the pass's later statements: arrays are
            // read through variables, which hold them, and only a variable's store may let
            // one go.
            seen.cell = nullptr;
            if (step->lets_go) [[unlikely]]
                hand.let_go(frame.write[step->target]);
        }
        next = step->cont;
        goto counted;
    }
label_line:
    if constexpr (kRoutine) {
        next = step->cont;
        goto counted;
    }
    goto mixed;
jump:
    // A GOTO in a routine's plain run. Going back to an earlier label ends what is like a
    // loop's pass: what other threads ask for is looked at there every so many statements, and
    // the run goes the per-statement way from the label once the budget has no room for all
    // the body's statements.
    if constexpr (kRoutine) {
        ++counted;
        last = step->statement;
        const Step* const target = steps + step->jump;
        if (target <= step && static_cast<std::int64_t>(counted) > watch) [[unlikely]] {
            step = target;
            if (static_cast<std::int64_t>(counted) > last_start ||
                unusual_flag->load(std::memory_order_acquire) ||
                pause_flag->load(std::memory_order_relaxed))
                return leave(false);
            watch = std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
        }
        seen.cell = nullptr;
        // The label line is counted as the jump passes it.
        ++counted;
        last = target->statement;
        if (target->cont == count) [[unlikely]] {
            step = target;
            return leave(true);
        }
        step = steps + target->cont;
        op = ops + step->float_first;
        goto* kNext[static_cast<std::size_t>(op->code)];
    }
    goto mixed;
give_way:
    // A nested body's step of the per-statement way: nothing of it has run.
    if constexpr (kRoutine) return leave(false);
    goto mixed;
decide:
    // An IF in a pass (outside one, its comparisons are the plain ones and its End returns).
    // A branch without statements (most IFs have no ELSE) is not entered. An ELSEIF's test is
    // part of its statement, which was counted at the IF: it is taken off as the test starts
    // (and given back where it gives way).
    // (A plain run has at most 64 steps, in a loop's pass and a routine's body alike: a step's
    // order is its index.)
    if constexpr (kRoutine) {
        // `IF ... THEN GOTO label`: the IF counted, the jump made from here.
        if (truth && step->then_count == 1 && step[1].code == StatementCode::Goto) {
            ++counted;
            ++step;
            goto jump;
        }
    }
    next = step->cont;
    if (truth) {
        if (step->then_count != 0) next = static_cast<std::uint16_t>(step->order + 1);
    } else if (step->else_count != 0) {
        next = static_cast<std::uint16_t>(step->order + 1 + step->then_count);
        counted -= steps[next].chained;
    }
    goto counted;
counted:
    if constexpr (kPass) {
        if constexpr (kFrames) {
            counted += 1u + step->calls + called;
            called = 0;
        } else if constexpr (kCalls) {
            counted += 1u + step->calls;
        } else {
            ++counted;
        }
        last = step->statement;
        if constexpr (kWhile) {
            if (next == count) [[unlikely]] {
                // The WHILE's condition, with the same checks as before a FOR's step; anything
                // else than a pass to run leaves it to the WHILE.
                if (static_cast<std::int64_t>(counted) > watch) [[unlikely]] {
                    if (unusual_flag->load(std::memory_order_acquire) ||
                        pause_flag->load(std::memory_order_relaxed) ||
                        static_cast<std::int64_t>(counted) > last_start)
                        return leave(true);
                    watch =
                        std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
                }
                if constexpr (kCompound) {
                    // (compound_truth and the form read their own operands.)
                    if (!endless) goto* test_code;
                } else if (!endless) {
                    const Value& held = *frame.read[test_slot];
                    if (!held.is_float()) [[unlikely]]
                        return leave(true);
                    test_x = held.as_float();
                    if (test_against) {
                        const Value& against = *frame.read[test_other];
                        if (!against.is_float()) [[unlikely]]
                            return leave(true);
                        test_y = against.as_float();
                    }
                    goto* test_code;
                }
                goto next_pass;
            }
        }
        if constexpr (kEach) {
            if (next == count) [[unlikely]] {
                // The next element bound, with the same checks as before a FOR's step; an
                // element that is not bound in place is left to the FOR EACH.
                if (static_cast<std::int64_t>(counted) > watch) [[unlikely]] {
                    if (unusual_flag->load(std::memory_order_acquire) ||
                        pause_flag->load(std::memory_order_relaxed) ||
                        static_cast<std::int64_t>(counted) > last_start)
                        return leave(true);
                    watch =
                        std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
                }
                if (!passes.each->bind_next()) return leave(true);
                seen.cell = nullptr;
                step = steps;
                op = first_op;
                goto* kNext[static_cast<std::size_t>(op->code)];
            }
        }
        if (next == count) [[unlikely]] {
            if constexpr (kRoutine) return leave(true);
            // The loop's step, unless something from elsewhere (a stop, a pause, a debugger)
            // wants the loop's own checks first. That is looked at every so many statements,
            // and always with the last pass the budget has room for.
            bool last_pass = false;
            if (static_cast<std::int64_t>(counted) > watch) [[unlikely]] {
                if (!loop || unusual_flag->load(std::memory_order_acquire) ||
                    pause_flag->load(std::memory_order_relaxed))
                    return leave(true);
                last_pass = static_cast<std::int64_t>(counted) > last_start;
                watch = std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
            }
            Value& current = *variable;
            if (!variable_kept && !current.is_float()) return leave(true);
            const double value = current.as_float() + by;
            current.overwrite_float(value);
            *variable_place = value;
            const bool ended = downward ? value < until : value > until;
            if (ended || last_pass) [[unlikely]] {
                loop->value = value;
                loop->stepped = true;
                loop->ended = ended;
                return leave(true);
            }
            seen.cell = nullptr;
            step = steps;
            op = start_op;
            goto* start_code;
        }
        step = steps + next;
        op = ops + step->float_first;
        goto* kNext[static_cast<std::size_t>(op->code)];
    }
call_slots:
    // A CALL in a pass: the callee's statements counted with the pass's, and any cell found
    // so far looked for again (its variables' stores may have let it go).
    if constexpr (kPass) {
        // Through a count of its own: the pass's stays in a register.
        std::uint64_t ran = 0;
        if (!run_slot_call(*step, frame, *passes.interpreter, &ran)) [[unlikely]]
            goto mixed;
        counted += ran;
        seen.cell = nullptr;
        hand = CellsAtHand{};
        next = step->cont;
        goto counted;
    }
    return false;
mixed:
    // A test's form that cannot decide leaves it to the loop, the pass done.
    if constexpr (kCompound)
        if (VELTO_IN_TEST_FORM(op)) return leave(true);
    if constexpr (kPass) {
        if (step->order < 64) frame.mixed |= std::uint64_t{1} << step->order;
        counted += step->chained;
    }
    return leave(false);
exit_pass:
    // An EXIT ends the passes: the per-statement way runs it from here (nothing of it has
    // happened), and the loop sees the exit it asked for.
    return leave(false);
end_assign:
    // A loop's Float variable (which resolve found: never one to be made) given a Float. It
    // held no array, so the cells found so far stay where they are.
    if constexpr (kPass) {
        Value* const written = frame.write[step->target];
        if (written->is_float()) [[likely]] {
            written->overwrite_float(v[step->float_value]);
            next = step->cont;
            goto counted;
        }
    }
    goto end;
    // The loop's test on the doubles of its variables: the passes go on while it holds (or,
    // for an UNTIL, while it does not).
test_eq:
    if (ops::eq(test_x, test_y) == test_until) goto tested_out;
    goto next_pass;
test_ne:
    if (ops::ne(test_x, test_y) == test_until) goto tested_out;
    goto next_pass;
test_lt:
    if (ops::lt(test_x, test_y) == test_until) goto tested_out;
    goto next_pass;
test_le:
    if (ops::le(test_x, test_y) == test_until) goto tested_out;
    goto next_pass;
test_gt:
    if (ops::gt(test_x, test_y) == test_until) goto tested_out;
    goto next_pass;
test_ge:
    if (ops::ge(test_x, test_y) == test_until) goto tested_out;
    goto next_pass;
    if constexpr (kCompound) {
    test_compound:
        const int truth = compound_truth(frame);
        if (truth < 0) return leave(true);
        if ((truth != 0) == test_until) goto tested_out;
        goto next_pass;
    test_form:
        // The test's form, from the cells as the pass left them.
        seen.cell = nullptr;
        op = ops + while_test_.form_first;
        goto* kNext[static_cast<std::size_t>(op->code)];
    }
tested_out:
    // The test looked at in place ends the loop: the loop need not look at it again.
    if constexpr (kWhile) frame.tested_out = true;
    return leave(true);
next_pass:
    // (No FOR's step here: the passes start at the first operation.)
    seen.cell = nullptr;
    step = steps;
    op = start_op;
    goto* start_code;
#undef VELTO_IN_TEST_FORM
}

}  // namespace velto::core
