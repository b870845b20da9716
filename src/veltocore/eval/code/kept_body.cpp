// Lowering a plain routine body that loops with GOTO to operations over kept doubles, and
// running it.
#include "veltocore/eval/code/kept_body.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "veltocore/eval/ops/kernels.hpp"

namespace velto::core {

namespace {

using Step = BodyCode::Step;
using FloatCode = BodyCode::FloatCode;
using StatementCode = BodyCode::StatementCode;

// Places in the frame's doubles below this hold intermediate results; the variable of slot s has
// place kSlotsAt + s.
constexpr std::size_t kSlotsAt = BodyCode::kFloatSlotsAt;

// As a plain run looks out every so many statements (see run_floats).
constexpr std::int64_t kWatchStatements = 256;

// Takes slots 0 to 31 only, as a larger shift is undefined; `lower` refuses a body with more than
// 32 slots before any mask is built.
[[nodiscard]] constexpr std::uint32_t bit(std::uint8_t slot) noexcept {
    return std::uint32_t{1} << slot;
}

// The steps a step's statement may go on to (`count`: the body's end).
template <typename Each>
void successors(const std::vector<Step>& steps, std::uint16_t at, Each each) {
    const Step& step = steps[at];
    switch (step.code) {
        case StatementCode::If:
            // An empty branch goes straight to the step after the whole IF. With an IF at step 4,
            // then_count 2 and else_count 1, a true condition goes to step 5 and a false one to
            // step 4 + 1 + 2 = 7.
            each(step.then_count != 0 ? static_cast<std::uint16_t>(at + 1) : step.cont);
            each(step.else_count != 0 ? static_cast<std::uint16_t>(at + 1 + step.then_count)
                                      : step.cont);
            return;
        case StatementCode::Goto:
            each(step.jump);
            return;
        default:
            each(step.cont);
            return;
    }
}

// Per step, the slots every way to it from the body's start has assigned (all of them for a
// step no way reaches).
std::vector<std::uint32_t> assigned_before(const std::vector<Step>& steps) {
    // A forward pass repeated until nothing changes. It ends because, once a step is reached, its
    // mask can only lose bits. There must be at least one step, since entry 0 is written without a
    // check; `lower` turns an empty body away first.
    const auto count = static_cast<std::uint16_t>(steps.size());
    std::vector<std::uint32_t> before(count, ~std::uint32_t{0});
    std::vector<bool> reached(count, false);
    before[0] = 0;
    reached[0] = true;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::uint16_t i = 0; i < count; ++i) {
            // A step not reached yet still has every bit set. Following it now would pass on
            // assignments that no way has made.
            if (!reached[i]) continue;
            const std::uint32_t after =
                before[i] | (steps[i].code == StatementCode::Assign ? bit(steps[i].target) : 0u);
            successors(steps, i, [&](std::uint16_t next) {
                // An index equal to `count` is the body's end, which has no entry.
                if (next >= count) return;
                // The first way to arrive gives its mask as it is; later ones keep only what both
                // have assigned. If one branch brings slots 0 and 1 (binary 011) and the other
                // slots 0 and 2 (101), the step after them keeps slot 0 (001).
                const std::uint32_t meet = reached[next] ? before[next] & after : after;
                if (!reached[next] || meet != before[next]) {
                    before[next] = meet;
                    reached[next] = true;
                    changed = true;
                }
            });
        }
    }
    return before;
}

using ops::exact;

// The offset of an IF's test among the If codes (LtIf ... CaseBetweenIf), or 7 for a truth.
std::uint8_t test_of(FloatCode code) {
    return static_cast<std::uint8_t>(code) - static_cast<std::uint8_t>(FloatCode::LtIf);
}

}  // namespace

