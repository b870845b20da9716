// A FUNCTION over its parameters that calls other such FUNCTIONs and math builtins
// (`RETURN SQR(SQ(X) + SQ(Y))`), run in place by its caller: the stream over numbers of each
// body, its callees' run as native calls of this runner, with no scope, call-stack entry or
// position of their own. Nothing but parameters and constants is read and nothing is written,
// so while nothing can look at the calls (the caller makes sure) they have no effect but their
// value and their statements, which the caller counts. What the numbers cannot give (a value
// too large for an Integer, a zero divisor, the end without RETURN) gives way before anything
// has happened, and the general call runs the call from the start, reporting as it does.
#include <algorithm>
#include <limits>

#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/eval/code/grid_cells.hpp"
#include "veltocore/eval/ops/kernels.hpp"

namespace velto::core {

using numbers::Number;

namespace {

// The routines whose nested forms are being made on this thread, outermost first: a callee
// among them is a recursion, which takes no nested form.
struct Making {
    const Callable* routines[FrameCode::kMaxNesting + 1] = {};
    std::size_t count = 0;
};
thread_local Making t_making;

bool being_made(const Callable& routine) {
    for (std::size_t i = 0; i < t_making.count; ++i)
        if (t_making.routines[i] == &routine) return true;
    return false;
}

// The codes of the threaded runner (run_nested): one per instruction code, and one per
// operator of Combine and TestJump, whose two Floats are worked on in place (anything else goes
// through numbers::combine, as the general call computes it).
#define VELTO_NESTED_OPERATORS(X) X(Add) X(Sub) X(Mul) X(Eq) X(Ne) X(Lt) X(Le) X(Gt) X(Ge)
// AND and OR, of any two numbers.
#define VELTO_NESTED_LOGIC(X) X(And) X(Or)
#define VELTO_NESTED_COMPARISONS(X) X(Eq) X(Ne) X(Lt) X(Le) X(Gt) X(Ge)
enum class Handler : std::uint8_t {
    Statement,
    JumpUnless,
    Jump,
    Return,
    Move,
    Negate,
    Combine,   // any operator
    TestJump,  // any comparison
    Call,
    Case,
    Fail,
    Cell2,  // a Call that reads a cell of two indices
#define VELTO_NESTED_ENUM(name) Combine##name, Test##name,
    VELTO_NESTED_OPERATORS(VELTO_NESTED_ENUM) VELTO_NESTED_LOGIC(VELTO_NESTED_ENUM)
#undef VELTO_NESTED_ENUM
    // The same with the right operand (or the RETURN's value) a constant, read where the
    // form keeps it: `b` (`a`) is then the constant's index (a Float's, but for ReturnK).
    ReturnK,
#define VELTO_NESTED_ENUM(name) Combine##name##K, Test##name##K,
    VELTO_NESTED_OPERATORS(VELTO_NESTED_ENUM)
#undef VELTO_NESTED_ENUM
// A comparison that jumps when it holds (an operand of OR, see branch_chains), with the
// right operand a slot's, then a kept constant's.
#define VELTO_NESTED_ENUM(name) When##name,
        VELTO_NESTED_COMPARISONS(VELTO_NESTED_ENUM)
#define VELTO_NESTED_ENUM_K(name) When##name##K,
            VELTO_NESTED_COMPARISONS(VELTO_NESTED_ENUM_K)
#undef VELTO_NESTED_ENUM_K
#undef VELTO_NESTED_ENUM
};
constexpr auto kFirstOperator = static_cast<std::uint8_t>(Handler::CombineAdd);
constexpr auto kOperators =
    static_cast<std::uint8_t>(Handler::CombineAnd) - kFirstOperator;  // Combine and Test each
constexpr auto kFirstConstant = static_cast<std::uint8_t>(Handler::CombineAddK);
constexpr auto kFirstWhen = static_cast<std::uint8_t>(Handler::WhenEq);
constexpr auto kWhens = static_cast<std::uint8_t>(Handler::WhenEqK) - kFirstWhen;

std::uint8_t nested_handler(FrameCode::Code code, ast::BinaryOp op, bool when) {
    using Code = FrameCode::Code;
    using Op = ast::BinaryOp;
    Handler handler = Handler::Fail;
    switch (code) {
        case Code::Statement:
            handler = Handler::Statement;
            break;
        case Code::JumpUnless:
            handler = Handler::JumpUnless;
            break;
        case Code::Jump:
            handler = Handler::Jump;
            break;
        case Code::Return:
            handler = Handler::Return;
            break;
        case Code::Move:
            handler = Handler::Move;
            break;
        case Code::Negate:
            handler = Handler::Negate;
            break;
        case Code::Call:
            handler = Handler::Call;
            break;
        case Code::Case:
        case Code::CaseRange:
            handler = Handler::Case;
            break;
        case Code::TestJump:
            if (when) {
#define VELTO_NESTED_PICK(name) \
    if (op == Op::name) handler = Handler::When##name;
                VELTO_NESTED_COMPARISONS(VELTO_NESTED_PICK)
#undef VELTO_NESTED_PICK
                break;
            }
            [[fallthrough]];
        case Code::Combine: {
            const bool test = code == Code::TestJump;
            handler = test ? Handler::TestJump : Handler::Combine;
#define VELTO_NESTED_PICK(name) \
    if (op == Op::name) handler = test ? Handler::Test##name : Handler::Combine##name;
            VELTO_NESTED_OPERATORS(VELTO_NESTED_PICK)
            VELTO_NESTED_LOGIC(VELTO_NESTED_PICK)
#undef VELTO_NESTED_PICK
            break;
        }
        default:
            break;  // the end without RETURN yields the routine's implicit result
    }
    return static_cast<std::uint8_t>(handler);
}

using Source = FrameCode::Source;
using Instruction = FrameCode::Instruction;

// How the nested stream takes an instruction of the stream over numbers (branch_chains).
enum class Taken : std::uint8_t { Kept, Dropped, JumpWhen, JumpUnless };
struct Taking {
    Taken how = Taken::Kept;
    std::uint16_t jump = 0;
    std::int16_t parameter = -1;  // a Call's: its arguments read where the parameters are
};

bool is_comparison(ast::BinaryOp op) {
    using Op = ast::BinaryOp;
    return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt ||
           op == Op::Ge;
}

// A comparison of two operands that are parameters or constants, into register `target`.
bool is_leaf(const Instruction& at, std::uint8_t target) {
    return at.code == FrameCode::Code::Combine && is_comparison(at.op) && at.target == target &&
           at.a.source != Source::Register && at.b.source != Source::Register;
}

// What the nested stream leaves out or changes:
// - an IF's test of comparisons joined by OR alone, or by AND alone (`X < 0 OR Y < 0 OR X >=
//   40`), as branches: each comparison but the last jumps into the branch when it holds (OR) or
//   past it unless it does (AND), the last as the test did, and the joins go. A comparison of
//   two numbers cannot fail and has no effect, so the ones not reached change nothing;
// - the Moves of parameters, in their order, into a call's argument registers: the call reads
//   them where the parameters are (no callee, builtin or cell read writes its arguments).
std::vector<Taking> branch_chains(std::span<const Instruction> code,
                                  std::span<const FrameCode::Site> sites) {
    using Code = FrameCode::Code;
    std::vector<Taking> taking(code.size());
    for (std::size_t t = 1; t < code.size(); ++t) {
        const Instruction& test = code[t];
        if (test.code != Code::TestJump ||
            (test.op != ast::BinaryOp::Or && test.op != ast::BinaryOp::And) ||
            test.a.source != Source::Register || test.b.source != Source::Register ||
            test.a.index == test.b.index || !is_leaf(code[t - 1], test.b.index))
            continue;
        // Backwards from the last comparison: joins, each after a comparison into the right
        // register, down to the first comparison, into the left one.
        const std::uint8_t left = test.a.index;
        const std::uint8_t right = test.b.index;
        std::vector<std::size_t> leaves{t - 1};
        std::vector<std::size_t> joins;
        std::size_t i = t - 1;
        bool whole = false;
        while (i > 0) {
            const Instruction& at = code[i - 1];
            if (at.code == Code::Combine && at.op == test.op && at.target == left &&
                at.a.source == Source::Register && at.a.index == left &&
                at.b.source == Source::Register && at.b.index == right) {
                if (i < 2 || !is_leaf(code[i - 2], right)) break;
                joins.push_back(i - 1);
                leaves.push_back(i - 2);
                i -= 2;
                continue;
            }
            whole = is_leaf(at, left);
            if (whole) leaves.push_back(i - 1);
            break;
        }
        if (!whole) continue;
        for (std::size_t k = 0; k < leaves.size(); ++k)
            taking[leaves[k]] = test.op == ast::BinaryOp::Or && k != 0
                                    ? Taking{Taken::JumpWhen, static_cast<std::uint16_t>(t + 1)}
                                    : Taking{Taken::JumpUnless, test.jump};
        for (const std::size_t join : joins) taking[join].how = Taken::Dropped;
        taking[t].how = Taken::Dropped;
    }
    for (std::size_t c = 0; c < code.size(); ++c) {
        if (code[c].code != Code::Call) continue;
        const FrameCode::Site& site = sites[code[c].site];
        const std::size_t count = site.args.size();
        if (count == 0 || c < count + 1 || code[c - count - 1].code != Code::Find) continue;
        const std::size_t from = c - count;
        const FrameCode::Operand first = code[from].a;
        bool moves = first.source == Source::Parameter;
        for (std::size_t j = 0; j < count && moves; ++j) {
            const Instruction& move = code[from + j];
            moves = move.code == Code::Move && move.target == site.first + j &&
                    move.a.source == Source::Parameter && move.a.index == first.index + j &&
                    taking[from + j].how == Taken::Kept;
        }
        if (!moves) continue;
        for (std::size_t j = 0; j < count; ++j) taking[from + j].how = Taken::Dropped;
        taking[c].parameter = first.index;
    }
    return taking;
}

}  // namespace

const ast::EvalCache::Entry* FrameCode::compile_nested(const Callable& routine,
                                                       Interpreter& interpreter) {
    // Made where names mean what they mean outside a namespace.
    if (interpreter.has_namespace()) return nullptr;
    if (!routine.body || !routine.plain) return routine.nested_code.publish_nothing();
    std::unique_ptr<FrameCode> code = build(routine, interpreter);
    if (!code) return routine.nested_code.publish_nothing();
    code->parameters_ = static_cast<std::uint8_t>(routine.params.size());
    if (!code->find_nesting(interpreter)) return routine.nested_code.publish_nothing();
    // Called from loop code through a stand-in (for_loop_call), its statements counted as a
    // pure body's; its stream over doubles is one instruction that gives way.
    code->nested_form_ = true;
    code->compared_only_ = 0;
    FastInstruction start;
    start.code = Fast::Find;
    code->fast_.push_back(start);
    code->pure_statements_ = code->nested_statements_;
    return routine.nested_code.publish(std::move(code));
}

const FrameCode* FrameCode::nested_of(const Callable& routine, Interpreter& interpreter) {
    const ast::EvalCache::Entry* entry = routine.nested_code.get();
    if (!entry) [[unlikely]] {
        if (t_making.count > kMaxNesting) return nullptr;
        t_making.routines[t_making.count++] = &routine;
        entry = compile_nested(routine, interpreter);
        --t_making.count;
    }
    if (entry == ast::EvalCache::nothing() || !entry) return nullptr;
    const auto* code = static_cast<const FrameCode*>(entry);
    return code->registry_uid_ == interpreter.registry().uid() ? code : nullptr;
}

const FrameCode* FrameCode::nested_for_loop(const Callable& routine, Interpreter& interpreter) {
    if (!frame_code_enabled(interpreter)) return nullptr;
    const FrameCode* code = nested_of(routine, interpreter);
    return code && code->nests() ? code : nullptr;
}

bool FrameCode::find_nesting(Interpreter& interpreter) {
    const std::string* file = statements_.front().file;
    for (const StatementSite& statement : statements_)
        if (statement.file != file) return false;
    const std::size_t parameters = routine_.params.size();
    const std::size_t registers_from = parameters + constants_.size();
    if (registers_from + registers_ > kMaxNestedSlots) return false;
    const auto slot = [&](Operand operand) {
        std::size_t at = operand.index;
        if (operand.source == Source::Constant) at += parameters;
        if (operand.source == Source::Register) at += registers_from;
        return static_cast<std::uint8_t>(at);
    };
    // Each instruction's place in the nested stream, for the jumps.
    std::vector<std::uint16_t> remap(instructions_.size() + 1);
    const std::vector<Taking> taking = branch_chains(instructions_, sites_);
    for (std::size_t i = 0; i < instructions_.size(); ++i) {
        if (taking[i].how == Taken::Dropped) {
            remap[i] = static_cast<std::uint16_t>(nested_.size());
            continue;
        }
        Instruction at = instructions_[i];
        const bool when = taking[i].how == Taken::JumpWhen;
        if (when || taking[i].how == Taken::JumpUnless) {
            at.code = Code::TestJump;
            at.jump = taking[i].jump;
        }
        switch (at.code) {
            case Code::Statement:
            case Code::Return:
            case Code::ReturnNothing:
            case Code::End:
            case Code::Move:
            case Code::Negate:
            case Code::Combine:
            case Code::Find:
            case Code::Call:
                break;
            case Code::JumpUnless:
            case Code::TestJump:
            case Code::Jump:
            case Code::Case:
            case Code::CaseRange:
                // Forward only, so that each statement and call runs at most once.
                if (at.jump <= i || at.jump > instructions_.size()) return false;
                break;
            default:
                return false;  // a name read the general way, a tree
        }
        // A Find has nothing to do here: the site was resolved when the form was made.
        remap[i] = static_cast<std::uint16_t>(nested_.size());
        if (at.code == Code::Find) continue;
        NestedInstruction to;
        to.from = static_cast<std::uint16_t>(i);
        to.code = at.code;
        to.op = at.op;
        to.a =
            at.code != Code::Call ? slot(at.a)
            : taking[i].parameter >= 0
                ? slot(Operand{Source::Parameter, static_cast<std::uint8_t>(taking[i].parameter)})
                : slot(Operand{Source::Register, sites_[at.site].first});
        to.b = slot(at.b);
        to.target = slot(Operand{Source::Register, at.target});
        to.site = at.code == Code::TestJump ? (when ? kOnMatch : kUnlessMatch) : at.site;
        to.jump = at.jump;
        nested_.push_back(to);
    }
    remap[instructions_.size()] = static_cast<std::uint16_t>(nested_.size());
    for (NestedInstruction& to : nested_)
        if (to.code == Code::JumpUnless || to.code == Code::TestJump || to.code == Code::Jump ||
            to.code == Code::Case || to.code == Code::CaseRange)
            to.jump = remap[to.jump];
    for (NestedInstruction& to : nested_)
        to.handler =
            nested_handler(to.code, to.op, to.code == Code::TestJump && to.site == kOnMatch);
    // A constant read where it is kept, not copied into the run's slots first, by the
    // operators of two Floats and by RETURN; any other read of one keeps the copy.
    const auto constant = [&](std::uint8_t slot) {
        return slot >= parameters && slot < registers_from;
    };
    // The kept forms take their constant as a Float, unlooked at.
    const auto float_constant = [&](std::uint8_t slot) {
        return constant(slot) && constants_[slot - parameters].kind == numbers::NumberKind::Float;
    };
    nested_copies_constants_ = false;
    for (NestedInstruction& to : nested_) {
        const std::uint8_t handler = to.handler;
        if (handler >= kFirstOperator && handler < kFirstOperator + kOperators &&
            float_constant(to.b) && !constant(to.a)) {
            to.handler = static_cast<std::uint8_t>(kFirstConstant + (handler - kFirstOperator));
            to.b = static_cast<std::uint8_t>(to.b - parameters);
        } else if (handler >= kFirstWhen && handler < kFirstWhen + kWhens && float_constant(to.b) &&
                   !constant(to.a)) {
            to.handler = static_cast<std::uint8_t>(handler + kWhens);
            to.b = static_cast<std::uint8_t>(to.b - parameters);
        } else if (handler == static_cast<std::uint8_t>(Handler::Return) && constant(to.a)) {
            to.handler = static_cast<std::uint8_t>(Handler::ReturnK);
            to.a = static_cast<std::uint8_t>(to.a - parameters);
        } else if (constant(to.a) ||
                   (constant(to.b) && to.code != Code::Case && to.code != Code::CaseRange)) {
            nested_copies_constants_ = true;  // (a CASE reads its values from the stream)
        }
    }
    nested_statements_ = static_cast<std::uint32_t>(statements_.size());
    if (result_by_name_ && routine_.result_symbol)
        nested_results_.push_back(routine_.result_symbol);
    const auto add_once = [](std::vector<const Symbol*>& symbols, const Symbol* symbol) {
        if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
            symbols.push_back(symbol);
    };
    for (const Symbol* parameter : routine_.param_symbols) add_once(nested_parameters_, parameter);
    nested_sites_.resize(sites_.size());
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        const Site& site = sites_[i];
        NestedSite& nested = nested_sites_[i];
        const Callable* routine = interpreter.find_routine(*site.name);
        if (!routine) {
            if (!find_cell_site(site, nested, interpreter)) return false;
            add_once(nested_cells_, nested.cell);
            continue;
        }
        nested.routine = routine;
        if (routine->is_builtin) {
            if (site.args.size() != 1 || routine->variadic || routine->params.size() != 1)
                return false;
            const NumberFunction function = routine->number_function;
            if (!function.function) return false;
            nested.function = function.function;
            nested.kind = function.rounding   ? NestedKind::Rounding
                          : function.absolute ? NestedKind::Absolute
                                              : NestedKind::Float;
            continue;
        }
        if (site.args.size() != routine->params.size() || being_made(*routine)) return false;
        const FrameCode* callee = nested_of(*routine, interpreter);
        if (!callee || callee->statements_.front().file != file ||
            callee->nested_depth_ + 1u > kMaxNesting)
            return false;
        // A result the callee (or one of its own callees) stores by name under one of this
        // body's parameters would reach the parameter's binding.
        for (const Symbol* result : callee->nested_results_) {
            if (std::find(routine_.param_symbols.begin(), routine_.param_symbols.end(), result) !=
                routine_.param_symbols.end())
                return false;
            add_once(nested_results_, result);
        }
        for (const Symbol* parameter : callee->nested_parameters_)
            add_once(nested_parameters_, parameter);
        for (const Symbol* cell : callee->nested_cells_) add_once(nested_cells_, cell);
        nested.callee = callee;
        nested_statements_ += callee->nested_statements_;
        nested_depth_ = std::max<std::uint8_t>(nested_depth_, callee->nested_depth_ + 1);
    }
    for (NestedInstruction& to : nested_)
        if (to.code == Code::Call && nested_sites_[to.site].kind == NestedKind::Cell &&
            sites_[to.site].args.size() == 2)
            to.handler = static_cast<std::uint8_t>(Handler::Cell2);
    // A parameter of this body named like an array read here or below would hide it.
    for (const Symbol* cell : nested_cells_)
        if (std::find(routine_.param_symbols.begin(), routine_.param_symbols.end(), cell) !=
            routine_.param_symbols.end())
            return false;
    nested_generation_.store(interpreter.functions().generation(), std::memory_order_relaxed);
    return true;
}

