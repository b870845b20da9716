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
    pure_statements_ = 0;
    if (fast_.empty() || !one_file_) return;
    bool returns = false;
    for (std::size_t i = 0; i < fast_.size(); ++i) {
        const FastInstruction& at = fast_[i];
        switch (at.code) {
            case Fast::Statement:
                ++pure_statements_;
                break;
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
            case Fast::ReturnK:
                returns = true;
                break;
            case Fast::CaseEq:
            case Fast::CaseNe:
            case Fast::CaseLt:
            case Fast::CaseLe:
            case Fast::CaseGt:
            case Fast::CaseGe:
            case Fast::CaseRange:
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
            case Fast::Negate:
                // Of a parameter, a register or a constant in its slot.
                if (instructions_[i].a.source == Source::Constant && fast_constants_.empty())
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
    // Threaded, as the stream's own runner: each instruction jumps straight to the next one's
    // code. Only the codes find_purity lets through are reached; the others fail the run.
    static const void* const kLabels[] = {
#define VELTO_PURE_LABEL(name) &&pure_##name,
        VELTO_FRAME_FAST_CODES(VELTO_PURE_LABEL)
#undef VELTO_PURE_LABEL
    };
#define VELTO_NEXT goto* kLabels[static_cast<std::size_t>(at->code)]
#define VELTO_TEST(name, holds)                            \
    pure_##name : at = (holds) ? at + 1 : code + at->jump; \
    VELTO_NEXT;
#define VELTO_ARITHMETIC(name, value)          \
    pure_##name : slots[at->target] = (value); \
    ++at;                                      \
    VELTO_NEXT;
    VELTO_NEXT;
pure_Statement:
    ++statements;
    ++at;
    VELTO_NEXT;
pure_JumpUnless:
    at = ops::truthy(slots[at->a]) ? at + 1 : code + at->jump;
    VELTO_NEXT;
    VELTO_FRAME_FAST_TESTS(VELTO_TEST)
#define VELTO_CASE(name, holds)                                                      \
    pure_##name : at = (holds) == (at->site == kOnMatch) ? code + at->jump : at + 1; \
    VELTO_NEXT;
    VELTO_FRAME_FAST_CASES(VELTO_CASE)
#undef VELTO_CASE
pure_Jump:
    at = code + at->jump;
    VELTO_NEXT;
pure_Return:
    result = slots[at->a];
    ran = statements;
    return true;
pure_ReturnK:
    result = at->k;
    ran = statements;
    return true;
pure_Move:
    slots[at->target] = slots[at->a];
    ++at;
    VELTO_NEXT;
    VELTO_FRAME_FAST_ARITHMETIC(VELTO_ARITHMETIC)
pure_Div:
    if (!ops::div_defined(slots[at->b])) return false;
    slots[at->target] = ops::div(slots[at->a], slots[at->b]);
    ++at;
    VELTO_NEXT;
pure_DivK:
    if (!ops::div_defined(at->k)) return false;
    slots[at->target] = ops::div(slots[at->a], at->k);
    ++at;
    VELTO_NEXT;
pure_Negate:
    slots[at->target] = ops::neg(slots[at->a]);
    ++at;
    VELTO_NEXT;
pure_End:  // the end without a RETURN yields the routine's implicit result
pure_StatementFiles:
pure_Find:
pure_Call:
    return false;
    // (Only typed forms have these.)
pure_Other:
pure_AddWhole:
pure_SubWhole:
pure_MulWhole:
pure_ModWhole:
pure_IntDivWhole:
    return false;
#undef VELTO_ARITHMETIC
#undef VELTO_TEST
#undef VELTO_NEXT
}

}  // namespace velto::core
