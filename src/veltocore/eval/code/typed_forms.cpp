// The typed forms of a body's stream over doubles: the same stream for a run given Integers in
// some of its parameters (a MOD's or INT's result, a LEN), with each slot's kind followed from
// the parameters on, so that the run stays in doubles where the stream over numbers would
// compute the same Integers, rather than going on over numbers from its first instruction.
#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/eval/code/walker_entry.hpp"

namespace velto::core {

void FrameCode::make_typed_forms(Interpreter& interpreter) {
    typed_.clear();
    if (fast_.empty() || parameters_ == 0 || parameters_ > kMaxTypedParameters) return;
    using Op = ast::BinaryOp;
    // What a call gives as the stream over numbers computes it now: an Integer from a rounding
    // builtin (INT, FIX ...) and from ABS of an Integer, else taken as a Float (a FUNCTION's
    // result; where it is an Integer after all, the run goes on over numbers there).
    const auto gives_whole = [&](const Site& site, bool whole_argument) {
        const Callable* routine = lookup_routine(*site.name, interpreter);
        if (!routine || !routine->is_builtin || site.args.size() != 1) return false;
        return routine->number_function.rounding ||
               (routine->number_function.absolute && whole_argument);
    };
    typed_.resize((std::size_t{1} << parameters_) - 1);
    for (std::size_t form = 0; form < typed_.size(); ++form) {
        const auto parameters = static_cast<std::uint32_t>(form + 1);
        TypedForm& typed = typed_[form];
        typed.code = fast_;
        typed.whole_registers.resize(fast_.size());
        std::uint32_t registers = 0;  // the registers that hold Integers, by bit
        const auto whole = [&](Operand operand) {
            if (operand.source == Source::Parameter) return (parameters >> operand.index & 1) != 0;
            if (operand.source == Source::Register) return (registers >> operand.index & 1) != 0;
            return false;  // constants are Floats
        };
        const auto set = [&](std::uint8_t index, bool integer) {
            registers = integer ? registers | (1u << index) : registers & ~(1u << index);
        };
        for (std::size_t i = 0; i < instructions_.size(); ++i) {
            const Instruction& from = instructions_[i];
            FastInstruction& to = typed.code[i];
            typed.whole_registers[i] = static_cast<std::uint8_t>(registers);
            switch (from.code) {
                case Code::Move:
                case Code::Negate:
                    set(from.target, whole(from.a));
                    break;
                case Code::Combine: {
                    const bool left = whole(from.a);
                    const bool right = whole(from.b);
                    to.kinds = static_cast<std::uint8_t>((left ? kLeftWhole : 0) |
                                                         (right ? kRightWhole : 0));
                    bool integer = false;
                    if (left && right &&
                        (from.op == Op::Add || from.op == Op::Sub || from.op == Op::Mul)) {
                        to.code = from.op == Op::Add   ? Fast::AddWhole
                                  : from.op == Op::Sub ? Fast::SubWhole
                                                       : Fast::MulWhole;
                        integer = true;
                    } else if (from.op == Op::Mod || from.op == Op::IntDiv) {
                        to.code = from.op == Op::Mod ? Fast::ModWhole : Fast::IntDivWhole;
                        integer = true;
                    } else if (to.code == Fast::Other) {
                        // A comparison's or a logic operator's Integer: over numbers from here.
                        integer = true;
                    }
                    set(from.target, integer);
                    break;
                }
                case Code::Call: {
                    const Site& site = sites_[from.site];
                    std::uint32_t arguments = 0;
                    for (std::size_t k = 0; k < site.args.size(); ++k)
                        if (registers >> (site.first + k) & 1) arguments |= 1u << k;
                    if (arguments >= kResultWhole) {
                        to.code = Fast::Other;  // more arguments than the bits can tell
                        break;
                    }
                    const bool integer = gives_whole(site, (arguments & 1) != 0);
                    to.kinds = static_cast<std::uint8_t>(arguments | (integer ? kResultWhole : 0));
                    set(from.target, integer);
                    break;
                }
                case Code::Return:
                    if (whole(from.a)) to.kinds = kLeftWhole;
                    break;
                case Code::Not:
                case Code::Load:
                case Code::Tree:
                case Code::CallText:
                    set(from.target, false);  // over numbers from here
                    break;
                default:
                    break;
            }
        }
    }
}

}  // namespace velto::core
