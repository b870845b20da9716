// Compiling loop bodies into register code, resolving their slots and running their passes.
#include "veltocore/eval/walker/body_code.hpp"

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

#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/fast_eval.hpp"

namespace velto::core {

using numbers::Number;
using numbers::NumberKind;

namespace {
using detail::g_body_code;

// Counts the statements of plain passes at once, as count_statement counts one: they fit in
// the budget.
[[gnu::always_inline]] inline void count_statements(Interpreter& interpreter, std::uint64_t n) {
    auto& counter = interpreter.shared().statement_counter;
    if (variables_locked())
        counter.fetch_add(n, std::memory_order_relaxed);
    else
        counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}
using detail::g_every_routine;

// Whether a number may be stored where it is: no other thread reaches the run's variables.
[[gnu::always_inline]] inline bool alone(const BodyCode::Frame& frame) {
    return frame.unusual && !frame.unusual->load(std::memory_order_acquire);
}

// Whether the code pays for itself: entering it (resolving its slots) costs more than the tree
// walker's start of a block, and it gains on assignments of arithmetic, not on a body of
// conditions and RETURNs. One such assignment does not make up for the entry: a one-line
// FUNCTION such as `TWICE = N * 2` ran dearer from the code than on the tree walker.
bool worth_running(const std::vector<BodyCode::Step>& steps) {
    int arithmetic = 0;
    for (const BodyCode::Step& step : steps)
        if (!step.values && step.code <= BodyCode::StatementCode::StoreMember && ++arithmetic == 2)
            return true;
    return g_every_routine.load(std::memory_order_relaxed);
}
}  // namespace

void set_register_code_for_every_routine(bool every) noexcept {
    g_every_routine.store(every, std::memory_order_relaxed);
}

void set_body_code_enabled(bool enabled) noexcept {
    g_body_code.store(enabled, std::memory_order_relaxed);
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
    // A routine's statement over Values; false when it has to be a tree walker's step.
    bool add_value_statement(const ast::Block& block, std::uint32_t index);
    bool add_tree_statement(const ast::Block& block, std::uint32_t index);
    // A routine's label or GOTO; false for any other statement.
    bool add_jump_statement(const ast::Block& block, std::uint32_t index);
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
    bool add_cell(const ast::Call& call, std::uint8_t free, Code code, std::uint8_t key,
                  Operand& out);
    bool add_member(const ast::MemberAccess& member, std::uint8_t free, Operand& out);
    // A cell A(I) with A an array variable and no routine named A: its slot and index; with
    // `second`, also a cell G(X, Y) of two indices, the second one there.
    bool cell_of(const ast::Name& name, std::span<const ast::Expr> indices, std::uint8_t free,
                 std::uint8_t& slot, Operand& index, Operand* second = nullptr);
    bool key_of(const ast::Name& key, std::uint8_t& out);
    bool dotted(const ast::Name& flat);
    bool slot_of(const ast::Name& name, bool written, std::uint8_t& out);
    bool emit(const Instruction& instruction);

    BodyCode& code;
    Interpreter& interpreter;
    const bool routine;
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

bool BodyCode::Builder::slot_of(const ast::Name& name, bool written, std::uint8_t& out) {
    // A name with "$" holds a text: its statements would always go the tree walker's way.
    const std::string_view text = name.view();
    if (text.empty() || text.back() == '$') return false;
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
    if (call.args.empty() || call.args.size() > 2 || interpreter.has_namespace()) return false;
    const Callable* routine = interpreter.find_routine(call.name);
    if (!routine) return add_cell(call, free, Code::Cell, 0, out);
    if (call.args.size() != 1 || !routine->is_builtin || routine->variadic || routine->params.size() != 1) return false;
    const FloatFunction function = float_function_of(routine->builtin);
    if (!function || code.calls_.size() == 255) return false;
    Operand argument;
    if (!add_expression(call.args[0], free, argument)) return false;
    Instruction apply;
    apply.code = Code::Apply;
    apply.target = free;
    apply.a = argument;
    apply.b.index = static_cast<std::uint8_t>(code.calls_.size());
    code.calls_.push_back(CallSite{function, routine, &call.name});
    out = Operand{Source::Register, free};
    return emit(apply);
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
    const Mark before = mark();
    if (add_number_statement(block, index)) return true;
    if (!routine) return false;
    restore(before);
    if (add_value_statement(block, index)) return true;
    restore(before);
    return add_tree_statement(block, index);
}

bool BodyCode::Builder::add_number_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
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
        step.floats = floats_only(step);
        add_float_form(step);
        code.steps_.push_back(step);
        return true;
    }
    if (const auto* ret = statement.kind.get_if<ast::Return>()) {
        if (!routine || (ret->value && !add_expression(*ret->value, 0, step.value))) return false;
        step.code = StatementCode::Return;
        step.has_value = ret->value.has_value();
        step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
        step.floats = step.has_value && floats_only(step);
        add_float_form(step);
        code.steps_.push_back(step);
        return true;
    }
    const auto* choice = statement.kind.get_if<ast::If>();
    if (!choice || !choice->elseif_clauses.empty() ||
        !add_expression(choice->condition, 0, step.value))
        return false;
    step.code = StatementCode::If;
    step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
    step.floats = floats_only(step);
    add_float_form(step);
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

bool BodyCode::Builder::floats_only(Step& step) const {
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
                // An Integer beside a Float is taken as its double; two Integers give an
                // Integer, which the doubles do not keep.
                if (arithmetic && a_whole && b_whole) return false;
                break;
            }
            case Code::Negate:
            case Code::Apply:
            case Code::Move:
                if (takes(logical, instruction.a) && instruction.code != Code::Move) return false;
                if (takes(whole, instruction.a)) return false;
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
            } else if (op.code == FloatCode::Mod || op.code == FloatCode::IntDiv) {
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
    bool fails = false;
    if (step.code != StatementCode::If && !step.whole) need[step.float_value] = true;
    for (std::size_t j = body.size(); j-- > 0;) {
        FloatOp& op = body[j];
        const bool needed = need[op.target];
        need[op.target] = false;  // an earlier value of the register is another one
        if (is_float_read(op.code)) {
            op.number = !needed;
        } else if (is_exactable(op.code)) {
            const Taken& t = taken[j];
            if (needed && t.maybe_a && t.maybe_b) {
                if (!t.whole_b)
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
        } else if (op.code == FloatCode::Mod || op.code == FloatCode::IntDiv) {
            if (needed) fails = true;
        }
    }
    for (FloatOp& load : loads)
        if (load.code == FloatCode::LoadSlot) load.number = !need[load.target];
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
        if ((op.code == FloatCode::Apply || op.code == FloatCode::SquareRoot) && maybe_now[op.b])
            fails = true;
        maybe_now[op.target] = maybe[op.target];
    }
    // (maybe[] now holds the values at the end of the form, the kept value's among them.)
    if (step.code != StatementCode::If && !step.whole && maybe[step.float_value]) fails = true;
    if (fails) {
        for (FloatOp& load : loads) load.number = false;
        for (FloatOp& op : body) op.number = false;
        return;
    }
    // + - * of two that may hold Integers check that their operands and result are exact.
    for (std::size_t j = 0; j < body.size(); ++j) {
        FloatOp& op = body[j];
        if (is_exactable(op.code) && taken[j].maybe_a && taken[j].maybe_b)
            op.code = op.code == FloatCode::Add   ? FloatCode::AddExact
                      : op.code == FloatCode::Sub ? FloatCode::SubExact
                                                  : FloatCode::MulExact;
    }
}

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
            default:
                fits = false;
                break;
        }
        if (!fits) break;
        op.key = instruction.pair ? place(instruction.c) : instruction.key;
        if (instruction.code >= Code::Cell) {
            op.a = instruction.a.index;  // the array's or object's slot, read in place
        } else if (instruction.code == Code::Apply) {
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
        if (step.code == StatementCode::If && !body.empty() &&
            body.back().target == step.float_value && body.back().code >= FloatCode::Lt &&
            body.back().code <= FloatCode::Ne)
            body.back().code = static_cast<FloatCode>(static_cast<std::uint8_t>(body.back().code) +
                                                      (static_cast<std::uint8_t>(FloatCode::LtIf) -
                                                       static_cast<std::uint8_t>(FloatCode::Lt)));
    }
    body.push_back(
        FloatOp{step.pair || step.whole ? FloatCode::EndKept : FloatCode::End, 0, 0, 0, 0});
    const std::size_t total = code.float_ops_.size() - start + body.size();
    if (!fits || total == 0 || total > 255 || code.float_ops_.size() + body.size() > 0xffff) {
        code.float_ops_.resize(start);
        step.float_count = 0;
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
        if (ret->value && !add_value(*ret->value, 0, step.value)) return false;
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
    plain_ = !body_ && steps_.size() <= 64 &&
             std::all_of(steps_.begin(), steps_.end(), [](const Step& step) {
                 return step.float_count != 0 && step.code <= StatementCode::If;
             });
    if (body_)
        plain_ = std::all_of(steps_.begin(), steps_.end(), [](const Step& step) {
            return step.float_count != 0 &&
                   (step.code <= StatementCode::If || step.code == StatementCode::Label ||
                    step.code == StatementCode::Goto);
        });
    member_hints_ = std::make_unique<std::atomic<std::uint32_t>[]>(keys_.size());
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

const BodyCode* BodyCode::usable(const ast::EvalCache::Entry* entry, Interpreter& interpreter) {
    if (entry == ast::EvalCache::nothing()) return nullptr;
    const auto* code = static_cast<const BodyCode*>(entry);
    return code->registry_uid_ == interpreter.registry().uid() ? code : nullptr;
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
            entry = cache.publish_nothing();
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
            entry = loop.cache.publish_nothing();
        } else {
            code->number_steps();
            entry = loop.cache.publish(std::move(code));
        }
    }
    return usable(entry, interpreter);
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
            !worth_running(code->steps_)) {
            entry = routine.code.publish_nothing();
        } else {
            code->number_steps();
            entry = routine.code.publish(std::move(code));
        }
    }
    return usable(entry, interpreter);
}

