// Expression evaluation over the program tree.
#include <array>
#include <limits>

#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/code/fast_eval.hpp"
#include "veltocore/eval/code/index_list.hpp"
#include "veltocore/eval/code/number_program.hpp"
#include "veltocore/eval/ops/numbers.hpp"

namespace velto::core {

namespace {

using namespace numbers;

// The common kinds evaluated in place, the others through evaluate_expression's out-of-line part.
[[gnu::always_inline]] inline Value eval(const ast::Expr& expression, Interpreter& interpreter);

// Both operands become 64-bit integers before anything is tested, so a fractional operand is
// judged by its converted value. After an error is reported a placeholder integer is still
// returned, because the expression around this one goes on evaluating.
Value integer_divide(const Value& left, const Value& right, bool remainder,
                     Interpreter& interpreter) {
    const std::int64_t a = left.to_i64();
    const std::int64_t b = right.to_i64();
    // This test comes before the remainder branch so that MOD and integer division share it;
    // either operation on a zero divisor would be undefined in C++.
    if (!ops::mod_defined(b)) {
        interpreter.report_runtime_error("", ops::kDivisionByZero, ops::kDivisionHint);
        return Value::from_int(0);
    }
    if (remainder) return Value::from_int(ops::mod(a, b));
    // The one quotient that does not fit in 64 bits is an error, not a silent wrong answer.
    if (!ops::int_div_defined(a, b)) {
        // The case is the lowest 64-bit integer divided by -1: the quotient would be 2^63, one
        // more than the largest value the type holds. The dividend is handed back unchanged as the
        // placeholder.
        interpreter.report_runtime_error("", ops::kQuotientOverflow, ops::kQuotientOverflowHint);
        return Value::from_int(a);
    }
    return Value::from_int(ops::int_div(a, b));
}

// The operations on whole Values, for texts and other kinds as well as for numbers that `combine`
// gave no result for. A division by zero ends up here, which is why this function reports it while
// `combine` merely answers None.
Value general_binary(ast::BinaryOp op, const Value& left, const Value& right,
                     Interpreter& interpreter) {
    switch (op) {
        case ast::BinaryOp::Add:
            return Value::add(left, right);
        case ast::BinaryOp::Sub:
            return Value::sub(left, right);
        case ast::BinaryOp::Mul:
            return Value::mul(left, right);
        case ast::BinaryOp::Div:
            // The divisor is tested as a float, so whatever converts to a zero divisor is caught
            // here. The placeholder is a float 0.0, whereas integer_divide returns an integer 0.
            if (!ops::div_defined(right.to_f64())) {
                interpreter.report_runtime_error("", ops::kDivisionByZero, ops::kDivisionHint);
                return Value::from_float(0.0);
            }
            return Value::div(left, right);
        case ast::BinaryOp::IntDiv:
            return integer_divide(left, right, false, interpreter);
        case ast::BinaryOp::Mod:
            return integer_divide(left, right, true, interpreter);
        case ast::BinaryOp::Eq:
            return Value::from_bool(Value::equals(left, right));
        case ast::BinaryOp::Ne:
            return Value::from_bool(!Value::equals(left, right));
        case ast::BinaryOp::Lt:
            return Value::from_bool(Value::compare(left, right) == Ordering::Less);
        // Le and Ge name the two orderings they accept instead of negating the opposite one, so a
        // comparison that yields neither of the two is false.
        case ast::BinaryOp::Le: {
            const Ordering o = Value::compare(left, right);
            return Value::from_bool(o == Ordering::Less || o == Ordering::Equal);
        }
        case ast::BinaryOp::Gt:
            return Value::from_bool(Value::compare(left, right) == Ordering::Greater);
        case ast::BinaryOp::Ge: {
            const Ordering o = Value::compare(left, right);
            return Value::from_bool(o == Ordering::Greater || o == Ordering::Equal);
        }
        case ast::BinaryOp::And:
            // Both operands arrive already evaluated, so nothing is short-circuited here: the
            // right side of an AND has run, with its side effects and errors, even when the left
            // side is false. OR behaves the same way.
            return Value::from_bool(ops::both(left.is_truthy(), right.is_truthy()));
        case ast::BinaryOp::Or:
            return Value::from_bool(ops::either(left.is_truthy(), right.is_truthy()));
    }
    return Value();
}

// ---- numbers without side effects
//
// A subtree made only of number literals, variables holding numbers, array cells holding
// numbers and the operators over them can be computed without building a Value per node and
// without running anything: a read has no side effects. `pure_number` does that and answers
// None as soon as a node is anything else (a call, a text, a member, a pseudo-variable) or an
// operation would report an error (a division by zero); the caller then evaluates the subtree
// the ordinary way, which does everything again, reports what has to be reported, and gives
// the same result, since nothing has happened in between.

Number pure_number(const ast::Expr& expression, Interpreter& interpreter);
// Declared ahead because these functions recurse into one another: the index of a cell is itself
// read through operand_number, so A(B(I)) goes from pure_call to peek_array_cell and back to
// pure_call for B(I).
Number pure_call(const ast::Call& call, Interpreter& interpreter);
const Value* pure_cell(const ast::Call& call, Interpreter& interpreter);
const Value* pure_member(const ast::MemberAccess& node, Interpreter& interpreter);

// Literals, variables, cells and members in place, everything else through pure_number.
[[gnu::always_inline]] inline Number operand_number(const ast::Expr& expression,
                                                    Interpreter& interpreter) {
    // The four kinds tested here repeat cases of pure_number on purpose: this function is inlined
    // into its callers, so a leaf operand costs no extra call. A change to one of these cases has
    // to be made in both places.
    const auto& node = expression.node;
    if (ast::expr_kind(node) == ast::ExprKind::Number)
        return Number::floating(std::get_if<ast::Number>(&node)->value);
    if (ast::expr_kind(node) == ast::ExprKind::Variable)
        return number_in(interpreter.peek_variable(std::get_if<ast::Variable>(&node)->name));
    if (ast::expr_kind(node) == ast::ExprKind::Call)
        return pure_call(*std::get_if<ast::Call>(&node), interpreter);
    if (ast::expr_kind(node) == ast::ExprKind::MemberAccess)
        return number_in(pure_member(*std::get_if<ast::MemberAccess>(&node), interpreter));
    return pure_number(expression, interpreter);
}

// A cell of an array variable (see pure_cell), or a text's measure or search in place.
Number pure_call(const ast::Call& call, Interpreter& interpreter) {
    // With a namespace current, the plain name may not be the one the call refers to, so no look
    // is taken in place and the caller falls back on the ordinary evaluation. pure_cell gives up
    // for the same reason.
    if (interpreter.has_namespace()) return {};
    // A routine is looked for before a variable, so a routine hides an array of the same name.
    if (const Callable* routine = interpreter.find_routine(call.name)) {
        // Only a measure of a variable or a search is read in place (told here, as a measure
        // of a call's value is common).
        const std::size_t count = call.args.size();
        // With a builtin F, F(S$) passes this test and F(G(S$)) does not, since its single
        // argument is no plain variable. Two arguments pass whatever their kinds. User routines
        // are refused because running one could have side effects.
        if (!routine->is_builtin || count == 0 || count > 2 ||
            (count == 1 && ast::expr_kind(call.args[0].node) != ast::ExprKind::Variable))
            return {};
        return text_number_of(*routine, call.args, interpreter);
    }
    const Value* container = interpreter.peek_variable(call.name);
    if (!container || !container->is_array()) return {};
    return number_in(peek_array_cell(*container, call.args, interpreter));
}

// A(I, ...) naming no routine, with A an array variable: its cell, read in place.
const Value* pure_cell(const ast::Call& call, Interpreter& interpreter) {
    // The name is resolved in the same order as in pure_call, but the cell is returned whatever
    // kind it holds, since pure_member needs the Object in it and not a number. The pointer is
    // borrowed: read or copy it before anything else runs.
    if (interpreter.has_namespace() || interpreter.find_routine(call.name)) return nullptr;
    const Value* container = interpreter.peek_variable(call.name);
    if (!container || !container->is_array()) return nullptr;
    return peek_array_cell(*container, call.args, interpreter);
}

// OBJECT.KEY read in place, with OBJECT a variable or such a cell holding an Object and no
// variable stored under the dotted name hiding the member.
const Value* pure_member(const ast::MemberAccess& node, Interpreter& interpreter) {
    // A null answer from this function does not mean that the member is missing. It means that
    // member_access has to work it out the longer way, starting from the texts in the node if need
    // be.
    if (node.key.empty()) return nullptr;
    const Value* owner = nullptr;
    const auto& object = node.object->node;
    if (const auto* call = std::get_if<ast::Call>(&object)) {
        owner = pure_cell(*call, interpreter);
    } else if (const auto* base = std::get_if<ast::Variable>(&object)) {
        // Without a prepared dotted name the hiding variable cannot be looked for without building
        // a string, so the node is left to member_access, which builds one.
        if (node.flat.empty()) return nullptr;
        // If both a variable P.X and an Object P with a key X exist, the expression P.X reads the
        // variable.
        if (interpreter.variable_exists(node.flat)) return interpreter.peek_variable(node.flat);
        owner = interpreter.peek_variable(base->name);
    }
    // The owner is also null when the object is neither a call nor a variable. In A.B.C the object
    // is the member access A.B, so the chain goes to member_access, which evaluates it from the
    // inside out.
    if (!owner || !owner->is_object()) return nullptr;
    return owner->peek_member(HashedKey{node.key.view(), node.key.hash()});
}

// A comparison of two texts read in place (`MID$(S$, I, 1) = " "` inside an AND) as the
// number of its truth; None for anything else.
[[gnu::noinline]] Number compared_texts(const ast::Binary& binary, Interpreter& interpreter) {
    // Left unset on purpose: it is read only after compare_texts_in_place has returned true.
    bool truth;
    if (compare_texts_in_place(binary, interpreter, truth)) return Number::boolean(truth);
    return {};
}

Number pure_number(const ast::Expr& expression, Interpreter& interpreter) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
            return Number::floating(std::get_if<ast::Number>(&node)->value);
        case ast::ExprKind::Variable:
            return number_in(interpreter.peek_variable(std::get_if<ast::Variable>(&node)->name));
        case ast::ExprKind::Call:
            return pure_call(*std::get_if<ast::Call>(&node), interpreter);
        case ast::ExprKind::MemberAccess:
            return number_in(pure_member(*std::get_if<ast::MemberAccess>(&node), interpreter));
        case ast::ExprKind::Unary: {
            const auto& unary = *std::get_if<ast::Unary>(&node);
            const Number operand = pure_number(*unary.operand, interpreter);
            if (!operand.valid()) return {};
            // Every unary operator other than Neg is taken as the logical not, as in
            // evaluate_rare. A new operator would need its own case in both places.
            if (unary.op != ast::UnaryOp::Neg) return Number::boolean(!operand.truthy());
            // Negation keeps the kind of number: an integer stays an integer and a float stays a
            // float, so the result matches what the ordinary evaluation gives.
            if (operand.kind == NumberKind::Integer) return Number::integer(ops::neg(operand.i));
            return Number::floating(ops::neg(operand.f));
        }
        case ast::ExprKind::Binary: {
            const auto& binary = *std::get_if<ast::Binary>(&node);
            const Number left = operand_number(*binary.left, interpreter);
            // A left operand that is no number may still be a text, so a comparison of texts is
            // tried before giving up. Once the left side is a number, a right side that is none
            // ends the attempt.
            if (!left.valid()) return compared_texts(binary, interpreter);
            const Number right = operand_number(*binary.right, interpreter);
            if (!right.valid()) return {};
            // In 1 / 0 + 2 the inner `combine` answers None, so the outer node finds no number on
            // its left and the whole subtree is None. The ordinary evaluation then runs it again
            // and reports the division once.
            return combine(binary.op, left, right);
        }
        default:
            return {};
    }
}

