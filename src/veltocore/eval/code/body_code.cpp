// Compiling loop bodies into register code, resolving their slots and running their passes.
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/eval/code/grid_cells.hpp"
#include "veltocore/eval/code/kept_body.hpp"
#include "veltocore/eval/code/slot_call.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <span>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "veltocore/eval/code/statement_start.hpp"
#include "veltocore/eval/code/walker_entry.hpp"
#include "veltocore/eval/code/fast_eval.hpp"

namespace velto::core {

using numbers::Number;
using numbers::NumberKind;

namespace {

// Counts the statements of plain passes at once: they fit in the budget.
[[gnu::always_inline]] inline void count_statements(Interpreter& interpreter, std::uint64_t n) {
    interpreter.count_statements(n);
}

// Whether a number may be stored where it is: no other thread reaches the run's variables.
[[gnu::always_inline]] inline bool alone(const BodyCode::Frame& frame) {
    return frame.unusual && !frame.unusual->load(std::memory_order_acquire);
}

// Whether the code pays for itself: entering it (resolving its slots) costs more than the tree
// walker's start of a block, and it gains on assignments of arithmetic, not on a body of
// conditions and RETURNs. One such assignment does not make up for the entry: a one-line
// FUNCTION such as `TWICE = N * 2` ran dearer from the code than on the tree walker. The
// assignments of a SELECT's CASEs or an ELSEIF chain's branches do not count: a call runs one
// branch of them, and a SUB of one such choice over globals ran dearer from the code.
bool worth_running(const std::vector<BodyCode::Step>& steps, Interpreter& interpreter) {
    int arithmetic = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const BodyCode::Step& step = steps[i];
        const std::size_t branches = std::size_t{step.then_count} + step.else_count;
        if (step.code == BodyCode::StatementCode::If && branches != 0 &&
            (step.select || (step.else_count != 0 && steps[i + 1 + step.then_count].chained))) {
            i += branches;
            continue;
        }
        if (!step.values && step.code <= BodyCode::StatementCode::StoreMember && ++arithmetic == 2)
            return true;
    }
    return register_code_for_every_routine(interpreter);
}
}  // namespace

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
    // A WHILE's condition (or a DO's test, `until` for an UNTIL) that compares a variable of
    // the body with a number literal or another variable of the body, looked at in place
    // between passes (while_test_).
    void add_while_test(const ast::Expr& condition, bool until = false);
    // A DO body's EXIT FOR, EXIT DO or EXIT WHILE; false for any other statement.
    bool add_exit_statement(const ast::Block& block, std::uint32_t index);
    // The slot of a variable that the body already has.
    bool existing_slot(const ast::Expr& expression, std::uint8_t& out);
    // A routine's statement over Values; false when it has to be a tree walker's step.
    bool add_value_statement(const ast::Block& block, std::uint32_t index);
    bool add_tree_statement(const ast::Block& block, std::uint32_t index);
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
    // FUNCTIONs but has no float form (it would always go to the tree walker).
    bool frame_step(Step& step) {
        step.floats = floats_only(step);
        add_float_form(step);
        if (frame_statements == 0) return true;
        if (step.float_count == 0 || frame_statements > 0xffff) return false;
        step.frame_statements = static_cast<std::uint16_t>(frame_statements);
        return true;
    }
    // Whether the step's instructions can run in doubles: arithmetic, and for a condition also
    // comparisons and logic, as long as no arithmetic takes a comparison's Integer.
    // A value kept that is a `\` or MOD's Integer marks the step `whole`.
    [[nodiscard]] bool floats_only(Step& step) const;
    // The float form of a step that runs in doubles and reads no cell or member; a step
    // without one runs its instructions in evaluate_floats.
    void add_float_form(Step& step);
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
    // A loop body's call of a one-line FUNCTION over its parameters: its expression in place.
    bool add_inline_call(const ast::Call& call, const Callable& function, std::uint8_t free,
                         Operand& out);
    // A loop body's call of a FUNCTION whose frame code is pure: its arguments in registers
    // from `free` on, left to right, then the call.
    bool add_frame_call(const ast::Call& call, const Callable& function, std::uint8_t free,
                        Operand& out);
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
    // Whether the place of a float form is a slot's value that a step before sets to an
    // Integer (a `\` or MOD kept).
    [[nodiscard]] bool holds_whole(std::uint8_t place) const {
        const std::size_t slot = place - kFloatSlotsAt;
        return place >= kFloatSlotsAt && slot < 64 && ((whole_slots >> slot) & 1) != 0;
    }

    BodyCode& code;
    Interpreter& interpreter;
    const bool routine;
    // A DO body: EXIT DO (and EXIT FOR or EXIT WHILE, which leave an enclosing loop too) are
    // steps of its own.
    bool exits = false;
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
};

BodyCode::Builder::Mark BodyCode::Builder::mark() const {
    return Mark{code.slots_.size(),   code.constants_.size(), code.calls_.size(),
                code.keys_.size(),    code.dotted_.size(),    code.instructions_.size(),
                code.steps_.size(),   code.names_.size(),     code.trees_.size(),
                code.invokes_.size(), code.arguments_.size(), code.float_ops_.size()};
}

void BodyCode::Builder::restore(const Mark& mark) {
    code.slots_.resize(mark.slots);
    code.written_.resize(mark.slots);
    code.constants_.resize(mark.constants);
    code.calls_.resize(mark.calls);
    code.keys_.resize(mark.keys);
    code.dotted_.resize(mark.dotted);
    code.instructions_.resize(mark.instructions);
    code.steps_.resize(mark.steps);
    code.names_.resize(mark.names);
    code.trees_.resize(mark.trees);
    code.invokes_.resize(mark.invokes);
    code.arguments_.resize(mark.arguments);
    code.float_ops_.resize(mark.float_ops);
}

bool BodyCode::Builder::slot_of(const ast::Name& name, bool written, std::uint8_t& out, bool text) {
    // A name with "$" holds a text: its number statements would always go the tree walker's way.
    const std::string_view spelled = name.view();
    if (spelled.empty() || (!text && spelled.back() == '$')) return false;
    Symbol* symbol = interpreter.symbol(name, true);
    if (!symbol || symbol->dotted) return false;
    // A routine reads a pseudo-variable over Values instead of giving up its whole body.
    if (routine && symbol->reserved.load(std::memory_order_acquire)) return false;
    for (std::size_t i = 0; i < code.slots_.size(); ++i) {
        if (code.slots_[i] == symbol) {
            if (written) code.written_[i] = true;
            out = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    if (code.slots_.size() == kMaxSlots) return false;
    out = static_cast<std::uint8_t>(code.slots_.size());
    code.slots_.push_back(symbol);
    code.written_.push_back(written);
    return true;
}

bool BodyCode::Builder::emit(const Instruction& instruction) {
    if (code.instructions_.size() == (routine ? kMaxRoutineInstructions : kMaxInstructions))
        return false;
    code.instructions_.push_back(instruction);
    return true;
}

bool BodyCode::Builder::key_of(const ast::Name& key, std::uint8_t& out) {
    if (key.view().empty() || code.keys_.size() == 255) return false;
    out = static_cast<std::uint8_t>(code.keys_.size());
    code.keys_.push_back(HashedKey{key.view(), key.hash()});
    return true;
}

bool BodyCode::Builder::dotted(const ast::Name& flat) {
    if (flat.view().empty()) return false;
    Symbol* symbol = interpreter.symbol(flat, true);
    if (!symbol) return false;
    code.dotted_.push_back(symbol);
    return true;
}

bool BodyCode::Builder::cell_of(const ast::Name& name, std::span<const ast::Expr> indices,
                                std::uint8_t free, std::uint8_t& slot, Operand& index,
                                Operand* second) {
    if (indices.empty() || indices.size() > (second ? 2u : 1u) || interpreter.has_namespace() ||
        interpreter.find_routine(name) || code.calls_.size() == 255 ||
        !slot_of(name, false, slot) || !add_expression(indices[0], free, index))
        return false;
    // The second index is computed above the first one's register.
    if (indices.size() == 2 &&
        !add_expression(indices[1], index.source == Source::Register ? free + 1 : free, *second))
        return false;
    code.calls_.push_back(CallSite{nullptr, nullptr, &name});
    return true;
}

bool BodyCode::Builder::add_cell(const ast::Call& call, std::uint8_t free, Code cell,
                                 std::uint8_t key, Operand& out) {
    Instruction read;
    read.code = cell;
    read.target = free;
    read.key = key;
    read.a.source = Source::Slot;
    read.pair = cell == Code::Cell && call.args.size() == 2;
    if (!cell_of(call.name, call.args, free, read.a.index, read.b,
                 cell == Code::Cell ? &read.c : nullptr))
        return false;
    out = Operand{Source::Register, free};
    return emit(read);
}

bool BodyCode::Builder::add_member(const ast::MemberAccess& member, std::uint8_t free,
                                   Operand& out) {
    std::uint8_t key;
    if (member.key.empty() || !key_of(member.key, key)) return false;
    if (const auto* call = std::get_if<ast::Call>(&member.object->node))
        return add_cell(*call, free, Code::CellMember, key, out);
    const auto* base = std::get_if<ast::Variable>(&member.object->node);
    Instruction read;
    read.code = Code::Member;
    read.target = free;
    read.key = key;
    read.a.source = Source::Slot;
    if (!base || !dotted(member.flat) || !slot_of(base->name, false, read.a.index)) return false;
    out = Operand{Source::Register, free};
    return emit(read);
}

bool BodyCode::Builder::add_call(const ast::Call& call, std::uint8_t free, Operand& out) {
    if (interpreter.has_namespace()) return false;
    const Callable* routine = interpreter.find_routine(call.name);
    if (routine && !routine->is_builtin) {
        const Mark before = mark();
        if (add_inline_call(call, *routine, free, out)) return true;
        restore(before);
        return add_frame_call(call, *routine, free, out);
    }
    if (call.args.empty() || call.args.size() > 2) return false;
    if (!routine) return add_cell(call, free, Code::Cell, 0, out);
    if (!this->routine && call.args.size() == 1 && routine->is_builtin && !routine->variadic &&
        routine->params.size() == 1)
        if (const TextMeasure measure = text_measure_of(routine->builtin))
            return add_measure(call, *routine, measure, free, out);
    if (call.args.size() != 1 || !routine->is_builtin || routine->variadic || routine->params.size() != 1) return false;
    FloatFunction function = float_function_of(routine->builtin);
    const bool whole = !function;
    if (whole) function = rounding_function_of(routine->builtin);
    if (!function || code.calls_.size() == 255) return false;
    Operand argument;
    if (!add_expression(call.args[0], free, argument)) return false;
    Instruction apply;
    apply.code = whole ? Code::Round : Code::Apply;
    apply.target = free;
    apply.a = argument;
    apply.b.index = static_cast<std::uint8_t>(code.calls_.size());
    code.calls_.push_back(CallSite{function, routine, &call.name});
    out = Operand{Source::Register, free};
    return emit(apply);
}

namespace {

// The registers above the first that add_operand takes for an expression of a FUNCTION's
// parameters and number literals (a binary keeps its left operand in the first and computes its
// right one above it); -1 for an expression of anything else.
int registers_over_parameters(const ast::Expr& expression, const Callable& function) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
            return 0;
        case ast::ExprKind::Variable: {
            const std::string_view name = std::get_if<ast::Variable>(&node)->name.view();
            for (const Parameter& parameter : function.params)
                if (parameter.name == name) return 0;
            return -1;
        }
        case ast::ExprKind::Unary: {
            const auto& unary = *std::get_if<ast::Unary>(&node);
            if (unary.op != ast::UnaryOp::Neg && unary.op != ast::UnaryOp::Not) return -1;
            const int operand = registers_over_parameters(*unary.operand, function);
            return operand < 0 ? -1 : std::max(operand, 1);
        }
        case ast::ExprKind::Binary: {
            const auto& binary = *std::get_if<ast::Binary>(&node);
            const int left = registers_over_parameters(*binary.left, function);
            const int right = registers_over_parameters(*binary.right, function);
            return left < 0 || right < 0 ? -1 : std::max({1, left, right + 1});
        }
        default:
            return -1;
    }
}

// A parameter of the FUNCTION added in place: its argument's operand.
bool inline_parameter(const Callable& function, std::span<const BodyCode::Operand> arguments,
                      const ast::Name& name, BodyCode::Operand& out) {
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        if (function.params[i].name == name.view()) {
            out = arguments[i];
            return true;
        }
    }
    return false;
}

}  // namespace

