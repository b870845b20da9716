// Running loop bodies' register code: resolving its slots, and the loops and top-level stretches
// it runs.
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/fast_eval.hpp"
#include "veltocore/eval/code/namespace_free.hpp"
#include "veltocore/eval/code/walker_entry.hpp"

#include <algorithm>

namespace velto::core {

std::size_t BodyCode::run_top_loop(Interpreter& interpreter, Frame& frame) const {
    if (!may_run_body_plain(interpreter, frame)) return top_first_;
    const Step* const end = steps_.data() + steps_.size();
    const Step* step = steps_.data();
    double value;
    double index;
    CellSeen seen;
    Passes passes;
    passes.interpreter = &interpreter;
    passes.budget = kStatementBudget - interpreter.statements_since_yield();
    const bool ended = run_plain_floats(step, frame, value, index, seen, passes);
    interpreter.count_statements(passes.counted);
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

namespace {
// Inside a NAMESPACE, the variable that both a read and a write of a loop's name reach: the
// name qualified by the namespace where that has a variable (a read finds it first), else the
// name itself; null where the two would differ (the qualified name read, the name stored) or
// the qualified name is a pseudo-variable's.
Symbol* namespaced_slot(Symbol* plain, bool written, Interpreter& interpreter) {
    Symbol* qualified = interpreter.namespace_shadow(*plain);
    if (!qualified) return plain;
    if (qualified->reserved.load(std::memory_order_acquire)) return nullptr;
    return written && interpreter.registry().exists(plain) ? nullptr : qualified;
}
}  // namespace

bool BodyCode::resolve(Interpreter& interpreter, Frame& frame) const {
    // A loop's names in a namespace are found as its tree walker finds them; a routine's code,
    // which makes new locals and calls routines found under the namespace, stays plain.
    if (interpreter.has_namespace()) [[unlikely]]
        return !body_ && slot_calls_.empty() && resolve_in<true>(interpreter, frame);
    return resolve_in<false>(interpreter, frame);
}

template <bool kSpaced>
bool BodyCode::resolve_in(Interpreter& interpreter, Frame& frame) const {
    frame.unusual = &interpreter.shared().unusual;
    frame.interpreter = &interpreter;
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
        if constexpr (kSpaced) {
            symbol = namespaced_slot(symbol, written[i], interpreter);
            if (!symbol) return false;
        }
        if (symbol->reserved.load(std::memory_order_acquire)) return false;
        const bool global = symbol->has_global.load(std::memory_order_acquire);
        Value* local = locals.find(symbol);
        frame.read[i] = local ? local : global ? &symbol->global : unassigned;
        if (!written[i]) continue;
        // A write goes to what the read finds; a write that would make a new variable is left
        // to the tree walker.
        if (symbol->is_const.load(std::memory_order_acquire)) return false;
        if (aliases && interpreter.byref_alias_of(symbol)) [[unlikely]]
            return false;
        frame.write[i] = local ? local : global ? &symbol->global : nullptr;
        if (!frame.write[i] && !body_) return false;
    }
    for (const CallSite& site : calls_) {
        if constexpr (kSpaced) {
            // Under a namespace: the namespace's own FUNCTION worked out in place from its twin,
            // else a builtin or a cell that no routine of the namespace hides.
            const Callable* own = interpreter.namespaced_routine(site.name->view());
            if (site.dotted) {
                if (own != site.dotted || namespace_free_twin_within(*own, own->params.size(),
                                                                     interpreter) != site.routine)
                    return false;
                continue;
            }
            if (own || (site.routine && !site.routine->is_builtin)) return false;
        }
        const Callable* found = interpreter.find_routine(*site.name);
        if (site.dotted ? found != site.dotted || namespace_free_twin(*found, found->params.size(),
                                                                      interpreter) != site.routine
                        : found != site.routine)
            return false;
    }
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
            return runs_nothing(*binary.left, interpreter) &&
                   runs_nothing(*binary.right, interpreter);
        }
        case ast::ExprKind::MemberAccess:
            return runs_nothing(*std::get_if<ast::MemberAccess>(&node)->object, interpreter);
        case ast::ExprKind::Call: {
            const auto& call = *std::get_if<ast::Call>(&node);
            // A builtin of arithmetic or a measure of a text (LEN, ASC) makes and drops nothing.
            if (const Callable* found = interpreter.find_routine(call.name))
                if (!found->is_builtin ||
                    ((!found->number_function.function || found->number_function.rounding) &&
                     !found->text_measure))
                    return false;
            for (const ast::Expr& arg : call.args)
                if (!runs_nothing(arg, interpreter)) return false;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace velto::core
