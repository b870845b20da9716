// Compiling and running float arithmetic.
#include "veltocore/eval/number_program.hpp"

#include <span>

namespace velto::core {

using numbers::Number;

namespace {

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
        default:
            return x >= y;
    }
}

}  // namespace

bool NumberProgram::add_operation(ast::BinaryOp op, const ast::Expr& left, const ast::Expr& right,
                                  Interpreter& interpreter, std::size_t depth) {
    Step step;
    switch (op) {
        case ast::BinaryOp::Add:
            step.code = Step::Code::Add;
            break;
        case ast::BinaryOp::Sub:
            step.code = Step::Code::Sub;
            break;
        case ast::BinaryOp::Mul:
            step.code = Step::Code::Mul;
            break;
        case ast::BinaryOp::Div:
            step.code = Step::Code::Div;
            break;
        default:
            return false;
    }
    if (!add(left, interpreter, depth + 1) || !add(right, interpreter, depth + 1)) return false;
    return push(step);
}

bool NumberProgram::add(const ast::Expr& expression, Interpreter& interpreter, std::size_t depth) {
    if (depth > kMaxDepth) return false;
    const auto& node = expression.node;
    Step step;
    if (const auto* number = std::get_if<ast::Number>(&node)) {
        step.code = Step::Code::Constant;
        step.constant = number->value;
    } else if (const auto* variable = std::get_if<ast::Variable>(&node)) {
        // Tree names are few, so interning one that was never assigned is harmless; it
        // reads as 0 until it is.
        Symbol* symbol = interpreter.symbol(variable->name, true);
        if (!symbol) return false;
        step.code = Step::Code::Variable;
        step.symbol = symbol;
    } else if (const auto* unary = std::get_if<ast::Unary>(&node)) {
        if (unary->op != ast::UnaryOp::Neg || !add(*unary->operand, interpreter, depth + 1))
            return false;
        step.code = Step::Code::Negate;
    } else if (const auto* binary = std::get_if<ast::Binary>(&node)) {
        return add_operation(binary->op, *binary->left, *binary->right, interpreter, depth);
    } else {
        return false;
    }
    return push(step);
}

bool NumberProgram::push(const Step& step) {
    if (step_count_ == kMaxSteps) return false;
    steps_[step_count_++] = step;
    return true;
}

const NumberProgram* NumberProgram::compile(const ast::Binary& node, Interpreter& interpreter) {
    const std::uint64_t uid = interpreter.registry().uid();
    const ast::EvalCache::Entry* entry = node.cache.get();
    if (!entry) {
        auto program = std::make_unique<NumberProgram>();
        bool compiled = false;
        if (is_comparison(node.op)) {
            program->compares_ = true;
            program->comparison_ = node.op;
            compiled = program->add(*node.left, interpreter, 1) &&
                       program->add(*node.right, interpreter, 1);
        } else {
            compiled = program->add_operation(node.op, *node.left, *node.right, interpreter, 0);
        }
        if (compiled) {
            program->registry_uid = uid;
            entry = node.cache.publish(std::move(program));
        } else {
            entry = node.cache.publish(std::make_unique<Head>());
        }
    }
    const auto* head = static_cast<const Head*>(entry);
    return head->registry_uid == uid ? static_cast<const NumberProgram*>(head) : nullptr;
}

Number NumberProgram::run(Interpreter& interpreter) const {
    if (interpreter.has_namespace()) [[unlikely]]
        return {};
    VariableRegistry& registry = interpreter.registry();
    // A subtree kMaxDepth deep keeps at most kMaxDepth + 1 operands waiting.
    double stack[kMaxDepth + 2];
    std::size_t top = 0;
    for (const Step& step : std::span(steps_, step_count_)) {
        switch (step.code) {
            case Step::Code::Constant:
                stack[top++] = step.constant;
                break;
            case Step::Code::Variable: {
                const Value* value = registry.peek(step.symbol);
                if (!value || !value->is_float()) return {};
                stack[top++] = value->as_float();
                break;
            }
            case Step::Code::Add:
                --top;
                stack[top - 1] += stack[top];
                break;
            case Step::Code::Sub:
                --top;
                stack[top - 1] -= stack[top];
                break;
            case Step::Code::Mul:
                --top;
                stack[top - 1] *= stack[top];
                break;
            case Step::Code::Div:
                --top;
                if (stack[top] == 0.0) return {};
                stack[top - 1] /= stack[top];
                break;
            case Step::Code::Negate:
                stack[top - 1] = -stack[top - 1];
                break;
        }
    }
    if (compares_) return Number::boolean(compare(comparison_, stack[0], stack[1]));
    return Number::floating(stack[0]);
}

}  // namespace velto::core