bool BodyCode::Builder::add_inline_call(const ast::Call& call, const Callable& function,
                                        std::uint8_t free, Operand& out) {
    // Loop bodies only: a routine's steps count their statements one by one. One FUNCTION
    // at a time, in the caller's file (a statement of another file would record its own).
    if (routine || inlining || !statement || !function.plain || !function.assigns_result_only ||
        !function.result_symbol || inline_calls == 255 || code.calls_.size() == 255)
        return false;
    const std::size_t count = call.args.size();
    if (count != function.params.size() || count != function.param_symbols.size() ||
        count > kMaxInlineParameters)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (function.params[i].name == function.name) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (function.param_symbols[i] == function.param_symbols[j]) return false;
    }
    const ast::Statement& body = function.body->front();
    if (body.position.file.get() != statement->position.file.get()) return false;
    const ast::Expr& value = body.kind.get_if<ast::Assignment>()->value;
    const int used = registers_over_parameters(value, function);
    if (used < 0) return false;
    // The arguments, left to right, above the registers the expression takes.
    std::array<Operand, kMaxInlineParameters> arguments{};
    auto at = static_cast<std::size_t>(free) + static_cast<std::size_t>(std::max(used, 1));
    for (std::size_t i = 0; i < count; ++i) {
        if (at >= kMaxRegisters ||
            !add_expression(call.args[i], static_cast<std::uint8_t>(at), arguments[i]))
            return false;
        if (arguments[i].source == Source::Register) ++at;
    }
    inlining = &function;
    inline_arguments = arguments;
    const bool added = add_expression(value, free, out);
    inlining = nullptr;
    if (!added) return false;
    // A bare parameter's value sits above `free`, where the statement's later operands go.
    if (out.source == Source::Register && out.index != free) {
        Instruction move;
        move.code = Code::Move;
        move.target = free;
        move.a = out;
        if (!emit(move)) return false;
        out = Operand{Source::Register, free};
    }
    code.calls_.push_back(CallSite{nullptr, &function, &call.name});
    ++inline_calls;
    return true;
}

bool BodyCode::Builder::add_frame_call(const ast::Call& call, const Callable& function,
                                       std::uint8_t free, Operand& out) {
    // Loop bodies only, as for the in-place FUNCTIONs; a call inside an in-place one's
    // expression reads no parameter of it.
    if (routine || inlining || !statement || !function.plain || !function.body ||
        code.calls_.size() == 255)
        return false;
    const std::size_t count = call.args.size();
    if (count != function.params.size() || count + free > kMaxRegisters) return false;
    const FrameCode* frame = FrameCode::of(function, interpreter);
    const SlotCall* slots = nullptr;
    if (!frame || !frame->pure()) {
        frame = nullptr;
        slots = SlotCall::of(function, interpreter);
        if (!slots || !slots->assigns_result() || slots->parameters() != count) return false;
    }
    // Each argument in its own register, as the general call evaluates them: left to right.
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::uint8_t>(free + i);
        Operand argument;
        if (!add_expression(call.args[i], at, argument)) return false;
        if (argument.source == Source::Register) {
            if (argument.index != at) return false;
            continue;
        }
        Instruction move;
        move.code = Code::Move;
        move.target = at;
        move.a = argument;
        if (!emit(move)) return false;
    }
    Instruction invoke;
    invoke.code = Code::CallFrame;
    invoke.target = free;
    invoke.a = Operand{Source::Register, free};
    invoke.b.index = static_cast<std::uint8_t>(code.calls_.size());
    invoke.key = static_cast<std::uint8_t>(count);
    code.calls_.push_back(CallSite{nullptr, &function, &call.name, frame, slots});
    frame_statements += frame ? frame->pure_statements() : slots->statements();
    out = Operand{Source::Register, free};
    return emit(invoke);
}

// Literals and operators, over numbers or over Values; the leaves go to add_number_leaf or
// add_value_leaf.
bool BodyCode::Builder::add_operand(const ast::Expr& expression, std::uint8_t free, Operand& out,
                                    bool values) {
    if (free >= kMaxRegisters) return false;
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number: {
            // One constant per value (to the bit), so that a loop's constants fit their places.
            const double value = std::get_if<ast::Number>(&node)->value;
            for (std::size_t i = 0; i < code.constants_.size(); ++i) {
                if (std::bit_cast<std::uint64_t>(code.constants_[i].f) ==
                    std::bit_cast<std::uint64_t>(value)) {
                    out = Operand{Source::Constant, static_cast<std::uint8_t>(i)};
                    return true;
                }
            }
            if (code.constants_.size() == 256) return false;
            out = Operand{Source::Constant, static_cast<std::uint8_t>(code.constants_.size())};
            code.constants_.push_back(Number::floating(value));
            return true;
        }
        case ast::ExprKind::Unary: {
            const auto& unary = *std::get_if<ast::Unary>(&node);
            Instruction step;
            step.code = unary.op == ast::UnaryOp::Neg ? Code::Negate : Code::Not;
            step.target = free;
            if (!add_operand(*unary.operand, free, step.a, values)) return false;
            out = Operand{Source::Register, free};
            return emit(step);
        }
        case ast::ExprKind::Binary: {
            const auto& binary = *std::get_if<ast::Binary>(&node);
            Instruction step;
            step.code = Code::Combine;
            step.op = binary.op;
            step.target = free;
            if (!add_operand(*binary.left, free, step.a, values) ||
                !add_operand(*binary.right, static_cast<std::uint8_t>(free + 1), step.b, values))
                return false;
            out = Operand{Source::Register, free};
            return emit(step);
        }
        default:
            return values ? add_value_leaf(expression, free, out)
                          : add_number_leaf(expression, free, out);
    }
}

bool BodyCode::Builder::add_number_leaf(const ast::Expr& expression, std::uint8_t free,
                                        Operand& out) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Variable: {
            if (inlining) return inline_parameter(*inlining, inline_arguments,
                                                  std::get_if<ast::Variable>(&node)->name, out);
            std::uint8_t slot;
            if (!slot_of(std::get_if<ast::Variable>(&node)->name, false, slot)) return false;
            out = Operand{Source::Slot, slot};
            return true;
        }
        case ast::ExprKind::Call:
            return add_call(*std::get_if<ast::Call>(&node), free, out);
        case ast::ExprKind::MemberAccess:
            return add_member(*std::get_if<ast::MemberAccess>(&node), free, out);
        default:
            return false;
    }
}

bool BodyCode::Builder::add_statement(const ast::Block& block, std::uint32_t index) {
    if (code.steps_.size() == (routine ? kMaxRoutineStatements : kMaxStatements)) return false;
    if (routine && add_jump_statement(block, index)) return true;
    if (exits && add_exit_statement(block, index)) return true;
    const Mark before = mark();
    if (add_number_statement(block, index)) return true;
    if (!routine) {
        restore(before);
        if (add_slot_call_statement(block, index)) return true;
        restore(before);
        return add_text_statement(block, index);
    }
    restore(before);
    const std::size_t at = code.steps_.size();
    if (add_value_statement(block, index)) return give_way(code.steps_[at]);
    restore(before);
    return add_tree_statement(block, index) && give_way(code.steps_[at]);
}

bool BodyCode::Builder::give_way(Step& step) {
    if (!code.nested_ || step.code == StatementCode::If || code.float_ops_.size() >= 0xffff)
        return true;
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    step.float_count = 1;
    code.float_ops_.push_back(FloatOp{FloatCode::GiveWay, 0, 0, 0, 0});
    return true;
}

bool BodyCode::Builder::add_number_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    this->statement = &statement;
    inline_calls = 0;
    frame_statements = 0;
    Step step;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
        if (!add_expression(assignment->value, 0, step.value) ||
            !add_target(assignment->target, step))
            return false;
        step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
        step.calls = inline_calls;
        if (!frame_step(step)) return false;
        if (step.whole && step.code == StatementCode::Assign && step.target < 64)
            whole_slots |= std::uint64_t{1} << step.target;
        code.steps_.push_back(step);
        return true;
    }
    if (const auto* ret = statement.kind.get_if<ast::Return>()) {
        if (!routine || code.nested_ || (ret->value && !add_expression(*ret->value, 0, step.value)))
            return false;
        step.code = StatementCode::Return;
        step.has_value = ret->value.has_value();
        step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
        step.floats = step.has_value && floats_only(step);
        add_float_form(step);
        code.steps_.push_back(step);
        return true;
    }
    if (const auto* select = statement.kind.get_if<ast::SelectCase>())
        return add_select(step, *select);
    const auto* choice = statement.kind.get_if<ast::If>();
    if (!choice) return false;
    return add_branch(step, choice->condition, choice->then_block, choice->elseif_clauses,
                      choice->else_block);
}

bool BodyCode::Builder::add_branch(Step step, const ast::Expr& condition,
                                   const ast::Block& then_block,
                                   std::span<const ast::ElseIfClause> elseifs,
                                   const std::optional<ast::Block>& else_block) {
    frame_statements = 0;
    if (!add_expression(condition, 0, step.value)) return false;
    step.code = StatementCode::If;
    step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
    step.calls = inline_calls;
    if (!frame_step(step)) return false;
    const std::size_t at = code.steps_.size();
    code.steps_.push_back(step);
    if (!add_block(then_block)) return false;
    code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
    // The ELSEIF clauses are the ELSE branch: an IF of the next condition, and so on.
    bool has_else = true;
    if (!elseifs.empty()) {
        Step next;
        next.statement = step.statement;
        next.block = step.block;
        next.index = step.index;
        next.chained = true;
        next.first = static_cast<std::uint16_t>(code.instructions_.size());
        if (code.steps_.size() == kMaxStatements ||
            !add_branch(next, elseifs.front().condition, elseifs.front().block, elseifs.subspan(1),
                        else_block))
            return false;
    } else if (else_block) {
        if (!add_block(*else_block)) return false;
    } else {
        has_else = false;
    }
    if (has_else)
        code.steps_[at].else_count =
            static_cast<std::uint16_t>(code.steps_.size() - at - 1 - code.steps_[at].then_count);
    return true;
}

bool BodyCode::Builder::add_select(Step step, const ast::SelectCase& select) {
    frame_statements = 0;
    if (select.cases.empty() || !add_expression(select.selector, 0, step.value) ||
        frame_statements != 0)
        return false;
    step.code = StatementCode::If;
    step.select = true;
    step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
    step.floats = floats_only(step);
    if (!step.floats) return false;
    keep_condition = true;
    add_float_form(step);
    keep_condition = false;
    if (step.float_count == 0) return false;
    // The tests go in place of the form's end, in registers above the selector's.
    code.float_ops_.pop_back();
    --step.float_count;
    std::uint8_t scratch = 0;
    for (std::size_t i = step.first; i < step.first + step.count; ++i)
        scratch = std::max<std::uint8_t>(scratch, code.instructions_[i].target + 1);
    return add_cases(step, select, 0, step.float_value, scratch);
}

bool BodyCode::Builder::add_cases(Step step, const ast::SelectCase& select, std::size_t clause,
                                  std::uint8_t selector, std::uint8_t scratch) {
    const ast::CaseClause& tested = select.cases[clause];
    if (!add_case_test(step, tested, selector, scratch)) return false;
    const std::size_t at = code.steps_.size();
    code.steps_.push_back(step);
    if (!add_block(tested.body)) return false;
    code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
    bool has_else = true;
    if (clause + 1 < select.cases.size()) {
        Step next;
        next.code = StatementCode::If;
        next.statement = step.statement;
        next.block = step.block;
        next.index = step.index;
        next.chained = true;
        next.select = true;
        next.floats = true;
        next.first = static_cast<std::uint16_t>(code.instructions_.size());
        next.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
        if (code.steps_.size() == kMaxStatements ||
            !add_cases(next, select, clause + 1, selector, scratch))
            return false;
    } else if (select.case_else) {
        if (!add_block(*select.case_else)) return false;
    } else {
        has_else = false;
    }
    if (has_else)
        code.steps_[at].else_count =
            static_cast<std::uint16_t>(code.steps_.size() - at - 1 - code.steps_[at].then_count);
    return true;
}

