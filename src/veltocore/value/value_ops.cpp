// Arithmetic and comparison primitives on which the expression operators are built.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "veltocore/eval/ops/kernels.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core {

namespace {

bool is_number(const Value& v) {
    return v.is_integer() || v.is_float();
}

Value repeat_text(const Value& text, std::int64_t count) {
    if (count <= 0) return Value::from_text("");
    const std::string_view piece = text.as_text();
    if (piece.empty()) return Value::from_text("");
    const auto times = static_cast<std::uint64_t>(count);
    if (times > kMaxTextBytes / piece.size())
        throw ValueLimitError("Text too large: repeating " + std::to_string(piece.size()) +
                              " bytes " + std::to_string(times) + " times exceeds the limit of " +
                              std::to_string(kMaxTextBytes) + " bytes");
    std::string out;
    out.reserve(piece.size() * times);
    for (std::uint64_t i = 0; i < times; ++i) out.append(piece);
    return Value::from_text(out);
}

void check_joined_size(std::size_t a, std::size_t b) {
    if (a + b > kMaxTextBytes)
        throw ValueLimitError("Text too large: joining " + std::to_string(a) + " and " +
                              std::to_string(b) + " bytes exceeds the limit of " +
                              std::to_string(kMaxTextBytes) + " bytes");
}

Value concat_display(const Value& left, const Value& right) {
    if (left.is_string() && right.is_string()) return Value::joined_texts(left, right);
    std::string out;
    left.fmt_display(out);
    right.fmt_display(out);
    return Value::from_text(out);
}

Value scale_coordinate(const Coordinate& c, double factor) {
    Coordinate out = c;
    for (double& component : out.components) component *= factor;
    return Value::from_coordinate(std::move(out));
}

Ordering numeric_order(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return Ordering::Unordered;
    if (ops::lt(a, b)) return Ordering::Less;
    if (ops::gt(a, b)) return Ordering::Greater;
    return Ordering::Equal;
}

// The buffer a text growing from `old_size` to `size` bytes gets: doubling keeps the copies of
// a text built piece by piece linear in its length.
std::size_t grown_capacity(std::size_t old_size, std::size_t size) {
    return std::min(kMaxTextBytes, std::max({size, old_size * 2, std::size_t{32}}));
}

// A text of `size` bytes grown from one of `old_size`, its bytes still to be written; null
// without memory (not new_text_rep: no memory is an answer here, not an exception).
detail::TextRep* grown_text(std::size_t old_size, std::size_t size, bool ascii) noexcept {
    const std::size_t capacity = grown_capacity(old_size, size);
    void* memory = ::operator new(sizeof(detail::TextRep) + capacity, std::nothrow);
    if (!memory) return nullptr;
    auto* grown = new (memory) detail::TextRep();
    grown->capacity = capacity;
    grown->size = size;
    grown->ascii = ascii;
    return grown;
}

}  // namespace

bool Value::append_unshared(Value& copy, std::string_view tail, bool tail_ascii) {
    if (kind_ != ValueKind::String || copy.kind_ != ValueKind::String || copy.p_ != p_ ||
        p_->refs.count() != 2)
        return false;
    auto* rep = static_cast<detail::TextRep*>(p_);
    check_joined_size(rep->size, tail.size());
    const std::size_t size = rep->size + tail.size();
    if (size > rep->capacity) {
        detail::TextRep* grown = detail::new_text_rep(grown_capacity(rep->size, size));
        grown->size = rep->size;
        grown->ascii = rep->ascii;
        std::memcpy(grown->chars(), rep->chars(), rep->size);
        copy = Value();
        detail::release_payload(ValueKind::String, rep);
        p_ = grown;
        rep = grown;
    } else {
        copy = Value();
    }
    std::memcpy(rep->chars() + rep->size, tail.data(), tail.size());
    rep->size = size;
    rep->ascii = rep->ascii && tail_ascii;
    return true;
}

bool Value::append_grown(std::string_view tail, bool tail_ascii) noexcept {
    auto* rep = static_cast<detail::TextRep*>(p_);
    detail::TextRep* const grown =
        grown_text(rep->size, rep->size + tail.size(), rep->ascii && tail_ascii);
    if (!grown) return false;
    std::memcpy(grown->chars(), rep->chars(), rep->size);
    // (The tail may lie in the old text, which another value holds: it is copied before that
    // text is let go.)
    std::memcpy(grown->chars() + rep->size, tail.data(), tail.size());
    detail::release_payload(ValueKind::String, rep);
    p_ = grown;
    return true;
}

bool Value::prepend_in_place(std::string_view head, bool head_ascii) noexcept {
    auto* rep = static_cast<detail::TextRep*>(p_);
    const std::size_t size = rep->size + head.size();
    if (rep->refs.count() == 1 && size <= rep->capacity) {
        std::memmove(rep->chars() + head.size(), rep->chars(), rep->size);
        std::memcpy(rep->chars(), head.data(), head.size());
        rep->size = size;
        rep->ascii = rep->ascii && head_ascii;
        return true;
    }
    detail::TextRep* const grown = grown_text(rep->size, size, rep->ascii && head_ascii);
    if (!grown) return false;
    std::memcpy(grown->chars(), head.data(), head.size());
    std::memcpy(grown->chars() + head.size(), rep->chars(), rep->size);
    detail::release_payload(ValueKind::String, rep);
    p_ = grown;
    return true;
}