// Integers and floats, the common case, are computed here; every other operand goes to the
// Value operation, which gives the same result for numbers.
Value values_binary(const ast::Binary& node, const Value& left, const Value& right,
                    Interpreter& interpreter);

[[gnu::noinline]] Value general_binary_node(const ast::Binary& node, Interpreter& interpreter);

// Tries the cheap ways first: texts compared in place, then numbers read in place, then Values.
// Moving from one to the next may read an operand a second time, which is harmless because the
// in-place reads have no side effects; a routine must be run once at most.
Value general_binary_node(const ast::Binary& node, Interpreter& interpreter) {
    if (bool truth; compare_texts_in_place(node, interpreter, truth))
        return Value::from_bool(truth);
    // A call of a user routine on the left gives no number in place (it is neither a text
    // measure nor a cell): it is called at once, without that look-up.
    if (const auto* call = std::get_if<ast::Call>(&node.left->node)) {
        const Callable* routine = nullptr;
        // Failing this test costs no more than the shortcut. The call then goes through
        // operand_number, which gives None for a user routine, and is made by `eval` further down.
        if (!interpreter.has_namespace() && interpreter.cached_routine(call->name, routine) &&
            routine && !routine->is_builtin) {
            // The left value gets a statement of its own because C++ does not fix the order in
            // which function arguments are evaluated. Written inside the next call, the right
            // operand could run first.
            const Value left_value = call_routine(call->name, call->args, interpreter);
            return values_binary(node, left_value, eval(*node.right, interpreter), interpreter);
        }
    }
    const Number left = operand_number(*node.left, interpreter);
    if (left.valid()) {
        const Number right = operand_number(*node.right, interpreter);
        if (right.valid()) {
            const Number result = combine(node.op, left, right);
            if (result.valid()) return result.value();
            // Both operands are numbers but `combine` refused them, as with 7 / 0. general_binary
            // is called directly, since values_binary would only try `combine` again; it reports
            // the error and returns 0.0.
            return general_binary(node.op, left.value(), right.value(), interpreter);
        }
        // The left operand is read before the right one runs, as evaluation order wants.
        return values_binary(node, left.value(), eval(*node.right, interpreter), interpreter);
    }
    // The left operand is evaluated into a local before the right one is touched, for the same
    // ordering reason as in the routine call above.
    const Value left_value = eval(*node.left, interpreter);
    return values_binary(node, left_value, eval(*node.right, interpreter), interpreter);
}