bool FrameCode::find_cell_site(const Site& site, NestedSite& nested, Interpreter& interpreter) {
    if (site.args.empty() || site.args.size() > kMaxCellIndices) return false;
    const Symbol* symbol = interpreter.cached_symbol(*site.name);
    const Value* holder = interpreter.peek_variable(*site.name);
    if (!symbol || !holder || !holder->is_array()) return false;
    nested.kind = NestedKind::Cell;
    nested.cell = symbol;
    cell_registry_ = &interpreter.registry();
    return true;
}

[[gnu::always_inline]] inline bool FrameCode::read_cell(const NestedSite& site, std::size_t count,
                                                        const Number* indices,
                                                        Number& out) const noexcept {
    // Looked up on each call: the name finds what the walker's read would find now. While
    // variables take locks, the general read takes them.
    if (variables_locked()) [[unlikely]]
        return false;
    const Value* holder = cell_registry_->peek(site.cell);
    if (!holder || !holder->is_array()) return false;
    std::int64_t at[kMaxCellIndices];
    for (std::size_t i = 0; i < count; ++i)
        at[i] =
            indices[i].kind == numbers::NumberKind::Integer ? indices[i].i : index_of(indices[i].f);
    out =
        numbers::number_in(holder->peek_element_unshared(std::span<const std::int64_t>(at, count)));
    return out.valid();
}

