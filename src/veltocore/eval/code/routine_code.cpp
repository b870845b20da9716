// Running a routine body from its register code: the steps over numbers as in loop bodies, the
// steps over Values (calls, texts), RETURN, and the hand-over to the tree walker.
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/routine_body.hpp"
#include "veltocore/eval/code/walker_entry.hpp"
#include "veltocore/eval/code/index_list.hpp"
#include "veltocore/eval/code/value_registers.hpp"

namespace velto::core {

using numbers::Number;

using StepRegisters = ValueRegisters<BodyCode::kMaxRegisters>;

void run_routine_body(const Callable& routine, Interpreter& interpreter) {
    // A body known to have no code goes to the tree walker at once.
    if (routine.code.get() != ast::EvalCache::nothing() && body_code_enabled(interpreter) &&
        !interpreter.anything_unusual() && !interpreter.shared().trace) {
        if (const BodyCode* code = BodyCode::of_called(routine, interpreter)) {
            BodyCode::Frame frame;
            if (code->resolve(interpreter, frame)) {
                if (!interpreter.should_stop_block()) code->run_body(interpreter, frame);
                return;
            }
        }
    }
    execute_block(*routine.body, interpreter);
}

void BodyCode::run_body(Interpreter& interpreter, Frame& frame) const {
    if (may_run_plain(interpreter, frame)) {
        (void)run_plain_body(interpreter, frame);
        return;
    }
    (void)run_routine_steps(steps_.data(), steps_.data() + steps_.size(), interpreter, frame);
}

bool BodyCode::run_nested_pass(Interpreter& interpreter, Frame& frame) const {
    // Every pass ends with the loop's own checks: a jump out, an EXIT or a RETURN may end it.
    frame.plain = false;
    if (frame.stale && !resolve(interpreter, frame)) [[unlikely]] {
        execute_nested_block(*body_, interpreter);
        return false;
    }
    const Flow flow =
        may_run_body_plain(interpreter, frame)
            ? run_plain_body(interpreter, frame)
            : run_routine_steps(steps_.data(), steps_.data() + steps_.size(), interpreter, frame);
    return flow != Flow::HandedOver;
}

BodyCode::Flow BodyCode::run_routine_rest(const Step* step, Interpreter& interpreter,
                                          Frame& frame) const {
    const Step* const steps = steps_.data();
    Flow flow = run_routine_steps(step, block_end(step), interpreter, frame);
    // Outwards as run_routine_steps returns from a branch: a hand-over goes on with the rest
    // of the IF's block on the tree walker, a jump at the label where the block holds it.
    for (std::uint16_t parent = step->parent; parent != kNoParent;) {
        const Step& choice = steps[parent];
        parent = choice.parent;
        if (flow == Flow::Stopped) return flow;
        if (flow == Flow::HandedOver) {
            // A chained test's statement is handed over by the IF that holds it.
            if (!choice.chained) hand_over(choice, choice.index + 1, interpreter);
            continue;
        }
        const Step* from = after(&choice);
        if (flow == Flow::Jumped) {
            from = steps + frame.jump;
            if (from->block != choice.block || choice.chained) continue;
        }
        const Step* const end = block_end(&choice);
        flow = from != end ? run_routine_steps(from, end, interpreter, frame) : Flow::Next;
    }
    return flow;
}

void BodyCode::hand_over(const Step& step, std::size_t index, Interpreter& interpreter) const {
    resume_block(*step.block, interpreter, index, step.block == body_ && !nested_);
}

Value BodyCode::invoke(const InvokeSite& site, Value* registers, Interpreter& interpreter) const {
    const Callable* routine = lookup_routine(*site.name, interpreter);
    if (!routine) [[unlikely]]  // the arguments run nothing, so they may be evaluated again
        return call_routine(*site.name, site.args, interpreter);
    InlineValues<6> values(site.args.size());
    for (std::size_t i = 0; i < site.args.size(); ++i) {
        const Operand from = arguments_[site.first + i];
        values.push(from.source == Source::Register ? std::move(registers[from.index])
                                                    : Value::from_float(constants_[from.index].f));
    }
    return call_with_arguments(*routine, site.args, values.span(), interpreter);
}

Value BodyCode::evaluate_values(const Step& step, Interpreter& interpreter) const {
    StepRegisters storage(step.registers);
    Value* const registers = storage.data();
    // Each register is read once, by the instruction that takes its value.
    const auto take = [&](Operand from) {
        if (from.source == Source::Register) return std::move(registers[from.index]);
        return Value::from_float(constants_[from.index].f);
    };
    const Instruction* instruction = instructions_.data() + step.first;
    for (const Instruction* end = instruction + step.count; instruction != end; ++instruction) {
        Value& target = registers[instruction->target];
        switch (instruction->code) {
            case Code::Load:
                target = interpreter.get_variable(*names_[instruction->a.index]);
                break;
            case Code::Tree:
                target = evaluate_expression(*trees_[instruction->a.index], interpreter);
                break;
            case Code::Invoke:
                target = invoke(invokes_[instruction->a.index], registers, interpreter);
                break;
            case Code::Negate:
                target = Value::neg(take(instruction->a));
                break;
            case Code::Not:
                target = Value::logical_not(take(instruction->a));
                break;
            case Code::Combine: {
                const Value a = take(instruction->a);
                const Value b = take(instruction->b);
                target = combine_values(instruction->op, a, b, interpreter);
                break;
            }
            default:
                target = take(instruction->a);
                break;
        }
    }
    if (step.code == StatementCode::Return && !step.has_value) return Value();
    return take(step.value);
}

}  // namespace velto::core
