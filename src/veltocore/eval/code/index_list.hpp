// The indices of an element access, evaluated left to right into a small inline buffer, so
// that reading or writing A(I) allocates nothing. IndexList keeps their integers (what an Array
// is addressed by); IndexValues keeps the values themselves, for a target that may turn out to
// be an Object, whose member a single index names by its display text.
#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "veltocore/eval/code/walker_entry.hpp"

namespace velto::core {

// evaluate_integer and peek_array_cell, the general ways, are in walker_entry.hpp.

// An operand of an index's sum read without a call: a number literal, or a variable holding a
// Float or an Integer below 2^52 (two of which the double adds exactly, as the Integers add).
[[nodiscard, gnu::always_inline]] inline bool index_term(const ast::Expr& expression,
                                                         Interpreter& interpreter, double& out) {
    if (const auto* number = std::get_if<ast::Number>(&expression.node)) {
        out = number->value;
        return true;
    }
    const auto* variable = std::get_if<ast::Variable>(&expression.node);
    if (!variable) return false;
    const Value* value = interpreter.peek_variable(variable->name);
    if (!value) return false;
    if (value->is_float()) {
        out = value->as_float();
        return true;
    }
    constexpr std::int64_t kExact = std::int64_t{1} << 52;
    if (!value->is_integer() || value->as_int() <= -kExact || value->as_int() >= kExact)
        return false;
    out = static_cast<double>(value->as_int());
    return true;
}

// The index that a variable holding a number or a number literal gives, or the sum or
// difference of two such (`A(J + 1)`), read without a call; false for any other expression
// (the caller then evaluates it the general way).
[[nodiscard, gnu::always_inline]] inline bool plain_index(const ast::Expr& expression,
                                                          Interpreter& interpreter,
                                                          std::int64_t& out) {
    if (const auto* binary = std::get_if<ast::Binary>(&expression.node)) {
        if (binary->op != ast::BinaryOp::Add && binary->op != ast::BinaryOp::Sub) return false;
        double x;
        double y;
        if (!index_term(*binary->left, interpreter, x) ||
            !index_term(*binary->right, interpreter, y))
            return false;
        out = Value::from_float(binary->op == ast::BinaryOp::Add ? x + y : x - y).to_i64();
        return true;
    }
    if (const auto* variable = std::get_if<ast::Variable>(&expression.node)) {
        const Value* value = interpreter.peek_variable(variable->name);
        if (!value) return false;
        if (value->is_float()) {
            out = value->to_i64();
            return true;
        }
        if (value->is_integer()) {
            out = value->as_int();
            return true;
        }
        return false;
    }
    if (const auto* number = std::get_if<ast::Number>(&expression.node)) {
        out = Value::from_float(number->value).to_i64();
        return true;
    }
    return false;
}

class IndexList {
  public:
    [[gnu::always_inline]] IndexList(std::span<const ast::Expr> exprs, Interpreter& interpreter)
        : size_(exprs.size()) {
        std::int64_t* out = inline_.data();
        if (size_ > inline_.size()) {
            heap_.resize(size_);
            out = heap_.data();
        }
        for (std::size_t i = 0; i < size_; ++i) out[i] = index_of(exprs[i], interpreter);
    }
    IndexList(const IndexList&) = delete;
    IndexList& operator=(const IndexList&) = delete;

    [[nodiscard]] std::span<const std::int64_t> span() const noexcept {
        return {size_ > inline_.size() ? heap_.data() : inline_.data(), size_};
    }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] std::int64_t operator[](std::size_t i) const noexcept { return span()[i]; }

  private:
    // A variable holding a number or a literal, the common indices, are read without a call.
    [[gnu::always_inline]] static std::int64_t index_of(const ast::Expr& expression,
                                                        Interpreter& interpreter) {
        std::int64_t index;
        if (plain_index(expression, interpreter, index)) return index;
        return evaluate_integer(expression, interpreter);
    }

    std::size_t size_;
    std::array<std::int64_t, 4> inline_;
    std::vector<std::int64_t> heap_;
};

// Values evaluated one after another into a buffer of N built in place (nothing is made for the
// slots not used); a longer list takes the heap.
template <std::size_t N>
class InlineValues {
  public:
    explicit InlineValues(std::size_t capacity) {
        if (capacity > N) heap_.reserve(capacity);
    }
    InlineValues(const InlineValues&) = delete;
    InlineValues& operator=(const InlineValues&) = delete;
    ~InlineValues() {
        for (std::size_t i = 0; i < inline_size_; ++i) slot(i)->~Value();
    }

    [[gnu::always_inline]] void push(Value&& value) {
        if (heap_.capacity() != 0) [[unlikely]] {
            heap_.push_back(std::move(value));
            return;
        }
        new (slot(inline_size_)) Value(std::move(value));
        ++inline_size_;
    }
    [[nodiscard]] std::size_t size() const noexcept {
        return heap_.capacity() != 0 ? heap_.size() : inline_size_;
    }
    [[nodiscard]] Value& operator[](std::size_t i) noexcept {
        return heap_.capacity() != 0 ? heap_[i] : *slot(i);
    }
    [[nodiscard]] const Value& operator[](std::size_t i) const noexcept {
        return const_cast<InlineValues&>(*this)[i];
    }
    // The values in order, to be moved from.
    [[nodiscard]] std::span<Value> span() noexcept {
        if (heap_.capacity() != 0) return std::span<Value>(heap_);
        return std::span<Value>(inline_size_ == 0 ? nullptr : slot(0), inline_size_);
    }

  private:
    [[nodiscard]] Value* slot(std::size_t i) noexcept {
        return std::launder(reinterpret_cast<Value*>(storage_ + i * sizeof(Value)));
    }

    alignas(Value) unsigned char storage_[N * sizeof(Value)];
    std::size_t inline_size_ = 0;
    std::vector<Value> heap_;
};

class IndexValues {
  public:
    IndexValues(std::span<const ast::Expr> exprs, Interpreter& interpreter)
        : values_(exprs.size()) {
        for (const ast::Expr& expr : exprs) values_.push(value_of(expr, interpreter));
    }
    IndexValues(const IndexValues&) = delete;
    IndexValues& operator=(const IndexValues&) = delete;

    [[nodiscard]] std::size_t size() const noexcept { return values_.size(); }
    // Value::to_i64 of each index, the address of an Array cell.
    [[nodiscard]] std::span<const std::int64_t> numbers() {
        const std::size_t n = values_.size();
        std::int64_t* out = inline_numbers_.data();
        if (n > inline_numbers_.size()) [[unlikely]] {
            heap_numbers_.resize(n);
            out = heap_numbers_.data();
        }
        for (std::size_t i = 0; i < n; ++i) out[i] = values_[i].to_i64();
        return {out, n};
    }
    // The member of an Object that a single index names: the index's display text.
    [[nodiscard]] std::string key() const { return values_[0].display(); }

  private:
    // A variable holding a number, the common index, is copied without the general evaluation.
    [[gnu::always_inline]] static Value value_of(const ast::Expr& expression,
                                                 Interpreter& interpreter) {
        if (const auto* variable = std::get_if<ast::Variable>(&expression.node)) {
            const Value* value = interpreter.peek_variable(variable->name);
            if (value && (value->is_float() || value->is_integer())) return *value;
        }
        return evaluate_expression(expression, interpreter);
    }

    InlineValues<4> values_;
    std::array<std::int64_t, 4> inline_numbers_;
    std::vector<std::int64_t> heap_numbers_;
};

}  // namespace velto::core
