// What the files of the loop code (body_code.cpp, body_build.cpp, body_float_form.cpp,
// body_floats.cpp, body_run.cpp) share: the Builder that lowers statements into steps and
// float forms, and the small helpers of the runners, inline so that every caller keeps
// them inlined.
#pragma once

#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/eval/code/slot_call.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace velto::core {

using numbers::Number;
using numbers::NumberKind;

namespace body_detail {

// Counts the statements of plain passes at once: they fit in the budget.
[[gnu::always_inline]] inline void count_statements(Interpreter& interpreter, std::uint64_t n) {
    interpreter.count_statements(n);
}

// Whether a number may be stored where it is: no other thread reaches the run's variables.
[[gnu::always_inline]] inline bool alone(const BodyCode::Frame& frame) {
    return frame.unusual && !frame.unusual->load(std::memory_order_acquire);
}

// A step's value as the step keeps it: a `\` or MOD's Integer, else a Float.
[[gnu::always_inline]] inline Number kept(const BodyCode::Step& step, double value) noexcept {
    return step.whole ? Number::integer(static_cast<std::int64_t>(value)) : Number::floating(value);
}

// `\` or MOD on the doubles of two operands, as the operators give it on them as whole numbers
// (each truncated toward zero): an Integer, which a double holds exactly. False where the
// doubles cannot say it exactly (an operand of 2^53 or more, NaN) or the operator must report
// (a zero divisor), for the general way to decide.
[[gnu::always_inline]] inline bool whole_division(bool mod, double x, double y, double& out) {
    return ops::whole_division(mod, x, y, out);
}

// The index a number names, as the general way takes it.
[[nodiscard, gnu::always_inline]] inline std::int64_t index_of(Number index) noexcept {
    return index.kind == NumberKind::Integer ? index.i : core::index_of(index.f);
}

}  // namespace body_detail

using body_detail::alone;
using body_detail::count_statements;
using body_detail::index_of;
using body_detail::kept;
using body_detail::whole_division;

[[gnu::always_inline]] inline const Value* BodyCode::member_of(const Value& object,
                                                               std::uint8_t key) const noexcept {
    std::atomic<std::uint32_t>& kept = member_hints_[key];
    const std::uint32_t before = kept.load(std::memory_order_relaxed);
    std::uint32_t hint = before;
    const Value* member = object.peek_member_unshared_at(keys_[key], hint);
    if (hint != before) [[unlikely]]
        kept.store(hint, std::memory_order_relaxed);
    return member;
}

[[gnu::always_inline]] inline bool BodyCode::store(const Step& step, Frame& frame, Number value,
                                                   Number index, const CellSeen& seen) const {
    if (step.code == StatementCode::Assign) {
        Value* written = frame.write[step.target];
        if (!written) [[unlikely]]
            return false;  // a routine's new variable: the tree walker makes it
        Value& target = *written;
        if (value.kind == NumberKind::Float && target.is_float()) {
            target.overwrite_float(value.f);
        } else if (target.is_integer() || target.is_float()) {
            // A number holds nothing to let go: traded for the new one, without a call.
            Value number = value.value();
            target.swap(number);
        } else {
            target = value.value();
        }
        return true;
    }
    const Value& owner = *frame.read[step.target];
    if (step.code == StatementCode::StoreMember) {
        if (!owner.is_object()) return false;
        put_member(owner, step.key, value, alone(frame));
        return true;
    }
    if (!index.valid() || !owner.is_array()) return false;
    if (step.pair) [[unlikely]]
        return store_pair(frame, owner, value, index);
    const std::int64_t at = index.as_i64();
    const std::span<const std::int64_t> cell(&at, 1);
    const bool seen_cell = seen.cell && seen.slot == step.target &&
                           index.kind == NumberKind::Float && index.f == seen.at;
    if (step.code == StatementCode::StoreCell) {
        // A number cell given a Float, while no other thread can look, is overwritten where it
        // is; the cell holds a Float then, as after the general store.
        if (alone(frame)) [[likely]] {
            const Value* element = seen_cell ? seen.cell : owner.peek_element_unshared(cell);
            if (element && element->is_float() && value.kind == NumberKind::Float) [[likely]] {
                // Cells live in the array's own storage, which the handle shares, not owns.
                const_cast<Value*>(element)->overwrite_float(value.f);
                return true;
            }
            // A number cell holds nothing to let go: it takes the number's own kind.
            if (element && (element->is_integer() || element->is_float())) {
                *const_cast<Value*>(element) = value.value();
                return true;
            }
        }
        return owner.set_array_element(cell, value.value());
    }
    // A member of a cell that is not an Object is dropped, as the tree walker drops it.
    const Value* element = seen_cell ? seen.cell : owner.peek_element_unshared(cell);
    if (!element) return false;
    put_member(*element, step.key, value, alone(frame));
    return true;
}

