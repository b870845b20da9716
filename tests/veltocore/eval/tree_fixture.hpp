// Small builders of program trees for the interpreter tests, and a fixture that runs them.
#pragma once

#include <gtest/gtest.h>

#include "veltocore/ast/tree_builders.hpp"
#include "veltocore/eval/walker/execute.hpp"

namespace velto::core::test {

using ast::BinaryOp;
using namespace ast::builders;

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
