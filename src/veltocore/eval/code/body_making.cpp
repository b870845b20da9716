// Making loop bodies' register code from the tree: building and linking their steps, cached
// beside the loop, the block or the routine they run.
#include "veltocore/eval/code/body_code_detail.hpp"
#include "veltocore/eval/code/kept_body.hpp"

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
    pass_statements_ += while_test_.form_calls;
    calls_routines_ =
        calls_in_place_ || frame_calls_ || !slot_calls_.empty() || while_test_.form_calls != 0;
    plain_ = !body_ && steps_.size() <= 64 &&
             std::all_of(steps_.begin(), steps_.end(), [](const Step& step) {
                 return step.float_count != 0 &&
                        (step.code <= StatementCode::If || step.code == StatementCode::CallSlots ||
                         step.code == StatementCode::Exit || step.code == StatementCode::Text ||
                         step.code == StatementCode::Tree);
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
        // The condition runs on the tree walker where the passes do not look at it: one that
        // can make or drop no variable (no call) leaves the slots' storage where the pass found
        // it. One that calls FUNCTIONs is taken only where the passes work them out in place
        // (`WHILE SQ(J) < 400`); where the walker looks at it, the slots are found afresh.
        const bool test_runs_nothing = builder.runs_nothing(loop.condition);
        if (loop.body.empty() || !builder.add_block(loop.body)) {
            std::unique_ptr<BodyCode> nested;
            if (!loop.body.empty() && test_runs_nothing)
                nested = nested_code(loop.body, interpreter);
            entry = nested ? loop.cache.publish(std::move(nested)) : loop.cache.publish_nothing();
        } else {
            builder.add_while_test(loop.condition, false,
                                   test_runs_nothing ? nullptr : &loop.body.front());
            code->number_steps();
            entry = code->test_taken(test_runs_nothing) ? loop.cache.publish(std::move(code))
                                                        : loop.cache.publish_nothing();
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
        // As a WHILE's condition, the tests run on the tree walker where the passes do not
        // look at them; one test that calls FUNCTIONs is taken where the passes work them out
        // in place.
        const bool tests_run_nothing =
            (!loop.pre_test || builder.runs_nothing(loop.pre_test->condition)) &&
            (!loop.post_test || builder.runs_nothing(loop.post_test->condition));
        const bool one_test = !loop.pre_test != !loop.post_test;
        if (loop.body.empty() || (!tests_run_nothing && !one_test) ||
            !builder.add_block(loop.body)) {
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
            } else if (one_test) {
                const ast::LoopCondition& test = loop.pre_test ? *loop.pre_test : *loop.post_test;
                builder.add_while_test(test.condition, test.test == ast::LoopTest::TestUntil,
                                       tests_run_nothing ? nullptr : &loop.body.front());
            }
            code->fuse_for_passes();
            code->number_steps();
            entry = code->test_taken(tests_run_nothing) ? loop.cache.publish(std::move(code))
                                                        : loop.cache.publish_nothing();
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

}  // namespace velto::core