// Collects the code of a body; false from any step means the body is not covered.
class BodyCode::Builder {
  public:
    Builder(BodyCode& code, Interpreter& interpreter)
        : code(code), interpreter(interpreter), routine(code.body_ != nullptr) {}

    bool add_block(const ast::Block& block);
    bool add_statement(const ast::Block& block, std::uint32_t index);
    // A statement over numbers; false when it has anything else.
    bool add_number_statement(const ast::Block& block, std::uint32_t index);
    // An IF step of `condition` (the statement's own or an ELSEIF's) and its branches; the
    // ELSEIF clauses after it are chained steps in its ELSE branch.
    bool add_branch(Step step, const ast::Expr& condition, const ast::Block& then_block,
                    std::span<const ast::ElseIfClause> elseifs,
                    const std::optional<ast::Block>& else_block);
    // A SELECT CASE of number CASE values, as IF steps: the first computes the selector into
    // the place `selector` and tests the first CASE, each CASE after it is a chained test in
    // the ELSE branch of the one before, and CASE ELSE the last one's ELSE branch.
    bool add_select(Step step, const ast::SelectCase& select);
    bool add_cases(Step step, const ast::SelectCase& select, std::size_t clause,
                   std::uint8_t selector, std::uint8_t scratch);
    // The float operations that test the selector against a CASE's items (any one of them),
    // with the truth in register `scratch`, and the form's end.
    bool add_case_test(Step& step, const ast::CaseClause& clause, std::uint8_t selector,
                       std::uint8_t scratch);
    // The place of a number literal (or a negated one) among a loop's constants.
    bool literal_place(const ast::Expr& expression, std::uint8_t& place);
    // A WHILE's condition (or a DO's test, `until` for an UNTIL) that compares a variable with
    // a number literal or another variable, looked at in place
    // between passes (while_test_). `in`: a statement of the loop's file, where its test may
    // work out one-line FUNCTIONs in place (null: the test calls nothing).
    void add_while_test(const ast::Expr& condition, bool until = false,
                        const ast::Statement* in = nullptr);
    // A comparison of such a test; false for anything else.
    bool while_term(const ast::Expr& comparison, WhileTest::Term& term);
    // Any other test over numbers that reads variables, cells and members (`WHILE I < N AND
    // A(I) <> 0`): its float form, into test; false (nothing added) when it has none or runs
    // anything but reads, arithmetic and one-line FUNCTIONs worked out in place (given `in`,
    // as for add_while_test).
    bool add_while_form(const ast::Expr& condition, WhileTest& test, const ast::Statement* in);
    // The comparisons joined by AND and OR under `condition` into test.order; false when it
    // has anything else or more than WhileTest::kMaxTerms of them.
    bool add_while_terms(const ast::Expr& condition, WhileTest& test);
    // A DO body's EXIT FOR, EXIT DO or EXIT WHILE; false for any other statement.
    bool add_exit_statement(const ast::Block& block, std::uint32_t index);
    // The slot of a variable a WHILE's test compares: the body's, or one of its own.
    bool test_slot(const ast::Expr& expression, std::uint8_t& out);
    // A routine's statement over Values; false when it has to be a tree walker's step.
    bool add_value_statement(const ast::Block& block, std::uint32_t index);
    bool add_tree_statement(const ast::Block& block, std::uint32_t index);
    // A loop body's DELAY, YIELD, PRINT or CALL in a branch, which the tree walker runs: a pass that
    // meets it ends there (its float form is an Exit's), the per-statement way runs it and the
    // rest of the pass, and the next pass is plain again. False for any other statement, and
    // for one the body runs on every pass (whose passes would all end there).
    bool add_pass_tree_statement(const ast::Block& block, std::uint32_t index);
    // A loop body's CALL of a routine with slot code, its arguments literals and variables.
    bool add_slot_call_statement(const ast::Block& block, std::uint32_t index);
    // A routine's label or GOTO; false for any other statement.
    bool add_jump_statement(const ast::Block& block, std::uint32_t index);
    // In a nested body, the GiveWay form of a step over Values or of the tree walker's (not an
    // IF's, whose branches may jump): a plain run passes over it. True.
    bool give_way(Step& step);
    // A loop body's text statement (texts_): an assignment of a text, an IF on a comparison of
    // texts, a SELECT CASE over a text with text CASE values.
    bool add_text_statement(const ast::Block& block, std::uint32_t index);
    bool add_text_cases(Step step, const ast::SelectCase& select, std::size_t clause);
    // An IF step whose test compares texts, and its branches: its ELSEIF clauses are chained
    // tests of texts or of numbers in its ELSE branch, as add_branch makes them.
    bool add_text_branch(Step step, const ast::Expr& condition, const ast::Block& then_block,
                         std::span<const ast::ElseIfClause> elseifs,
                         const std::optional<ast::Block>& else_block);
    // Whether an expression gives a text by its form ("$", a literal) or by what its variable
    // or its array's first cell holds now (a hint: each step looks at the kinds it reads).
    [[nodiscard]] bool holds_text(const ast::Expr& expression);
    [[nodiscard]] bool compares_texts(const ast::Binary& test);
    [[nodiscard]] bool text_condition(const ast::Expr& condition);
    // Whether a loop body's statement is tried as a text step before as a number step.
    [[nodiscard]] bool text_statement_first(const ast::Statement& statement);
    // The float form of a number a text step takes, ahead of the step's own operation (the
    // registers from text_free up); false when it has none.
    bool add_text_number(const ast::Expr& expression, std::uint8_t& place);
    // Ends a text step's float form with its own operation.
    bool end_text_form(Step& step, FloatCode last, int index);
    class TextSlots;
    // The first register a text step's next number may take.
    std::uint8_t text_free = 0;
    // A loop body's LEN or ASC of a text variable or cell.
    bool add_measure(const ast::Call& call, const Callable& builtin, TextMeasure measure,
                     std::uint8_t free, Operand& out);
    // add_expression over Values: every part the code does not cover becomes a Tree step.
    bool add_value(const ast::Expr& expression, std::uint8_t free, Operand& out) {
        return add_operand(expression, free, out, true);
    }
    bool add_tree(const ast::Expr& expression, std::uint8_t free, Operand& out);
    // A call with arguments that run nothing (so they may be evaluated again): an Invoke.
    bool add_invoke(const ast::Name& name, std::span<const ast::Expr> args, std::uint8_t free,
                    Operand& out);
    // Whether evaluating the expression runs nothing of the program's: no routine of its own,
    // no builtin other than the float ones.
    [[nodiscard]] bool runs_nothing(const ast::Expr& expression);
    // Everything added since a mark is taken back when a statement is tried another way.
    struct Mark {
        std::size_t slots, constants, calls, keys, dotted, instructions, steps, names, trees,
            invokes, arguments, float_ops;
    };
    [[nodiscard]] Mark mark() const;
    void restore(const Mark& mark);
    void finish(Step& step);
    // floats_only and add_float_form of an assignment or IF; false when the step calls pure
    // FUNCTIONs but has no float form and a call without a form over numbers (it would always
    // go to the tree walker).
    bool frame_step(Step& step) {
        step.floats = floats_only(step);
        add_float_form(step);
        if (frame_statements == 0) return true;
        if ((step.float_count == 0 && !calls_over_numbers(step)) || frame_statements > 0xffff)
            return false;
        step.frame_statements = static_cast<std::uint16_t>(frame_statements);
        return true;
    }
    // Whether every FUNCTION the step's instructions call has a form over numbers (slot code,
    // or its body's nested form), which the step's run over numbers calls.
    [[nodiscard]] bool calls_over_numbers(const Step& step) {
        for (std::size_t i = step.first; i < std::size_t{step.first} + step.count; ++i) {
            const Instruction& at = code.instructions_[i];
            if (at.code != Code::CallFrame) continue;
            const CallSite& site = code.calls_[at.b.index];
            if (!site.slots && !FrameCode::nested_of(*site.routine, interpreter)) return false;
        }
        return true;
    }
    // Whether the step's instructions can run in doubles: arithmetic, and for a condition also
    // comparisons and logic, as long as no arithmetic takes a comparison's Integer.
    // A value kept that is a `\` or MOD's Integer marks the step `whole`.
    [[nodiscard]] bool floats_only(Step& step) const;
    // A pure FUNCTION given a whole number (a `\` or MOD) for a parameter it does more with
    // than compare: its call site takes the body's nested form, which binds the Integer as it
    // is, so that the step may still run in doubles.
    void take_integers(const Instruction& call, const std::array<bool, kMaxRegisters>& logical,
                       const std::array<bool, kMaxRegisters>& whole) const;
    // The float form of a step that runs in doubles and reads no cell or member; a step
    // without one runs its instructions in evaluate_floats.
    void add_float_form(Step& step);
    // A loop body's copy (a plain variable or a one-index cell given a plain variable or a
    // one-index cell) whose source may hold an Integer now: its float form keeps the indices
    // it computes and ends in a CopyValue instead of the read and the store of a double, which
    // would store an Integer as a Float.
    void add_copy_form(Step& step, const ast::Assignment& assignment);
    // Whether a variable, or an array's first cells, hold an Integer now (a hint: each copy
    // looks at what it reads).
    [[nodiscard]] bool may_hold_integer(const ast::Expr& expression);
    // Marks the variable, cell and member reads of a float form (`loads`, its LoadSlot
    // operations, and the reads of `body`) that may hold Integers, taken as their doubles:
    // wherever the operations that take the value give on its double what the general
    // operators give on the Integer. That is a division, `\`, MOD, AND, OR, NOT, a cell's
    // index, and + - * and a comparison beside a Float or a surely exact Integer; + - * of two
    // operands that may both hold Integers, whose result would be an Integer, are allowed where
    // that result is taken so too, and check that operands and result stay below 2^53. A copy,
    // a negation, a builtin's argument and the value a statement keeps stay Floats (or surely
    // Integers, for a kept `\` or MOD).
    void allow_integers(std::vector<FloatOp>& body, const Step& step, std::span<FloatOp> loads);
    bool add_target(const ast::LValue& target, Step& step);
    // Instructions that leave the value of `expression` in register `free` or above; `out`
    // says where it is then.
    bool add_expression(const ast::Expr& expression, std::uint8_t free, Operand& out) {
        return add_operand(expression, free, out, false);
    }
    bool add_operand(const ast::Expr& expression, std::uint8_t free, Operand& out, bool values);
    bool add_number_leaf(const ast::Expr& expression, std::uint8_t free, Operand& out);
    bool add_value_leaf(const ast::Expr& expression, std::uint8_t free, Operand& out);
    bool add_call(const ast::Call& call, std::uint8_t free, Operand& out);
    // `NS.F(arguments)` for F a routine of NAMESPACE NS that a call from here runs as a plain
    // routine (namespace_free.hpp): the call of its plain twin, which resolve checks again.
    bool add_dotted_call(const ast::Subscript& call, std::uint8_t free, Operand& out);
    // A user FUNCTION's call in place or on its frame code, as below.
    bool add_user_call(const ast::Name& name, std::span<const ast::Expr> args,
                       const Callable& function, std::uint8_t free, Operand& out);
    // A loop body's call of a one-line FUNCTION over its parameters: its expression in place.
    bool add_inline_call(const ast::Name& name, std::span<const ast::Expr> args,
                         const Callable& function, std::uint8_t free, Operand& out);
    // A loop body's call of a FUNCTION whose frame code is pure: its arguments in registers
    // from `free` on, left to right, then the call.
    bool add_frame_call(const ast::Name& name, std::span<const ast::Expr> args,
                        const Callable& function, std::uint8_t free, Operand& out);
    bool add_cell(const ast::Call& call, std::uint8_t free, Code code, std::uint8_t key,
                  Operand& out);
    bool add_member(const ast::MemberAccess& member, std::uint8_t free, Operand& out);
    // A cell A(I) with A an array variable and no routine named A: its slot and index; with
    // `second`, also a cell G(X, Y) of two indices, the second one there.
    bool cell_of(const ast::Name& name, std::span<const ast::Expr> indices, std::uint8_t free,
                 std::uint8_t& slot, Operand& index, Operand* second = nullptr);
    bool key_of(const ast::Name& key, std::uint8_t& out);
    bool dotted(const ast::Name& flat);
    // `text`: also for a name with "$", which only text steps read and write.
    bool slot_of(const ast::Name& name, bool written, std::uint8_t& out, bool text = false);
    bool emit(const Instruction& instruction);
    // Whether argument `index` of the call `call` (a CallFrame's) goes to a parameter that the
    // pure callee only compares, where an Integer below 2^53 and its double give the same.
    [[nodiscard]] bool compared_argument(std::size_t call, std::size_t index) const {
        const CallSite& site = code.calls_[call];
        return site.frame && site.frame->compared_only(index);
    }
    // Whether the call `call` (a CallFrame's) runs a nested form, which takes a `\` or MOD
    // result as the Integer it is.
    [[nodiscard]] bool nested_argument(std::size_t call) const {
        const CallSite& site = code.calls_[call];
        return (site.frame && site.frame->nested_form()) || (site.slots && site.slots->nested());
    }
    // Whether the call `call` (a CallFrame's) runs slot code whose body makes Integers (MOD,
    // `\`), so that its result may be an Integer: taken as its double where every operation on
    // it gives the same on either (FloatOp::number), else the step goes over numbers.
    [[nodiscard]] bool integer_result_call(std::size_t call) const {
        const CallSite& site = code.calls_[call];
        return site.slots && !site.slots->nested() && site.slots->makes_integers();
    }
    // The calls of nested forms run through their stand-ins, which give such results
    // (`integers`, by CallFrame of `body`) as Integers.
    void give_integers(std::span<const FloatOp> body, std::span<const std::uint32_t> integers) {
        for (std::size_t j = 0; j < body.size(); ++j) {
            if (body[j].code != FloatCode::CallFrame || !nested_argument(body[j].a)) continue;
            CallSite& site = code.calls_[body[j].a];
            const FrameCode* form = site.frame ? site.frame : site.slots->nested();
            site.slots = form->for_loop_call(integers[j]);
            site.frame = nullptr;
        }
    }
    // Whether the place of a float form is a slot's value that a step before sets to an
    // Integer (a `\` or MOD kept).
    [[nodiscard]] bool holds_whole(std::uint8_t place) const {
        const std::size_t slot = place - kFloatSlotsAt;
        return place >= kFloatSlotsAt && slot < 64 && ((whole_slots >> slot) & 1) != 0;
    }