bool FrameCode::nested_sites_hold(Interpreter& interpreter) const {
    for (std::size_t i = 0; i < nested_sites_.size(); ++i) {
        const NestedSite& site = nested_sites_[i];
        if (interpreter.find_routine(*sites_[i].name) != site.routine) return false;
        if (site.callee && !site.callee->nested_sites_hold(interpreter)) return false;
    }
    return true;
}

bool FrameCode::nested_may_run(const Callable&, Interpreter& interpreter) const {
    if (interpreter.has_namespace() || interpreter.has_byref_aliases()) return false;
    // The sites' routines are looked up again only when the routine table has changed.
    const std::uint64_t generation = interpreter.functions().generation();
    if (nested_generation_.load(std::memory_order_relaxed) != generation) [[unlikely]] {
        if (!nested_sites_hold(interpreter)) return false;
        nested_generation_.store(generation, std::memory_order_relaxed);
    }
    for (const Symbol* parameter : nested_parameters_)
        if (parameter->is_const.load(std::memory_order_acquire) ||
            parameter->reserved.load(std::memory_order_acquire))
            return false;
    // Each result stored by name would make the call's own local of the name, as
    // result_store_is_own asks of a routine (no constant, global or visible local of it).
    VariableRegistry& registry = interpreter.registry();
    for (const Symbol* result : nested_results_)
        if (result->is_const.load(std::memory_order_acquire) ||
            result->has_global.load(std::memory_order_acquire) ||
            result->reserved.load(std::memory_order_acquire) || registry.has_local(result))
            return false;
    return true;
}