// Looks the code up in a fixed table, and leaves `out` untouched when it returns false. The scan
// is linear but runs only while a body is lowered. A float code missing from the table makes
// `lower` refuse the whole body.
bool KeptBody::arithmetic_of(BodyCode::FloatCode code, Code& out) {
    constexpr std::pair<FloatCode, Code> kTable[] = {{FloatCode::LoadConstant, Code::Constant},
                                                     {FloatCode::Move, Code::Move},
                                                     {FloatCode::Negate, Code::Negate},
                                                     {FloatCode::Not, Code::Not},
                                                     {FloatCode::Apply, Code::Apply},
                                                     {FloatCode::SquareRoot, Code::SquareRoot},
                                                     {FloatCode::Add, Code::Add},
                                                     {FloatCode::Sub, Code::Sub},
                                                     {FloatCode::Mul, Code::Mul},
                                                     {FloatCode::Div, Code::Div},
                                                     {FloatCode::And, Code::And},
                                                     {FloatCode::Or, Code::Or},
                                                     {FloatCode::Lt, Code::Lt},
                                                     {FloatCode::Le, Code::Le},
                                                     {FloatCode::Gt, Code::Gt},
                                                     {FloatCode::Ge, Code::Ge},
                                                     {FloatCode::Eq, Code::Eq},
                                                     {FloatCode::Ne, Code::Ne},
                                                     {FloatCode::CaseEqual, Code::CaseEqual},
                                                     {FloatCode::CaseBetween, Code::CaseBetween},
                                                     {FloatCode::AddExact, Code::AddExact},
                                                     {FloatCode::SubExact, Code::SubExact},
                                                     {FloatCode::MulExact, Code::MulExact},
                                                     {FloatCode::Mod, Code::Mod},
                                                     {FloatCode::IntDiv, Code::IntDiv}};
    for (const auto& [from, to] : kTable)
        if (from == code) {
            out = to;
            return true;
        }
    return false;
}

// Defined where KeptBody is a complete type, so code that merely holds the pointer needs no more
// than the deleter's declaration.
void KeptBodyDeleter::operator()(const KeptBody* kept) const noexcept {
    delete kept;
}

