// The float forms of steps: their operations in doubles, and where they may keep Integers.
#include "veltocore/eval/code/body_code_detail.hpp"

#include <algorithm>
#include <utility>

namespace velto::core {

namespace {

// The binary operators of the float form, as data.
constexpr std::pair<ast::BinaryOp, BodyCode::FloatCode> kFloatOperators[] = {
    {ast::BinaryOp::Add, BodyCode::FloatCode::Add},
    {ast::BinaryOp::Sub, BodyCode::FloatCode::Sub},
    {ast::BinaryOp::Mul, BodyCode::FloatCode::Mul},
    {ast::BinaryOp::Div, BodyCode::FloatCode::Div},
    {ast::BinaryOp::And, BodyCode::FloatCode::And},
    {ast::BinaryOp::Or, BodyCode::FloatCode::Or},
    {ast::BinaryOp::Mod, BodyCode::FloatCode::Mod},
    {ast::BinaryOp::IntDiv, BodyCode::FloatCode::IntDiv},
    {ast::BinaryOp::Lt, BodyCode::FloatCode::Lt},
    {ast::BinaryOp::Le, BodyCode::FloatCode::Le},
    {ast::BinaryOp::Gt, BodyCode::FloatCode::Gt},
    {ast::BinaryOp::Ge, BodyCode::FloatCode::Ge},
    {ast::BinaryOp::Eq, BodyCode::FloatCode::Eq},
    {ast::BinaryOp::Ne, BodyCode::FloatCode::Ne},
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

// The check before a comparison that its doubles compare as the Integers they may be do.
BodyCode::FloatOp exact_check(const BodyCode::FloatOp& comparison) {
    return BodyCode::FloatOp{BodyCode::FloatCode::Exact, 0, comparison.a, comparison.b, 0};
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
    // Per operation: whether what it gives may hold an Integer's double (a place written
    // again later holds another value there).
    std::vector<bool> gives_maybe(body.size());
    // Per CallFrame of a nested form: the arguments that are whole numbers, given as Integers.
    std::vector<std::uint32_t> integers(body.size());
    // ABS keeps its operand's kind, and on the exact double of an Integer gives the exact
    // double of that Integer's ABS: it may take a `\`, MOD or rounding's Integer, or + - * of
    // Integers checked to stay below 2^53 (not a read, whose Integer may be past 2^53, or the
    // most negative one, which ABS leaves negative).
    const auto is_abs = [&](const FloatOp& op) {
        return op.code == FloatCode::Apply && code.calls_[op.a].function == absolute_function();
    };
    const auto exact_operand = [&](std::size_t j) {
        const std::uint8_t place = body[j].b;
        if (place >= kMaxRegisters) return false;
        for (std::size_t k = j; k-- > 0;) {
            const FloatCode made = body[k].code;
            if (body[k].target != place) continue;
            return is_exactable(made) || made == FloatCode::Mod || made == FloatCode::IntDiv ||
                   made == FloatCode::Round || made == FloatCode::Measure ||
                   made == FloatCode::MeasureCell;
        }
        return false;
    };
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
            } else if (op.code == FloatCode::Mod || op.code == FloatCode::IntDiv ||
                       op.code == FloatCode::Round || op.code == FloatCode::Measure ||
                       op.code == FloatCode::MeasureCell) {
                m = w = true;
            } else if (is_comparison(op.code)) {
                taken[j] = {maybe[op.a], maybe[op.b], whole[op.a], whole[op.b]};
            } else if (op.code == FloatCode::Move || op.code == FloatCode::Negate) {
                taken[j] = {maybe[op.a], false, whole[op.a], false};
                m = maybe[op.a];
                w = whole[op.a];
            } else if (op.code == FloatCode::CallFrame &&
                       (nested_argument(op.a) || integer_result_call(op.a))) {
                // A nested form's result may be an Integer, taken as a read's is; so may that
                // of slot code that makes Integers (whose arguments are Floats).
                m = all_reads || op.number;
                integers[j] = 0;
                if (nested_argument(op.a))
                    for (std::size_t i = 0; i < op.key; ++i)
                        if (whole[op.b + i]) integers[j] |= std::uint32_t{1} << i;
            } else if (is_abs(op)) {
                taken[j] = {maybe[op.b], false, whole[op.b], false};
                m = maybe[op.b];
                w = whole[op.b];
            }
            maybe[op.target] = m;
            whole[op.target] = w;
            gives_maybe[j] = m;
        }
    };
    forward(true);
    give_integers(body, integers);
    // Backward: the places that must hold Floats. A copy and a negation keep their operand's
    // kind, a builtin takes Floats, and a value that is kept (stored or returned) is the kind
    // it is; of two operands of + - * that may both hold Integers (whose result would be an
    // Integer), one is made to hold a Float.
    std::array<bool, kFloatValues> need{};
    // The places an argument takes that goes to a parameter the pure callee only compares: a
    // `\`, MOD or rounding's Integer may stay its exact double there, a read is a Float (an
    // Integer past 2^53 compared would not be its double).
    std::array<bool, kFloatValues> compared{};
    bool fails = false;
    if (step.code != StatementCode::If && !step.whole) need[step.float_value] = true;
    // Whether the place, as the operation `j` takes it, holds what the step stores into: its
    // variable, or its very cell (`X(I) = X(I) + V(I)`). Such a value keeps the kind the step's
    // store gives it, a Float from pass to pass, so it is the operand to be held a Float.
    const auto reads_target = [&](std::size_t j, std::uint8_t place) {
        if (step.code == StatementCode::Assign) return place == kFloatSlotsAt + step.target;
        if (step.code != StatementCode::StoreCell || place >= kMaxRegisters) return false;
        for (std::size_t k = j; k-- > 0;) {
            const FloatOp& made = body[k];
            if (made.target != place) continue;
            if (step.pair)
                return made.code == FloatCode::Cell2 && made.a == step.target &&
                       made.b == step.float_cell && made.key == step.float_cell2;
            return made.code == FloatCode::Cell && made.a == step.target &&
                   made.b == step.float_cell;
        }
        return false;
    };
    for (std::size_t j = body.size(); j-- > 0;) {
        FloatOp& op = body[j];
        const bool whole_producer = op.code == FloatCode::Mod || op.code == FloatCode::IntDiv ||
                                    op.code == FloatCode::Round || is_comparison(op.code);
        const bool needed = need[op.target] || (compared[op.target] && !whole_producer);
        need[op.target] = false;  // an earlier value of the register is another one
        compared[op.target] = false;
        if (is_float_read(op.code)) {
            op.number = !needed;
        } else if (is_exactable(op.code)) {
            const Taken& t = taken[j];
            if (needed && t.maybe_a && t.maybe_b) {
                // A variable that an earlier statement of the body sets to a `\` or MOD holds
                // an Integer: the other operand is the Float then.
                if (!t.whole_a && holds_whole(op.b))
                    need[op.a] = true;
                else if (!t.whole_a && !holds_whole(op.a) && reads_target(j, op.a))
                    need[op.a] = true;
                else if (!t.whole_b)
                    need[op.b] = true;
                else if (!t.whole_a)
                    need[op.a] = true;
                else
                    fails = true;
            }
        } else if (is_comparison(op.code)) {
            // Two reads past 2^53 may have the same double: a comparison of two that may hold
            // Integers looks at that as it runs (exact_check below).
        } else if (op.code == FloatCode::Negate && taken[j].whole_a) {
            // The kept value of its step (see floats_only): the Integer it is.
            if (needed) fails = true;
        } else if (op.code == FloatCode::Move || op.code == FloatCode::Negate) {
            need[op.a] = true;
        } else if (is_abs(op)) {
            if (needed || !exact_operand(j)) need[op.b] = true;
        } else if (op.code == FloatCode::Apply || op.code == FloatCode::SquareRoot) {
            need[op.b] = true;
        } else if (op.code == FloatCode::Round) {
            need[op.b] = true;
            if (needed) fails = true;
        } else if (op.code == FloatCode::Mod || op.code == FloatCode::IntDiv ||
                   op.code == FloatCode::Measure || op.code == FloatCode::MeasureCell) {
            if (needed) fails = true;
        } else if (op.code == FloatCode::CallFrame) {
            if (nested_argument(op.a) || integer_result_call(op.a)) op.number = !needed;
            // Parameters are bound as they are given, but for one the callee only compares.
            for (std::size_t i = 0; i < op.key; ++i)
                if ((integers[j] >> i & 1) == 0)
                    (compared_argument(op.a, i) ? compared : need)[op.b + i] = true;
        }
    }
    for (FloatOp& load : loads)
        if (load.code == FloatCode::LoadSlot)
            load.number = !need[load.target] && !compared[load.target];
    // Forward again with what was allowed: + - * of two operands that may hold Integers check
    // that their result stays exact; anything still taking an Integer where it must not gives
    // every read back to Floats.
    forward(false);
    std::array<bool, kFloatValues> maybe_now{};
    for (const FloatOp& load : loads)
        if (load.code == FloatCode::LoadSlot) maybe_now[load.target] = load.number;
    for (std::size_t j = 0; j < body.size() && !fails; ++j) {
        const FloatOp& op = body[j];
        if ((op.code == FloatCode::Move || op.code == FloatCode::Negate) && taken[j].maybe_a &&
            !(op.code == FloatCode::Negate && taken[j].whole_a))
            fails = true;
        if ((op.code == FloatCode::Apply || op.code == FloatCode::SquareRoot ||
             op.code == FloatCode::Round) &&
            maybe_now[op.b] && !(is_abs(op) && exact_operand(j)))
            fails = true;
        if (op.code == FloatCode::CallFrame)
            for (std::size_t i = 0; i < op.key; ++i)
                fails = fails || (maybe_now[op.b + i] && !compared_argument(op.a, i) &&
                                  (integers[j] >> i & 1) == 0);
        maybe_now[op.target] = gives_maybe[j];
    }
    // (maybe[] now holds the values at the end of the form, the kept value's among them.)
    if (step.code != StatementCode::If && !step.whole && maybe[step.float_value]) fails = true;
    const auto make_exact = [](FloatOp& op) {
        op.code = op.code == FloatCode::Add   ? FloatCode::AddExact
                  : op.code == FloatCode::Sub ? FloatCode::SubExact
                                              : FloatCode::MulExact;
    };
    if (fails) {
        for (FloatOp& load : loads) load.number = false;
        for (FloatOp& op : body) op.number = false;
        // + - * of two whole numbers still check that they stay exact.
        for (std::size_t j = 0; j < body.size(); ++j)
            if (is_exactable(body[j].code) && taken[j].whole_a && taken[j].whole_b)
                make_exact(body[j]);
        return;
    }
    // + - * of two that may hold Integers check that their operands and result are exact; so
    // does a comparison of two that may, unless both are surely exact Integers.
    std::vector<FloatOp> checked;
    checked.reserve(body.size());
    for (std::size_t j = 0; j < body.size(); ++j) {
        FloatOp& op = body[j];
        const Taken& t = taken[j];
        if (is_exactable(op.code) && t.maybe_a && t.maybe_b) make_exact(op);
        if (is_comparison(op.code) && t.maybe_a && t.maybe_b && !(t.whole_a && t.whole_b))
            checked.push_back(exact_check(op));
        checked.push_back(op);
    }
    body = std::move(checked);
    // The stand-ins of the nested calls whose Integer results are taken give them.
    for (const FloatOp& op : body) {
        if (op.code != FloatCode::CallFrame || !op.number || !nested_argument(op.a)) continue;
        CallSite& site = code.calls_[op.a];
        if (site.slots && site.slots->nested())
            site.slots = site.slots->nested()->for_loop_call(site.slots->integers() |
                                                             FrameCode::kIntegerResult);
    }
}