    BodyCode& code;
    Interpreter& interpreter;
    const bool routine;
    // A loop's body (not a routine's): EXIT DO, EXIT FOR and EXIT WHILE are steps of its
    // own, which end the pass where they stand.
    bool exits = false;
    // The body's own block (the first one added); the others are its statements' branches.
    const ast::Block* top_block = nullptr;
    // The slots assigned a `\` or MOD's Integer by the steps so far (a hint only: what a
    // variable holds is looked at when a form runs).
    std::uint64_t whole_slots = 0;
    // add_float_form leaves an IF step's last comparison as it is (a SELECT's selector).
    bool keep_condition = false;
    // The last step floats_only looked at has + - * of two whole numbers: it runs in doubles
    // only from a float form, whose operations check that they stay exact.
    mutable bool whole_arithmetic = false;
    // The statement being added, and the FUNCTIONs it runs in place so far.
    const ast::Statement* statement = nullptr;
    std::uint8_t inline_calls = 0;
    // The most statements its pure FUNCTIONs may run.
    std::uint32_t frame_statements = 0;
    // While a FUNCTION's expression is added in place: the FUNCTION, and its arguments'
    // operands, one per parameter.
    static constexpr std::size_t kMaxInlineParameters = 4;
    const Callable* inlining = nullptr;
    std::array<Operand, kMaxInlineParameters> inline_arguments{};
    // The FUNCTIONs whose expressions are being added in place, outermost first (one may call
    // another: `HYP2 = SQ(A) + SQ(B)`).
    static constexpr std::size_t kMaxInlineDepth = 3;
    std::array<const Callable*, kMaxInlineDepth> inline_stack{};
    std::uint8_t inline_depth = 0;
};

// run_floats, the threaded executor, is defined with its instances in body_floats.cpp; the
// other files only call them.

}  // namespace velto::core