Value Value::add(const Value& left, const Value& right) {
    if (left.is_integer() && right.is_integer())
        return from_int(ops::add(left.as_int(), right.as_int()));
    if (left.is_string() || right.is_string()) return concat_display(left, right);
    if (left.is_mutation() && right.is_mutation())
        return from_mutation(Mutation::concat(left.as_mutation(), right.as_mutation()));
    if (left.is_coordinate() && right.is_coordinate())
        return from_coordinate(Coordinate::add(left.as_coordinate(), right.as_coordinate()));
    return from_float(ops::add(left.to_f64(), right.to_f64()));
}

Value Value::joined_texts(const Value& left, const Value& right) {
    const std::string_view a = left.as_text();
    const std::string_view b = right.as_text();
    if (b.empty()) return left;
    if (a.empty()) return right;
    check_joined_size(a.size(), b.size());
    detail::TextRep* rep = detail::new_text_rep(a.size() + b.size());
    rep->size = a.size() + b.size();
    rep->ascii = left.text_is_ascii() && right.text_is_ascii();
    std::memcpy(rep->chars(), a.data(), a.size());
    std::memcpy(rep->chars() + a.size(), b.data(), b.size());
    return adopt(ValueKind::String, rep);
}

Value Value::sub(const Value& left, const Value& right) {
    if (left.is_integer() && right.is_integer())
        return from_int(ops::sub(left.as_int(), right.as_int()));
    if (left.is_coordinate() && right.is_coordinate())
        return from_coordinate(Coordinate::sub(left.as_coordinate(), right.as_coordinate()));
    return from_float(ops::sub(left.to_f64(), right.to_f64()));
}

Value Value::mul(const Value& left, const Value& right) {
    if (left.is_integer() && right.is_integer())
        return from_int(ops::mul(left.as_int(), right.as_int()));
    if (left.is_coordinate() && is_number(right))
        return scale_coordinate(left.as_coordinate(), right.to_f64());
    if (right.is_coordinate() && is_number(left))
        return scale_coordinate(right.as_coordinate(), left.to_f64());
    if (left.is_string() && is_number(right)) return repeat_text(left, right.to_i64());
    if (right.is_string() && is_number(left)) return repeat_text(right, left.to_i64());
    return from_float(ops::mul(left.to_f64(), right.to_f64()));
}

Value Value::div(const Value& left, const Value& right) {
    const double divisor = right.to_f64();
    if (!ops::div_defined(divisor)) return from_float(std::numeric_limits<double>::quiet_NaN());
    return from_float(ops::div(left.to_f64(), divisor));
}

Value Value::neg(const Value& operand) {
    switch (operand.kind()) {
        case ValueKind::Integer:
            return from_int(ops::neg(operand.as_int()));
        case ValueKind::Float:
            return from_float(ops::neg(operand.as_float()));
        case ValueKind::Coordinate:
            return scale_coordinate(operand.as_coordinate(), -1.0);
        default:
            return from_float(ops::neg(operand.to_f64()));
    }
}

Value Value::logical_not(const Value& operand) {
    return from_bool(!operand.is_truthy());
}

Value Value::modulo(const Value& left, const Value& right) {
    if (left.is_integer() && right.is_integer() && ops::mod_defined(right.as_int()))
        return from_int(ops::mod(left.as_int(), right.as_int()));
    const double divisor = right.to_f64();
    if (divisor == 0.0) return from_float(std::numeric_limits<double>::quiet_NaN());
    return from_float(std::fmod(left.to_f64(), divisor));
}

bool Value::equals(const Value& left, const Value& right) {
    const ValueKind a = left.kind();
    const ValueKind b = right.kind();
    if (a == ValueKind::Integer && b == ValueKind::Integer)
        return ops::eq(left.as_int(), right.as_int());
    if (is_number(left) && is_number(right)) return ops::eq(left.to_f64(), right.to_f64());
    if (a == ValueKind::String && b == ValueKind::String) return left.as_text() == right.as_text();
    if (a == b) {
        switch (a) {
            case ValueKind::Range:
                return left.as_range() == right.as_range();
            case ValueKind::Array:
                return ArrayRef::equals(left.as_array(), right.as_array());
            case ValueKind::Mutation: {
                const Mutation& x = left.as_mutation();
                const Mutation& y = right.as_mutation();
                return x.registered == y.registered && x.coords == y.coords && x.name == y.name;
            }
            case ValueKind::Coordinate:
                // Element-wise ==, so NaN components make coordinates unequal.
                return left.as_coordinate().components == right.as_coordinate().components;
            case ValueKind::Object:
                return Object::equals(left.as_object(), right.as_object());
            default:
                return false;
        }
    }
    if (a == ValueKind::String || b == ValueKind::String) {
        const Value& text = a == ValueKind::String ? left : right;
        const Value& other = a == ValueKind::String ? right : left;
        const std::optional<double> number = parse_number_text(text.as_text());
        return number && other.to_f64() == *number;
    }
    return false;
}

Ordering Value::compare(const Value& left, const Value& right) {
    if (left.is_integer() && right.is_integer()) {
        const std::int64_t a = left.as_int();
        const std::int64_t b = right.as_int();
        return ops::lt(a, b) ? Ordering::Less
                             : (ops::gt(a, b) ? Ordering::Greater : Ordering::Equal);
    }
    if (left.is_string() && right.is_string()) {
        // string_view compares as unsigned bytes (char_traits<char>::compare is memcmp).
        const int c = left.as_text().compare(right.as_text());
        return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
    }
    return numeric_order(left.to_f64(), right.to_f64());
}

}  // namespace velto::core