bool BodyCode::resolve(Interpreter& interpreter, Frame& frame) const {
    frame.unusual = &interpreter.shared().unusual;
    if (interpreter.has_namespace()) return false;
    // A BYREF alias changes only how its own name is written (through to the caller's
    // variable as well): a slot written under such a name is left to the tree walker.
    const bool aliases = interpreter.has_byref_aliases();
    VariableRegistry& registry = interpreter.registry();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Symbol* symbol = slots_[i];
        if (symbol->reserved.load(std::memory_order_acquire)) return false;
        const bool global = symbol->has_global.load(std::memory_order_acquire);
        Value* local = registry.local_storage(symbol);
        frame.read[i] = local ? local : global ? &symbol->global : &registry.unassigned();
        if (!written_[i]) continue;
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

// Integers below 2^53 are the ones a double holds exactly.
constexpr double kExactDouble = 9007199254740992.0;  // 2^53

// + - * of two Integers' doubles, exact while operands and result stay below 2^53 (a double
// past it may be a rounded Integer's).
[[gnu::always_inline]] inline bool exact(double x, double y, double result) noexcept {
    return std::fabs(x) < kExactDouble && std::fabs(y) < kExactDouble &&
           std::fabs(result) < kExactDouble;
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
    constexpr double kExact = kExactDouble;
    if (!(x > -kExact && x < kExact && y > -kExact && y < kExact)) [[unlikely]]
        return false;
    const auto a = static_cast<std::int64_t>(x);
    const auto b = static_cast<std::int64_t>(y);
    if (mod ? !ops::mod_defined(b) : !ops::int_div_defined(a, b)) [[unlikely]]
        return false;
    out = static_cast<double>(mod ? ops::mod(a, b) : ops::int_div(a, b));
    return true;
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

// The cells of the one-dimensional array a run of plain passes met last, at hand from pass to
// pass: the variable that holds the array, where its cells start and how many there are. Only
// a variable's store can let the array go or put another in its place (nothing in a plain pass
// resizes an array or makes a variable), so they stay right until a store to that variable.
struct CellsAtHand {
    const Value* owner = nullptr;
    Value* cells = nullptr;
    std::uint64_t size = 0;

    // The cell that the index `at` names, as the general way finds it (the index truncated
    // toward zero), when it is one of this array's; false otherwise, for the general way to
    // decide.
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
    // Takes in the array that `holder` holds now; false when it holds none of one dimension, or
    // other threads may reach it.
    [[gnu::noinline]] bool take(const Value* holder) noexcept {
        // Plain passes run only while the run's one context reaches its variables.
        if (!holder->is_array()) return false;
        struct Cells {
            const Value* first = nullptr;
            std::size_t count = 0;
        };
        const Cells found = holder->as_array().read(
            [](const Array& array) {
                if (array.dimensions.size() != 1) return Cells{};
                return Cells{array.data.data(), static_cast<std::size_t>(std::min<std::uint64_t>(
                                                    array.dimensions[0], array.data.size()))};
            },
            Cells{});
        if (!found.first) return false;
        owner = holder;
        // Cells live in the array's own storage, which the handle shares, not owns.
        cells = const_cast<Value*>(found.first);
        size = found.count;
        return true;
    }
    [[nodiscard, gnu::always_inline]] bool holds(const Value* holder) noexcept {
        return holder == owner || take(holder);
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
    cell = Value::from_float(value);
    return true;
}

// Register storage left uninitialised: every register is written before it is read.
union Registers {
    Registers() {}
    Number at[BodyCode::kMaxRegisters];
};

}  // namespace

template <bool kPass, bool kRoutine>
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
    // The loop's variable holds a Float when the passes start; when no statement of the body
    // may write it, it still does after each.
    bool variable_kept = false;
    // The last count of statements after which another pass fits in the budget, and the next
    // one at which to look out for something unusual.
    const std::int64_t last_start =
        static_cast<std::int64_t>(budget) - static_cast<std::int64_t>(count);
    std::int64_t watch = -1;
    const UnusualFlag* unusual_flag = nullptr;
    const std::atomic<bool>* pause_flag = nullptr;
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
                                return each.code == StatementCode::Assign &&
                                       frame.write[each.target] == loop->variable;
                            });
            watch = std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
            unusual_flag = &passes.interpreter->shared().unusual;
            pause_flag = &passes.interpreter->shared().pause;
            if (variable_kept && first_op->code == FloatCode::LoadSlot &&
                frame.read[first_op->a] == loop->variable) {
                variable_place = v + first_op->target;
                ++start_op;
            }
        }
        if constexpr (kRoutine) {
            watch = std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
            unusual_flag = &passes.interpreter->shared().unusual;
            pause_flag = &passes.interpreter->shared().pause;
        }
    }
    // Threaded: each operation jumps straight to the next one's code; a statement's form ends
    // in End, which in a pass stores the value and goes on to the next statement's form.
    static constexpr const void* kNext[] = {&&load_slot,
                                            &&load_constant,
                                            &&array_cell,
                                            &&cell,
                                            &&cell,
                                            &&cell_of_two,
                                            &&move,
                                            &&negate,
                                            &&logical_not,
                                            &&apply,
                                            &&square_root,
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
                                            kPass ? &&lt_if : &&lt,
                                            kPass ? &&le_if : &&le,
                                            kPass ? &&gt_if : &&gt,
                                            kPass ? &&ge_if : &&ge,
                                            kPass ? &&eq_if : &&eq,
                                            kPass ? &&ne_if : &&ne,
                                            &&end_kept,
                                            &&end,
                                            kRoutine ? &&label_line : &&end,
                                            kRoutine ? &&jump : &&end};
    static_assert(std::size(kNext) == static_cast<std::size_t>(FloatCode::Jump) + 1);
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
            const std::int64_t at = Value::from_float(v[op->b]).to_i64();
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
cell_of_two : {
    const Value* owner = frame.read[op->a];
    if (!owner->is_array()) goto mixed;
    const std::int64_t at[2] = {Value::from_float(v[op->b]).to_i64(),
                                Value::from_float(v[op->key]).to_i64()};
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
    if (!exact(x, y, v[op->target])) [[unlikely]]
        goto mixed;
    VELTO_NEXT;
}
sub_exact : {
    const double x = v[op->a];
    const double y = v[op->b];
    v[op->target] = ops::sub(x, y);
    if (!exact(x, y, v[op->target])) [[unlikely]]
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
    // The end of a form whose store a pass does not make in place (a cell of two indices, or
    // a kept `\` or MOD); outside a pass, any form's end.
end_kept:
    if constexpr (kPass) {
        if (step->pair) frame.second_index = Number::floating(v[step->float_cell2]);
        if (!store(*step, frame, kept(*step, v[step->float_value]),
                   Number::floating(v[step->float_cell]), seen)) [[unlikely]]
            return leave(false);
        if (step->code == StatementCode::Assign) {
            seen.cell = nullptr;
            if (frame.write[step->target] == hand.owner) hand = CellsAtHand{};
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
        if constexpr (kRoutine) {
            // A routine's Float variable given a Float, the common case, first.
            if (step->code == StatementCode::Assign) {
                Value* const written = frame.write[step->target];
                if (written && written->is_float()) [[likely]] {
                    written->overwrite_float(result);
                    seen.cell = nullptr;
                    if (written == hand.owner) hand = CellsAtHand{};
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
            if (frame.write[step->target] == hand.owner) hand = CellsAtHand{};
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
decide:
    // An IF in a pass (outside one, its comparisons are the plain ones and its End returns).
    // A branch without statements (most IFs have no ELSE) is not entered.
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
        if (step->then_count != 0) next = static_cast<std::uint16_t>(step - steps + 1);
    } else if (step->else_count != 0) {
        next = static_cast<std::uint16_t>(step - steps + 1 + step->then_count);
    }
    goto counted;
counted:
    if constexpr (kPass) {
        ++counted;
        last = step->statement;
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
mixed:
    if constexpr (kPass) {
        if (step->order < 64) frame.mixed |= std::uint64_t{1} << step->order;
    }
    return leave(false);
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
        if (code >= Code::Cell) {
            const Value* owner = frame.read[instruction->a.index];
            if (code != Code::Member) {
                double at;
                double second = 0.0;
                if (!operand(instruction->b, at) ||
                    (instruction->pair && !operand(instruction->c, second)) || !owner->is_array())
                    return false;
                const std::int64_t cells[2] = {Value::from_float(at).to_i64(),
                                               Value::from_float(second).to_i64()};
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

[[gnu::always_inline]] inline bool BodyCode::evaluate(const Step& step, Frame& frame,
                                                      Number& out, Number& index) const {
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
        if (value.kind == NumberKind::Float && target.is_float())
            target.overwrite_float(value.f);
        else
            target = value.value();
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
    const std::int64_t at[2] = {index.as_i64(), frame.second_index.as_i64()};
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

BodyCode::Flow BodyCode::run_steps(const Step* step, const Step* end, Interpreter& interpreter,
                                   Frame& frame) const {
    while (step != end) {
        if (interpreter.anything_unusual() || (frame.stale && !resolve(interpreter, frame)))
            [[unlikely]] {
            execute_nested_block_from(*step->block, interpreter, step->index);
            return Flow::HandedOver;
        }
        const ast::Statement& statement = *step->statement;
        record_position(statement, interpreter);
        if (!count_within_budget(interpreter)) [[unlikely]] {
            step = after(step);
            continue;
        }
        Number value;
        Number index;
        double x;
        double at;
        bool done;
        CellSeen seen;
        if (evaluate_floats_first(*step, frame, x, at, seen)) [[likely]] {
            value = kept(*step, x);
            index = Number::floating(at);
            done = step->code == StatementCode::If || store(*step, frame, value, index, seen);
        } else {
            done = evaluate(*step, frame, value, index) &&
                   (step->code == StatementCode::If || store(*step, frame, value, index, seen));
        }
        if (!done) [[unlikely]] {
            // Not numbers, a target of another kind, or an error to report: the tree walker
            // runs the statement, and has nothing done twice, as neither a read nor a failed
            // store has an effect.
            execute_statement_body(statement, interpreter);
            frame.stale = true;
            step = after(step);
            continue;
        }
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
        if (branch != branch_end &&
            run_steps(branch, branch_end, interpreter, frame) == Flow::HandedOver) [[unlikely]] {
            execute_nested_block_from(*step->block, interpreter, step->index + 1);
            return Flow::HandedOver;
        }
        step = next;
    }
    return Flow::Next;
}

BodyCode::Flow BodyCode::run_routine_steps(const Step* step, const Step* end,
                                           Interpreter& interpreter, Frame& frame) const {
    while (step != end) {
        if (interpreter.anything_unusual() || (frame.stale && !resolve(interpreter, frame)))
            [[unlikely]] {
            hand_over(*step, step->index, interpreter);
            return Flow::HandedOver;
        }
        const ast::Statement& statement = *step->statement;
        record_position(statement, interpreter);
        if (!count_within_budget(interpreter)) [[unlikely]] {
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
                done = evaluate(*step, frame, value, index) &&
                       (!stores || store(*step, frame, value, index, seen));
            }
            if (!done) [[unlikely]] {
                // As in a loop body: nothing has happened yet, so the tree walker runs the
                // statement from the start (and makes a variable that does not exist yet).
                execute_statement_body(statement, interpreter);
                frame.stale = true;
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
            const Step* target = steps_.data() + branch->jump;
            if (target->block != step->block) {
                frame.jump = branch->jump;
                return Flow::Jumped;
            }
            step = target;
            continue;
        }
        const Flow flow = run_routine_steps(branch, branch_end, interpreter, frame);
        if (flow != Flow::Next) [[unlikely]] {
            if (flow == Flow::HandedOver) {
                hand_over(*step, step->index + 1, interpreter);
                return Flow::HandedOver;
            }
            if (flow == Flow::Stopped) return Flow::Stopped;
            // Jumped: the label is in this block or further out.
            const Step* target = steps_.data() + frame.jump;
            if (target->block != step->block) return Flow::Jumped;
            step = target;
            continue;
        }
        step = next;
    }
    return Flow::Next;
}

BodyCode::Flow BodyCode::run_rest(const Step* step, Interpreter& interpreter, Frame& frame) const {
    // As run_steps would have gone on from there: the rest of the statement's block, then the
    // rest of each enclosing IF's block, outwards.
    const Step* const steps = steps_.data();
    const auto block_end = [&](const Step* held) -> const Step* {
        if (held->parent == kNoParent) return steps + steps_.size();
        const Step& choice = steps[held->parent];
        const Step* else_begin = &choice + 1 + choice.then_count;
        return held < else_begin ? else_begin : else_begin + choice.else_count;
    };
    Flow flow = run_steps(step, block_end(step), interpreter, frame);
    for (std::uint16_t parent = step->parent; parent != kNoParent;) {
        const Step& choice = steps[parent];
        if (flow == Flow::HandedOver) {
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

bool BodyCode::may_run_plain(Interpreter& interpreter, const Frame& frame) const {
    return plain_ && frame.mixed == 0 && !frame.stale && !interpreter.anything_unusual() &&
           interpreter.statements_since_yield() + steps_.size() <= kStatementBudget;
}

bool BodyCode::run_plain(Interpreter& interpreter, Frame& frame, Passes& passes) const {
    const Step* step = steps_.data();
    double value;
    double index;
    CellSeen seen;
    passes.interpreter = &interpreter;
    passes.budget = kStatementBudget - interpreter.statements_since_yield();
    frame.plain = run_floats<true>(step, frame, value, index, seen, passes);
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
    if (made && (!witness || registry.local_storage(witness) == witnessed)) [[likely]] {
        frame.read[step.target] = made;
        frame.write[step.target] = made;
        return true;
    }
    // The locals have moved: every slot is found again (frame.stale stays up when one cannot
    // be).
    frame.stale = true;
    (void)resolve(interpreter, frame);
    return true;
}

void BodyCode::run_plain_body(Interpreter& interpreter, Frame& frame) const {
    const Step* const end = steps_.data() + steps_.size();
    const Step* step = steps_.data();
    for (;;) {
        double value;
        double index;
        CellSeen seen;
        Passes passes;
        passes.interpreter = &interpreter;
        passes.budget = kStatementBudget - interpreter.statements_since_yield();
        const bool ended = run_floats<true, true>(step, frame, value, index, seen, passes);
        count_statements(interpreter, passes.counted);
        // The position of the last statement run, as the per-statement way leaves it (which
        // records its own from the next statement on).
        settle(interpreter, frame);
        if (ended) return;
        // An assignment made its variable and the frame could not be resolved again.
        if (frame.stale) {
            if (step != end) (void)run_routine_rest(step, interpreter, frame);
            return;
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
        if (interpreter.should_stop_block()) return;
        step = steps_.data() + step->cont;
        if (step == end) return;
        if (!resolve(interpreter, frame) || !may_run_plain(interpreter, frame)) break;
    }
    (void)run_routine_rest(step, interpreter, frame);
}

bool BodyCode::run_pass(Interpreter& interpreter, Frame& frame) const {
    if (may_run_plain(interpreter, frame)) [[likely]] {
        Passes passes;
        return run_plain(interpreter, frame, passes);
    }
    settle(interpreter, frame);
    frame.plain = false;
    return run_steps(steps_.data(), steps_.data() + steps_.size(), interpreter, frame) ==
           Flow::Next;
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
    if (!body_code_enabled() || interpreter.anything_unusual() || interpreter.shared().trace)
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
            if (!code->run_pass(interpreter, frame)) code = nullptr;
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