namespace {

// A two-index cell whose index is a + or - just made for it (`G(X - 1, Y)`) takes the sum or
// difference in place: the pair becomes a shifted Cell2 and a Shift describing the operation,
// which the Cell2 steps over. Only where the + or - gives nothing else: its register is the
// cell's, and is not the other index.
void fuse_shifted_cells(std::vector<BodyCode::FloatOp>& body) {
    using Code = BodyCode::FloatCode;
    for (std::size_t j = 1; j < body.size(); ++j) {
        BodyCode::FloatOp& made = body[j - 1];
        BodyCode::FloatOp& cell = body[j];
        if (cell.code != Code::Cell2 || (made.code != Code::Add && made.code != Code::Sub) ||
            made.target != cell.target || (cell.b == made.target) == (cell.key == made.target))
            continue;
        const bool down = made.code == Code::Sub;
        const BodyCode::FloatOp shift{Code::Shift, made.target, made.a, made.b, 0};
        made = cell;
        if (cell.b == shift.target)
            made.code = down ? Code::Cell2FirstDown : Code::Cell2FirstUp;
        else
            made.code = down ? Code::Cell2SecondDown : Code::Cell2SecondUp;
        cell = shift;
    }
}

}  // namespace

namespace {

// Whether the operation takes the value at `place` (by its code, which says which of its
// fields are places).
bool takes_place(const BodyCode::FloatOp& op, std::uint8_t place) {
    using Code = BodyCode::FloatCode;
    switch (op.code) {
        case Code::LoadSlot:
        case Code::LoadConstant:
        case Code::Member:
        case Code::Measure:
            return false;
        case Code::Cell:
        case Code::CellMember:
        case Code::MeasureCell:
        case Code::Apply:
        case Code::SquareRoot:
        case Code::Round:
            return op.b == place;
        case Code::Cell2:
        case Code::Cell2FirstUp:
        case Code::Cell2FirstDown:
        case Code::Cell2SecondUp:
        case Code::Cell2SecondDown:
            return op.b == place || op.key == place;
        case Code::CallFrame:
            return place >= op.b && place < op.b + op.key;
        case Code::CaseBetween:
            return op.a == place || op.b == place || op.key == place;
        default:
            return op.a == place || op.b == place;
    }
}

}  // namespace

