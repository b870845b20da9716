// Short builders of program-tree nodes, for code that makes trees by hand instead of parsing
// source: the interpreter tests and the benchmarks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "veltocore/ast/program.hpp"

namespace velto::ast::builders {

inline Expr num(double v) {
    return Expr(Number{v});
}
inline Expr str(std::string v) {
    return Expr(String{std::move(v)});
}
inline Expr var(std::string name) {
    return Expr(Variable{Name(std::move(name))});
}
// Operands are taken by value and moved into boxes, so a nested call such as bin(op, num(1),
// num(2)) builds its tree without copying the operands.
inline Expr bin(BinaryOp op, Expr l, Expr r) {
    return Expr(Binary{op, Box<Expr>(std::move(l)), Box<Expr>(std::move(r)), {}});
}
inline Expr neg(Expr e) {
    return Expr(Unary{UnaryOp::Neg, Box<Expr>(std::move(e))});
}
inline Expr not_(Expr e) {
    return Expr(Unary{UnaryOp::Not, Box<Expr>(std::move(e))});
}
inline Expr call(std::string name, std::vector<Expr> args = {}) {
    return Expr(Call{Name(std::move(name)), std::move(args)});
}
inline Expr member(Expr object, std::string name) {
    return Expr(make_member_access(std::move(object), std::move(name)));
}
inline Expr subscript(Expr target, std::vector<Expr> args) {
    return Expr(Subscript{Box<Expr>(std::move(target)), std::move(args)});
}
// Takes a name rather than an expression: the operand is always a plain variable.
inline Expr deref(std::string name) {
    return Expr(Deref{Box<Expr>(var(std::move(name)))});
}

inline LValue lv(std::string name) {
    return LValue{LValue::Variable{Name(std::move(name))}};
}
// The base is itself a target, so calls nest from the inside out: lv_member(lv_sub(lv("a"),
// indices), "x") is member x of an element of a.
inline LValue lv_sub(LValue base, std::vector<Expr> indices) {
    return LValue{LValue::Subscript{Box<LValue>(std::move(base)), std::move(indices)}};
}
inline LValue lv_member(LValue base, std::string name) {
    return LValue{make_lvalue_member(std::move(base), Name(std::move(name)))};
}

// Wraps a record as a statement at column 1 with no file. The line defaults to 1, so a test that
// looks at positions must pass its own.
template <typename Record>
Statement stmt(Record record, std::size_t line = 1) {
    return Statement{StatementKind(std::move(record)), SourcePosition{nullptr, line, 1}};
}
inline Statement assign(LValue target, Expr value, std::size_t line = 1) {
    return stmt(Assignment{std::move(target), std::move(value)}, line);
}
inline Statement assign(std::string name, Expr value) {
    return assign(lv(std::move(name)), std::move(value));
}
inline Statement call_stmt(std::string name, std::vector<Expr> args = {}) {
    return stmt(CallBasic{Name(std::move(name)), std::move(args)});
}
// The defaults describe a parameter passed by reference with mode_given false; a by-value one
// needs by_ref set to false.
inline Param param(std::string name, bool by_ref = true, bool mode_given = false) {
    return Param{Name(std::move(name)), by_ref, mode_given};
}
inline Statement sub_def(std::string name, std::vector<Param> params, Block body) {
    return stmt(SubDef{Name(std::move(name)), std::move(params), std::move(body)});
}
inline Statement function_def(std::string name, std::vector<Param> params, Block body) {
    return stmt(FunctionDef{Name(std::move(name)), std::move(params), std::move(body)});
}
// Always carries a value; a Return with an empty OptExpr has to be made through stmt().
inline Statement return_stmt(Expr value) {
    return stmt(Return{OptExpr(std::move(value))});
}

// The fold over the comma operator appends from left to right, so the statements keep their
// argument order. Temporaries are moved in, named statements are copied, and a call without
// arguments gives an empty block.
template <typename... S>
Block block(S&&... statements) {
    Block out;
    (out.push_back(std::forward<S>(statements)), ...);
    return out;
}

// A list of expressions from expressions given one by one (a braced list would copy them).
template <typename... E>
std::vector<Expr> exprs(E&&... expressions) {
    std::vector<Expr> out;
    // The count is known from the pack, so exprs(num(1), num(2)) reserves room for 2 and the
    // vector never has to grow and relocate its elements.
    out.reserve(sizeof...(E));
    (out.push_back(std::forward<E>(expressions)), ...);
    return out;
}

}  // namespace velto::ast::builders