bool BodyCode::Builder::add_case_test(Step& step, const ast::CaseClause& clause,
                                      std::uint8_t selector, std::uint8_t scratch) {
    if (clause.items.empty() || std::size_t{scratch} + 1 >= kMaxRegisters) return false;
    for (std::size_t i = 0; i < clause.items.size(); ++i) {
        const ast::CaseItem& item = clause.items[i];
        FloatOp op;
        op.target = static_cast<std::uint8_t>(i == 0 ? scratch : scratch + 1);
        op.a = selector;
        bool negated = false;
        if (const auto* equal = std::get_if<ast::CaseItem::Equal>(&item.node)) {
            op.code = FloatCode::CaseEqual;
            if (!literal_place(equal->value, op.b)) return false;
        } else if (const auto* range = std::get_if<ast::CaseItem::Between>(&item.node)) {
            op.code = FloatCode::CaseBetween;
            if (!literal_place(range->low, op.b) || !literal_place(range->high, op.key))
                return false;
        } else {
            const auto& test = std::get<ast::CaseItem::Is>(item.node);
            if (!literal_place(test.operand, op.b)) return false;
            switch (test.op) {
                case ast::BinaryOp::Eq:
                case ast::BinaryOp::Ne:
                    op.code = FloatCode::CaseEqual;
                    negated = test.op == ast::BinaryOp::Ne;
                    break;
                case ast::BinaryOp::Lt:
                    op.code = FloatCode::Lt;
                    break;
                case ast::BinaryOp::Le:
                    op.code = FloatCode::Le;
                    break;
                case ast::BinaryOp::Gt:
                    op.code = FloatCode::Gt;
                    break;
                case ast::BinaryOp::Ge:
                    op.code = FloatCode::Ge;
                    break;
                default:
                    return false;
            }
        }
        code.float_ops_.push_back(op);
        if (negated) code.float_ops_.push_back(FloatOp{FloatCode::Not, op.target, op.target, 0, 0});
        if (i != 0)
            code.float_ops_.push_back(FloatOp{FloatCode::Or, scratch, scratch,
                                              static_cast<std::uint8_t>(scratch + 1), 0});
    }
    // In a pass, the last test decides at once.
    FloatOp& last = code.float_ops_.back();
    if (last.code >= FloatCode::Lt && last.code <= FloatCode::CaseBetween)
        last.code = static_cast<FloatCode>(static_cast<std::uint8_t>(last.code) +
                                           (static_cast<std::uint8_t>(FloatCode::LtIf) -
                                            static_cast<std::uint8_t>(FloatCode::Lt)));
    code.float_ops_.push_back(FloatOp{FloatCode::End, 0, 0, 0, 0});
    step.float_value = scratch;
    const std::size_t total = code.float_ops_.size() - step.float_first;
    if (total > 255 || code.float_ops_.size() > 0xffff) return false;
    step.float_count = static_cast<std::uint8_t>(total);
    return true;
}

bool BodyCode::Builder::literal_place(const ast::Expr& expression, std::uint8_t& place) {
    double value;
    if (const auto* number = std::get_if<ast::Number>(&expression.node)) {
        value = number->value;
    } else {
        const auto* unary = std::get_if<ast::Unary>(&expression.node);
        const ast::Number* negated = unary && unary->op == ast::UnaryOp::Neg
                                         ? std::get_if<ast::Number>(&unary->operand->node)
                                         : nullptr;
        if (!negated) return false;
        value = ops::neg(negated->value);
    }
    std::size_t i = 0;
    while (i < code.constants_.size() && std::bit_cast<std::uint64_t>(code.constants_[i].f) !=
                                             std::bit_cast<std::uint64_t>(value))
        ++i;
    if (i == code.constants_.size()) code.constants_.push_back(Number::floating(value));
    if (i >= kMaxFloatConstants) return false;
    place = static_cast<std::uint8_t>(kFloatConstantsAt + i);
    return true;
}