bool FrameCode::loop_may_run_nested(const Callable& routine, Interpreter& interpreter) const {
    return !interpreter.anything_unusual() && !interpreter.shared().trace &&
           frame_code_enabled(interpreter) && nested_of(routine, interpreter) == this &&
           interpreter.call_depth() + nested_depth_ + 1 <= kMaxCallDepth &&
           nested_may_run(routine, interpreter);
}

namespace {

// An arithmetic or comparison operator of two Floats, by its kernel: what numbers::combine
// gives for them (constant-folded in each handler).
[[gnu::always_inline]] inline Number nested_float_result(ast::BinaryOp op, double x,
                                                         double y) noexcept {
    using Op = ast::BinaryOp;
    switch (op) {
        case Op::Add:
            return Number::floating(ops::add(x, y));
        case Op::Sub:
            return Number::floating(ops::sub(x, y));
        case Op::Mul:
            return Number::floating(ops::mul(x, y));
        case Op::Eq:
            return Number::boolean(ops::eq(x, y));
        case Op::Ne:
            return Number::boolean(ops::ne(x, y));
        case Op::Lt:
            return Number::boolean(ops::lt(x, y));
        case Op::Le:
            return Number::boolean(ops::le(x, y));
        case Op::Gt:
            return Number::boolean(ops::gt(x, y));
        default:
            return Number::boolean(ops::ge(x, y));
    }
}

// AND or OR of two numbers, as numbers::combine gives it.
[[gnu::always_inline]] inline Number nested_logic(ast::BinaryOp op, const Number& x,
                                                  const Number& y) noexcept {
    return Number::boolean(op == ast::BinaryOp::And ? ops::both(x.truthy(), y.truthy())
                                                    : ops::either(x.truthy(), y.truthy()));
}

// A run's slots, left unmade: each is written before it is read.
union NestedSlots {
    NestedSlots() noexcept {}
    Number at[64];
};

}  // namespace