Value values_binary(const ast::Binary& node, const Value& left, const Value& right,
                    Interpreter& interpreter) {
    return combine_values(node.op, left, right, interpreter);
}

// &NAME: the variable (or dotted object path) named by the inner value's text.
Value dereference(const ast::Deref& node, Interpreter& interpreter) {
    // The text is upper-cased before the look-up, so "p.x" and "P.X" name the same thing. A path
    // without a dot is a plain variable and needs none of the splitting below.
    const std::string path = upper_name(evaluate_expression(*node.target, interpreter).display());
    if (path.find('.') == std::string::npos) return interpreter.get_variable(path);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = path.find('.', start);
        // The parts are views into `path`, which therefore must not change while they are in use.
        // For the last part `dot` is npos, and the oversized length is cut by substr at the end of
        // the text.
        parts.push_back(std::string_view(path).substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // The number of leading parts covered by the variable that was read; the remaining ones are
    // followed as members.
    std::size_t used = 1;
    Value current;
    bool found = false;
    // The longest dotted variable wins. For P.X.Y the registry is asked for P.X.Y, then for P.X;
    // if neither exists, P itself is read and X and Y are followed as members.
    for (std::size_t i = parts.size(); i >= 2; --i) {
        // The prefix runs from the start of the path to the end of part i - 1. For P.X.Y with i =
        // 2, X starts at offset 2 and is 1 long, so the prefix is the first 3 characters, P.X.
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
        // A step into something that is not an Object, or to a key it does not have, gives a
        // default Value without reporting an error. member_access, in contrast, reports a base
        // that has no members.
        if (!current.is_object()) return Value();
        std::optional<Value> member = current.as_object().get(parts[i]);
        if (!member) return Value();
        current = std::move(*member);
    }
    return current;
}

// BASE.member with BASE a variable: a variable stored under the dotted name wins.
std::string flat_member_name(const ast::Variable& base, std::string_view member) {
    // The base name is taken as it stands, while the member is upper-cased unless it already is:
    // base P with member x gives P.X. Used where the node carries no prepared dotted name.
    std::string flat = base.name.text();
    flat += '.';
    flat += is_upper_name(member) ? std::string(member) : upper_name(member);
    return flat;
}

// Looks for the member in place, then for a variable stored under the dotted name, and only then
// evaluates the object itself. That last step may run a routine, and it happens once, since the
// looks before it run nothing.
Value member_access(const ast::MemberAccess& node, Interpreter& interpreter) {
    if (const Value* member = pure_member(node, interpreter)) return *member;
    if (const auto* base = std::get_if<ast::Variable>(&node.object->node)) {
        if (!node.flat.empty()) {
            if (interpreter.variable_exists(node.flat)) return interpreter.get_variable(node.flat);
        } else {
            // The node has no prepared dotted name, which is also why pure_member left it alone,
            // so the hiding variable is looked for here by its text.
            const std::string flat = flat_member_name(*base, node.member);
            if (interpreter.registry().exists(flat)) return interpreter.get_variable(flat);
        }
    }
    const Value base = evaluate_expression(*node.object, interpreter);
    switch (base.kind()) {
        case ValueKind::Object:
            // A prepared key brings its hash along and saves computing it; otherwise the member's
            // own text is looked up. Either way a key that the Object lacks gives a default Value,
            // with no error.
            if (!node.key.empty())
                return base.as_object()
                    .get(HashedKey{node.key.view(), node.key.hash()})
                    .value_or(Value());
            return base.as_object().get(node.member).value_or(Value());
        case ValueKind::Array:
            return Value();
        case ValueKind::Coordinate: {
            const std::string member = upper_name(node.member);
            // The position in this text is the component's index: .y becomes Y, found at 1, and
            // reads components[1]. The length test comes first because only the first character is
            // looked up, so a longer name such as XY would otherwise pass as X, and an empty one
            // has no character to read.
            static constexpr std::string_view kAxes = "XYZW";
            const std::size_t axis = member.size() == 1 ? kAxes.find(member[0]) : std::string::npos;
            if (axis == std::string::npos) {
                interpreter.report_runtime_error("COORDINATE",
                                                 "Coordinate has no property '." + node.member +
                                                     "' - valid properties are .X, .Y, .Z, .W");
                return Value();
            }
            const auto& components = base.as_coordinate().components;
            // An axis beyond the coordinate's own components reads as 0.0: with two components, .Z
            // has index 2 and gives 0.0 rather than an error.
            return Value::from_float(axis < components.size() ? components[axis] : 0.0);
        }
        default:
            break;
    }
    // An integer zero is taken as the sign of a variable that was not set up, and gets the message
    // about initialization. Other kinds are named in the message by their type. subscript draws
    // the same distinction.
    if (base.is_integer_zero()) {
        interpreter.report_runtime_error(
            "DIM",
            "Cannot access '." + node.member +
                "' - variable is not initialized as an object or array",
            "Use DIM to declare the variable with a type, e.g., DIM myVar AS Object");
    } else {
        interpreter.report_runtime_error(
            "DIM",
            "Cannot access '." + node.member + "' - expected an object but got " +
                std::string(base.type_name()),
            "Make sure the variable is declared as an Object or array type");
    }
    return Value();
}

// Builds the index list for the error messages of subscript: two values shown as 3 and 4 give "3,
// 4", and no values give an empty text.
std::string joined_display(const std::vector<Value>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        values[i].fmt_display(out);
    }
    return out;
}