bool BodyCode::Builder::existing_slot(const ast::Expr& expression, std::uint8_t& out) {
    const auto* variable = std::get_if<ast::Variable>(&expression.node);
    if (!variable) return false;
    const Symbol* symbol = interpreter.symbol(variable->name, true);
    for (std::size_t i = 0; i < code.slots_.size(); ++i) {
        if (code.slots_[i] == symbol) {
            out = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    return false;
}

void BodyCode::Builder::add_while_test(const ast::Expr& condition, bool until) {
    const auto* binary = std::get_if<ast::Binary>(&condition.node);
    if (!binary) return;
    using Op = ast::BinaryOp;
    const Op op = binary->op;
    if (op != Op::Lt && op != Op::Le && op != Op::Gt && op != Op::Ge && op != Op::Eq &&
        op != Op::Ne)
        return;
    WhileTest test;
    test.op = op;
    test.until = until;
    if (existing_slot(*binary->left, test.slot)) {
        if (const auto* number = std::get_if<ast::Number>(&binary->right->node))
            test.value = number->value;
        else if (existing_slot(*binary->right, test.other))
            test.against_slot = true;
        else
            return;
    } else {
        // A number against a variable: the variable against the number, the comparison
        // turned round (which gives the same on every pair of doubles, NaN included).
        const auto* number = std::get_if<ast::Number>(&binary->left->node);
        if (!number || !existing_slot(*binary->right, test.slot)) return;
        test.value = number->value;
        test.op = op == Op::Lt   ? Op::Gt
                  : op == Op::Le ? Op::Ge
                  : op == Op::Gt ? Op::Lt
                  : op == Op::Ge ? Op::Le
                                 : op;
    }
    test.present = true;
    code.while_test_ = test;
}

bool BodyCode::Builder::add_exit_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    if (!statement.kind.get_if<ast::ExitDo>() && !statement.kind.get_if<ast::ExitFor>() &&
        !statement.kind.get_if<ast::ExitWhile>())
        return false;
    if (code.float_ops_.size() >= 0xffff) return false;
    Step step;
    step.code = StatementCode::Exit;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    // Its whole float form ends a plain pass.
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    step.float_count = 1;
    code.float_ops_.push_back(FloatOp{FloatCode::Exit, 0, 0, 0, 0});
    code.steps_.push_back(step);
    return true;
}

bool BodyCode::Builder::floats_only(Step& step) const {
    whole_arithmetic = false;
    // Per register: it holds a comparison's or logic's truth, or a whole number (the Integer
    // of a `\` or MOD). Both are Integers that the doubles hold exactly; an operation may take
    // one where it gives on the double what it gives on the Integer.
    std::array<bool, kMaxRegisters> logical{};
    std::array<bool, kMaxRegisters> whole{};
    const auto takes = [](const std::array<bool, kMaxRegisters>& kind, Operand operand) {
        return operand.source == Source::Register && kind[operand.index];
    };
    for (std::size_t i = step.first; i < step.first + step.count; ++i) {
        const Instruction& instruction = code.instructions_[i];
        bool logic = false;
        bool gives_whole = false;
        switch (instruction.code) {
            case Code::Not:
                logic = true;
                break;
            case Code::Combine: {
                using Op = ast::BinaryOp;
                const Op op = instruction.op;
                const bool a_whole = takes(whole, instruction.a);
                const bool b_whole = takes(whole, instruction.b);
                if (op == Op::IntDiv || op == Op::Mod) {
                    // Both operands are taken as whole numbers: the same on an Integer as on
                    // its double.
                    if (takes(logical, instruction.a) || takes(logical, instruction.b))
                        return false;
                    gives_whole = true;
                    break;
                }
                const bool arithmetic = op == Op::Add || op == Op::Sub || op == Op::Mul;
                logic = !arithmetic && op != Op::Div;
                if (!logic && (takes(logical, instruction.a) || takes(logical, instruction.b)))
                    return false;
                // An Integer beside a Float is taken as its double; + - * of two whole numbers
                // give one, which the float form keeps exact below 2^53 (see allow_integers).
                if (arithmetic && a_whole && b_whole) gives_whole = whole_arithmetic = true;
                break;
            }
            case Code::Measure:
            case Code::MeasureCell:
                // LEN and ASC give Integers, which the doubles hold exactly.
                gives_whole = true;
                break;
            case Code::Negate:
            case Code::Apply:
            case Code::Round:
            case Code::Move:
                if (takes(logical, instruction.a) && instruction.code != Code::Move) return false;
                if (takes(whole, instruction.a)) return false;
                gives_whole = instruction.code == Code::Round;
                break;
            case Code::CallFrame:
                // The arguments are bound as they are: a truth or a whole number would be an
                // Integer there, which only a parameter the callee just compares takes as its
                // double.
                for (std::size_t j = 0; j < instruction.key; ++j) {
                    const Operand argument{Source::Register,
                                           static_cast<std::uint8_t>(instruction.a.index + j)};
                    if ((takes(logical, argument) || takes(whole, argument)) &&
                        !compared_argument(instruction.b.index, j))
                        return false;
                }
                break;
            default:
                break;
        }
        if (logic && step.code != StatementCode::If) return false;
        logical[instruction.target] = logic;
        whole[instruction.target] = gives_whole;
    }
    // A value that is kept (stored or returned) keeps its kind: a whole number is kept as the
    // Integer it is. A condition is a truth either way.
    step.whole = step.code != StatementCode::If && takes(whole, step.value);
    return true;
}

namespace {

// The binary operators of the float form, as data.
constexpr std::pair<ast::BinaryOp, BodyCode::FloatCode> kFloatOperators[] = {
    {ast::BinaryOp::Add, BodyCode::FloatCode::Add}, {ast::BinaryOp::Sub, BodyCode::FloatCode::Sub},
    {ast::BinaryOp::Mul, BodyCode::FloatCode::Mul}, {ast::BinaryOp::Div, BodyCode::FloatCode::Div},
    {ast::BinaryOp::And, BodyCode::FloatCode::And}, {ast::BinaryOp::Or, BodyCode::FloatCode::Or},
    {ast::BinaryOp::Mod, BodyCode::FloatCode::Mod}, {ast::BinaryOp::IntDiv, BodyCode::FloatCode::IntDiv},
    {ast::BinaryOp::Lt, BodyCode::FloatCode::Lt},   {ast::BinaryOp::Le, BodyCode::FloatCode::Le},
    {ast::BinaryOp::Gt, BodyCode::FloatCode::Gt},   {ast::BinaryOp::Ge, BodyCode::FloatCode::Ge},
    {ast::BinaryOp::Eq, BodyCode::FloatCode::Eq},   {ast::BinaryOp::Ne, BodyCode::FloatCode::Ne},
};

bool float_operator(ast::BinaryOp op, BodyCode::FloatCode& out) {
    for (const auto& [binary, code] : kFloatOperators) {
        if (binary == op) {
            out = code;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

bool is_float_read(BodyCode::FloatCode code) {
    using Code = BodyCode::FloatCode;
    return code == Code::Cell || code == Code::CellMember || code == Code::Member ||
           code == Code::Cell2;
}

bool is_comparison(BodyCode::FloatCode code) {
    using Code = BodyCode::FloatCode;
    return (code >= Code::Lt && code <= Code::Ne) || (code >= Code::LtIf && code <= Code::NeIf);
}

bool is_exactable(BodyCode::FloatCode code) {
    using Code = BodyCode::FloatCode;
    return code == Code::Add || code == Code::Sub || code == Code::Mul;
}

}  // namespace

void BodyCode::Builder::allow_integers(std::vector<FloatOp>& body, const Step& step,
                                       std::span<FloatOp> loads) {
    // Per place: it may hold an Integer's double when the form runs (`maybe`), or surely does
    // (`whole`: a `\` or MOD, or what only such ones made), whatever reads are allowed.
    std::array<bool, kFloatValues> maybe{};
    std::array<bool, kFloatValues> whole{};
    struct Taken {
        bool maybe_a = false, maybe_b = false, whole_a = false, whole_b = false;
    };
    std::vector<Taken> taken(body.size());
    // Forward, every read allowed: what each operation's operands may hold.
    const auto forward = [&](bool all_reads) {
        maybe.fill(false);
        whole.fill(false);
        for (const FloatOp& load : loads)
            if (load.code == FloatCode::LoadSlot) maybe[load.target] = all_reads || load.number;
        for (std::size_t j = 0; j < body.size(); ++j) {
            const FloatOp& op = body[j];
            bool m = false;
            bool w = false;
            if (is_float_read(op.code)) {
                m = all_reads || op.number;
            } else if (is_exactable(op.code)) {
                taken[j] = {maybe[op.a], maybe[op.b], whole[op.a], whole[op.b]};
                m = maybe[op.a] && maybe[op.b];
                w = whole[op.a] && whole[op.b];
            } else if (op.code == FloatCode::Mod || op.code == FloatCode::IntDiv ||
                       op.code == FloatCode::Round || op.code == FloatCode::Measure ||
                       op.code == FloatCode::MeasureCell) {
                m = w = true;
            } else if (is_comparison(op.code)) {
                taken[j] = {maybe[op.a], maybe[op.b], whole[op.a], whole[op.b]};
            } else if (op.code == FloatCode::Move || op.code == FloatCode::Negate) {
                taken[j] = {maybe[op.a], false, whole[op.a], false};
                m = maybe[op.a];
                w = whole[op.a];
            }
            maybe[op.target] = m;
            whole[op.target] = w;
        }
    };
    forward(true);
    // Backward: the places that must hold Floats. A copy and a negation keep their operand's
    // kind, a builtin takes Floats, and a value that is kept (stored or returned) is the kind
    // it is; of two operands of + - * that may both hold Integers (whose result would be an
    // Integer), one is made to hold a Float.
    std::array<bool, kFloatValues> need{};
    // The places an argument takes that goes to a parameter the pure callee only compares: a
    // `\`, MOD or rounding's Integer may stay its exact double there, a read is a Float (an
    // Integer past 2^53 compared would not be its double).
    std::array<bool, kFloatValues> compared{};
    bool fails = false;
    if (step.code != StatementCode::If && !step.whole) need[step.float_value] = true;
    // Whether the place, as the operation `j` takes it, holds what the step stores into: its
    // variable, or its very cell (`X(I) = X(I) + V(I)`). Such a value keeps the kind the step's
    // store gives it, a Float from pass to pass, so it is the operand to be held a Float.
    const auto reads_target = [&](std::size_t j, std::uint8_t place) {
        if (step.code == StatementCode::Assign) return place == kFloatSlotsAt + step.target;
        if (step.code != StatementCode::StoreCell || place >= kMaxRegisters) return false;
        for (std::size_t k = j; k-- > 0;) {
            const FloatOp& made = body[k];
            if (made.target != place) continue;
            if (step.pair)
                return made.code == FloatCode::Cell2 && made.a == step.target &&
                       made.b == step.float_cell && made.key == step.float_cell2;
            return made.code == FloatCode::Cell && made.a == step.target &&
                   made.b == step.float_cell;
        }
        return false;
    };
    for (std::size_t j = body.size(); j-- > 0;) {
        FloatOp& op = body[j];
        const bool whole_producer = op.code == FloatCode::Mod || op.code == FloatCode::IntDiv ||
                                    op.code == FloatCode::Round || is_comparison(op.code);
        const bool needed = need[op.target] || (compared[op.target] && !whole_producer);
        need[op.target] = false;  // an earlier value of the register is another one
        compared[op.target] = false;
        if (is_float_read(op.code)) {
            op.number = !needed;
        } else if (is_exactable(op.code)) {
            const Taken& t = taken[j];
            if (needed && t.maybe_a && t.maybe_b) {
                // A variable that an earlier statement of the body sets to a `\` or MOD holds
                // an Integer: the other operand is the Float then.
                if (!t.whole_a && holds_whole(op.b))
                    need[op.a] = true;
                else if (!t.whole_a && !holds_whole(op.a) && reads_target(j, op.a))
                    need[op.a] = true;
                else if (!t.whole_b)
                    need[op.b] = true;
                else if (!t.whole_a)
                    need[op.a] = true;
                else
                    fails = true;
            }
        } else if (is_comparison(op.code)) {
            // Two reads past 2^53 may have the same double: of two that may hold Integers,
            // one holds a Float, unless both are surely exact Integers.
            const Taken& t = taken[j];
            if (t.maybe_a && t.maybe_b) {
                if (!t.whole_b)
                    need[op.b] = true;
                else if (!t.whole_a)
                    need[op.a] = true;
            }
        } else if (op.code == FloatCode::Move || op.code == FloatCode::Negate) {
            need[op.a] = true;
        } else if (op.code == FloatCode::Apply || op.code == FloatCode::SquareRoot) {
            need[op.b] = true;
        } else if (op.code == FloatCode::Round) {
            need[op.b] = true;
            if (needed) fails = true;
        } else if (op.code == FloatCode::Mod || op.code == FloatCode::IntDiv ||
                   op.code == FloatCode::Measure || op.code == FloatCode::MeasureCell) {
            if (needed) fails = true;
        } else if (op.code == FloatCode::CallFrame) {
            // Parameters are bound as they are given, but for one the callee only compares.
            for (std::size_t i = 0; i < op.key; ++i)
                (compared_argument(op.a, i) ? compared : need)[op.b + i] = true;
        }
    }
    for (FloatOp& load : loads)
        if (load.code == FloatCode::LoadSlot)
            load.number = !need[load.target] && !compared[load.target];
    // Forward again with what was allowed: + - * of two operands that may hold Integers check
    // that their result stays exact; anything still taking an Integer where it must not gives
    // every read back to Floats.
    forward(false);
    std::array<bool, kFloatValues> maybe_now{};
    for (const FloatOp& load : loads)
        if (load.code == FloatCode::LoadSlot) maybe_now[load.target] = load.number;
    for (std::size_t j = 0; j < body.size() && !fails; ++j) {
        const FloatOp& op = body[j];
        if ((op.code == FloatCode::Move || op.code == FloatCode::Negate) && taken[j].maybe_a)
            fails = true;
        if ((op.code == FloatCode::Apply || op.code == FloatCode::SquareRoot ||
             op.code == FloatCode::Round) &&
            maybe_now[op.b])
            fails = true;
        if (op.code == FloatCode::CallFrame)
            for (std::size_t i = 0; i < op.key; ++i)
                fails = fails || (maybe_now[op.b + i] && !compared_argument(op.a, i));
        maybe_now[op.target] = maybe[op.target];
    }
    // (maybe[] now holds the values at the end of the form, the kept value's among them.)
    if (step.code != StatementCode::If && !step.whole && maybe[step.float_value]) fails = true;
    const auto make_exact = [](FloatOp& op) {
        op.code = op.code == FloatCode::Add   ? FloatCode::AddExact
                  : op.code == FloatCode::Sub ? FloatCode::SubExact
                                              : FloatCode::MulExact;
    };
    if (fails) {
        for (FloatOp& load : loads) load.number = false;
        for (FloatOp& op : body) op.number = false;
        // + - * of two whole numbers still check that they stay exact.
        for (std::size_t j = 0; j < body.size(); ++j)
            if (is_exactable(body[j].code) && taken[j].whole_a && taken[j].whole_b)
                make_exact(body[j]);
        return;
    }
    // + - * of two that may hold Integers check that their operands and result are exact.
    for (std::size_t j = 0; j < body.size(); ++j) {
        FloatOp& op = body[j];
        if (is_exactable(op.code) && taken[j].maybe_a && taken[j].maybe_b) make_exact(op);
    }
}

namespace {

// A two-index cell whose index is a + or - just made for it (`G(X - 1, Y)`) takes the sum or
// difference in place: the pair becomes a shifted Cell2 and a Shift describing the operation,
// which the Cell2 steps over. Only where the + or - gives nothing else: its register is the
// cell's, and is not the other index.
void fuse_shifted_cells(std::vector<BodyCode::FloatOp>& body) {
    using Code = BodyCode::FloatCode;
    for (std::size_t j = 1; j < body.size(); ++j) {
        BodyCode::FloatOp& made = body[j - 1];
        BodyCode::FloatOp& cell = body[j];
        if (cell.code != Code::Cell2 || (made.code != Code::Add && made.code != Code::Sub) ||
            made.target != cell.target || (cell.b == made.target) == (cell.key == made.target))
            continue;
        const bool down = made.code == Code::Sub;
        const BodyCode::FloatOp shift{Code::Shift, made.target, made.a, made.b, 0};
        made = cell;
        if (cell.b == shift.target)
            made.code = down ? Code::Cell2FirstDown : Code::Cell2FirstUp;
        else
            made.code = down ? Code::Cell2SecondDown : Code::Cell2SecondUp;
        cell = shift;
    }
}

}  // namespace

void BodyCode::Builder::add_float_form(Step& step) {
    if (!step.floats) return;
    const std::size_t start = code.float_ops_.size();
    std::array<std::uint8_t, kMaxFloatConstants> constants{};
    std::size_t constant_count = 0;
    std::array<bool, kMaxSlots> loaded{};
    bool fits = true;
    // The place of an operand in the value array, loaded ahead of the instructions.
    std::vector<FloatOp> body;
    const auto place = [&](Operand operand) -> std::uint8_t {
        switch (operand.source) {
            case Source::Register:
                return operand.index;
            case Source::Slot:
                if (!loaded[operand.index]) {
                    loaded[operand.index] = true;
                    code.float_ops_.push_back(
                        FloatOp{FloatCode::LoadSlot,
                                static_cast<std::uint8_t>(kFloatSlotsAt + operand.index),
                                operand.index, 0});
                }
                return static_cast<std::uint8_t>(kFloatSlotsAt + operand.index);
            default:
                if (!routine) {
                    // A loop's constants are loaded when it starts.
                    if (operand.index >= kMaxFloatConstants) fits = false;
                    return static_cast<std::uint8_t>(kFloatConstantsAt + operand.index);
                }
                if (operand.index < kRoutineConstants)
                    return static_cast<std::uint8_t>(kFloatConstantsAt + operand.index);
                for (std::size_t i = 0; i < constant_count; ++i)
                    if (constants[i] == operand.index)
                        return static_cast<std::uint8_t>(kFloatConstantsAt + kRoutineConstants + i);
                if (constant_count == kMaxFloatConstants - kRoutineConstants) {
                    fits = false;
                    return 0;
                }
                constants[constant_count] = operand.index;
                code.float_ops_.push_back(
                    FloatOp{FloatCode::LoadConstant,
                            static_cast<std::uint8_t>(kFloatConstantsAt + kRoutineConstants +
                                                      constant_count),
                            operand.index, 0});
                return static_cast<std::uint8_t>(kFloatConstantsAt + kRoutineConstants +
                                                 constant_count++);
        }
    };
    for (std::size_t i = step.first; i < step.first + step.count && fits; ++i) {
        const Instruction& instruction = code.instructions_[i];
        FloatOp op;
        op.target = instruction.target;
        switch (instruction.code) {
            case Code::Move:
                op.code = FloatCode::Move;
                break;
            case Code::Negate:
                op.code = FloatCode::Negate;
                break;
            case Code::Not:
                op.code = FloatCode::Not;
                break;
            case Code::Apply:
                op.code = code.calls_[instruction.b.index].function == square_root_function()
                              ? FloatCode::SquareRoot
                              : FloatCode::Apply;
                break;
            case Code::Round:
                op.code = FloatCode::Round;
                break;
            case Code::Combine:
                fits = float_operator(instruction.op, op.code);
                op.b = place(instruction.b);
                break;
            case Code::Cell:
            case Code::CellMember:
                op.code = instruction.code == Code::Cell ? FloatCode::Cell : FloatCode::CellMember;
                if (instruction.pair) op.code = FloatCode::Cell2;
                op.b = place(instruction.b);
                break;
            case Code::Member:
                op.code = FloatCode::Member;
                break;
            case Code::CallFrame:
                op.code = FloatCode::CallFrame;
                break;
            case Code::Measure:
                op.code = FloatCode::Measure;
                break;
            case Code::MeasureCell:
                op.code = FloatCode::MeasureCell;
                op.b = place(instruction.b);
                break;
            default:
                fits = false;
                break;
        }
        if (!fits) break;
        op.key = instruction.pair ? place(instruction.c) : instruction.key;
        if (instruction.code == Code::CallFrame) {
            op.a = instruction.b.index;
            op.b = instruction.a.index;  // the first argument's register
        } else if (instruction.code >= Code::Cell) {
            op.a = instruction.a.index;  // the array's or object's slot, read in place
        } else if (instruction.code == Code::Apply || instruction.code == Code::Round) {
            op.a = instruction.b.index;
            op.b = place(instruction.a);
        } else {
            op.a = place(instruction.a);
        }
        body.push_back(op);
    }
    if (fits) {
        step.float_value = place(step.value);
        if (step.code == StatementCode::StoreCell || step.code == StatementCode::StoreCellMember)
            step.float_cell = place(step.cell);
        if (step.pair) step.float_cell2 = place(step.cell2);
        allow_integers(body, step, std::span(code.float_ops_).subspan(start));
        // An IF on a comparison: in a pass, the comparison decides it at once.
        if (step.code == StatementCode::If && !keep_condition && !body.empty() &&
            body.back().target == step.float_value && body.back().code >= FloatCode::Lt &&
            body.back().code <= FloatCode::Ne)
            body.back().code = static_cast<FloatCode>(static_cast<std::uint8_t>(body.back().code) +
                                                      (static_cast<std::uint8_t>(FloatCode::LtIf) -
                                                       static_cast<std::uint8_t>(FloatCode::Lt)));
    }
    if (fits) fuse_shifted_cells(body);
    FloatCode end = FloatCode::End;
    if (step.pair)
        end = FloatCode::EndCell2;
    else if (step.whole)
        end = FloatCode::EndKept;
    else if (!routine && step.code == StatementCode::Assign)
        end = FloatCode::EndAssign;
    body.push_back(FloatOp{end, 0, 0, 0, 0});
    const std::size_t total = code.float_ops_.size() - start + body.size();
    if (!fits || total == 0 || total > 255 || code.float_ops_.size() + body.size() > 0xffff) {
        code.float_ops_.resize(start);
        step.float_count = 0;
        if (whole_arithmetic) step.floats = false;
        return;
    }
    code.float_ops_.insert(code.float_ops_.end(), body.begin(), body.end());
    step.float_first = static_cast<std::uint16_t>(start);
    step.float_count = static_cast<std::uint8_t>(total);
}

bool BodyCode::Builder::add_target(const ast::LValue& target, Step& step) {
    if (const auto* variable = std::get_if<ast::LValue::Variable>(&target.node)) {
        step.code = StatementCode::Assign;
        return slot_of(variable->name, true, step.target);
    }
    // The cell's index goes above the value's register.
    if (const auto* cell = std::get_if<ast::LValue::Subscript>(&target.node)) {
        const auto* base = std::get_if<ast::LValue::Variable>(&cell->base->node);
        step.code = StatementCode::StoreCell;
        step.pair = cell->indices.size() == 2;
        return base && cell_of(base->name, cell->indices, 1, step.target, step.cell, &step.cell2);
    }
    const auto* member = std::get_if<ast::LValue::Member>(&target.node);
    if (!member || !key_of(member->member, step.key)) return false;
    if (const auto* cell = std::get_if<ast::LValue::Subscript>(&member->base->node)) {
        const auto* base = std::get_if<ast::LValue::Variable>(&cell->base->node);
        step.code = StatementCode::StoreCellMember;
        return base && cell_of(base->name, cell->indices, 1, step.target, step.cell);
    }
    const auto* base = std::get_if<ast::LValue::Variable>(&member->base->node);
    step.code = StatementCode::StoreMember;
    return base && dotted(member->flat) && slot_of(base->name, false, step.target);
}

bool BodyCode::Builder::add_block(const ast::Block& block) {
    for (std::size_t i = 0; i < block.size(); ++i)
        if (!add_statement(block, static_cast<std::uint32_t>(i))) return false;
    return true;
}

bool BodyCode::Builder::runs_nothing(const ast::Expr& expression) {
    return core::runs_nothing(expression, interpreter);
}

bool BodyCode::Builder::add_tree(const ast::Expr& expression, std::uint8_t free, Operand& out) {
    if (code.trees_.size() == 256) return false;
    Instruction step;
    step.code = Code::Tree;
    step.target = free;
    step.a.index = static_cast<std::uint8_t>(code.trees_.size());
    code.trees_.push_back(&expression);
    out = Operand{Source::Register, free};
    return emit(step);
}

bool BodyCode::Builder::add_invoke(const ast::Name& name, std::span<const ast::Expr> args,
                                   std::uint8_t free, Operand& out) {
    if (code.invokes_.size() == 256 || code.arguments_.size() + args.size() > 0xffff ||
        free + args.size() > kMaxRegisters)
        return false;
    for (const ast::Expr& arg : args)
        if (!runs_nothing(arg)) return false;
    InvokeSite site{&name, args, static_cast<std::uint16_t>(code.arguments_.size())};
    // The arguments' places are kept apart from arguments_ while they are compiled: an argument
    // may hold a call of its own.
    std::array<Operand, kMaxRegisters> places;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!add_value(args[i], static_cast<std::uint8_t>(free + i), places[i])) return false;
    site.first = static_cast<std::uint16_t>(code.arguments_.size());
    code.arguments_.insert(code.arguments_.end(), places.begin(), places.begin() + args.size());
    Instruction call;
    call.code = Code::Invoke;
    call.target = free;
    call.a.index = static_cast<std::uint8_t>(code.invokes_.size());
    code.invokes_.push_back(site);
    out = Operand{Source::Register, free};
    return emit(call);
}

bool BodyCode::Builder::add_value_leaf(const ast::Expr& expression, std::uint8_t free,
                                       Operand& out) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Variable: {
            // Read when the tree walker reads it, through its general read: a call later in the
            // statement may change it.
            if (code.names_.size() == 256) return add_tree(expression, free, out);
            Instruction load;
            load.code = Code::Load;
            load.target = free;
            load.a.index = static_cast<std::uint8_t>(code.names_.size());
            code.names_.push_back(&std::get_if<ast::Variable>(&node)->name);
            out = Operand{Source::Register, free};
            return emit(load);
        }
        case ast::ExprKind::Call: {
            const auto& call = *std::get_if<ast::Call>(&node);
            const Callable* found = interpreter.find_routine(call.name);
            const bool counted =
                found && (found->variadic || found->params.size() == call.args.size());
            const Mark before = mark();
            if (counted && add_invoke(call.name, call.args, free, out)) return true;
            restore(before);
            return add_tree(expression, free, out);
        }
        default:
            return add_tree(expression, free, out);
    }
}

void BodyCode::Builder::finish(Step& step) {
    step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
    std::uint8_t registers = 0;
    for (std::size_t i = step.first; i < code.instructions_.size(); ++i)
        registers = std::max<std::uint8_t>(registers, code.instructions_[i].target + 1);
    step.registers = registers;
}

bool BodyCode::Builder::add_value_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    Step step;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.values = true;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
        if (!add_value(assignment->value, 0, step.value)) return false;
        step.code = std::holds_alternative<ast::LValue::Variable>(assignment->target.node)
                        ? StatementCode::Assign
                        : StatementCode::StoreCell;
    } else if (const auto* ret = statement.kind.get_if<ast::Return>()) {
        if (code.nested_ || (ret->value && !add_value(*ret->value, 0, step.value))) return false;
        step.code = StatementCode::Return;
        step.has_value = ret->value.has_value();
    } else if (const auto* call = statement.kind.get_if<ast::CallBasic>()) {
        const Callable* found = interpreter.find_routine(call->name);
        if (!found || (!found->variadic && found->params.size() != call->args.size()) ||
            !add_invoke(call->name, call->args, 0, step.value))
            return false;
        step.code = StatementCode::Call;
    } else if (const auto* choice = statement.kind.get_if<ast::If>()) {
        if (!choice->elseif_clauses.empty() || !add_value(choice->condition, 0, step.value))
            return false;
        step.code = StatementCode::If;
        finish(step);
        const std::size_t at = code.steps_.size();
        code.steps_.push_back(step);
        if (!add_block(choice->then_block)) return false;
        code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
        if (choice->else_block) {
            if (!add_block(*choice->else_block)) return false;
            code.steps_[at].else_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1 -
                                                                    code.steps_[at].then_count);
        }
        return true;
    } else {
        return false;
    }
    finish(step);
    code.steps_.push_back(step);
    return true;
}

