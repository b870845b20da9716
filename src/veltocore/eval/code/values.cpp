// The rules on evaluated values shared by the executor and the tree walker.
#include "veltocore/eval/code/values.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "veltocore/eval/ops/numbers.hpp"

namespace velto::core::code {

namespace {

// Applies operators, member and cell reads, CASE equality and stores to operands that are already
// evaluated. binary tries the number kernels first; what they decline goes to general_binary,
// which hands integer division to integer_divide and comparisons and logic to test. Errors are
// reported through the interpreter and a substitute value is returned, so the caller can carry on.
// The stores change an existing container through its handle and do not assign it back, so they
// rely on handles sharing storage with the variable.
Value integer_divide(const Value& left, const Value& right, bool remainder,
                     Interpreter& interpreter) {
    // Zero is tested after the conversion, so a Float divisor that converts to 0 counts as a
    // division by zero too.
    const std::int64_t a = left.to_i64();
    const std::int64_t b = right.to_i64();
    if (!ops::mod_defined(b)) {
        interpreter.report_runtime_error("", ops::kDivisionByZero, ops::kDivisionHint);
        return Value::from_int(0);
    }
    // The remainder is returned before the overflow check because only the quotient can fail to
    // fit: -9223372036854775808 by -1 leaves 0, while its quotient would be one above the largest
    // Integer.
    if (remainder) return Value::from_int(ops::mod(a, b));
    // The one quotient that does not fit in 64 bits is an error, not a silent wrong answer.
    if (!ops::int_div_defined(a, b)) {
        interpreter.report_runtime_error("", ops::kQuotientOverflow, ops::kQuotientOverflowHint);
        // The substitute is the dividend, which here is also what wrapping negation would give.
        return Value::from_int(a);
    }
    return Value::from_int(ops::int_div(a, b));
}

// Any two values, after the numbers' short way found nothing.
Value general_binary(ast::BinaryOp op, const Value& left, const Value& right,
                     Interpreter& interpreter) {
    // From binary, two numbers get here only when combine gave None: for the divisions, a zero
    // divisor or the quotient that does not fit.
    switch (op) {
        case ast::BinaryOp::Add:
            return Value::add(left, right);
        case ast::BinaryOp::Sub:
            return Value::sub(left, right);
        case ast::BinaryOp::Mul:
            return Value::mul(left, right);
        case ast::BinaryOp::Div:
            // The substitute is Float 0.0, not Integer 0, to keep the kind that combine gives for
            // Div.
            if (!ops::div_defined(right.to_f64())) {
                interpreter.report_runtime_error("", ops::kDivisionByZero, ops::kDivisionHint);
                return Value::from_float(0.0);
            }
            return Value::div(left, right);
        case ast::BinaryOp::IntDiv:
            return integer_divide(left, right, false, interpreter);
        case ast::BinaryOp::Mod:
            return integer_divide(left, right, true, interpreter);
        default:
            return Value::from_bool(test(op, left, right));
    }
}

}  // namespace

bool test(ast::BinaryOp op, const Value& left, const Value& right) {
    switch (op) {
        case ast::BinaryOp::Eq:
            return Value::equals(left, right);
        case ast::BinaryOp::Ne:
            return !Value::equals(left, right);
        case ast::BinaryOp::Lt:
            return Value::compare(left, right) == Ordering::Less;
        case ast::BinaryOp::Le: {
            const Ordering o = Value::compare(left, right);
            // Spelled as two accepted results rather than "not Greater", so an Ordering that is
            // none of Less, Equal and Greater fails this test as it fails the others.
            return o == Ordering::Less || o == Ordering::Equal;
        }
        case ast::BinaryOp::Gt:
            return Value::compare(left, right) == Ordering::Greater;
        case ast::BinaryOp::Ge: {
            const Ordering o = Value::compare(left, right);
            return o == Ordering::Greater || o == Ordering::Equal;
        }
        case ast::BinaryOp::And:
            // Both operands were evaluated before the call, so nothing is short-circuited here.
            return ops::both(left.is_truthy(), right.is_truthy());
        case ast::BinaryOp::Or:
            return ops::either(left.is_truthy(), right.is_truthy());
        default:
            return false;  // not a comparison
    }
}

Value binary(ast::BinaryOp op, const Value& left, const Value& right, Interpreter& interpreter) {
    const numbers::Number a = numbers::number_in(&left);
    const numbers::Number b = numbers::number_in(&right);
    // With Mod, 7 and 2 give Integer 1 at once; 7 and 0 give None and go on to general_binary,
    // which reports the error.
    if (a.valid() && b.valid()) {
        if (const numbers::Number result = numbers::combine(op, a, b); result.valid())
            return result.value();
    }
    return general_binary(op, left, right, interpreter);
}

Value member_of(const Value& base, const HashedKey& key, std::string_view shown,
                Interpreter& interpreter) {
    switch (base.kind()) {
        case ValueKind::Object:
            return base.as_object().get(key).value_or(Value());
        case ValueKind::Array:
            return Value();
        case ValueKind::Coordinate: {
            static constexpr std::string_view kAxes = "XYZW";
            // The letter's position in kAxes is the component's index: "Z" gives 2. The length is
            // tested first because only the first character is looked up; otherwise "XY" would
            // pass as X.
            const std::size_t axis = key.text.size() == 1 ? kAxes.find(key.text[0]) : kAxes.npos;
            if (axis == kAxes.npos) {
                interpreter.report_runtime_error(
                    "COORDINATE", "Coordinate has no property '." + std::string(shown) +
                                      "' - valid properties are .X, .Y, .Z, .W");
                return Value();
            }
            const auto& components = base.as_coordinate().components;
            // A valid axis that the Coordinate lacks reads as 0.0 without an error, such as .Z of
            // one with two components.
            return Value::from_float(axis < components.size() ? components[axis] : 0.0);
        }
        default:
            break;
    }
    // Integer 0 is what a default Value holds, so it is taken as never initialized; a variable
    // explicitly set to 0 gets the same message.
    if (base.is_integer_zero()) {
        interpreter.report_runtime_error(
            "DIM",
            "Cannot access '." + std::string(shown) +
                "' - variable is not initialized as an object or array",
            "Use DIM to declare the variable with a type, e.g., DIM myVar AS Object");
    } else {
        interpreter.report_runtime_error(
            "DIM",
            "Cannot access '." + std::string(shown) + "' - expected an object but got " +
                std::string(base.type_name()),
            "Make sure the variable is declared as an Object or array type");
    }
    return Value();
}

const Value* peek_member(const Value& base, const HashedKey& key, std::atomic<std::uint32_t>& hint,
                         Interpreter& interpreter) {
    // While variables are shared, another thread could change the storage behind a returned
    // pointer, so null sends the caller to the ordinary read.
    if (!base.is_object() || interpreter.shares_variables()) return nullptr;
    // The hint passes through a local and is stored back even when nothing was found. Relaxed
    // order synchronizes no other memory, so no data may be published through it.
    std::uint32_t at = hint.load(std::memory_order_relaxed);
    const Value* found = base.peek_member_unshared_at(key, at);
    hint.store(at, std::memory_order_relaxed);
    return found;
}

namespace {

// The indices of an Array cell, the integers of the values.
class Indices {
  public:
    explicit Indices(std::span<const Value> values) : size_(values.size()) {
        std::int64_t* out = inline_.data();
        // Up to four indices stay in inline_; a fifth moves the whole list to heap_. span() must
        // repeat this same test to pick the filled buffer.
        if (size_ > inline_.size()) {
            heap_.resize(size_);
            out = heap_.data();
        }
        for (std::size_t i = 0; i < size_; ++i) out[i] = values[i].to_i64();
    }
    // The span points into this object and must not outlive it. A temporary Indices in a call's
    // argument lasts until that call has returned.
    [[nodiscard]] std::span<const std::int64_t> span() const noexcept {
        return {size_ > inline_.size() ? heap_.data() : inline_.data(), size_};
    }