// TARGET(args) can be a call or an access, and the calls are tried first. call_routine receives
// the argument expressions unevaluated, so each of those branches must return before the arguments
// are evaluated below, or they would run twice.
Value subscript(const ast::Subscript& node, Interpreter& interpreter) {
    if (const auto* deref = std::get_if<ast::Deref>(&node.target->node)) {
        // &NAME(args) calls the routine whose name is the text of the inner value, upper-cased.
        // Whatever that text is, this form does not go on to index a variable.
        const std::string name =
            upper_name(evaluate_expression(*deref->target, interpreter).display());
        return call_routine(name, node.args, interpreter);
    }
    if (const auto* member = std::get_if<ast::MemberAccess>(&node.target->node)) {
        if (const auto* base = std::get_if<ast::Variable>(&member->object->node)) {
            // The builder's dotted name finds the routine through the cache by its number.
            if (!member->flat.empty()) {
                // A routine with the dotted name comes before a member of an Object: if a routine
                // P.X exists, P.X(1) calls it, even when P holds an array under X.
                if (interpreter.find_routine(member->flat.get()))
                    return call_routine(member->flat.get(), node.args, interpreter);
            } else {
                const std::string flat = flat_member_name(*base, member->member);
                if (interpreter.functions().find(flat))
                    return call_routine(flat, node.args, interpreter);
            }
        }
    }
    const Value callee = evaluate_expression(*node.target, interpreter);
    std::vector<Value> args;
    args.reserve(node.args.size());
    for (const ast::Expr& arg : node.args) args.push_back(evaluate_expression(arg, interpreter));
    if (callee.is_object()) {
        // An Object takes exactly one argument, whose display text is the key. Another count, or a
        // key that is not there, gives a default Value without an error.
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

// All start coordinates are evaluated before the end ones, each list from left to right. A range
// from (1, 2) to (3, 4) gives start {1, 2} and end {3, 4}; lists that Range::make refuses are
// reported as mismatched dimensions.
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

// Kept out of line so that `eval`, which is inlined at each use, stays small. Operands go back
// through evaluate_expression, so literals and member accesses nest freely.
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

// A(I) is the same node whether A is a routine or an array, so call_routine gets both, with the
// arguments still unevaluated. A kind moved between this switch and evaluate_rare has to be
// handled in one of them, or it would yield a default Value.
inline Value eval(const ast::Expr& expression, Interpreter& interpreter) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
        case ast::ExprKind::Variable:
        case ast::ExprKind::Binary:
            return evaluate_operand(expression, interpreter);
        case ast::ExprKind::Call: {
            const auto& call = *std::get_if<ast::Call>(&node);
            return call_routine(call.name, call.args, interpreter);
        }
        default:
            return evaluate_rare(expression, interpreter);
    }
}

}  // namespace