bool BodyCode::Builder::add_slot_call_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    const auto* call = statement.kind.get_if<ast::CallBasic>();
    if (!call || interpreter.has_namespace() || code.calls_.size() == 255 ||
        code.slot_calls_.size() == 255)
        return false;
    const Callable* callee = interpreter.find_routine(call->name);
    SlotCallSite site;
    if (!callee || callee->is_builtin || callee->dotted ||
        call->args.size() != callee->params.size() || call->args.size() > site.arguments.size())
        return false;
    const SlotCall* slots = SlotCall::of(*callee, interpreter);
    if (!slots || slots->parameters() != call->args.size()) return false;
    site.routine = callee;
    site.code = slots;
    for (std::size_t i = 0; i < call->args.size(); ++i) {
        const ast::Expr& argument = call->args[i];
        if (const auto* variable = std::get_if<ast::Variable>(&argument.node)) {
            // A BYREF parameter given a variable writes it back; not the one the routine's
            // own name is, which the general call writes before it reads the result.
            const bool by_ref = callee->params[i].by_ref;
            std::uint8_t slot;
            if (!slot_of(variable->name, by_ref, slot) ||
                (by_ref && code.slots_[slot] == callee->result_symbol))
                return false;
            site.arguments[i] = Operand{Source::Slot, slot};
            site.by_ref[i] = by_ref;
        } else if (ast::expr_kind(argument.node) != ast::ExprKind::Number ||
                   !add_expression(argument, 0, site.arguments[i])) {
            return false;
        }
    }
    Step step;
    step.code = StatementCode::CallSlots;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    step.target = static_cast<std::uint8_t>(code.slot_calls_.size());
    // Its form in a pass: the call, and on to the next statement.
    if (code.float_ops_.size() < 0xffff) {
        step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
        step.float_count = 1;
        code.float_ops_.push_back(FloatOp{FloatCode::CallSlots, 0, 0, 0, 0});
    }
    code.calls_.push_back(CallSite{nullptr, callee, &call->name});
    code.slot_calls_.push_back(site);
    code.steps_.push_back(step);
    return true;
}

bool BodyCode::call_writes(const Step& step, const Frame& frame, const Value* variable) const {
    const SlotCallSite& site = slot_calls_[step.target];
    for (std::size_t i = 0; i < site.code->parameters(); ++i)
        if (site.by_ref[i] && frame.write[site.arguments[i].index] == variable) return true;
    return false;
}

bool BodyCode::run_slot_call(const Step& step, Frame& frame, Interpreter& interpreter,
                             std::uint64_t* counted) const {
    const SlotCallSite& site = slot_calls_[step.target];
    const std::size_t count = site.code->parameters();
    // Written before they are read, one per parameter.
    union Arguments {
        Arguments() {}
        Number at[8];
    } storage;
    Number* const arguments = storage.at;
    Value* outer[8];
    for (std::size_t i = 0; i < count; ++i) {
        const Operand from = site.arguments[i];
        outer[i] = nullptr;
        if (from.source == Source::Constant) {
            arguments[i] = constants_[from.index];
            continue;
        }
        arguments[i] = numbers::number_in(frame.read[from.index]);
        if (!arguments[i].valid()) return false;
        if (site.by_ref[i]) outer[i] = frame.write[from.index];
    }
    return site.code->run_in_loop(arguments, outer, interpreter, counted);
}

bool BodyCode::Builder::add_tree_statement(const ast::Block& block, std::uint32_t index) {
    if (code.steps_.size() == kMaxRoutineStatements) return false;
    Step step;
    step.code = StatementCode::Tree;
    step.statement = &block[index];
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    code.steps_.push_back(step);
    return true;
}

bool BodyCode::Builder::add_jump_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    Step step;
    if (statement.kind.get_if<ast::Label>())
        step.code = StatementCode::Label;
    else if (statement.kind.get_if<ast::Goto>())
        step.code = StatementCode::Goto;
    else
        return false;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    // Its whole float form, for a plain run of the body.
    if (code.float_ops_.size() < 0xffff) {
        step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
        step.float_count = 1;
        code.float_ops_.push_back(FloatOp{
            step.code == StatementCode::Label ? FloatCode::Label : FloatCode::Jump, 0, 0, 0, 0});
    }
    code.steps_.push_back(step);
    return true;
}

// The body's slots, routine checks and float forms, as the text steps ask for them.
class BodyCode::Builder::TextSlots final : public TextSteps::Slots {
  public:
    explicit TextSlots(Builder& builder) : builder_(builder) {}
    bool slot(const ast::Name& name, bool written, std::uint8_t& out) override {
        return builder_.slot_of(name, written, out, true);
    }
    bool keep_routine(const ast::Name& name, const Callable* routine) override {
        if (builder_.code.calls_.size() == 255) return false;
        builder_.code.calls_.push_back(CallSite{nullptr, routine, &name});
        return true;
    }
    bool number_place(const ast::Expr& expression, std::uint8_t& place) override {
        return builder_.add_text_number(expression, place);
    }

  private:
    Builder& builder_;
};

bool BodyCode::Builder::add_text_number(const ast::Expr& expression, std::uint8_t& place) {
    if (std::size_t{text_free} + 1 >= kMaxRegisters) return false;
    const Mark before = mark();
    Step form;
    // As a condition's: its value is taken as a number whatever its kind.
    form.code = StatementCode::If;
    form.first = static_cast<std::uint16_t>(code.instructions_.size());
    if (!add_expression(expression, text_free, form.value)) {
        restore(before);
        return false;
    }
    form.count = static_cast<std::uint16_t>(code.instructions_.size() - form.first);
    form.floats = floats_only(form);
    keep_condition = true;
    add_float_form(form);
    keep_condition = false;
    if (form.float_count == 0) {
        restore(before);
        return false;
    }
    code.float_ops_.pop_back();  // its End: the text step's own operation follows
    place = form.float_value;
    for (std::size_t i = form.first; i < code.instructions_.size(); ++i)
        text_free = std::max<std::uint8_t>(text_free, code.instructions_[i].target + 1);
    return true;
}