bool BodyCode::Builder::may_hold_integer(const ast::Expr& expression) {
    if (interpreter.has_namespace()) return false;
    if (const auto* variable = std::get_if<ast::Variable>(&expression.node)) {
        if (variable->name.view().ends_with('$')) return false;
        // A name with no variable yet reads as Integer 0.
        const Value* value = interpreter.peek_variable(variable->name);
        return !value || value->is_integer();
    }
    const auto* call = std::get_if<ast::Call>(&expression.node);
    if (!call || call->args.size() != 1 || interpreter.find_routine(call->name)) return false;
    const Value* array = interpreter.peek_variable(call->name);
    if (!array || !array->is_array()) return false;
    for (std::int64_t at = 0; at < 16; ++at) {
        const Value* cell = array->peek_element_unshared(std::span<const std::int64_t>(&at, 1));
        if (!cell) break;
        if (cell->is_integer()) return true;
    }
    return false;
}

void BodyCode::Builder::add_copy_form(Step& step, const ast::Assignment& assignment) {
    if (routine || step.float_count == 0 || step.pair || step.whole || step.calls != 0 ||
        step.frame_statements != 0 ||
        (step.code != StatementCode::Assign && step.code != StatementCode::StoreCell) ||
        step.float_first + step.float_count != code.float_ops_.size())
        return;
    const bool variable = std::holds_alternative<ast::Variable>(assignment.value.node);
    if (!variable && !std::holds_alternative<ast::Call>(assignment.value.node)) return;
    if (!may_hold_integer(assignment.value)) return;
    const std::span<FloatOp> form(code.float_ops_.data() + step.float_first, step.float_count);
    const FloatCode end = form.back().code;
    if (end != FloatCode::End && end != FloatCode::EndAssign) return;
    const std::span<FloatOp> body = form.first(form.size() - 1);
    // The operation that reads the value: the variable's load, or the cell's read.
    FloatOp copy{FloatCode::CopyValue, 0, 0, kWhole, 0};
    std::size_t read = body.size();
    for (std::size_t j = 0; j < body.size(); ++j)
        if (body[j].target == step.float_value) read = j;
    if (read == body.size()) return;
    if (variable) {
        if (step.value.source != Source::Slot || body[read].code != FloatCode::LoadSlot) return;
        copy.a = step.value.index;
    } else {
        if (step.value.source != Source::Register || body[read].code != FloatCode::Cell) return;
        copy.a = body[read].a;
        copy.b = body[read].b;
    }
    // Nothing else may take what the read gave (`A(X) = X` indexes by it).
    if (step.code == StatementCode::StoreCell && step.float_cell == step.float_value) return;
    for (std::size_t j = 0; j < body.size(); ++j)
        if (j != read && takes_place(body[j], step.float_value)) return;
    std::copy(body.begin() + static_cast<std::ptrdiff_t>(read) + 1, body.end(),
              body.begin() + static_cast<std::ptrdiff_t>(read));
    body.back() = copy;
    code.float_ops_.pop_back();
    --step.float_count;
    step.copies = true;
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
            case Code::Round:
                op.code = FloatCode::Round;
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
            case Code::CallFrame:
                op.code = FloatCode::CallFrame;
                break;
            case Code::Measure:
                op.code = FloatCode::Measure;
                break;
            case Code::MeasureCell:
                op.code = FloatCode::MeasureCell;
                op.b = place(instruction.b);
                break;
            default:
                fits = false;
                break;
        }
        if (!fits) break;
        op.key = instruction.pair ? place(instruction.c) : instruction.key;
        if (instruction.code == Code::CallFrame) {
            op.a = instruction.b.index;
            op.b = instruction.a.index;  // the first argument's register
        } else if (instruction.code >= Code::Cell) {
            op.a = instruction.a.index;  // the array's or object's slot, read in place
        } else if (instruction.code == Code::Apply || instruction.code == Code::Round) {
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
        if (step.code == StatementCode::If && !keep_condition && !body.empty() &&
            body.back().target == step.float_value && body.back().code >= FloatCode::Lt &&
            body.back().code <= FloatCode::Ne)
            body.back().code = static_cast<FloatCode>(static_cast<std::uint8_t>(body.back().code) +
                                                      (static_cast<std::uint8_t>(FloatCode::LtIf) -
                                                       static_cast<std::uint8_t>(FloatCode::Lt)));
    }
    if (fits) fuse_shifted_cells(body);
    FloatCode end = FloatCode::End;
    if (step.pair)
        end = FloatCode::EndCell2;
    else if (step.whole)
        end = FloatCode::EndKept;
    else if (!routine && step.code == StatementCode::Assign)
        end = FloatCode::EndAssign;
    body.push_back(FloatOp{end, 0, 0, 0, 0});
    const std::size_t total = code.float_ops_.size() - start + body.size();
    if (!fits || total == 0 || total > 255 || code.float_ops_.size() + body.size() > 0xffff) {
        code.float_ops_.resize(start);
        step.float_count = 0;
        if (whole_arithmetic) step.floats = false;
        return;
    }
    code.float_ops_.insert(code.float_ops_.end(), body.begin(), body.end());
    step.float_first = static_cast<std::uint16_t>(start);
    step.float_count = static_cast<std::uint8_t>(total);
}

}  // namespace velto::core
