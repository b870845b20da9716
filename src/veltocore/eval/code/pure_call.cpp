// A routine of IFs and RETURNs over its parameters alone (a clamp, a sign, a maximum), run from
// loop code without a scope: nothing but its parameters and constants is read, nothing is called
// and nothing is written, so while nothing can look at the call (no debugger, trace, pause or
// second context: the caller's loop makes sure) the call has no effect but its value and its
// statements, which the caller counts. What the double stream cannot give (a zero divisor, the
// end without RETURN) gives way before anything has happened, and the caller's statement runs
// the general way.
#include "veltocore/eval/code/frame_code.hpp"

#include "veltocore/eval/ops/kernels.hpp"

namespace velto::core {

void FrameCode::find_purity() {
    pure_ = false;
    if (fast_.empty() || !one_file_) return;
    bool returns = false;
    for (std::size_t i = 0; i < fast_.size(); ++i) {
        const FastInstruction& at = fast_[i];
        switch (at.code) {
            case Fast::Statement:
            case Fast::Move:
            case Fast::Add:
            case Fast::Sub:
            case Fast::Mul:
            case Fast::Div:
            case Fast::AddK:
            case Fast::SubK:
            case Fast::MulK:
            case Fast::DivK:
            case Fast::End:
                break;
            case Fast::Return:
                returns = true;
                break;
            case Fast::JumpUnless:
            case Fast::TestEq:
            case Fast::TestNe:
            case Fast::TestLt:
            case Fast::TestLe:
            case Fast::TestGt:
            case Fast::TestGe:
            case Fast::TestEqK:
            case Fast::TestNeK:
            case Fast::TestLtK:
            case Fast::TestLeK:
            case Fast::TestGtK:
            case Fast::TestGeK:
            case Fast::Jump:
                // Forward only, so that each statement runs at most once.
                if (at.jump <= i || at.jump > fast_.size()) return;
                break;
            case Fast::Other:
                // A negation has no form of its own over doubles: run_pure makes it, of a
                // parameter, a register or a constant in its slot.
                if (instructions_[i].code != Code::Negate ||
                    (instructions_[i].a.source == Source::Constant && fast_constants_.empty()))
                    return;
                break;
            default:
                return;  // a call, a name read the general way, a tree, a statement elsewhere
        }
    }
    pure_ = returns;
}

bool FrameCode::run_pure(const double* arguments, double& result,
                         std::uint32_t& ran) const noexcept {
    double slots[kMaxFastSlots];
    for (std::size_t i = 0; i < parameters_; ++i) slots[i] = arguments[i];
    for (std::size_t i = 0; i < constant_slots_; ++i) slots[parameters_ + i] = fast_constants_[i];
    const FastInstruction* const code = fast_.data();
    const FastInstruction* at = code;
    std::uint32_t statements = 0;
    for (;;) {
        switch (at->code) {
            case Fast::Statement:
                ++statements;
                break;
            case Fast::JumpUnless:
                if (!ops::truthy(slots[at->a])) {
                    at = code + at->jump;
                    continue;
                }
                break;
#define VELTO_PURE_TEST(name, holds) \
    case Fast::name:                 \
        if (!(holds)) {              \
            at = code + at->jump;    \
            continue;                \
        }                            \
        break;
                VELTO_PURE_TEST(TestEq, slots[at->a] == slots[at->b])
                VELTO_PURE_TEST(TestNe, slots[at->a] != slots[at->b])
                VELTO_PURE_TEST(TestLt, slots[at->a] < slots[at->b])
                VELTO_PURE_TEST(TestLe, slots[at->a] <= slots[at->b])
                VELTO_PURE_TEST(TestGt, slots[at->a] > slots[at->b])
                VELTO_PURE_TEST(TestGe, slots[at->a] >= slots[at->b])
                VELTO_PURE_TEST(TestEqK, slots[at->a] == at->k)
                VELTO_PURE_TEST(TestNeK, slots[at->a] != at->k)
                VELTO_PURE_TEST(TestLtK, slots[at->a] < at->k)
                VELTO_PURE_TEST(TestLeK, slots[at->a] <= at->k)
                VELTO_PURE_TEST(TestGtK, slots[at->a] > at->k)
                VELTO_PURE_TEST(TestGeK, slots[at->a] >= at->k)
#undef VELTO_PURE_TEST
            case Fast::Jump:
                at = code + at->jump;
                continue;
            case Fast::Return:
                result = slots[at->a];
                ran = statements;
                return true;
            case Fast::Move:
                slots[at->target] = slots[at->a];
                break;
            case Fast::Add:
                slots[at->target] = ops::add(slots[at->a], slots[at->b]);
                break;
            case Fast::Sub:
                slots[at->target] = ops::sub(slots[at->a], slots[at->b]);
                break;
            case Fast::Mul:
                slots[at->target] = ops::mul(slots[at->a], slots[at->b]);
                break;
            case Fast::AddK:
                slots[at->target] = ops::add(slots[at->a], at->k);
                break;
            case Fast::SubK:
                slots[at->target] = ops::sub(slots[at->a], at->k);
                break;
            case Fast::MulK:
                slots[at->target] = ops::mul(slots[at->a], at->k);
                break;
            case Fast::Div:
                if (!ops::div_defined(slots[at->b])) return false;
                slots[at->target] = ops::div(slots[at->a], slots[at->b]);
                break;
            case Fast::DivK:
                if (!ops::div_defined(at->k)) return false;
                slots[at->target] = ops::div(slots[at->a], at->k);
                break;
            case Fast::Other:
                slots[at->target] = ops::neg(slots[at->a]);  // a negation (find_purity)
                break;
            default:
                // The end without a RETURN yields the routine's implicit result.
                return false;
        }
        ++at;
    }
}

}  // namespace velto::core
