// What an expression or a store does with values once they are evaluated, shared by the
// executor of lowered code and the tree walker, so that each rule is written once: the binary
// operators on any two values with their errors, a member of a value, an array cell or object
// member named by evaluated indices, CASE equality, and the stores into a variable's cell or
// member. None of them evaluates an expression.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "veltocore/ast/expr.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core::code {

// A binary operator on two values, as an infix expression gives it: the kernels of
// ops/kernels.hpp for numbers, the Value operations for the rest, a division by zero (and the
// one quotient that does not fit) reported with its substitute result.
[[nodiscard]] Value binary(ast::BinaryOp op, const Value& left, const Value& right,
                           Interpreter& interpreter);
// The same for the comparisons and AND, OR, which give a truth (false for any other operator).
[[nodiscard]] bool test(ast::BinaryOp op, const Value& left, const Value& right);

// BASE.member of an evaluated base: an Object's member (Integer 0 when missing), 0 for an
// Array, a Coordinate's X, Y, Z or W, and the errors for anything else. `key` is the member
// upper-cased, `shown` as written.
[[nodiscard]] Value member_of(const Value& base, const HashedKey& key, std::string_view shown,
                              Interpreter& interpreter);
// The member when `base` is an Object that has it (read in place, under the storage's lock
// while other threads run), else null.
[[nodiscard]] const Value* peek_member(const Value& base, const HashedKey& key,
                                       std::atomic<std::uint32_t>& hint, Interpreter& interpreter);

// NAME(indices) of a name that is no routine, its value `container`: an Array's cell (Integer 0
// out of range), an Object's member named by a single index's display text, and for anything
// else the undefined-routine error.
[[nodiscard]] Value index_container(const Value& container, std::span<const Value> indices,
                                    std::string_view name, Interpreter& interpreter);
// An Array's cell at the indices read in place, or null (out of range, another kind, poisoned,
// other threads running).
[[nodiscard]] const Value* peek_cell(const Value& array, std::span<const Value> indices,
                                     Interpreter& interpreter);

// CASE compares values this way: two Integers exactly, numbers within the double's epsilon,
// texts byte for byte, anything else unequal.
[[nodiscard]] bool select_case_equal(const Value& left, const Value& right);

// NAME(indices) = value for a variable: the cell of its Array (the bounds error otherwise), the
// member of its Object named by a single index, else NAME becomes a new Object holding it.
void store_cell(const ast::Name& name, std::span<const Value> indices, Value value,
                Interpreter& interpreter);
// NAME.KEY = value: a variable stored under the dotted name `flat` when there is one, else the
// member of NAME's Object, else NAME becomes a new Object holding it.
void store_var_member(const ast::Name& name, const ast::Name& flat, const HashedKey& key,
                      Value value, Interpreter& interpreter);
// NAME(indices).KEY = value: the member of the Object in that cell of NAME's Array, or of the
// Object NAME's Object holds under the single index (a new one when missing).
void store_cell_member(const ast::Name& name, std::span<const Value> indices, const HashedKey& key,
                       Value value, Interpreter& interpreter);

}  // namespace velto::core::code
