// Small builders of program trees for the interpreter tests, and a fixture that runs them.
#pragma once

#include <gtest/gtest.h>

#include "veltocore/eval/execute.hpp"

namespace velto::core::test {

using ast::BinaryOp;

inline ast::Expr num(double v) {
    return ast::Expr(ast::Number{v});
}
inline ast::Expr str(std::string v) {
    return ast::Expr(ast::String{std::move(v)});
}
inline ast::Expr var(std::string name) {
    return ast::Expr(ast::Variable{ast::Name(std::move(name))});
}
inline ast::Expr bin(BinaryOp op, ast::Expr l, ast::Expr r) {
    return ast::Expr(
        ast::Binary{op, ast::Box<ast::Expr>(std::move(l)), ast::Box<ast::Expr>(std::move(r)), {}});
}
inline ast::Expr neg(ast::Expr e) {
    return ast::Expr(ast::Unary{ast::UnaryOp::Neg, ast::Box<ast::Expr>(std::move(e))});
}
inline ast::Expr not_(ast::Expr e) {
    return ast::Expr(ast::Unary{ast::UnaryOp::Not, ast::Box<ast::Expr>(std::move(e))});
}
inline ast::Expr call(std::string name, std::vector<ast::Expr> args = {}) {
    return ast::Expr(ast::Call{ast::Name(std::move(name)), std::move(args)});
}
inline ast::Expr member(ast::Expr object, std::string name) {
    return ast::Expr(ast::make_member_access(std::move(object), std::move(name)));
}
inline ast::Expr subscript(ast::Expr target, std::vector<ast::Expr> args) {
    return ast::Expr(ast::Subscript{ast::Box<ast::Expr>(std::move(target)), std::move(args)});
}
inline ast::Expr deref(std::string name) {
    return ast::Expr(ast::Deref{ast::Box<ast::Expr>(var(std::move(name)))});
}

inline ast::LValue lv(std::string name) {
    return ast::LValue{ast::LValue::Variable{ast::Name(std::move(name))}};
}
inline ast::LValue lv_sub(ast::LValue base, std::vector<ast::Expr> indices) {
    return ast::LValue{
        ast::LValue::Subscript{ast::Box<ast::LValue>(std::move(base)), std::move(indices)}};
}
inline ast::LValue lv_member(ast::LValue base, std::string name) {
    return ast::LValue{ast::make_lvalue_member(std::move(base), ast::Name(std::move(name)))};
}

template <typename Record>
ast::Statement stmt(Record record, std::size_t line = 1) {
    return ast::Statement{ast::StatementKind(std::move(record)),
                          ast::SourcePosition{nullptr, line, 1}};
}
inline ast::Statement assign(ast::LValue target, ast::Expr value) {
    return stmt(ast::Assignment{std::move(target), std::move(value)});
}
inline ast::Statement assign(std::string name, ast::Expr value) {
    return assign(lv(std::move(name)), std::move(value));
}
inline ast::Statement call_stmt(std::string name, std::vector<ast::Expr> args = {}) {
    return stmt(ast::CallBasic{ast::Name(std::move(name)), std::move(args)});
}
inline ast::Param param(std::string name, bool by_ref = true, bool mode_given = false) {
    return ast::Param{ast::Name(std::move(name)), by_ref, mode_given};
}
inline ast::Statement sub_def(std::string name, std::vector<ast::Param> params, ast::Block body) {
    return stmt(ast::SubDef{ast::Name(std::move(name)), std::move(params), std::move(body)});
}
inline ast::Statement function_def(std::string name, std::vector<ast::Param> params,
                                   ast::Block body) {
    return stmt(ast::FunctionDef{ast::Name(std::move(name)), std::move(params), std::move(body)});
}
inline ast::Statement return_stmt(ast::Expr value) {
    return stmt(ast::Return{ast::OptExpr(std::move(value))});
}

template <typename... S>
ast::Block block(S&&... statements) {
    ast::Block out;
    (out.push_back(std::forward<S>(statements)), ...);
    return out;
}

class TreeTest : public ::testing::Test {
  protected:
    TreeTest() {
        InterpreterOptions options;
        options.system = sink;
        interpreter = Interpreter::create(std::move(options));
    }

    Interpreter& in() { return *interpreter; }
    Value eval(const ast::Expr& e) { return evaluate_expression(e, in()); }
    std::string shown(const ast::Expr& e) {
        const Value v = eval(e);
        return std::string(v.type_name()) + " " + v.display();
    }
    // Runs statements as a routine body; the tree is kept so routines defined in it stay valid.
    void run(ast::Block statements) {
        programs.push_back(std::make_unique<ast::Block>(std::move(statements)));
        execute_block(*programs.back(), in());
    }
    std::string global(std::string_view name) { return in().get_variable(name).display(); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const ErrorReport& report : sink->reports()) out.push_back(report.message);
        return out;
    }

    std::shared_ptr<RecordingSystemSink> sink = std::make_shared<RecordingSystemSink>();
    std::shared_ptr<Interpreter> interpreter;
    std::vector<std::unique_ptr<ast::Block>> programs;
};

}  // namespace velto::core::test