// (The copies are a few slots: kept loops, not calls of memcpy.)
[[gnu::optimize("no-tree-loop-distribute-patterns")]] bool FrameCode::run_nested(
    const Number* arguments, Number& result, std::uint32_t& ran) const noexcept {
    NestedSlots slots;
    for (std::size_t i = 0; i < parameters_; ++i) slots.at[i] = arguments[i];
    return run_nested_in(slots.at, result, ran);
}

[[gnu::optimize("no-tree-loop-distribute-patterns")]] bool FrameCode::run_nested_in(
    Number* const v, Number& result, std::uint32_t& ran) const noexcept {
    static_assert(kMaxNestedSlots <= 64);
    const std::size_t parameters = parameters_;
    const std::size_t constants = constants_.size();
    if (nested_copies_constants_ && constants != 0) [[unlikely]]
        for (std::size_t i = 0; i < constants; ++i) v[parameters + i] = constants_[i];
    const Number* const k = constants_.data();
    const NestedInstruction* const code = nested_.data();
    const NestedInstruction* at = code;
    std::uint32_t statements = 0;
    // Threaded: each handler jumps straight to the next instruction's.
    static const void* const kLabels[] = {
        &&nested_Statement,
        &&nested_JumpUnless,
        &&nested_Jump,
        &&nested_Return,
        &&nested_Move,
        &&nested_Negate,
        &&nested_Combine,
        &&nested_TestJump,
        &&nested_Call,
        &&nested_Case,
        &&nested_Fail,
        &&nested_Cell2,
#define VELTO_NESTED_LABEL(name) &&nested_Combine##name, &&nested_Test##name,
        VELTO_NESTED_OPERATORS(VELTO_NESTED_LABEL) VELTO_NESTED_LOGIC(VELTO_NESTED_LABEL)
#undef VELTO_NESTED_LABEL
            && nested_ReturnK,
#define VELTO_NESTED_LABEL(name) &&nested_Combine##name##K, &&nested_Test##name##K,
        VELTO_NESTED_OPERATORS(VELTO_NESTED_LABEL)
#undef VELTO_NESTED_LABEL
#define VELTO_NESTED_LABEL(name) &&nested_When##name,
            VELTO_NESTED_COMPARISONS(VELTO_NESTED_LABEL)
#undef VELTO_NESTED_LABEL
#define VELTO_NESTED_LABEL(name) &&nested_When##name##K,
                VELTO_NESTED_COMPARISONS(VELTO_NESTED_LABEL)
#undef VELTO_NESTED_LABEL
    };
#define VELTO_NEXT goto* kLabels[at->handler]
    VELTO_NEXT;
nested_Statement:
    ++statements;
    ++at;
    VELTO_NEXT;
nested_JumpUnless:
    at = v[at->a].truthy() ? at + 1 : code + at->jump;
    VELTO_NEXT;
nested_TestJump : {
    const Number condition = numbers::combine(at->op, v[at->a], v[at->b]);
    if (!condition.valid()) return false;
    at = condition.truthy() ? at + 1 : code + at->jump;
    VELTO_NEXT;
}
nested_Jump:
    at = code + at->jump;
    VELTO_NEXT;
nested_Return:
    result = v[at->a];
    ran += statements;
    return true;
nested_ReturnK:
    result = k[at->a];
    ran += statements;
    return true;
nested_Move:
    numbers::copy_number(v[at->target], v[at->a]);
    ++at;
    VELTO_NEXT;
nested_Negate : {
    const Number value = v[at->a];
    if (value.kind != numbers::NumberKind::Float) return false;
    v[at->target] = Number::floating(ops::neg(value.f));
    ++at;
    VELTO_NEXT;
}
nested_Combine : {
    const Number value = numbers::combine(at->op, v[at->a], v[at->b]);
    if (!value.valid()) return false;
    v[at->target] = value;
    ++at;
    VELTO_NEXT;
}
// AND and OR of two numbers always give one: the truth of each by its kind.
#define VELTO_NESTED_LOGIC_HANDLERS(name)                                                         \
    nested_Combine##name : v[at->target] = nested_logic(ast::BinaryOp::name, v[at->a], v[at->b]); \
    ++at;                                                                                         \
    VELTO_NEXT;                                                                                   \
    nested_Test##name : at = nested_logic(ast::BinaryOp::name, v[at->a], v[at->b]).truthy()       \
                                 ? at + 1                                                         \
                                 : code + at->jump;                                               \
    VELTO_NEXT;
    VELTO_NESTED_LOGIC(VELTO_NESTED_LOGIC_HANDLERS)
#undef VELTO_NESTED_LOGIC_HANDLERS
    // Two Floats: the operator's kernel on their doubles, as numbers::combine gives it. The
    // right operand is a slot's, or a kept constant's (`y`: `v` or `k`), which is a Float
    // (`y_other` tells whether `y` is of another kind).
#define VELTO_NESTED_HANDLERS(name, suffix, y_from, y_other)                     \
    nested_Combine##name##suffix : {                                             \
        const Number x = v[at->a];                                               \
        const Number y = y_from[at->b];                                          \
        if (x.kind != numbers::NumberKind::Float || (y_other)) [[unlikely]] {    \
            const Number value = numbers::combine(at->op, x, y);                 \
            if (!value.valid()) return false;                                    \
            v[at->target] = value;                                               \
        } else {                                                                 \
            v[at->target] = nested_float_result(ast::BinaryOp::name, x.f, y.f);  \
        }                                                                        \
        ++at;                                                                    \
        VELTO_NEXT;                                                              \
    }                                                                            \
    nested_Test##name##suffix : {                                                \
        const Number x = v[at->a];                                               \
        const Number y = y_from[at->b];                                          \
        bool holds;                                                              \
        if (x.kind != numbers::NumberKind::Float || (y_other)) [[unlikely]] {    \
            const Number condition = numbers::combine(at->op, x, y);             \
            if (!condition.valid()) return false;                                \
            holds = condition.truthy();                                          \
        } else {                                                                 \
            holds = nested_float_result(ast::BinaryOp::name, x.f, y.f).truthy(); \
        }                                                                        \
        at = holds ? at + 1 : code + at->jump;                                   \
        VELTO_NEXT;                                                              \
    }
