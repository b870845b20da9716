// SUBs that recurse through CALL run on frames of doubles of their own. Each program runs once
// on the tree walker alone and once with the compiled code; globals and errors (positions and
// texts) must agree, and the routines named must have had the code.
#include "veltocore/eval/code/sub_frames.hpp"
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

Outcome run_framed(const std::string& source, bool code, const std::vector<std::string>& routines) {
    return run_with(*parse_program(source), CodePaths{.body_code = code}, routines,
                    &Callable::sub_frames);
}

class SubFramesAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SubFramesAgree, WithTheTreeWalker) {
    const CodeCase& c = GetParam();
    const Outcome reference = run_framed(c.program, false, c.compiled);
    const Outcome framed = run_framed(c.program, true, c.compiled);
    expect_agrees(framed, reference, c.errors, c.compiled);
}

// Hanoi over BYREF parameters, counting its moves in a variable of the caller's.
constexpr const char* kHanoi =
    "SUB HANOI(N, A, B, C)\n  IF N = 0 THEN EXIT SUB\n  CALL HANOI(N - 1, A, C, B)\n"
    "  MOVES = MOVES + 1\n  LAST = A * 10 + B\n  CALL HANOI(N - 1, C, B, A)\nEND SUB\n";

std::string with_hanoi(const char* program) {
    return std::string(kHanoi) + program;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SubFramesAgree,
    ::testing::Values(
        CodeCase{"Hanoi",
                 with_hanoi("MOVES = 0\nLAST = 0\nFOR R = 1 TO 3\n  CALL HANOI(6, 1, 2, 3)\nNEXT\n"
                            "X = 1\nY = 2\nZ = 3\nCALL HANOI(4, X, Y, Z)\n"),
                 {"HANOI"}},
        // Inside a SUB whose local has the name, the recursion counts in that local, not in
        // the global.
        CodeCase{"CallersLocal",
                 with_hanoi("MOVES = 1000\nLAST = 0\nSEEN = 0\nSUB OUTER()\n  MOVES = 0\n  CALL "
                            "HANOI(5, 1, 2, 3)\n  SEEN = MOVES\nEND SUB\nCALL OUTER()\n"),
                 {"HANOI"}},
        // No variable of the name yet: each level would make a local of its own (the general
        // call), and the caller's variable is written back over what the body stored.
        CodeCase{"NewNamesAndWriteBack",
                 with_hanoi("LAST = 0\nCALL HANOI(3, 1, 2, 3)\nGOT = MOVES\nMOVES = 5\n"
                            "CALL HANOI(2, MOVES, 2, 3)\n"),
                 {"HANOI"}},
        // ELSEIF, ELSE, negation and division; a BYVAL parameter given a computed value.
        CodeCase{"BranchesAndArithmetic",
                 "S = 0\nSUB WALK(N, BYVAL D)\n  IF N <= 0 THEN\n    EXIT SUB\n  ELSEIF N = 3 "
                 "THEN\n    S = S - D\n  ELSEIF N >= 7 THEN\n    S = S * 1\n  ELSE\n    S = S + N "
                 "/ 2 * -D\n  END IF\n  CALL WALK(N - 1, D + 1)\n  IF N <> 2 AND N < 5 THEN S = S "
                 "+ 1\n  CALL WALK(N - 2, D / 2)\nEND SUB\nFOR K = 1 TO 8\n  CALL WALK(K, 1)\n"
                 "NEXT\n",
                 {}},
        CodeCase{"BranchesWithoutAnd",
                 "S = 0\nSUB WALK(N, BYVAL D)\n  IF N <= 0 THEN\n    EXIT SUB\n  ELSEIF N = 3 "
                 "THEN\n    S = S - D\n  ELSEIF N >= 7 THEN\n    S = S * 1\n  ELSE\n    S = S + N "
                 "/ 2 * -D\n  END IF\n  CALL WALK(N - 1, D + 1)\n  IF N <> 2 THEN S = S + 1\n"
                 "  CALL WALK(N - 2, D / 2)\nEND SUB\nFOR K = 1 TO 8\n  CALL WALK(K, 1)\nNEXT\n",
                 {"WALK"}},
        // Values of another kind: a text counter, an Integer argument, an Integer counter.
        CodeCase{"OtherKinds",
                 with_hanoi("LAST = 0\nMOVES = \"m\"\nCALL HANOI(2, 1, 2, 3)\nT$ = MOVES\n"
                            "MOVES = 0\nCALL HANOI(7 MOD 4, 1, 2, 3)\nMOVES = 9 MOD 5\nCALL "
                            "HANOI(2, 1, 2, 3)\n"),
                 {"HANOI"}},
        // A zero divisor deep in the recursion is reported at its statement, after the
        // stores before it.
        CodeCase{"ZeroDivisor",
                 "T = 0\nSUB DOWN(N)\n  IF N = 0 THEN EXIT SUB\n  T = T + 1 / (N - 1)\n  CALL "
                 "DOWN(N - 1)\nEND SUB\nCALL DOWN(5)\nAFTER = 1\n",
                 {"DOWN"},
                 true},
        // The statements of the recursion are counted as the walker counts them: the loop after
        // it runs out of the budget at the same pass; a recursion past the budget stops at the
        // same statement.
        CodeCase{"StatementsCounted",
                 with_hanoi("MOVES = 0\nLAST = 0\nCALL HANOI(9, 1, 2, 3)\nFOR I = 1 TO 200000\n"
                            "  X = I\nNEXT\n"),
                 {"HANOI"},
                 true},
        CodeCase{"PastTheBudget",
                 with_hanoi("MOVES = 0\nLAST = 0\nCALL HANOI(16, 1, 2, 3)\nAFTER = 1\n"),
                 {"HANOI"},
                 true},
        // Bodies of other statements, or calling another routine, keep the general call.
        CodeCase{"OtherBodies",
                 "C = 0\nSUB TICK()\n  C = C + 1\nEND SUB\nSUB VIA(N)\n  IF N = 0 THEN EXIT "
                 "SUB\n  CALL TICK()\n  CALL VIA(N - 1)\nEND SUB\nSUB SAYS(N)\n  IF N = 0 THEN "
                 "EXIT SUB\n  PRINT N\n  CALL SAYS(N - 1)\nEND SUB\nSUB SETS(N)\n  IF N = 0 THEN "
                 "EXIT SUB\n  N = N - 1\n  CALL SETS(N)\nEND SUB\nCALL VIA(3)\nCALL SAYS(2)\nV = "
                 "4\nCALL SETS(V)\n",
                 {}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// A runaway recursion is reported as the general call reports it (its depth depends on the
// native stack each way takes).
TEST(SubFrames, RunawayRecursionIsTheGeneralError) {
    const std::string program =
        "D = 0\nSUB DOWN(N)\n  D = N\n  CALL DOWN(N + 1)\nEND SUB\nCALL DOWN(0)\nAFTER = 1\n";
    const Outcome reference = run_framed(program, false, {"DOWN"});
    const Outcome framed = run_framed(program, true, {"DOWN"});
    ASSERT_FALSE(framed.errors.empty());
    EXPECT_EQ(without_depths(framed.errors), without_depths(reference.errors));
    EXPECT_EQ(framed.compiled, std::vector<std::string>{"DOWN"});
}

}  // namespace
}  // namespace velto::core::test