bool BodyCode::Builder::add_text_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    TextSlots slots(*this);
    text_free = 0;
    Step step;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
        const int store = code.texts_.add_store(*assignment, slots, interpreter);
        if (store < 0 || !end_text_form(step, FloatCode::TextStore, 0)) return false;
        step.code = StatementCode::Text;
        step.target = static_cast<std::uint8_t>(store);
        code.steps_.push_back(step);
        return true;
    }
    if (const auto* select = statement.kind.get_if<ast::SelectCase>()) {
        const std::size_t first = code.steps_.size();
        if (select->cases.empty() || !add_text_cases(step, *select, 0)) return false;
        // Each CASE's test step, the step its body starts at, and CASE ELSE's body.
        std::array<TextSteps::Arm, 64> arms;
        std::size_t count = 0;
        std::size_t at = first;
        std::uint16_t otherwise = TextSteps::kOtherwise;
        for (;;) {
            const Step& test = code.steps_[at];
            if (count == arms.size()) return true;  // no switch: the tests run one by one
            arms[count++] = TextSteps::Arm{
                code.float_ops_[test.float_first + test.float_count - 1].a,
                test.then_count != 0 ? static_cast<std::uint16_t>(at + 1) : TextSteps::kOtherwise};
            const std::size_t after_then = at + 1 + test.then_count;
            if (test.else_count == 0) break;
            if (!code.steps_[after_then].chained) {
                otherwise = static_cast<std::uint16_t>(after_then);
                break;
            }
            at = after_then;
        }
        code.texts_.make_switch(std::span(arms.data(), count), otherwise);
        return true;
    }
    const auto* choice = statement.kind.get_if<ast::If>();
    const auto* test = choice ? std::get_if<ast::Binary>(&choice->condition.node) : nullptr;
    if (!test || !choice->elseif_clauses.empty()) return false;
    const int made = code.texts_.add_comparison(*test, slots, interpreter);
    if (made < 0 || !end_text_form(step, FloatCode::TextTest, made)) return false;
    step.code = StatementCode::If;
    step.text = true;
    const std::size_t at = code.steps_.size();
    code.steps_.push_back(step);
    if (!add_block(choice->then_block)) return false;
    code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
    if (choice->else_block) {
        if (!add_block(*choice->else_block)) return false;
        code.steps_[at].else_count =
            static_cast<std::uint16_t>(code.steps_.size() - at - 1 - code.steps_[at].then_count);
    }
    return true;
}

bool BodyCode::Builder::end_text_form(Step& step, FloatCode last, int index) {
    const std::size_t total = code.float_ops_.size() + 1 - step.float_first;
    if (total > 255 || code.float_ops_.size() >= 0xffff) return false;
    code.float_ops_.push_back(FloatOp{last, 0, static_cast<std::uint8_t>(index), 0, 0});
    step.float_count = static_cast<std::uint8_t>(total);
    return true;
}

bool BodyCode::Builder::add_text_cases(Step step, const ast::SelectCase& select,
                                       std::size_t clause) {
    // As add_cases: each CASE after the first is a chained test in the ELSE branch of the one
    // before, CASE ELSE the last one's ELSE branch; a test that gives way gives the whole
    // SELECT to the tree walker.
    TextSlots slots(*this);
    text_free = 0;
    const ast::CaseClause& tested = select.cases[clause];
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    const int made = code.texts_.add_case(select.selector, tested, slots, interpreter);
    if (made < 0 || code.steps_.size() == kMaxStatements ||
        !end_text_form(step, FloatCode::TextTest, made))
        return false;
    step.code = StatementCode::If;
    step.text = true;
    step.select = true;
    const std::size_t at = code.steps_.size();
    code.steps_.push_back(step);
    if (!add_block(tested.body)) return false;
    code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
    bool has_else = true;
    if (clause + 1 < select.cases.size()) {
        Step next;
        next.statement = step.statement;
        next.block = step.block;
        next.index = step.index;
        next.chained = true;
        next.first = static_cast<std::uint16_t>(code.instructions_.size());
        if (!add_text_cases(next, select, clause + 1)) return false;
    } else if (select.case_else) {
        if (!add_block(*select.case_else)) return false;
    } else {
        has_else = false;
    }
    if (has_else)
        code.steps_[at].else_count =
            static_cast<std::uint16_t>(code.steps_.size() - at - 1 - code.steps_[at].then_count);
    return true;
}

bool BodyCode::Builder::add_measure(const ast::Call& call, const Callable& builtin,
                                    TextMeasure measure, std::uint8_t free, Operand& out) {
    const int made = code.texts_.add_measure(measure);
    if (made < 0 || code.calls_.size() == 255) return false;
    Instruction read;
    read.target = free;
    read.key = static_cast<std::uint8_t>(made);
    read.a.source = Source::Slot;
    const ast::Expr& argument = call.args[0];
    if (const auto* variable = std::get_if<ast::Variable>(&argument.node)) {
        read.code = Code::Measure;
        if (!slot_of(variable->name, false, read.a.index, true)) return false;
    } else if (const auto* cell = std::get_if<ast::Call>(&argument.node)) {
        read.code = Code::MeasureCell;
        if (cell->args.size() != 1 || !cell_of(cell->name, cell->args, free, read.a.index, read.b))
            return false;
    } else {
        return false;
    }
    // The loop's start checks that the name still gives the builtin.
    code.calls_.push_back(CallSite{nullptr, &builtin, &call.name});
    out = Operand{Source::Register, free};
    return emit(read);
}

void BodyCode::link_jumps() {
    const auto count = static_cast<std::uint16_t>(steps_.size());
    for (Step& step : steps_) {
        if (step.code != StatementCode::Goto) continue;
        const ast::Name& label = step.statement->kind.get_if<ast::Goto>()->label;
        // The GOTO's own block first, then each enclosing one; in a block the later label of
        // a name wins.
        const ast::Block* block = step.block;
        std::uint16_t parent = step.parent;
        std::uint16_t found = count;
        for (;;) {
            for (std::uint16_t i = 0; i < count; ++i) {
                const Step& mark = steps_[i];
                if (mark.code != StatementCode::Label || mark.block != block) continue;
                if (mark.statement->kind.get_if<ast::Label>()->name.view() == label.view())
                    found = i;
            }
            if (found != count || parent == kNoParent) break;
            block = steps_[parent].block;
            parent = steps_[parent].parent;
        }
        if (found == count) {
            step.code = StatementCode::Tree;
            step.float_count = 0;
            // Out of a nested body: the plain run leaves there, and the GOTO leaves its label
            // pending for the enclosing block.
            if (nested_ && step.float_first < float_ops_.size()) {
                float_ops_[step.float_first].code = FloatCode::GiveWay;
                step.float_count = 1;
            }
        } else
            step.jump = found;
    }
}

void BodyCode::number_steps() {
    for (std::size_t i = 0; i < steps_.size(); ++i)
        steps_[i].order = static_cast<std::uint8_t>(std::min<std::size_t>(i, 64));
    link_steps(0, static_cast<std::uint16_t>(steps_.size()),
               static_cast<std::uint16_t>(steps_.size()), kNoParent);
    if (body_) link_jumps();
    pass_statements_ = 0;
    for (const Step& step : steps_)
        pass_statements_ +=
            1u + step.calls +
            (step.code == StatementCode::CallSlots ? slot_calls_[step.target].code->statements()
                                                   : 0u) +
            step.frame_statements;
    frame_calls_ = std::any_of(steps_.begin(), steps_.end(),
                               [](const Step& step) { return step.frame_statements != 0; });
    // The slots that hold arrays or objects the steps read or write into.
    std::uint64_t containers = 0;
    for (const FloatOp& op : float_ops_)
        if (op.code >= FloatCode::Cell && op.code <= FloatCode::Cell2SecondDown)
            containers |= std::uint64_t{1} << (op.a & 63);
    for (const Step& step : steps_)
        if (step.code == StatementCode::StoreCell || step.code == StatementCode::StoreCellMember ||
            step.code == StatementCode::StoreMember)
            containers |= std::uint64_t{1} << (step.target & 63);
    for (Step& step : steps_)
        step.lets_go =
            step.code == StatementCode::Assign && ((containers >> (step.target & 63)) & 1);
    calls_in_place_ = pass_statements_ != steps_.size();
    calls_routines_ = calls_in_place_ || frame_calls_ || !slot_calls_.empty();
    plain_ = !body_ && steps_.size() <= 64 &&
             std::all_of(steps_.begin(), steps_.end(), [](const Step& step) {
                 return step.float_count != 0 &&
                        (step.code <= StatementCode::If || step.code == StatementCode::CallSlots ||
                         step.code == StatementCode::Exit || step.code == StatementCode::Text);
             });
    if (body_)
        plain_ = steps_.size() <= 64 &&
                 std::all_of(steps_.begin(), steps_.end(), [this](const Step& step) {
                     return step.float_count != 0 &&
                            (step.code <= StatementCode::If || step.code == StatementCode::Label ||
                             step.code == StatementCode::Goto || gives_way(step));
                 });
    // A nested body runs plain only as a routine's body does, never a loop's plain passes.
    if (nested_) {
        nested_plain_ = plain_;
        plain_ = false;
    }
    member_hints_ = std::make_unique<std::atomic<std::uint32_t>[]>(keys_.size());
    kept_ = KeptBody::lower(*this);
}

void BodyCode::link_steps(std::uint16_t begin, std::uint16_t end, std::uint16_t cont,
                          std::uint16_t parent) {
    for (std::uint16_t i = begin; i != end;) {
        Step& step = steps_[i];
        const auto next = static_cast<std::uint16_t>(i + 1 + step.then_count + step.else_count);
        step.cont = next == end ? cont : next;
        step.parent = parent;
        if (step.code == StatementCode::If) {
            const auto else_begin = static_cast<std::uint16_t>(i + 1 + step.then_count);
            link_steps(static_cast<std::uint16_t>(i + 1), else_begin, step.cont, i);
            link_steps(else_begin, next, step.cont, i);
        }
        i = next;
    }
}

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

void BodyCode::put_member(const Value& owner, std::uint8_t key, Number value, bool in_place) const {
    if (value.kind == NumberKind::Float && in_place && owner.is_object()) {
        if (const Value* member = member_of(owner, key); member && member->is_float()) {
            // Members live in the object's own storage, which the handle shares, not owns.
            const_cast<Value*>(member)->overwrite_float(value.f);
            return;
        }
    }
    (void)owner.insert_member(keys_[key], value.value());
}

const BodyCode* BodyCode::of(const ast::For& loop, Interpreter& interpreter) {
    return of(loop.body, loop.cache, interpreter);
}

const BodyCode* BodyCode::of(const ast::Block& body, const ast::EvalCache& cache,
                             Interpreter& interpreter) {
    const ast::EvalCache::Entry* entry = cache.get();
    if (!entry) [[unlikely]] {
        auto code = std::unique_ptr<BodyCode>(new BodyCode(interpreter.registry().uid(), nullptr));
        Builder builder(*code, interpreter);
        if (body.empty() || !builder.add_block(body)) {
            std::unique_ptr<BodyCode> nested = nested_code(body, interpreter);
            entry = nested ? cache.publish(std::move(nested)) : cache.publish_nothing();
        } else {
            code->number_steps();
            entry = cache.publish(std::move(code));
        }
    }
    return usable(entry, interpreter);
}

const BodyCode* BodyCode::of(const ast::While& loop, Interpreter& interpreter) {
    const ast::EvalCache::Entry* entry = loop.cache.get();
    if (!entry) [[unlikely]] {
        auto code = std::unique_ptr<BodyCode>(new BodyCode(interpreter.registry().uid(), nullptr));
        Builder builder(*code, interpreter);
        // The condition runs on the tree walker between passes: one that can make or drop no
        // variable (no call) leaves the slots' storage where the pass found it.
        if (loop.body.empty() || !builder.runs_nothing(loop.condition) ||
            !builder.add_block(loop.body)) {
            std::unique_ptr<BodyCode> nested;
            if (!loop.body.empty() && builder.runs_nothing(loop.condition))
                nested = nested_code(loop.body, interpreter);
            entry = nested ? loop.cache.publish(std::move(nested)) : loop.cache.publish_nothing();
        } else {
            builder.add_while_test(loop.condition);
            code->number_steps();
            entry = loop.cache.publish(std::move(code));
        }
    }
    return usable(entry, interpreter);
}

const BodyCode* BodyCode::of(const ast::DoLoop& loop, Interpreter& interpreter) {
    const ast::EvalCache::Entry* entry = loop.cache.get();
    if (!entry) [[unlikely]] {
        auto code = std::unique_ptr<BodyCode>(new BodyCode(interpreter.registry().uid(), nullptr));
        code->do_body_ = true;
        Builder builder(*code, interpreter);
        builder.exits = true;
        // As a WHILE's condition, the tests run on the tree walker between passes.
        const bool tests_run_nothing =
            (!loop.pre_test || builder.runs_nothing(loop.pre_test->condition)) &&
            (!loop.post_test || builder.runs_nothing(loop.post_test->condition));
        if (loop.body.empty() || !tests_run_nothing || !builder.add_block(loop.body)) {
            // A body with labels runs as a routine's body does, its tests on the walker.
            std::unique_ptr<BodyCode> nested;
            if (!loop.body.empty() && tests_run_nothing)
                nested = nested_code(loop.body, interpreter);
            entry = nested ? loop.cache.publish(std::move(nested)) : loop.cache.publish_nothing();
        } else {
            // One test is looked at in place after each pass: a pre-test before the next pass,
            // a post-test after this one, which comes to the same. A DO with both keeps them
            // on the tree walker.
            if (!loop.pre_test && !loop.post_test) {
                code->while_test_.present = true;
                code->while_test_.endless = true;
            } else if (!loop.pre_test || !loop.post_test) {
                const ast::LoopCondition& test = loop.pre_test ? *loop.pre_test : *loop.post_test;
                builder.add_while_test(test.condition, test.test == ast::LoopTest::TestUntil);
            }
            code->fuse_for_passes();
            code->number_steps();
            entry = loop.cache.publish(std::move(code));
        }
    }
    return usable(entry, interpreter);
}