// The entry for callers elsewhere and for the rarer kinds above; the binary operators use the
// inlined `eval` directly and save this call.
Value evaluate_expression(const ast::Expr& expression, Interpreter& interpreter) {
    return eval(expression, interpreter);
}

// For operands that have already been evaluated. Two numbers go through `combine` first; when it
// gives None, as for 7 and 0 under Div, general_binary takes the same operands, reports the error
// and returns 0.0.
Value combine_values(ast::BinaryOp op, const Value& left, const Value& right,
                     Interpreter& interpreter) {
    const Number a = number_in(&left);
    const Number b = number_in(&right);
    if (a.valid() && b.valid()) {
        if (const Number result = combine(op, a, b); result.valid()) return result.value();
    }
    return general_binary(op, left, right, interpreter);
}

Value evaluate_binary_uncompiled(const ast::Binary& node, Interpreter& interpreter) {
    return general_binary_node(node, interpreter);
}

// Expects `array` to hold an array, which the callers here check beforehand. Null means that the
// cell could not be read in place; the caller then evaluates the access the ordinary way, and
// reading the indices again does no harm.
const Value* peek_array_cell(const Value& array, std::span<const ast::Expr> args,
                             Interpreter& interpreter) {
    // Not initialized: the loop fills the first args.size() entries and the span passed on covers
    // just those. An access with no index or with more than four is left to the ordinary
    // evaluation.
    std::array<std::int64_t, 4> indices;
    if (args.empty() || args.size() > indices.size()) return nullptr;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const Number index = operand_number(args[k], interpreter);
        if (!index.valid()) return nullptr;
        indices[k] = index.as_i64();
    }
    return array.peek_element(std::span<const std::int64_t>(indices.data(), args.size()));
}

// A number read in place is converted without building a Value. When that fails nothing has run
// yet, so evaluating the whole expression afterwards does not repeat a side effect.
std::int64_t evaluate_integer(const ast::Expr& expression, Interpreter& interpreter) {
    const Number number = operand_number(expression, interpreter);
    if (number.valid()) return number.as_i64();
    return eval(expression, interpreter).to_i64();
}

}  // namespace velto::core
