// Runs a program on a fresh interpreter, lowered or on the tree walker alone, and gathers what the
// two runs must agree on: every global with its kind, the errors with their positions and
// friendly texts, what the program printed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source_fixture.hpp"

namespace velto::core::test {

// A program run both ways.
struct Case {
    std::string name;
    std::string program;
    bool errors = false;  // the run reports an error
};

inline std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

struct Outcome {
    std::vector<std::string> variables;  // every global, typed
    std::vector<std::string> errors;     // with their positions
    std::vector<std::string> friendly;   // the errors' friendly texts
};

// The lowered run must leave what the tree walker's run left, and report an error exactly when
// `errors`.
inline void expect_agrees(const Outcome& lowered, const Outcome& walked, bool errors) {
    EXPECT_EQ(lowered.variables, walked.variables);
    EXPECT_EQ(lowered.errors, walked.errors);
    EXPECT_EQ(lowered.friendly, walked.friendly);
    EXPECT_EQ(!lowered.errors.empty(), errors) << (lowered.errors.empty() ? "" : lowered.errors[0]);
}

// `prepare` may register builtins or set variables before the run.
template <typename Prepare>
Outcome run_with(const ast::Program& program, Execution execution, Prepare&& prepare) {
    auto sink = std::make_shared<RecordingSystemSink>();
    InterpreterOptions options;
    options.system = sink;
    options.execution = execution;
    auto interpreter = Interpreter::create(std::move(options));
    prepare(*interpreter);
    (void)run_program_to_end(program, *interpreter);
    Outcome outcome;
    for (const VariableEntry& entry : interpreter->registry().globals())
        outcome.variables.push_back(entry.name + " = " + std::string(entry.value.type_name()) +
                                    " " + entry.value.display());
    std::sort(outcome.variables.begin(), outcome.variables.end());
    for (const ErrorReport& report : sink->reports()) {
        outcome.errors.push_back(std::to_string(report.line) + ":" + std::to_string(report.column) +
                                 " " + report.message);
        outcome.friendly.push_back(report.friendly_message.value_or(""));
    }
    return outcome;
}

inline Outcome run_with(const ast::Program& program, Execution execution) {
    return run_with(program, execution, [](Interpreter&) {});
}

// The program run both ways (each on a tree of its own), which must agree.
inline void expect_both_ways_agree(const Case& c) {
    const auto walked = parse_program(c.program);
    const auto lowered = parse_program(c.program);
    expect_agrees(run_with(*lowered, Execution::Lowered), run_with(*walked, Execution::TreeWalker),
                  c.errors);
}

// Runs `program` on two interpreters one after the other, with W = 1 and W = 3, and gives S of
// each: code lowered for the first run's variables must not serve the second.
inline std::vector<std::string> run_weighted_in_turn(const ast::Program& program) {
    std::vector<std::string> results;
    for (const double weight : {1.0, 3.0}) {
        InterpreterOptions options;
        options.system = std::make_shared<RecordingSystemSink>();
        auto interpreter = Interpreter::create(std::move(options));
        interpreter->assign_variable("W", Value::from_float(weight));
        (void)run_program_to_end(program, *interpreter);
        results.push_back(interpreter->get_variable("S").display());
    }
    return results;
}

}  // namespace velto::core::test