#define VELTO_NESTED_SLOTS(name) \
    VELTO_NESTED_HANDLERS(name, , v, y.kind != numbers::NumberKind::Float)
#define VELTO_NESTED_KEPT(name) VELTO_NESTED_HANDLERS(name, K, k, false)
    VELTO_NESTED_OPERATORS(VELTO_NESTED_SLOTS)
    VELTO_NESTED_OPERATORS(VELTO_NESTED_KEPT)
#undef VELTO_NESTED_KEPT
#undef VELTO_NESTED_SLOTS
#undef VELTO_NESTED_HANDLERS
    // A comparison that jumps when it holds, and goes on to the next one when it does not.
#define VELTO_NESTED_WHEN(name, suffix, y_from, y_other)                          \
    nested_When##name##suffix : {                                                 \
        const Number x = v[at->a];                                                \
        const Number y = y_from[at->b];                                           \
        bool holds;                                                               \
        if (x.kind != numbers::NumberKind::Float || (y_other)) [[unlikely]] {     \
            const Number condition = numbers::combine(ast::BinaryOp::name, x, y); \
            if (!condition.valid()) return false;                                 \
            holds = condition.truthy();                                           \
        } else {                                                                  \
            holds = nested_float_result(ast::BinaryOp::name, x.f, y.f).truthy();  \
        }                                                                         \
        at = holds ? code + at->jump : at + 1;                                    \
        VELTO_NEXT;                                                               \
    }