// Works in passes: check that every step can be taken, emit operations linked by step index, turn
// those links into operation indices, fuse arithmetic with the store after it, and last turn the
// indices into pointers. The order matters, since fusing moves operations and pointers may be
// taken only once the array is final.
std::unique_ptr<const KeptBody, KeptBodyDeleter> KeptBody::lower(const BodyCode& code) {
    // An IF's tests come in the same order among the float codes, the If codes and the IfGoto
    // codes, each list ending in the test of a truth.
    static_assert(static_cast<int>(FloatCode::CaseBetweenIf) - static_cast<int>(FloatCode::LtIf) ==
                  static_cast<int>(Code::IfCaseBetween) - static_cast<int>(Code::IfLt));
    // Turning an If code into its IfGoto twin below adds a fixed distance, so both lists must keep
    // the same order and length.
    static_assert(static_cast<int>(Code::IfTrue) - static_cast<int>(Code::IfLt) ==
                  static_cast<int>(Code::IfGotoTrue) - static_cast<int>(Code::IfGotoLt));
    const std::vector<Step>& steps = code.steps_;
    const auto count = static_cast<std::uint16_t>(steps.size());
    // The slot masks have 32 bits, hence the limit on slots.
    if (!code.body_ || !(code.plain_ || code.nested_plain_) || count == 0 || count > 64 ||
        code.slots_.size() > 32)
        return nullptr;
    bool loops = false;
    for (std::uint16_t i = 0; i < count; ++i) {
        const Step& step = steps[i];
        // A step that gives way is accepted whatever it holds, because it becomes a single GiveWay
        // operation and its contents are never lowered.
        if (code.gives_way(step)) continue;
        if (step.chained || step.select || step.whole || step.pair || step.calls != 0 ||
            step.values)
            return nullptr;
        if (step.code != StatementCode::Assign && step.code != StatementCode::If &&
            step.code != StatementCode::Label && step.code != StatementCode::Goto)
            return nullptr;
        // A GOTO at step 6 to a label at step 2 goes back and makes the body a loop; one to a
        // label at step 9 does not.
        if (step.code == StatementCode::Goto && step.jump <= i) loops = true;
    }
    if (!loops) return nullptr;

    auto kept = std::make_unique<KeptBody>();
    const std::vector<std::uint32_t> before = assigned_before(steps);
    std::uint32_t numbers = 0;
    std::uint32_t assigned = 0;
    // The extra entry stands for the body's end, so a `cont` equal to `count` maps to the Finish
    // operation like any other step.
    std::vector<std::uint16_t> first(count + 1, 0);
    std::vector<Op>& ops = kept->ops_;
    for (std::uint16_t i = 0; i < count; ++i) {
        const Step& step = steps[i];
        first[i] = static_cast<std::uint16_t>(ops.size());
        Op end;
        end.step = i;
        end.statement = step.statement;
        end.next = step.cont;  // a step's index for now
        if (step.code == StatementCode::Label) {
            end.code = Code::Label;
            ops.push_back(end);
            continue;
        }
        if (code.gives_way(step)) {
            end.code = Code::GiveWay;
            ops.push_back(end);
            continue;
        }
        if (step.code == StatementCode::Goto) {
            end.code = Code::Goto;
            end.jump = step.statement;
            end.label = step.jump;
            end.back = step.jump <= i;
            ops.push_back(end);
            continue;
        }
        // Marks where this statement's operations begin, so that the check further down never
        // retargets an operation of the statement before.
        const std::size_t own = ops.size();
        bool tested = false;
        for (std::size_t k = step.float_first; k < step.float_first + step.float_count; ++k) {
            const BodyCode::FloatOp& op = code.float_ops_[k];
            // Its variables hold Floats: no comparison needs to look out for two Integers.
            if (op.code == FloatCode::Exact) continue;
            if (op.code == FloatCode::LoadSlot) {
                // The slot's place holds its variable for the whole run.
                if (op.target != kSlotsAt + op.a) return nullptr;
                // A load emits no operation: `run_from` fills the place at the start and
                // assignments keep it current. What remains is to note that the slot is needed.
                numbers |= bit(op.a);
                // Some way from the start reaches this read without an assignment, so the variable
                // must already hold a Float when the run begins.
                if ((before[i] & bit(op.a)) == 0) kept->read_early_ |= bit(op.a);
                continue;
            }
            if (op.code == FloatCode::End) break;
            if (step.code == StatementCode::If && op.code >= FloatCode::LtIf &&
                op.code <= FloatCode::CaseBetweenIf) {
                // The comparison becomes the IF's own operation instead of leaving a truth value
                // to test. A test three places after LtIf becomes the code three places after
                // IfLt, which is IfGe.
                end.code =
                    static_cast<Code>(static_cast<std::uint8_t>(Code::IfLt) + test_of(op.code));
                end.a = op.a;
                end.b = op.b;
                end.c = op.key;
                tested = true;
                break;
            }
            Code arithmetic = Code::Move;
            if (!arithmetic_of(op.code, arithmetic)) return nullptr;
            // The key goes into `c`, which only the CaseBetween forms read, as their third
            // operand.
            ops.push_back(Op{arithmetic, op.target, op.a, op.b, op.key});
            ops.back().step = i;
        }
        if (step.code == StatementCode::If) {
            if (!tested) {
                // No comparison closed the condition, so its value is an ordinary number that is
                // tested for truth.
                end.code = Code::IfTrue;
                end.a = step.float_value;
            }
            // These branch targets must agree with `successors`, or the masks of assigned slots
            // would describe other paths than the ones that run.
            end.taken = step.then_count != 0 ? static_cast<std::uint16_t>(i + 1) : step.cont;
            end.next = step.else_count != 0 ? static_cast<std::uint16_t>(i + 1 + step.then_count)
                                            : step.cont;
            // `IF ... THEN GOTO label`: the jump made by the IF's own operation.
            if (step.then_count == 1 && step.else_count == 0 &&
                steps[i + 1].code == StatementCode::Goto) {
                // The GOTO's step still gets its own operation on the next turn of the loop, so a
                // run can also start there.
                const Step& jump = steps[i + 1];
                // IfGe lies three after IfLt, so it becomes IfGotoGe, three after IfGotoLt. `next`
                // keeps the way for a false condition, while `taken` is replaced later by the
                // operation after the label.
                end.code = static_cast<Code>(static_cast<std::uint8_t>(end.code) +
                                             (static_cast<std::uint8_t>(Code::IfGotoLt) -
                                              static_cast<std::uint8_t>(Code::IfLt)));
                end.jump = jump.statement;
                end.label = jump.jump;
                end.back = jump.jump <= i;
            }
            ops.push_back(end);
            continue;
        }
        // An assignment of a variable.
        const std::uint8_t slot = step.target;
        numbers |= bit(slot);
        assigned |= bit(slot);
        end.target = static_cast<std::uint8_t>(kSlotsAt + slot);
        end.a = step.float_value;
        end.code = Code::Set;
        // The arithmetic's last operation puts the value in the variable's place itself (no
        // operation here can give way after writing its target).
        if (ops.size() > own && ops.back().target == step.float_value &&
            step.float_value < kSlotsAt) {
            // For a sum computed into temporary 3 and then stored, the Add now writes the
            // variable's place directly and the store has nothing left to copy. An operand may be
            // the same variable, since the operands are read before the target is written.
            ops.back().target = end.target;
            end.a = end.target;
            end.code = Code::Stored;
        }
        if ((before[i] & bit(slot)) == 0) end.make = true;
        ops.push_back(end);
    }
    // A variable read before this run may have assigned it is there when the run starts (see
    // run), so only the others may be made by an assignment.
    for (Op& op : ops)
        if ((op.code == Code::Set || op.code == Code::Stored) && op.make &&
            (kept->read_early_ & bit(static_cast<std::uint8_t>(op.target - kSlotsAt))) == 0)
            op.code = Code::SetMaking;
    first[count] = static_cast<std::uint16_t>(ops.size());
    Op finish;
    finish.code = Code::Finish;
    ops.push_back(finish);
    // Steps to operations; a jump lands after its label, which it passes.
    for (Op& op : ops) {
        // Arithmetic simply runs on to the next operation in the array and has no links.
        // AddStored, SubStored and MulStored also sort before Set, but none exist until the fusing
        // below.
        if (op.code < Code::Set || op.code == Code::Finish) continue;
        op.next = first[op.next];
        op.taken = first[op.taken];
        // Label sits between the IfGoto codes and Goto in the enumeration, so the range has to
        // leave it out.
        if (op.code >= Code::IfGotoLt && op.code <= Code::Goto && op.code != Code::Label) {
            op.landing = steps[op.label].statement;
            // For a label at step 2 whose `cont` is 3, the jump goes to the first operation of
            // step 3. `label` keeps step 2, which is where a run that leaves at the jump resumes.
            op.taken = first[steps[op.label].cont];
        }
    }
    // An assignment's last + - * that puts its value in place ends the statement itself.
    std::vector<Op> fused;
    // Maps each operation's index before fusing to its index after.
    std::vector<std::uint16_t> moved(ops.size() + 1);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        moved[i] = static_cast<std::uint16_t>(fused.size());
        const Op& op = ops[i];
        if (op.code == Code::Stored && !fused.empty() && fused.back().step == op.step &&
            fused.back().target == op.target &&
            (fused.back().code == Code::Add || fused.back().code == Code::Sub ||
             fused.back().code == Code::Mul)) {
            Op& last = fused.back();
            // Only a plain Stored is fused; a SetMaking stays separate because it may still have
            // to make the variable.
            last.code = last.code == Code::Add   ? Code::AddStored
                        : last.code == Code::Sub ? Code::SubStored
                                                 : Code::MulStored;
            last.statement = op.statement;
            last.next = op.next;
            // The vanished store maps to the operation that absorbed it. With an Add at 5, its
            // Stored at 6 and a Label at 7, and nothing fused earlier, the indices become 5, 5 and
            // 6.
            moved[i] = static_cast<std::uint16_t>(fused.size() - 1);
            continue;
        }
        fused.push_back(op);
    }
    moved[ops.size()] = static_cast<std::uint16_t>(fused.size());
    ops = std::move(fused);
    for (Op& op : ops) {
        if (op.code < Code::AddStored) continue;
        // These pointers go into the vector's own buffer, so `ops_` must not grow, shrink or be
        // replaced from here on.
        op.then = ops.data() + moved[op.next];
        op.on = ops.data() + moved[op.taken];
    }
    // Where a run that starts at a step begins (a nested body's run may start after a step
    // of the tree walker's).
    kept->entries_.resize(count);
    for (std::uint16_t i = 0; i < count; ++i) kept->entries_[i] = moved[first[i]];
    kept->assigned_mask_ = assigned;
    // The masks are spread into lists so that a run visits just the slots it uses; a mask of
    // binary 101 gives slots 0 and 2.
    for (std::uint8_t slot = 0; slot < 32; ++slot) {
        if (numbers & bit(slot)) kept->numbers_.push_back(slot);
        if (assigned & bit(slot)) kept->assigned_.push_back(slot);
    }
    // The returned pointer has a different deleter from the one `make_unique` gives, so ownership
    // is handed over by hand.
    return std::unique_ptr<const KeptBody, KeptBodyDeleter>(kept.release());
}

