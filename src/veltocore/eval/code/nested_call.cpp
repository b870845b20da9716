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
#include "veltocore/eval/code/slot_call.hpp"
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

}  // namespace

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
    for (std::size_t i = 0; i < instructions_.size(); ++i) {
        const Instruction& at = instructions_[i];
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
        to.a = at.code == Code::Call ? slot(Operand{Source::Register, sites_[at.site].first})
                                     : slot(at.a);
        to.b = slot(at.b);
        to.target = slot(Operand{Source::Register, at.target});
        to.site = at.site;
        to.jump = at.jump;
        nested_.push_back(to);
    }
    remap[instructions_.size()] = static_cast<std::uint16_t>(nested_.size());
    for (NestedInstruction& to : nested_)
        if (to.code == Code::JumpUnless || to.code == Code::TestJump || to.code == Code::Jump ||
            to.code == Code::Case || to.code == Code::CaseRange)
            to.jump = remap[to.jump];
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
        if (!routine) return false;
        nested.routine = routine;
        if (routine->is_builtin) {
            if (site.args.size() != 1 || routine->variadic || routine->params.size() != 1)
                return false;
            if (const FloatFunction function = float_function_of(routine->builtin)) {
                nested.function = function;
                nested.kind =
                    function == absolute_function() ? NestedKind::Absolute : NestedKind::Float;
            } else if (const FloatFunction rounding = rounding_function_of(routine->builtin)) {
                nested.function = rounding;
                nested.kind = NestedKind::Rounding;
            } else {
                return false;
            }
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
        nested.callee = callee;
        nested_statements_ += callee->nested_statements_;
        nested_depth_ = std::max<std::uint8_t>(nested_depth_, callee->nested_depth_ + 1);
    }
    nested_generation_.store(interpreter.functions().generation(), std::memory_order_relaxed);
    return true;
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
           nested_for_loop(routine, interpreter) == this &&
           interpreter.call_depth() + nested_depth_ + 1 <= kMaxCallDepth &&
           nested_may_run(routine, interpreter);
}

const SlotCall* FrameCode::for_loop_call(std::uint32_t integers) const {
    const std::lock_guard<std::mutex> hold(loop_calls_lock_);
    for (const std::shared_ptr<const SlotCall>& call : loop_calls_)
        if (call->integers() == integers) return call.get();
    loop_calls_.push_back(SlotCall::for_nested(*this, integers));
    return loop_calls_.back().get();
}

namespace {

// A math builtin of one number as its body computes it: the Float of the function, ABS of an
// Integer an Integer (the most negative one staying itself), a rounding the Integer of the
// rounded double.
Number apply_builtin(FloatFunction function, bool absolute, bool rounding, Number x) noexcept {
    if (rounding) return Number::integer(saturating_f64_to_i64(function(x.as_f64())));
    if (absolute && x.kind == numbers::NumberKind::Integer)
        return x.i >= 0 || x.i == std::numeric_limits<std::int64_t>::min()
                   ? x
                   : Number::integer(ops::neg(x.i));
    return Number::floating(function(x.as_f64()));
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
    static_assert(kMaxNestedSlots <= 64);
    NestedSlots slots;
    Number* const v = slots.at;
    const std::size_t parameters = parameters_;
    for (std::size_t i = 0; i < parameters; ++i) v[i] = arguments[i];
    const std::size_t constants = constants_.size();
    if (constants != 0) [[unlikely]]
        for (std::size_t i = 0; i < constants; ++i) v[parameters + i] = constants_[i];
    const NestedInstruction* const code = nested_.data();
    const NestedInstruction* at = code;
    std::uint32_t statements = 0;
    for (;;) {
        switch (at->code) {
            case Code::Statement:
                ++statements;
                ++at;
                break;
            case Code::JumpUnless:
                at = v[at->a].truthy() ? at + 1 : code + at->jump;
                break;
            case Code::TestJump: {
                const Number condition = numbers::combine(at->op, v[at->a], v[at->b]);
                if (!condition.valid()) return false;
                at = condition.truthy() ? at + 1 : code + at->jump;
                break;
            }
            case Code::Jump:
                at = code + at->jump;
                break;
            case Code::Return:
                result = v[at->a];
                ran += statements;
                return true;
            case Code::Move:
                v[at->target] = v[at->a];
                ++at;
                break;
            case Code::Negate: {
                const Number value = v[at->a];
                if (value.kind != numbers::NumberKind::Float) return false;
                v[at->target] = Number::floating(ops::neg(value.f));
                ++at;
                break;
            }
            case Code::Combine: {
                const Number value = numbers::combine(at->op, v[at->a], v[at->b]);
                if (!value.valid()) return false;
                v[at->target] = value;
                ++at;
                break;
            }
            case Code::Call: {
                const NestedSite& site = nested_sites_[at->site];
                if (site.callee) {
                    if (!site.callee->run_nested(v + at->a, v[at->target], statements))
                        return false;
                } else {
                    v[at->target] = apply_builtin(site.function, site.kind == NestedKind::Absolute,
                                                  site.kind == NestedKind::Rounding, v[at->a]);
                }
                ++at;
                break;
            }
            case Code::Case:
            case Code::CaseRange: {
                const bool holds =
                    case_holds(instructions_[at->from], constants_, v[at->a].as_f64());
                at = holds == (at->site == kOnMatch) ? code + at->jump : at + 1;
                break;
            }
            default:
                return false;  // the end without RETURN yields the routine's implicit result
        }
    }
}

bool FrameCode::run_nested_given(const double* arguments, std::uint32_t integers, double& result,
                                 std::uint32_t& ran) const noexcept {
    NestedSlots given;
    for (std::size_t i = 0; i < parameters_; ++i)
        given.at[i] = (integers >> i & 1) != 0
                          ? Number::integer(static_cast<std::int64_t>(arguments[i]))
                          : Number::floating(arguments[i]);
    Number value;
    ran = 0;
    if (!run_nested(given.at, value, ran) || value.kind != numbers::NumberKind::Float) return false;
    result = value.f;
    return true;
}

}  // namespace velto::core
