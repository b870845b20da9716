// Expression evaluation over the program tree.
#include <array>
#include <limits>

#include "veltocore/eval/code/values.hpp"
#include "veltocore/eval/ops/numbers.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/index_list.hpp"

namespace velto::core {

namespace {

// The common kinds evaluated in place, the others through evaluate_expression's out-of-line part.
[[gnu::always_inline]] inline Value eval(const ast::Expr& expression, Interpreter& interpreter);

// A(I, ...) naming no routine, with A an array variable: its cell, read in place.
const Value* pure_cell(const ast::Call& call, Interpreter& interpreter) {
    if (interpreter.has_namespace() || interpreter.find_routine(call.name)) return nullptr;
    const Value* container = interpreter.peek_variable(call.name);
    if (!container || !container->is_array()) return nullptr;
    return peek_array_cell(*container, call.args, interpreter);
}

// OBJECT.KEY read in place, with OBJECT a variable or such a cell holding an Object and no
// variable stored under the dotted name hiding the member.
const Value* pure_member(const ast::MemberAccess& node, Interpreter& interpreter) {
    if (node.key.empty()) return nullptr;
    const Value* owner = nullptr;
    const auto& object = node.object->node;
    if (const auto* call = std::get_if<ast::Call>(&object)) {
        owner = pure_cell(*call, interpreter);
    } else if (const auto* base = std::get_if<ast::Variable>(&object)) {
        if (node.flat.empty()) return nullptr;
        if (interpreter.variable_exists(node.flat)) return interpreter.peek_variable(node.flat);
        owner = interpreter.peek_variable(base->name);
    }
    if (!owner || !owner->is_object()) return nullptr;
    return owner->peek_member(HashedKey{node.key.view(), node.key.hash()});
}

// LEFT op RIGHT: both operands, left first, then the operator.
Value binary_node(const ast::Binary& node, Interpreter& interpreter) {
    const Value left = eval(*node.left, interpreter);
    const Value right = eval(*node.right, interpreter);
    return code::binary(node.op, left, right, interpreter);
}

// &NAME: the variable (or dotted object path) named by the inner value's text.
Value dereference(const ast::Deref& node, Interpreter& interpreter) {
    const std::string path = upper_name(evaluate_expression(*node.target, interpreter).display());
    if (path.find('.') == std::string::npos) return interpreter.get_variable(path);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = path.find('.', start);
        parts.push_back(std::string_view(path).substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    std::size_t used = 1;
    Value current;
    bool found = false;
    for (std::size_t i = parts.size(); i >= 2; --i) {
        const std::string_view prefix(
            path.data(),
            static_cast<std::size_t>(parts[i - 1].data() + parts[i - 1].size() - path.data()));
        if (interpreter.registry().exists(prefix)) {
            current = interpreter.get_variable(prefix);
            used = i;
            found = true;
            break;
        }
    }
    if (!found) current = interpreter.get_variable(parts[0]);
    for (std::size_t i = used; i < parts.size(); ++i) {
        if (!current.is_object()) return Value();
        std::optional<Value> member = current.as_object().get(parts[i]);
        if (!member) return Value();
        current = std::move(*member);
    }
    return current;
}

// BASE.member with BASE a variable: a variable stored under the dotted name wins.
std::string flat_member_name(const ast::Variable& base, std::string_view member) {
    std::string flat = base.name.text();
    flat += '.';
    flat += is_upper_name(member) ? std::string(member) : upper_name(member);
    return flat;
}

Value member_access(const ast::MemberAccess& node, Interpreter& interpreter) {
    if (const Value* member = pure_member(node, interpreter)) return *member;
    if (const auto* base = std::get_if<ast::Variable>(&node.object->node)) {
        if (!node.flat.empty()) {
            if (interpreter.variable_exists(node.flat)) return interpreter.get_variable(node.flat);
        } else {
            const std::string flat = flat_member_name(*base, node.member);
            if (interpreter.registry().exists(flat)) return interpreter.get_variable(flat);
        }
    }
    const Value base = evaluate_expression(*node.object, interpreter);
    if (!node.key.empty())
        return code::member_of(base, HashedKey{node.key.view(), node.key.hash()}, node.member,
                               interpreter);
    const std::string key = upper_name(node.member);
    return code::member_of(base, HashedKey{key, std::hash<std::string_view>{}(key)}, node.member,
                           interpreter);
}

std::string joined_display(const std::vector<Value>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        values[i].fmt_display(out);
    }
    return out;
}

Value subscript(const ast::Subscript& node, Interpreter& interpreter) {
    if (const auto* deref = std::get_if<ast::Deref>(&node.target->node)) {
        const std::string name =
            upper_name(evaluate_expression(*deref->target, interpreter).display());
        return call_routine(name, node.args, interpreter);
    }
    if (const auto* member = std::get_if<ast::MemberAccess>(&node.target->node)) {
        if (const auto* base = std::get_if<ast::Variable>(&member->object->node)) {
            const std::string flat = flat_member_name(*base, member->member);
            if (interpreter.functions().find(flat))
                return call_routine(flat, node.args, interpreter);
        }
    }
    const Value callee = evaluate_expression(*node.target, interpreter);
    std::vector<Value> args;
    args.reserve(node.args.size());
    for (const ast::Expr& arg : node.args) args.push_back(evaluate_expression(arg, interpreter));
    if (callee.is_object()) {
        if (args.size() != 1) return Value();
        return callee.as_object().get(args[0].display()).value_or(Value());
    }
    if (callee.is_array()) {
        std::vector<std::int64_t> indices;
        indices.reserve(args.size());
        for (const Value& arg : args) indices.push_back(arg.to_i64());
        return callee.as_array().get(indices).value_or(Value());
    }
    if (callee.is_integer_zero()) {
        interpreter.report_runtime_error(
            "DIM",
            "Cannot index with (" + joined_display(args) +
                ") - variable is not initialized as an array",
            "Use DIM to declare the array, e.g., DIM myArray(10) AS Integer");
    } else {
        interpreter.report_runtime_error("DIM",
                                         "Cannot index with (" + joined_display(args) +
                                             ") - expected an array but got " +
                                             std::string(callee.type_name()),
                                         "Make sure the variable is declared as an array");
    }
    return Value();
}

Value range_literal(const ast::RangeLiteral& node, Interpreter& interpreter) {
    std::vector<std::int64_t> start;
    std::vector<std::int64_t> end;
    for (const ast::Expr& e : node.start)
        start.push_back(evaluate_expression(e, interpreter).to_i64());
    for (const ast::Expr& e : node.end) end.push_back(evaluate_expression(e, interpreter).to_i64());
    std::optional<Range> range = Range::make(std::move(start), std::move(end));
    if (!range) {
        // A mismatched range cannot be built; the run ends and evaluation goes on with 0.
        interpreter.report_runtime_error("", std::string(kRangeDimensionsMustMatch));
        return Value();
    }
    return Value::from_range(std::move(*range));
}

[[gnu::noinline]] Value evaluate_rare(const ast::Expr& expression, Interpreter& interpreter) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::String:
            return Value::from_text(std::get_if<ast::String>(&node)->text);
        case ast::ExprKind::Deref:
            return dereference(*std::get_if<ast::Deref>(&node), interpreter);
        case ast::ExprKind::RangeLiteral:
            return range_literal(*std::get_if<ast::RangeLiteral>(&node), interpreter);
        case ast::ExprKind::CoordLiteral: {
            Coordinate out;
            for (const ast::Expr& e : std::get_if<ast::CoordLiteral>(&node)->components)
                out.components.push_back(evaluate_expression(e, interpreter).to_f64());
            return Value::from_coordinate(std::move(out));
        }
        case ast::ExprKind::MutationLiteral: {
            Mutation out;
            for (const ast::MutationPoint& p : std::get_if<ast::MutationLiteral>(&node)->points) {
                const std::int64_t x = evaluate_expression(p.x, interpreter).to_i64();
                const std::int64_t y = evaluate_expression(p.y, interpreter).to_i64();
                out.coords.push_back({x, y});
            }
            return Value::from_mutation(std::move(out));
        }
        case ast::ExprKind::MemberAccess:
            return member_access(*std::get_if<ast::MemberAccess>(&node), interpreter);
        case ast::ExprKind::Subscript:
            return subscript(*std::get_if<ast::Subscript>(&node), interpreter);
        case ast::ExprKind::ObjectLiteral: {
            Object out = Object::make();
            for (const ast::ObjectEntry& entry : std::get_if<ast::ObjectLiteral>(&node)->entries)
                out.insert(entry.key, evaluate_expression(entry.value, interpreter));
            return Value::from_object(std::move(out));
        }
        case ast::ExprKind::ArrayLiteral: {
            std::vector<Value> values;
            const auto& elements = std::get_if<ast::ArrayLiteral>(&node)->elements;
            values.reserve(elements.size());
            for (const ast::Expr& e : elements)
                values.push_back(evaluate_expression(e, interpreter));
            return Value::from_array(ArrayRef::make(Array::from_values(std::move(values))));
        }
        case ast::ExprKind::Unary: {
            const auto& unary = *std::get_if<ast::Unary>(&node);
            const Value operand = evaluate_expression(*unary.operand, interpreter);
            return unary.op == ast::UnaryOp::Neg ? Value::neg(operand)
                                                 : Value::logical_not(operand);
        }
        case ast::ExprKind::Number:
        case ast::ExprKind::Variable:
        case ast::ExprKind::Call:
        case ast::ExprKind::Binary:
            break;  // the common kinds, which eval() evaluates before it comes here
    }
    return Value();
}