void BodyCode::fuse_for_passes() {
    for (const Step& step : steps_) {
        FloatOp* op = float_ops_.data() + step.float_first;
        FloatOp* const end = op + step.float_count;
        for (; op + 1 < end; ++op) {
            FloatOp& second = op[1];
            if (op->code != FloatCode::LoadSlot || second.code != FloatCode::LoadSlot) continue;
            op->code = FloatCode::LoadSlots;
            op->b = second.a;
            op->key = second.target;
            ++op;
        }
    }
}

bool BodyCode::has_jumps(const ast::Block& body) {
    for (const ast::Statement& statement : body) {
        if (statement.kind.get_if<ast::Label>() || statement.kind.get_if<ast::Goto>()) return true;
        if (const auto* choice = statement.kind.get_if<ast::If>()) {
            if (has_jumps(choice->then_block)) return true;
            for (const ast::ElseIfClause& clause : choice->elseif_clauses)
                if (has_jumps(clause.block)) return true;
            if (choice->else_block && has_jumps(*choice->else_block)) return true;
        }
    }
    return false;
}

std::unique_ptr<BodyCode> BodyCode::nested_code(const ast::Block& body, Interpreter& interpreter) {
    // Made where names mean what they mean outside a namespace, and only where jumps are.
    if (interpreter.has_namespace() || !has_jumps(body)) return nullptr;
    auto code = std::unique_ptr<BodyCode>(new BodyCode(interpreter.registry().uid(), &body));
    code->nested_ = true;
    Builder builder(*code, interpreter);
    if (!builder.add_block(body)) return nullptr;
    code->number_steps();
    return code;
}

const BodyCode* BodyCode::of_top_loop(const ast::Block& block, std::size_t label, std::size_t last,
                                      Interpreter& interpreter) {
    const ast::EvalCache& cache = block[label].kind.get_if<ast::Label>()->cache;
    const ast::EvalCache::Entry* entry = cache.get();
    if (!entry) [[unlikely]] {
        // A long stretch (a game's main loop) could not run plain anyway: it is not lowered.
        std::unique_ptr<BodyCode> code;
        if (last - label < 64 && !interpreter.has_namespace()) {
            code = std::unique_ptr<BodyCode>(new BodyCode(interpreter.registry().uid(), &block));
            code->nested_ = true;
            code->top_first_ = static_cast<std::uint32_t>(label);
            code->top_last_ = static_cast<std::uint32_t>(last);
            Builder builder(*code, interpreter);
            for (std::size_t i = label; i <= last && code; ++i)
                if (!builder.add_statement(block, static_cast<std::uint32_t>(i))) code.reset();
        }
        if (code) code->number_steps();
        // Code that would leave at every IF over Values gains nothing.
        if (code && !code->nested_plain_) code.reset();
        entry = code ? cache.publish(std::move(code)) : cache.publish_nothing();
    }
    const BodyCode* code = usable(entry, interpreter);
    return code && code->top_first_ == label && code->top_last_ == last ? code : nullptr;
}

std::size_t BodyCode::run_top_loop(Interpreter& interpreter, Frame& frame) const {
    if (!may_run_body_plain(interpreter, frame)) return top_first_;
    const Step* const end = steps_.data() + steps_.size();
    const Step* step = steps_.data();
    double value;
    double index;
    CellSeen seen;
    Passes passes;
    passes.interpreter = &interpreter;
    passes.budget = interpreter.compiled_statement_limit() - interpreter.statements_since_yield();
    const bool ended = run_plain_floats(step, frame, value, index, seen, passes);
    count_statements(interpreter, passes.counted);
    settle(interpreter, frame);
    if (ended || step == end) return top_last_ + 1;
    // Nothing of the step has run: a top-level statement is the tree walker's from its start.
    if (step->parent == kNoParent) return step->index;
    return run_top_rest(step, interpreter, frame);
}

std::size_t BodyCode::run_top_rest(const Step* step, Interpreter& interpreter, Frame& frame) const {
    const Step* const steps = steps_.data();
    Flow flow = run_routine_steps(step, block_end(step), interpreter, frame);
    // Outwards as run_routine_rest goes, each enclosing IF's block to its end, until the
    // top-level IF that holds them all is over.
    for (std::uint16_t parent = step->parent;;) {
        const Step& choice = steps[parent];
        parent = choice.parent;
        const bool top = parent == kNoParent;
        // A stop, an EXIT or a RETURN ends every block inside the top level, which goes on.
        if (flow == Flow::Stopped) {
            if (top) return choice.index + 1;
            continue;
        }
        if (flow == Flow::HandedOver) {
            // The tree walker has finished the branch; a GOTO it left pending is followed by
            // the top level.
            if (top) return choice.index + 1;
            hand_over(choice, choice.index + 1, interpreter);
            continue;
        }
        const Step* from = after(&choice);
        if (flow == Flow::Jumped) {
            from = steps + frame.jump;
            if (from->block != choice.block) continue;
        }
        if (top) return from == steps + steps_.size() ? top_last_ + 1 : from->index;
        const Step* const end = block_end(&choice);
        flow = from != end ? run_routine_steps(from, end, interpreter, frame) : Flow::Next;
    }
}

std::size_t run_top_loop(const ast::Block& block, std::size_t label, std::size_t last,
                         Interpreter& interpreter) {
    if (!body_code_enabled(interpreter) || interpreter.anything_unusual() ||
        interpreter.shared().trace)
        return label;
    const BodyCode* code = BodyCode::of_top_loop(block, label, last, interpreter);
    BodyCode::Frame frame;
    if (!code || !code->resolve(interpreter, frame)) return label;
    return code->run_top_loop(interpreter, frame);
}

const BodyCode* BodyCode::of(const Callable& routine, Interpreter& interpreter) {
    const ast::EvalCache::Entry* entry = routine.code.get();
    if (!entry) [[unlikely]] {
        // Made where names mean what they mean outside a namespace.
        if (interpreter.has_namespace() || !routine.body) return nullptr;
        auto code =
            std::unique_ptr<BodyCode>(new BodyCode(interpreter.registry().uid(), routine.body));
        Builder builder(*code, interpreter);
        if (routine.body->empty() || !builder.add_block(*routine.body) ||
            !worth_running(code->steps_, interpreter)) {
            entry = routine.code.publish_nothing();
        } else {
            code->number_steps();
            entry = routine.code.publish(std::move(code));
        }
    }
    return usable(entry, interpreter);
}

namespace {
// Whether a one-line FUNCTION computed in place gives what its call would: the store of its
// result makes the call's own local (no constant, global, pseudo-variable or visible local of
// the name), its parameters are plain locals, and the call depth has room for the call.
bool in_place_call(const Callable& function, Interpreter& interpreter) {
    const Symbol* result = function.result_symbol;
    if (interpreter.call_depth() >= kMaxCallDepth ||
        result->is_const.load(std::memory_order_acquire) ||
        result->has_global.load(std::memory_order_acquire) ||
        result->reserved.load(std::memory_order_acquire) ||
        interpreter.registry().has_local(result))
        return false;
    for (const Symbol* parameter : function.param_symbols)
        if (parameter->is_const.load(std::memory_order_acquire) ||
            parameter->reserved.load(std::memory_order_acquire))
            return false;
    return true;
}

// Whether a FUNCTION called with no scope gives what its call would: it still has that code,
// its parameters are plain locals, and the call depth has room for the call.
bool scopeless_call(const Callable& function, const FrameCode* frame, const SlotCall* slots,
                    Interpreter& interpreter) {
    if (slots)
        return SlotCall::of(function, interpreter) == slots &&
               slots->may_run_in_loop(function, interpreter);
    if (interpreter.call_depth() >= kMaxCallDepth || interpreter.has_byref_aliases() ||
        FrameCode::for_call(function, interpreter) != frame)
        return false;
    for (const Symbol* parameter : function.param_symbols)
        if (parameter->is_const.load(std::memory_order_acquire) ||
            parameter->reserved.load(std::memory_order_acquire))
            return false;
    return true;
}
}  // namespace

bool BodyCode::routines_may_run(Interpreter& interpreter) const {
    for (const CallSite& site : calls_) {
        if (site.frame || site.slots) {
            if (!scopeless_call(*site.routine, site.frame, site.slots, interpreter)) return false;
            continue;
        }
        if (site.routine && site.routine->assigns_result_only &&
            !in_place_call(*site.routine, interpreter))
            return false;
    }
    for (const SlotCallSite& site : slot_calls_)
        if (!site.code->may_run_in_loop(*site.routine, interpreter)) return false;
    return true;
}

bool BodyCode::resolve(Interpreter& interpreter, Frame& frame) const {
    frame.unusual = &interpreter.shared().unusual;
    if (interpreter.has_namespace()) return false;
    // A BYREF alias changes only how its own name is written (through to the caller's
    // variable as well): a slot written under such a name is left to the tree walker.
    const bool aliases = interpreter.has_byref_aliases();
    VariableRegistry& registry = interpreter.registry();
    // Nothing below changes the thread's locals: they are found once.
    const VariableRegistry::Locals locals = registry.locals();
    const Value* const unassigned = &registry.unassigned();
    Symbol* const* const slots = slots_.data();
    const std::uint8_t* const written = written_.data();
    for (std::size_t i = 0, count = slots_.size(); i < count; ++i) {
        Symbol* symbol = slots[i];
        if (symbol->reserved.load(std::memory_order_acquire)) return false;
        const bool global = symbol->has_global.load(std::memory_order_acquire);
        Value* local = locals.find(symbol);
        frame.read[i] = local ? local : global ? &symbol->global : unassigned;
        if (!written[i]) continue;
        // A write goes to what the read finds; a write that would make a new variable is left
        // to the tree walker.
        if (symbol->is_const.load(std::memory_order_acquire)) return false;
        if (aliases && interpreter.byref_alias(symbol->name)) [[unlikely]]
            return false;
        frame.write[i] = local ? local : global ? &symbol->global : nullptr;
        if (!frame.write[i] && !body_) return false;
    }
    for (const CallSite& site : calls_)
        if (interpreter.find_routine(*site.name) != site.routine) return false;
    if (calls_routines_ && !routines_may_run(interpreter)) [[unlikely]]
        return false;
    for (const Symbol* symbol : dotted_)
        if (registry.exists(symbol)) return false;
    const std::size_t constants =
        std::min(constants_.size(), body_ ? kRoutineConstants : kMaxFloatConstants);
    for (std::size_t i = 0; i < constants; ++i)
        frame.values[kFloatConstantsAt + i] = constants_[i].f;
    frame.stale = false;
    return true;
}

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

// A step's value as the step keeps it: a `\` or MOD's Integer, else a Float.
[[gnu::always_inline]] inline Number kept(const BodyCode::Step& step, double value) noexcept {
    return step.whole ? Number::integer(static_cast<std::int64_t>(value))
                      : Number::floating(value);
}

// `\` or MOD on the doubles of two operands, as the operators give it on them as whole numbers
// (each truncated toward zero): an Integer, which a double holds exactly. False where the
// doubles cannot say it exactly (an operand of 2^53 or more, NaN) or the operator must report
// (a zero divisor), for the general way to decide.
[[gnu::always_inline]] inline bool whole_division(bool mod, double x, double y, double& out) {
    return ops::whole_division(mod, x, y, out);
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
        if (!holder->is_array()) return false;
        struct Found {
            const Value* first = nullptr;
            std::size_t count = 0;
        };
        const Found found = holder->as_array().read(
            [](const Array& array) {
                if (array.dimensions.size() != 1) return Found{};
                return Found{array.data.data(), static_cast<std::size_t>(std::min<std::uint64_t>(
                                                    array.dimensions[0], array.data.size()))};
            },
            Found{});
        if (!found.first) return false;
        second = first;
        // Cells live in the array's own storage, which the handle shares, not owns.
        first = Cells{holder, const_cast<Value*>(found.first), found.count};
        return true;
    }
};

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

