// Compiling and running float arithmetic.
#include "veltocore/eval/number_program.hpp"

namespace velto::core {

using numbers::Number;

namespace {

// Turns the subtree of a Binary node into a short postfix list of steps and runs that list on a
// small stack of doubles. Compilation walks the tree once, left operand before right, and gives up
// as soon as a part does not fit; the node's cache then receives either the finished program or
// the marker that there is none. A run gives an empty Number when it cannot answer, and the caller
// evaluates the ordinary way. Steps point at the symbols of one registry, so a program carries
// that registry's uid and is handed out only to an interpreter with the same one.
bool is_comparison(ast::BinaryOp op) {
    using Op = ast::BinaryOp;
    return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt ||
           op == Op::Ge;
}

// The comparisons of `combine` on two floats (NaN compares unordered: every ordering is 0).
bool compare(ast::BinaryOp op, double x, double y) {
    using Op = ast::BinaryOp;
    switch (op) {
        case Op::Eq:
            return x == y;
        case Op::Ne:
            return x != y;
        case Op::Lt:
            return x < y;
        case Op::Le:
            return x <= y;
        case Op::Gt:
            return x > y;
        // Ge lands here: compile sets a step's comparison only after is_comparison has accepted
        // the operator.
        default:
            return x >= y;
    }
}

}  // namespace

// Fills in the source and operand but leaves the code alone, so add can make the step a Push while
// add_applied keeps its operator. On false the step is unchanged.
bool NumberProgram::operand(const ast::Expr& expression, Interpreter& interpreter, Step& step) {
    if (const auto* number = std::get_if<ast::Number>(&expression.node)) {
        step.source = Source::Constant;
        step.constant = number->value;
        return true;
    }
    if (const auto* variable = std::get_if<ast::Variable>(&expression.node)) {
        // Tree names are few, so interning one that was never assigned is harmless; it
        // reads as 0 until it is.
        Symbol* symbol = interpreter.symbol(variable->name, true);
        if (!symbol) return false;
        step.source = Source::Variable;
        step.symbol = symbol;
        return true;
    }
    return false;
}

// The left operand's steps must already be in the list. A literal or variable on the right is
// folded into the operator's own step, so A - 1 is Push A, Sub 1. Anything else is computed onto
// the stack first: A - B * 2 becomes Push A, Push B, Mul 2, Sub from the stack.
bool NumberProgram::add_applied(Step step, const ast::Expr& right, Interpreter& interpreter,
                                std::size_t depth) {
    if (!operand(right, interpreter, step)) {
        if (!add(right, interpreter, depth + 1)) return false;
        step.source = Source::Stack;
    }
    return push(step);
}

bool NumberProgram::add(const ast::Expr& expression, Interpreter& interpreter, std::size_t depth) {
    // This bound also sizes the stack array in run_steps, which does no bounds check of its own.
    // Steps already added when a part fails do no harm, because compile drops the whole program.
    if (depth > kMaxDepth) return false;
    const auto& node = expression.node;
    Step step;
    if (operand(expression, interpreter, step)) {
        step.code = Code::Push;
        return push(step);
    }
    if (const auto* unary = std::get_if<ast::Unary>(&node)) {
        if (unary->op != ast::UnaryOp::Neg || !add(*unary->operand, interpreter, depth + 1))
            return false;
        step.code = Code::Negate;
        return push(step);
    }
    if (const auto* call = std::get_if<ast::Call>(&node))
        return add_call(*call, interpreter, depth);
    const auto* binary = std::get_if<ast::Binary>(&node);
    return binary && add_binary(*binary, interpreter, depth);
}

bool NumberProgram::add_call(const ast::Call& call, Interpreter& interpreter, std::size_t depth) {
    if (call.args.size() != 1 || calls_.size() == kMaxCalls || interpreter.has_namespace())
        return false;
    const Callable* routine = interpreter.find_routine(call.name);
    if (!routine || !routine->is_builtin || routine->variadic || routine->params.size() != 1)
        return false;
    const FloatFunction function = float_function_of(routine->builtin);
    if (!function || !add(call.args[0], interpreter, depth + 1)) return false;
    Step step;
    step.code = Code::Apply;
    // The index is taken after the argument is compiled, since a call inside it appends its own
    // site first: in SIN(SQR(X)), SQR gets entry 0 and SIN entry 1.
    step.call = static_cast<std::uint8_t>(calls_.size());
    calls_.push_back(CallSite{function, routine, &call.name});
    return push(step);
}

bool NumberProgram::add_binary(const ast::Binary& binary, Interpreter& interpreter,
                               std::size_t depth) {
    Step step;
    switch (binary.op) {
        case ast::BinaryOp::Add:
            step.code = Code::Add;
            break;
        case ast::BinaryOp::Sub:
            step.code = Code::Sub;
            break;
        case ast::BinaryOp::Mul:
            step.code = Code::Mul;
            break;
        case ast::BinaryOp::Div:
            step.code = Code::Div;
            break;
        default:
            // Comparisons end here too, which keeps them out of nested positions; compile handles
            // one at the top itself.
            return false;
    }
    return add(*binary.left, interpreter, depth + 1) &&
           add_applied(step, *binary.right, interpreter, depth);
}

bool NumberProgram::push(const Step& step) {
    if (steps_.size() == kMaxSteps) return false;
    steps_.push_back(step);
    return true;
}

const NumberProgram* NumberProgram::compile(const ast::Binary& node, Interpreter& interpreter) {
    const std::uint64_t uid = interpreter.registry().uid();
    const ast::EvalCache::Entry* entry = node.cache.get();
    if (!entry) {
        auto program = std::make_unique<NumberProgram>();
        bool compiled = false;
        if (is_comparison(node.op)) {
            Step compare;
            compare.code = Code::Compare;
            compare.comparison = node.op;
            // add_applied adds one to the depth it is given, so 1 here and 0 there put both sides
            // at the same depth, as in add_binary.
            compiled = program->add(*node.left, interpreter, 1) &&
                       program->add_applied(compare, *node.right, interpreter, 0);
        } else {
            compiled = program->add_binary(node, interpreter, 0);
        }
        if (compiled) {
            program->registry_uid_ = uid;
            program->steps_.shrink_to_fit();
            program->calls_.shrink_to_fit();
            entry = node.cache.publish(std::move(program));
        } else {
            // Remembering the failure keeps later evaluations from walking the same subtree again.
            entry = node.cache.publish_nothing();
        }
    }
    // The marker is no NumberProgram, so it must be ruled out before the cast.
    if (entry == ast::EvalCache::nothing()) return nullptr;
    const auto* program = static_cast<const NumberProgram*>(entry);
    return program->registry_uid_ == uid ? program : nullptr;
}

Number NumberProgram::run_pair(Interpreter& interpreter) const {
    if (interpreter.has_namespace()) [[unlikely]]
        return {};
    const Step& second = steps_[1];
    if (second.source == Source::Stack) return run_steps(interpreter);  // NEG(x), SIN(x)
    VariableRegistry& registry = interpreter.registry();
    double x;
    double y;
    if (!read(steps_[0], registry, x) || !read(second, registry, y)) return {};
    switch (second.code) {
        case Code::Add:
            return Number::floating(x + y);
        case Code::Sub:
            return Number::floating(x - y);
        case Code::Mul:
            return Number::floating(x * y);
        case Code::Div:
            // Negative zero equals 0.0 and is caught as well; a NaN divisor is not, and gives NaN.
            if (y == 0.0) return {};
            return Number::floating(x / y);
        case Code::Compare:
            return Number::boolean(compare(second.comparison, x, y));
        default:
            return run_steps(interpreter);
    }
}

// With A = 3 and B = 4, (A + B) * (A - 1) runs as Push 3, Add 4 (7), Push 3, Sub 1 (2), then Mul
// pops the 2 and leaves 14.
Number NumberProgram::run_steps(Interpreter& interpreter) const {
    if (interpreter.has_namespace()) [[unlikely]]
        return {};
    VariableRegistry& registry = interpreter.registry();
    // A subtree kMaxDepth deep keeps at most kMaxDepth + 1 operands waiting.
    double stack[kMaxDepth + 2];
    std::size_t top = 0;
    for (const Step& step : steps_) {
        double value = 0.0;
        switch (step.source) {
            // The test relies on the order of Code: the operators that take a right operand must
            // stay after Apply. The pop uncovers the left operand, which they then change in
            // place.
            case Source::Stack:
                // Push, Negate and Apply have no operand of their own.
                if (step.code > Code::Apply) value = stack[--top];
                break;
            case Source::Constant:
                value = step.constant;
                break;
            case Source::Variable: {
                const Value* variable = registry.peek(step.symbol);
                // An Integer is refused too, because two Integers combine to an Integer, which
                // this Float result could not express.
                if (!variable || !variable->is_float()) return {};
                value = variable->as_float();
                break;
            }
        }
        switch (step.code) {
            case Code::Push:
                stack[top++] = value;
                break;
            case Code::Negate:
                stack[top - 1] = -stack[top - 1];
                break;
            case Code::Apply: {
                const CallSite& site = calls_[step.call];
                if (interpreter.find_routine(*site.name) != site.routine) [[unlikely]]
                    return {};
                stack[top - 1] = site.function(stack[top - 1]);
                break;
            }
            case Code::Add:
                stack[top - 1] += value;
                break;
            case Code::Sub:
                stack[top - 1] -= value;
                break;
            case Code::Mul:
                stack[top - 1] *= value;
                break;
            case Code::Div:
                if (value == 0.0) return {};
                stack[top - 1] /= value;
                break;
            case Code::Compare:
                return Number::boolean(compare(step.comparison, stack[top - 1], value));
        }
    }
    // Each Push adds one value and each operator fed from the stack removes one, so a single value
    // remains at the bottom.
    return Number::floating(stack[0]);
}

}  // namespace velto::core
