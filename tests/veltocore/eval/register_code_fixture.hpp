// Runs a program on a fresh interpreter with or without register code and gathers what the
// two runs must agree on, for the tests that compare the register code with the tree walker.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "source_fixture.hpp"
#include "veltocore/eval/code/body_code.hpp"

namespace velto::core::test {

// A program for a test that runs it with and without code.
struct CodeCase {
    std::string name;
    std::string program;
    std::vector<std::string> compiled = {};  // routines that must have code afterwards
    bool errors = false;                     // the run reports an error
};

struct Outcome {
    std::vector<std::string> variables;  // every global, typed
    std::vector<std::string> errors;     // with their positions
    std::vector<std::string> friendly;   // the errors' friendly texts
    std::vector<std::string> compiled;   // the routines asked about that have register code
    std::uint64_t statements = 0;        // the statements counted
};

// The coded run must leave what the tree walker's run left (globals, errors with their
// positions and friendly texts), have counted as many statements (which the budget counts; not
// `same_count` where another context waits for its turn a varying number of times), report an
// error exactly when `errors`, and have given code to `compiled`, where the tree walker's run
// gives code to none.
inline void expect_agrees(const Outcome& coded, const Outcome& reference, bool errors,
                          const std::vector<std::string>& compiled, bool same_count = true) {
    EXPECT_EQ(coded.variables, reference.variables);
    EXPECT_EQ(coded.errors, reference.errors);
    EXPECT_EQ(coded.friendly, reference.friendly);
    if (same_count) {
        EXPECT_EQ(coded.statements, reference.statements);
    }
    EXPECT_EQ(!coded.errors.empty(), errors) << (coded.errors.empty() ? "" : coded.errors[0]);
    EXPECT_TRUE(reference.compiled.empty());
    EXPECT_EQ(coded.compiled, compiled);
}

// Whether a program starts BASIC threads, whose turns vary from run to run.
inline bool has_threads(std::string_view program) {
    return program.find("CALL THREAD") != std::string_view::npos;
}

// What a run left: its globals, the errors the sink got, and which of `routines` have the code
// `cache` holds.
inline Outcome outcome_of(Interpreter& interpreter, const RecordingSystemSink& sink,
                          const std::vector<std::string>& routines,
                          ast::EvalCache Callable::*cache) {
    Outcome outcome;
    outcome.statements = interpreter.shared().statement_counter.load();
    for (const VariableEntry& entry : interpreter.registry().globals())
        outcome.variables.push_back(entry.name + " = " + std::string(entry.value.type_name()) +
                                    " " + entry.value.display());
    std::sort(outcome.variables.begin(), outcome.variables.end());
    for (const ErrorReport& report : sink.reports()) {
        outcome.errors.push_back(std::to_string(report.line) + ":" + std::to_string(report.column) +
                                 " " + report.message);
        outcome.friendly.push_back(report.friendly_message.value_or(""));
    }
    for (const std::string& name : routines) {
        const Callable* routine = interpreter.functions().find(name);
        const ast::EvalCache::Entry* entry = routine ? (routine->*cache).get() : nullptr;
        if (entry && entry != ast::EvalCache::nothing()) outcome.compiled.push_back(name);
    }
    return outcome;
}

// The program run with the compiled forms `paths` allows. `cache`: the code a routine must have
// to count as compiled.
inline Outcome run_with(const ast::Program& program, const CodePaths& paths,
                        const std::vector<std::string>& routines = {},
                        ast::EvalCache Callable::*cache = &Callable::code) {
    auto sink = std::make_shared<RecordingSystemSink>();
    InterpreterOptions options;
    options.system = sink;
    options.code_paths = paths;
    auto interpreter = Interpreter::create(std::move(options));
    (void)run_program_to_end(program, *interpreter);
    return outcome_of(*interpreter, *sink, routines, cache);
}

// A program run with the compiled forms `paths` allows, `routines` counted as compiled when
// they have slot code.
inline Outcome run_slotted(const std::string& source, const CodePaths& paths,
                           const std::vector<std::string>& routines) {
    return run_with(*parse_program(source), paths, routines, &Callable::slot_code);
}
// A table's case run on the tree walker alone and with the compiled forms: the second run
// agrees with the first (expect_agrees), the routines named having slot code.
inline void expect_slotted_agrees(const CodeCase& c) {
    const Outcome reference = run_slotted(c.program, CodePaths{.body_code = false}, c.compiled);
    const Outcome slotted = run_slotted(c.program, CodePaths{.body_code = true}, c.compiled);
    expect_agrees(slotted, reference, c.errors, c.compiled, !has_threads(c.program));
}

// The same with the register code on or off (the tree walker alone). `every_routine`: routine
// bodies get register code even where it would not pay.
inline Outcome run_with(const ast::Program& program, bool body_code, bool every_routine = false,
                        const std::vector<std::string>& routines = {},
                        ast::EvalCache Callable::*cache = &Callable::code) {
    return run_with(program, CodePaths{.body_code = body_code, .every_routine = every_routine},
                    routines, cache);
}

// A program run on the tree walker alone and with the register code, each on a parse of its
// own (code is cached beside the tree): what each run left, and the coded run's tree.
struct BothWays {
    std::shared_ptr<const ast::Program> coded;
    Outcome reference;  // the tree walker's
    Outcome outcome;    // the register code's
};
// `every_routine` and `routines` as run_with's.
inline BothWays run_both_ways(std::string_view source, bool every_routine = false,
                              const std::vector<std::string>& routines = {}) {
    BothWays runs;
    const auto walked = parse_program(source);
    runs.coded = parse_program(source);
    runs.reference = run_with(*walked, false, every_routine, routines);
    runs.outcome = run_with(*runs.coded, true, every_routine, routines);
    return runs;
}

// A table's case run both ways: the coded run agrees with the tree walker's (expect_agrees) and
// gives code to the case's `compiled` routines.
inline void expect_case_agrees(const CodeCase& c, bool every_routine = false) {
    const BothWays runs = run_both_ways(c.program, every_routine, c.compiled);
    expect_agrees(runs.outcome, runs.reference, c.errors, c.compiled, !has_threads(c.program));
}

// Runs `program` on two interpreters one after the other, with W = 1 and W = 3, and gives S of
// each: code made for the first run's variables must not serve the second.
// Texts with the depth an exhausted call stack reports taken out: that depth depends on the
// native stack each way takes.
inline std::vector<std::string> without_depths(std::vector<std::string> texts) {
    static const std::regex depth("\\([0-9]+ deep\\)");
    for (std::string& text : texts) text = std::regex_replace(text, depth, "(N deep)");
    return texts;
}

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