// The index a number names, as the general way takes it.
[[nodiscard, gnu::always_inline]] inline std::int64_t index_of(Number index) noexcept {
    return index.kind == NumberKind::Integer ? index.i : core::index_of(index.f);
}

// Register storage left uninitialised: every register is written before it is read.
union Registers {
    Registers() {}
    Number at[BodyCode::kMaxRegisters];
};

}  // namespace

template <bool kPass, bool kWhile, bool kCalls, bool kRoutine, bool kFrames, bool kEach>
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
        static_cast<std::int64_t>(kCalls ? pass_statements_ : count);
    std::int64_t watch = -1;
    const UnusualFlag* unusual_flag = nullptr;
    const std::atomic<bool>* pause_flag = nullptr;
    // A DO without tests: its passes go on until one of them ends it. A DO whose tests are not
    // looked at in place runs so too, with the budget of one pass (see run_plain).
    const bool endless = kWhile && (while_test_.endless || !while_test_.present);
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
    // Exit is met only in a DO body's passes, which run with kWhile; a LoadSlots only in a DO
    // body's, and elsewhere runs as its first LoadSlot.)
    static constexpr const void* kNext[] = {&&load_slot,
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
                                            &&measure};
    static_assert(std::size(kNext) == static_cast<std::size_t>(FloatCode::MeasureCell) + 1);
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
        test_until = test.until;
        test_y = test.value;
    }
    const void* const start_code = kNext[static_cast<std::size_t>(start_op->code)];
#define VELTO_NEXT goto* kNext[static_cast<std::size_t>((++op)->code)]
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
case_between:
    v[op->target] = ops::as_double(ops::case_between(v[op->a], v[op->b], v[op->key]));
    VELTO_NEXT;
call_frame : {
    // A pure FUNCTION over the arguments in place: nothing else sees the call, and what it
    // cannot give leaves the statement to the general way, nothing having happened.
    std::uint32_t ran;
    const CallSite& site = calls_[op->a];
    if (site.frame ? !site.frame->run_pure(v + op->b, v[op->target], ran)
                   : !site.slots->run_function(v + op->b, v[op->target], ran)) [[unlikely]]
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
text_operation : {
    // A text step's form, or LEN or ASC of a text variable or cell (an Integer, which its
    // double holds exactly), through one call out of line: the passes' threaded code stays as
    // small as it is without texts.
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
                    watch = std::min(static_cast<std::int64_t>(counted) + kWatchStatements,
                                     last_start);
                }
                if (!endless) {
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
    if (ops::eq(test_x, test_y) == test_until) return leave(true);
    goto next_pass;
test_ne:
    if (ops::ne(test_x, test_y) == test_until) return leave(true);
    goto next_pass;
test_lt:
    if (ops::lt(test_x, test_y) == test_until) return leave(true);
    goto next_pass;
test_le:
    if (ops::le(test_x, test_y) == test_until) return leave(true);
    goto next_pass;
test_gt:
    if (ops::gt(test_x, test_y) == test_until) return leave(true);
    goto next_pass;
test_ge:
    if (ops::ge(test_x, test_y) == test_until) return leave(true);
    goto next_pass;
next_pass:
    // (No FOR's step here: the passes start at the first operation.)
    seen.cell = nullptr;
    step = steps;
    op = start_op;
    goto* start_code;
}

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
                        if (!whole_division(instruction->op == Op::Mod, a, b, target))
                            return false;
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
    if (!step.floats) return false;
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
    if (!evaluate_floats_first(step, frame, x, at, seen)) return false;
    value = kept(step, x);
    if (step.code != StatementCode::If && !store(step, frame, value, Number::floating(at), seen))
        return false;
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

bool BodyCode::store_pair(const Frame& frame, const Value& owner, Number value,
                          Number index) const {
    if (!frame.second_index.valid()) return false;
    const std::int64_t at[2] = {index_of(index), index_of(frame.second_index)};
    const std::span<const std::int64_t> cell(at, 2);
    if (alone(frame)) [[likely]] {
        const Value* element = owner.peek_element_unshared(cell);
        // A number cell holds nothing to let go: it takes the number's own kind.
        if (element && (element->is_integer() || element->is_float())) {
            *const_cast<Value*>(element) = value.value();
            return true;
        }
    }
    return owner.set_array_element(cell, value.value());
}

const GridAtHand* BodyCode::take_grid(GridsAtHand& grids, const Value* holder, const Frame& frame,
                                      const Stepping* loop) const {
    const Value* const variable = loop ? loop->variable : nullptr;
    // The array stays the variable's for the passes unless one of their statements writes the
    // variable: an assignment, a CALL's BYREF parameter written back, the FOR's own step.
    const bool kept =
        holder != variable && std::none_of(steps_.begin(), steps_.end(), [&](const Step& each) {
            return (each.code == StatementCode::Assign && frame.write[each.target] == holder) ||
                   (each.code == StatementCode::CallSlots && call_writes(each, frame, holder)) ||
                   text_writes(each, frame, holder);
        });
    if (kept) {
        if (const GridAtHand* grid = grids.take(holder)) return grid;
    }
    grids.refused = holder;
    return nullptr;
}

bool BodyCode::measure_text(const FloatOp& op, const Frame& frame, double* values) const noexcept {
    const Value* held = frame.read[op.a];
    if (op.code == FloatCode::MeasureCell) {
        if (!held->is_array()) return false;
        const std::int64_t at = index_of(values[op.b]);
        held = held->peek_element_unshared(std::span<const std::int64_t>(&at, 1));
        if (!held) return false;
    }
    if (!held->is_string()) return false;
    values[op.target] =
        static_cast<double>(texts_.measure(op.key)(held->as_text(), held->text_is_ascii()));
    return true;
}

int BodyCode::text_operation(const Step& step, const FloatOp& op, Frame& frame,
                             Interpreter* interpreter) const {
    // The quick forms first, with no call of their own; the rest out of line.
    const TextSteps::Storage storage{frame.read.data(), frame.write.data(), true, frame.values};
    if (op.code == FloatCode::TextStore) {
        const int quick = texts_.quick_store(step.target, storage);
        if (quick != TextSteps::kNotQuick) [[likely]]
            return quick != 0 ? 1 : -1;
    } else if (op.code == FloatCode::TextTest) {
        // A SELECT over a text variable goes to the CASE that matches at once: its statement
        // is counted there, as its chained tests would have counted it.
        if (step.select && !step.chained) {
            const int target = texts_.quick_switch(op.a, storage);
            if (target != TextSteps::kNotQuick) [[likely]] {
                if (target < 0) return -1;
                return kTextGoesOn + (target == TextSteps::kOtherwise ? step.cont : target);
            }
        }
        const int tested = texts_.quick_test(op.a, storage);
        if (tested != TextSteps::kNotQuick) [[likely]]
            return tested;
    }
    return text_operation_slow(step, op, frame, interpreter);
}

int BodyCode::text_operation_slow(const Step& step, const FloatOp& op, Frame& frame,
                                  Interpreter* interpreter) const {
    if (op.code >= FloatCode::Measure) return measure_text(op, frame, frame.values) ? 0 : -1;
    TextSteps::Storage storage{frame.read.data(), frame.write.data(), alone(frame), frame.values};
    if (op.code == FloatCode::TextStore)
        return texts_.store(step.target, storage, *interpreter) ? 1 : -1;
    return texts_.test(op.a, storage, *interpreter);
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
                done = !stores || store(*step, frame, value, index, seen);
            } else {
                // A CASE's test has no form over numbers: the SELECT goes to the tree walker.
                done = !step->select && evaluate(*step, frame, value, index) &&
                       (!stores || store(*step, frame, value, index, seen));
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
           interpreter.statements_since_yield() + pass_statements_ <=
               interpreter.compiled_statement_limit();
}

bool BodyCode::may_run_plain(Interpreter& interpreter, const Frame& frame) const {
    return plain_ && frame.mixed == 0 && !frame.stale && !interpreter.anything_unusual() &&
           interpreter.statements_since_yield() + pass_statements_ <=
               interpreter.compiled_statement_limit();
}

bool BodyCode::run_plain(Interpreter& interpreter, Frame& frame, Passes& passes,
                         bool while_test) const {
    const Step* step = steps_.data();
    double value;
    double index;
    CellSeen seen;
    passes.interpreter = &interpreter;
    passes.budget = interpreter.compiled_statement_limit() - interpreter.statements_since_yield();
    // A DO body whose tests stay on the walker: one pass, which the budget given ends.
    if (while_test && !while_test_.present)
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

bool BodyCode::make_variable(const Step& step, Frame& frame, double value,
                             Interpreter& interpreter) const {
    VariableRegistry& registry = interpreter.registry();
    Symbol* const made_symbol = slots_[step.target];
    // The variable made is the slot's; when the thread's locals have moved, every slot is found
    // again (frame.stale stays up when one cannot be).
    const auto taken = [&](Value* made, bool moved) {
        if (!moved) [[likely]] {
            frame.read[step.target] = made;
            frame.write[step.target] = made;
            return true;
        }
        frame.stale = true;
        (void)resolve(interpreter, frame);
        return true;
    };
    // The common case: a name the frame found no variable of becomes the routine's local,
    // made at the top of the thread's locals (resolve ruled out a constant or pseudo-variable).
    if (!frame.write[step.target]) [[likely]] {
        bool moved = false;
        if (Value* made = registry.make_local(made_symbol, Value::from_float(value), moved))
            [[likely]]
            return taken(made, moved);
    }
    // A slot's local, to tell whether the thread's locals have moved.
    const Symbol* witness = nullptr;
    const Value* witnessed = nullptr;
    for (std::size_t i = 0; i < slots_.size() && !witness; ++i) {
        if (frame.read[i] != &slots_[i]->global && frame.read[i] != &registry.unassigned()) {
            witness = slots_[i];
            witnessed = frame.read[i];
        }
    }
    Symbol* const symbol = slots_[step.target];
    // As the tree walker's store: a name with no variable becomes the routine's local.
    Value stored = Value::from_float(value);
    if (!registry.store(symbol, stored)) return false;
    Value* made = registry.local_storage(symbol);
    if (!made && symbol->has_global.load(std::memory_order_acquire)) made = &symbol->global;
    return taken(made, !made || (witness && registry.local_storage(witness) != witnessed));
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
        passes.budget =
            interpreter.compiled_statement_limit() - interpreter.statements_since_yield();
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
    return run_pass(interpreter, frame);
}

bool BodyCode::run_each_passes(Interpreter& interpreter, Frame& frame, Each& each) const {
    if (may_run_plain(interpreter, frame)) [[likely]] {
        Passes passes;
        passes.each = &each;
        return run_plain(interpreter, frame, passes);
    }
    return run_pass(interpreter, frame);
}

bool runs_nothing(const ast::Expr& expression, Interpreter& interpreter) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
        case ast::ExprKind::String:
        case ast::ExprKind::Variable:
            return true;
        case ast::ExprKind::Unary:
            return runs_nothing(*std::get_if<ast::Unary>(&node)->operand, interpreter);
        case ast::ExprKind::Binary: {
            const auto& binary = *std::get_if<ast::Binary>(&node);
            return runs_nothing(*binary.left, interpreter) && runs_nothing(*binary.right, interpreter);
        }
        case ast::ExprKind::MemberAccess:
            return runs_nothing(*std::get_if<ast::MemberAccess>(&node)->object, interpreter);
        case ast::ExprKind::Call: {
            const auto& call = *std::get_if<ast::Call>(&node);
            if (const Callable* found = interpreter.find_routine(call.name))
                if (!found->is_builtin || !float_function_of(found->builtin)) return false;
            for (const ast::Expr& arg : call.args)
                if (!runs_nothing(arg, interpreter)) return false;
            return true;
        }
        default:
            return false;
    }
}

bool run_while_on_code(const ast::While& loop, Interpreter& interpreter) {
    if (!body_code_enabled(interpreter) || interpreter.anything_unusual() ||
        interpreter.shared().trace)
        return false;
    const BodyCode* code = BodyCode::of(loop, interpreter);
    BodyCode::Frame frame;
    if (!code || !code->resolve(interpreter, frame)) return false;
    for (;;) {
        if (interpreter.must_stop() || interpreter.exit_while_requested()) break;
        // The condition is looked at where the tree walker looks at it, after the pass's
        // last statement.
        BodyCode::settle(interpreter, frame);
        if (!evaluate_condition(loop.condition, interpreter)) break;
        if (code) [[likely]] {
            // Handed over: the tree walker has finished the pass and runs the loop's rest.
            if (!code->run_while_passes(interpreter, frame)) code = nullptr;
        } else {
            execute_nested_block(loop.body, interpreter);
        }
        if (interpreter.pass_ends()) break;
    }
    BodyCode::settle(interpreter, frame);
    interpreter.clear_exit_while();
    return true;
}

}  // namespace velto::core