inline Value eval(const ast::Expr& expression, Interpreter& interpreter) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
            return Value::from_float(std::get_if<ast::Number>(&node)->value);
        case ast::ExprKind::Variable:
            return interpreter.get_variable(std::get_if<ast::Variable>(&node)->name);
        case ast::ExprKind::Binary:
            return binary_node(*std::get_if<ast::Binary>(&node), interpreter);
        case ast::ExprKind::Call: {
            const auto& call = *std::get_if<ast::Call>(&node);
            return call_routine(call.name, call.args, interpreter);
        }
        default:
            return evaluate_rare(expression, interpreter);
    }
}

}  // namespace

Value evaluate_expression(const ast::Expr& expression, Interpreter& interpreter) {
    return eval(expression, interpreter);
}

const Value* peek_array_cell(const Value& array, std::span<const ast::Expr> args,
                             Interpreter& interpreter) {
    std::array<std::int64_t, 4> indices;
    if (args.empty() || args.size() > indices.size()) return nullptr;
    for (std::size_t k = 0; k < args.size(); ++k)
        if (!plain_index(args[k], interpreter, indices[k])) return nullptr;
    return array.peek_element(std::span<const std::int64_t>(indices.data(), args.size()));
}

std::int64_t evaluate_integer(const ast::Expr& expression, Interpreter& interpreter) {
    return eval(expression, interpreter).to_i64();
}

}  // namespace velto::core
