// Compiling loop bodies into register code: caching it, linking its steps and resolving its slots.
#include "veltocore/eval/code/body_code_detail.hpp"
#include "veltocore/eval/code/fast_eval.hpp"
#include "veltocore/eval/code/kept_body.hpp"
#include "veltocore/eval/code/slot_call.hpp"
#include "veltocore/eval/code/walker_entry.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace velto::core {

namespace {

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
        if ((op.code >= FloatCode::Cell && op.code <= FloatCode::Cell2SecondDown) ||
            (op.code == FloatCode::CopyValue && op.b != kWhole))
            containers |= std::uint64_t{1} << (op.a & 63);
    for (const Step& step : steps_)
        if (step.code == StatementCode::StoreCell || step.code == StatementCode::StoreCellMember ||
            step.code == StatementCode::StoreMember)
            containers |= std::uint64_t{1} << (step.target & 63);
    // (The text steps' cells are found among those at hand too.)
    containers |= texts_.cell_slots();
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

const BodyCode* BodyCode::of(const ast::For& loop, Interpreter& interpreter) {
    return of(loop.body, loop.cache, interpreter);
}

const BodyCode* BodyCode::of(const ast::Block& body, const ast::EvalCache& cache,
                             Interpreter& interpreter) {
    const ast::EvalCache::Entry* entry = cache.get();
    if (!entry) [[unlikely]] {
        auto code = std::unique_ptr<BodyCode>(new BodyCode(interpreter.registry().uid(), nullptr));
        Builder builder(*code, interpreter);
        // An EXIT ends the pass where it stands; the loop takes it after the hand-over.
        builder.exits = true;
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
        builder.exits = true;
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
    passes.budget = kStatementBudget - interpreter.statements_since_yield();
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
    if (const FrameCode* nested = slots ? slots->nested() : frame->nested_form() ? frame : nullptr)
        return nested->loop_may_run_nested(function, interpreter);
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
    frame.interpreter = &interpreter;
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
        if (aliases && interpreter.byref_alias_of(symbol)) [[unlikely]]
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