KeptBody::Outcome KeptBody::run(const BodyCode& code, BodyCode::Frame& frame,
                                BodyCode::Passes& passes, const BodyCode::Step*& step_at) const {
    // The analysis of which variables are assigned before they are read assumes a start at the
    // first step. Only that start may meet variables not made yet; any other checks that all of
    // them hold Floats.
    return step_at == code.steps_.data() ? run_from<true>(code, frame, passes, step_at)
                                         : run_from<false>(code, frame, passes, step_at);
}

template <bool kFromStart>
KeptBody::Outcome KeptBody::run_from(const BodyCode& code, BodyCode::Frame& frame,
                                     BodyCode::Passes& passes,
                                     const BodyCode::Step*& step_at) const {
    double* const v = frame.values;
    const Op* start = ops_.data();
    if constexpr (!kFromStart) {
        // From a later statement: every variable it takes holds a Float already.
        for (const std::uint8_t slot : numbers_)
            if (!frame.read[slot]->is_float()) return Outcome::GivenWay;
        // Step indices and operation indices differ, so the start is looked up. `step_at` must
        // point at a step, not at the body's end, for which there is no entry.
        start += entries_[step_at - code.steps_.data()];
    }
    // Every variable taken into its place: Floats, and variables of the body's own not made
    // yet, which it assigns before it reads them.
    std::uint32_t unmade = 0;
    for (const std::uint8_t slot : numbers_) {
        const Value* held = frame.read[slot];
        if (!held->is_float()) {
            // (A slot the body only reads has no storage to write.)
            if ((assigned_mask_ & bit(slot)) == 0 || frame.write[slot] || (read_early_ & bit(slot)))
                return Outcome::GivenWay;
            // Reached only by a slot that the body assigns, never reads early and has no storage
            // for yet. Its place stays unset until SetMaking fills it. The refusals above happen
            // before `passes`, `frame.last` or `step_at` is touched.
            unmade |= bit(slot);
            continue;
        }
        v[kSlotsAt + slot] = held->as_float();
    }
    // The written-back variables stay Floats: nothing else stores into them meanwhile.
    const auto write_back = [&] {
        // Slots still in `unmade` are skipped, as they have no storage to write to. The mask is
        // captured by reference, so a variable made during the run is included from then on.
        for (const std::uint8_t slot : assigned_)
            if ((unmade & bit(slot)) == 0) frame.write[slot]->overwrite_float(v[kSlotsAt + slot]);
    };
    const Step* const steps = code.steps_.data();
    const auto* const constants = code.constants_.data();
    const auto* const calls = code.calls_.data();
    const Op* op = start;
    // The count and the last statement are kept in locals while the run lasts; `leave` publishes
    // them.
    std::uint64_t counted = passes.counted;
    const ast::Statement* last = frame.last;
    // Leaves room for one more pass over the body before the budget is spent: a budget of 1000 and
    // 20 steps give 980. The subtraction is signed, so a budget of 10 with 12 steps gives -2 and
    // the run leaves at its first jump back.
    const std::int64_t last_start =
        static_cast<std::int64_t>(passes.budget) - static_cast<std::int64_t>(code.steps_.size());
    // Starting from a count of 0 with `last_start` at 980, the first look comes at a backward jump
    // once the count is above 256.
    std::int64_t watch =
        std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
    Interpreter& interpreter = *passes.interpreter;
    const UnusualFlag& unusual = interpreter.shared().unusual;
    const std::atomic<bool>& pause = interpreter.shared().pause;
    bool truth;
    // Every exit once the run has started goes through here. It does not write the variables back,
    // so each caller must have done that first.
    const auto leave = [&](Outcome outcome, const Step* at) {
        passes.counted = counted;
        frame.last = last;
        step_at = at;
        return outcome;
    };

    // Label addresses, indexed by Code, so the entries must stand in exactly the order of the
    // enumeration. This relies on the computed goto extension of GCC and Clang.
    static constexpr const void* kCode[] = {&&constant,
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
                                            &&lt,
                                            &&le,
                                            &&gt,
                                            &&ge,
                                            &&eq,
                                            &&ne,
                                            &&case_equal,
                                            &&case_between,
                                            &&add_exact,
                                            &&sub_exact,
                                            &&mul_exact,
                                            &&modulo,
                                            &&whole_quotient,
                                            &&add_stored,
                                            &&sub_stored,
                                            &&mul_stored,
                                            &&set,
                                            &&stored,
                                            &&set_making,
                                            &&if_lt,
                                            &&if_le,
                                            &&if_gt,
                                            &&if_ge,
                                            &&if_eq,
                                            &&if_ne,
                                            &&if_case_equal,
                                            &&if_case_between,
                                            &&if_true,
                                            &&jump_lt,
                                            &&jump_le,
                                            &&jump_gt,
                                            &&jump_ge,
                                            &&jump_eq,
                                            &&jump_ne,
                                            &&jump_case_equal,
                                            &&jump_case_between,
                                            &&jump_true,
                                            &&label,
                                            &&go,
                                            &&give_way,
                                            &&finish};
    // Checks the number of entries, not their order; a new Code needs its label at the matching
    // position.
    static_assert(std::size(kCode) == static_cast<std::size_t>(Code::Finish) + 1);
// Goes to the neighbouring operation, which is right only inside a statement's arithmetic. The end
// of a statement has to follow its links with VELTO_GO.
#define VELTO_NEXT goto* kCode[static_cast<std::size_t>((++op)->code)]
// Expands to two statements, so it needs braces when it stands under an `if`.
#define VELTO_GO(to) \
    op = (to);       \
    goto* kCode[static_cast<std::size_t>(op->code)]
    goto* kCode[static_cast<std::size_t>(op->code)];
constant:
    v[op->target] = constants[op->a].f;
    VELTO_NEXT;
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
    // For Apply, `a` is the index of the call and `b` the place of its operand; SquareRoot
    // likewise takes its operand from `b`.
    v[op->target] = calls[op->a].function(v[op->b]);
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
div:
    // A zero divisor is reported by the general way, from this statement's start.
    if (!ops::div_defined(v[op->b])) [[unlikely]]
        goto give_way;
    v[op->target] = ops::div(v[op->a], v[op->b]);
    VELTO_NEXT;
logical_and:
    // Both operands were computed by earlier operations, so nothing is skipped when the first one
    // already settles the answer.
    v[op->target] = ops::as_double(ops::both(ops::truthy(v[op->a]), ops::truthy(v[op->b])));
    VELTO_NEXT;
logical_or:
    v[op->target] = ops::as_double(ops::either(ops::truthy(v[op->a]), ops::truthy(v[op->b])));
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
    v[op->target] = ops::as_double(ops::case_between(v[op->a], v[op->b], v[op->c]));
    VELTO_NEXT;
    // An operation that gives way writes nothing: its target may be a variable's place.
add_exact : {
    const double x = v[op->a];
    const double y = v[op->b];
    // Held in a local until the check passes. For an assignment that adds 1 to its own variable,
    // `target` is that variable's place; writing an inexact sum there would let `give_way` store
    // it, and the plain run would then add 1 a second time.
    const double result = ops::add(x, y);
    if (!exact(x, y, result)) [[unlikely]]
        goto give_way;
    v[op->target] = result;
    VELTO_NEXT;
}
sub_exact : {
    const double x = v[op->a];
    const double y = v[op->b];
    const double result = ops::sub(x, y);
    if (!exact(x, y, result)) [[unlikely]]
        goto give_way;
    v[op->target] = result;
    VELTO_NEXT;
}
mul_exact : {
    const double x = v[op->a];
    const double y = v[op->b];
    const double result = ops::mul(x, y);
    if (!exact(x, y, result)) [[unlikely]]
        goto give_way;
    v[op->target] = result;
    VELTO_NEXT;
}
modulo:
whole_quotient : {
    // A zero divisor or an operand past 2^53: the general way, from this statement's start.
    double result;
    // Mod and IntDiv share this code, and the operation's own code tells the kernel which of the
    // two is wanted.
    if (!ops::whole_division(op->code == Code::Mod, v[op->a], v[op->b], result)) [[unlikely]]
        goto give_way;
    v[op->target] = result;
    VELTO_NEXT;
}
add_stored:
    v[op->target] = ops::add(v[op->a], v[op->b]);
    // The target is already the variable's place, so all that is left is to count the statement
    // and follow its link.
    goto stored;
sub_stored:
    v[op->target] = ops::sub(v[op->a], v[op->b]);
    goto stored;
mul_stored:
    v[op->target] = ops::mul(v[op->a], v[op->b]);
    goto stored;
give_way:
    // The statement has not been counted and none of its variables has changed, so the plain run
    // can take it again from its beginning. A GiveWay operation arrives here directly, and a
    // failed division or exactness check by a jump.
    write_back();
    return leave(Outcome::GivenWay, steps + op->step);
set:
    v[op->target] = v[op->a];
stored:
    // Counted only when the statement is complete; one that gives way is left for the plain run to
    // count.
    ++counted;
    last = op->statement;
    VELTO_GO(op->then);
set_making : {
    const std::uint8_t slot = static_cast<std::uint8_t>(op->target - kSlotsAt);
    // When the arithmetic has already written the place, `a` equals `target` and this copies the
    // number onto itself.
    v[op->target] = v[op->a];
    if (unmade & bit(slot)) [[unlikely]] {
        // Made as the plain run makes it, with every variable written back first: making
        // one may move the others' storage.
        write_back();
        // If the variable cannot be made, the run leaves at this same step without counting it.
        if (!code.make_variable(steps[op->step], frame, v[op->target], interpreter))
            return leave(Outcome::Left, steps + op->step);
        // From here on `write_back` includes the slot.
        unmade &= ~bit(slot);
        // The assignment itself is done, so it is counted and the rest goes on from the step after
        // it. The other variables were written back just above and the new one was made from its
        // value, so nothing is left to store.
        if (frame.stale) [[unlikely]] {
            ++counted;
            last = op->statement;
            return leave(Outcome::Left, steps + steps[op->step].cont);
        }
    }
    goto stored;
}
if_lt:
    truth = ops::lt(v[op->a], v[op->b]);
    goto decide;
if_le:
    truth = ops::le(v[op->a], v[op->b]);
    goto decide;
if_gt:
    truth = ops::gt(v[op->a], v[op->b]);
    goto decide;
if_ge:
    truth = ops::ge(v[op->a], v[op->b]);
    goto decide;
if_eq:
    truth = ops::eq(v[op->a], v[op->b]);
    goto decide;
if_ne:
    truth = ops::ne(v[op->a], v[op->b]);
    goto decide;
if_case_equal:
    truth = ops::case_equal(v[op->a], v[op->b]);
    goto decide;
if_case_between:
    truth = ops::case_between(v[op->a], v[op->b], v[op->c]);
    goto decide;
if_true:
    truth = ops::truthy(v[op->a]);
decide:
    ++counted;
    last = op->statement;
    // `on` is the way for a true condition and `then` the way for a false one.
    VELTO_GO(truth ? op->on : op->then);
jump_lt:
    truth = ops::lt(v[op->a], v[op->b]);
    goto jump_if;
jump_le:
    truth = ops::le(v[op->a], v[op->b]);
    goto jump_if;
jump_gt:
    truth = ops::gt(v[op->a], v[op->b]);
    goto jump_if;
jump_ge:
    truth = ops::ge(v[op->a], v[op->b]);
    goto jump_if;
jump_eq:
    truth = ops::eq(v[op->a], v[op->b]);
    goto jump_if;
jump_ne:
    truth = ops::ne(v[op->a], v[op->b]);
    goto jump_if;
jump_case_equal:
    truth = ops::case_equal(v[op->a], v[op->b]);
    goto jump_if;
jump_case_between:
    truth = ops::case_between(v[op->a], v[op->b], v[op->c]);
    goto jump_if;
jump_true:
    truth = ops::truthy(v[op->a]);
jump_if:
    ++counted;  // the IF
    if (!truth) {
        // When the jump is not taken, the IF is the last statement run. When it is, control falls
        // into `go`, and the count rises by three in all: the IF, the GOTO and the label.
        last = op->statement;
        VELTO_GO(op->then);
    }
go:
    // The GOTO, and the label it lands on, counted; going back to an earlier label is where
    // the stop, the pause, the turn and the budget are looked at every so many statements.
    ++counted;
    last = op->jump;
    if (op->back && static_cast<std::int64_t>(counted) > watch) [[unlikely]] {
        // Needed before the flags are read, since the run may leave right after. If it goes on
        // instead, the places are still current and nothing has to be loaded again.
        write_back();
        if (static_cast<std::int64_t>(counted) > last_start ||
            unusual.load(std::memory_order_acquire) || pause.load(std::memory_order_relaxed))
            return leave(Outcome::Left, steps + op->label);
        // After a look at 257 the next one is due above 513, but never later than `last_start`.
        watch = std::min(static_cast<std::int64_t>(counted) + kWatchStatements, last_start);
    }
    // The jump goes past the label's own operation, so the label is counted here. A run that left
    // just above has not counted it, and resumes at the label's step.
    ++counted;
    last = op->landing;
    VELTO_GO(op->on);
label:
    // Reached when the statements before it run on into the label, or when a run starts at it; a
    // jump made here skips this operation.
    ++counted;
    last = op->statement;
    VELTO_GO(op->then);
finish:
    // The end is not a statement, so nothing is counted, and `step_at` is left one past the last
    // step.
    write_back();
    return leave(Outcome::Ended, steps + code.steps_.size());
#undef VELTO_NEXT
#undef VELTO_GO
}

}  // namespace velto::core