#define VELTO_NESTED_SLOTS(name) VELTO_NESTED_WHEN(name, , v, y.kind != numbers::NumberKind::Float)
#define VELTO_NESTED_KEPT(name) VELTO_NESTED_WHEN(name, K, k, false)
    VELTO_NESTED_COMPARISONS(VELTO_NESTED_SLOTS)
    VELTO_NESTED_COMPARISONS(VELTO_NESTED_KEPT)
#undef VELTO_NESTED_KEPT
#undef VELTO_NESTED_SLOTS
#undef VELTO_NESTED_WHEN
nested_Call : {
    const NestedSite& site = nested_sites_[at->site];
    if (site.callee) {
        if (!site.callee->run_nested(v + at->a, v[at->target], statements)) return false;
    } else if (site.kind == NestedKind::Cell) {
        if (!read_cell(site, sites_[at->site].args.size(), v + at->a, v[at->target])) return false;
    } else {
        v[at->target] = numbers::apply_function(site.function, site.kind == NestedKind::Absolute,
                                      site.kind == NestedKind::Rounding, v[at->a]);
    }
    ++at;
    VELTO_NEXT;
}
nested_Cell2:
    if (!read_cell(nested_sites_[at->site], 2, v + at->a, v[at->target])) return false;
    ++at;
    VELTO_NEXT;