  private:
    std::size_t size_;
    std::array<std::int64_t, 4> inline_;
    std::vector<std::int64_t> heap_;
};

}  // namespace

Value index_container(const Value& container, std::span<const Value> indices, std::string_view name,
                      Interpreter& interpreter) {
    if (container.is_array()) return container.array_element(Indices(indices).span());
    if (container.is_object()) {
        // An Object has no cells in several dimensions: any count but one reads as a default
        // Value, with no error.
        if (indices.size() != 1) return Value();
        return container.as_object().get(indices[0].display()).value_or(Value());
    }
    interpreter.report_undefined_routine(name);
    return Value();
}

const Value* peek_cell(const Value& array, std::span<const Value> indices,
                       Interpreter& interpreter) {
    if (!array.is_array() || interpreter.shares_variables()) return nullptr;
    return array.peek_element_unshared(Indices(indices).span());
}

bool select_case_equal(const Value& left, const Value& right) {
    // Integers are not compared as doubles, where 9007199254740993 and 9007199254740992 would be
    // equal.
    if (left.is_integer() && right.is_integer()) return left.as_int() == right.as_int();
    const bool left_number = left.is_integer() || left.is_float();
    const bool right_number = right.is_integer() || right.is_float();
    // The tolerance is absolute, about 2.2e-16: 0.1 + 0.2 matches 0.3, but from 2 upwards
    // neighbouring doubles lie further apart, so only equal values match.
    if (left_number && right_number)
        return std::fabs(left.to_f64() - right.to_f64()) < std::numeric_limits<double>::epsilon();
    if (left.is_string() && right.is_string()) return left.as_text() == right.as_text();
    return false;
}

namespace {

// Gives the stores the one-member Object they put where no Object was.
Value object_with(std::string_view key, Value value) {
    Object object = Object::make();
    object.insert(key, std::move(value));
    return Value::from_object(std::move(object));
}

[[gnu::cold]] void report_bounds(const Value& array, std::span<const std::int64_t> indices,
                                 std::string_view name, Interpreter& interpreter) {
    interpreter.report_array_bounds(name, indices, array.as_array().dimensions());
}

}  // namespace

void store_cell(const ast::Name& name, std::span<const Value> indices, Value value,
                Interpreter& interpreter) {
    // The variable's array is stored into without taking a handle of it.
    const Value* peeked = interpreter.peek_variable(name);
    const Value current = peeked && peeked->is_array() ? Value() : interpreter.get_variable(name);
    // container refers either to the variable's own Array or to current, so current has to live
    // until the end of the function.
    const Value& container = peeked && peeked->is_array() ? *peeked : current;
    if (container.is_array()) {
        // Named rather than temporary because the bounds report needs the same indices after the
        // failed store.
        const Indices at(indices);
        if (!container.set_array_element(at.span(), std::move(value)))
            report_bounds(container, at.span(), name.view(), interpreter);
    } else if (container.is_object()) {
        if (indices.size() == 1)
            container.as_object().insert(indices[0].display(), std::move(value));
    } else {
        Object object = Object::make();
        // The variable's earlier value is replaced; with several indices it becomes an empty
        // Object.
        if (indices.size() == 1) object.insert(indices[0].display(), std::move(value));
        interpreter.assign_variable(name.view(), Value::from_object(std::move(object)));
    }
}

void store_var_member(const ast::Name& name, const ast::Name& flat, const HashedKey& key,
                      Value value, Interpreter& interpreter) {
    // The dotted name is looked up first, so such a variable takes the value even when NAME also
    // holds an Object.
    if (interpreter.variable_exists(flat)) {
        interpreter.assign_variable(flat, std::move(value));
        return;
    }
    const Value current = interpreter.get_variable(name);
    // If NAME holds 5, storing to NAME.KEY discards the 5 and leaves an Object with KEY alone.
    if (current.is_object())
        current.as_object().insert(key, std::move(value));
    else
        interpreter.assign_variable(name, object_with(key.text, std::move(value)));
}

void store_cell_member(const ast::Name& name, std::span<const Value> indices, const HashedKey& key,
                       Value value, Interpreter& interpreter) {
    // A cell of an array variable is changed where it is.
    if (const Value* array = interpreter.peek_variable(name); array && array->is_array()) {
        // value is moved only once an element is found, so after a null it is still intact for the
        // ordinary way below.
        if (const Value* element = array->peek_element(Indices(indices).span())) {
            (void)element->insert_member(key, std::move(value));
            return;
        }
    }
    // When NAME holds neither an Array nor an Object, nothing is stored; unlike store_cell, no new
    // Object is made.
    const Value owner = interpreter.get_variable(name);
    if (owner.is_array()) {
        (void)owner.array_element(Indices(indices).span()).insert_member(key, std::move(value));
    } else if (owner.is_object() && indices.size() == 1) {
        // The text is kept because it serves both the lookup and, when the member is missing, the
        // insertion.
        const std::string text = indices[0].display();
        if (const std::optional<Value> element = owner.as_object().get(text))
            (void)element->insert_member(key, std::move(value));
        else
            owner.as_object().insert(text, object_with(key.text, std::move(value)));
    }
}

}  // namespace velto::core::code