nested_Case : {
    const bool holds = case_holds(instructions_[at->from], constants_, v[at->a].as_f64());
    at = holds == (at->site == kOnMatch) ? code + at->jump : at + 1;
    VELTO_NEXT;
}
nested_Fail:
    return false;  // the end without RETURN yields the routine's implicit result
#undef VELTO_NEXT
}

[[gnu::always_inline]] inline bool FrameCode::run_nested_given(const double* arguments,
                                                               std::uint32_t integers,
                                                               double& result,
                                                               std::uint32_t& ran) const noexcept {
    NestedSlots given;
    if ((integers & ~kIntegerResult) == 0) {
        for (std::size_t i = 0; i < parameters_; ++i) given.at[i] = Number::floating(arguments[i]);
    } else {
        for (std::size_t i = 0; i < parameters_; ++i)
            given.at[i] = (integers >> i & 1) != 0
                              ? Number::integer(static_cast<std::int64_t>(arguments[i]))
                              : Number::floating(arguments[i]);
    }
    Number value;
    ran = 0;
    if (!run_nested_in(given.at, value, ran)) return false;
    if (value.kind == numbers::NumberKind::Float) {
        result = value.f;
        return true;
    }
    if ((integers & kIntegerResult) == 0) return false;
    result = static_cast<double>(value.i);
    return true;
}

bool FrameCode::run_given(const double* arguments, std::uint32_t integers, double& result,
                          std::uint32_t& ran) const noexcept {
    return run_nested_given(arguments, integers, result, ran);
}

}  // namespace velto::core
