// A FUNCTION whose body is one assignment to its own name hands the assigned value to its caller
// directly when the assignment would only have made the call's own local of that name. Each
// program here runs once with that hand-over and once without it; the variables and the errors
// (with their positions and texts) must be the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

Outcome run_handing_over(const std::string& source, bool hand_over) {
    set_result_hand_over_enabled(hand_over);
    const Outcome outcome = run_with(*parse_program(source), true);
    set_result_hand_over_enabled(true);
    return outcome;
}

class ResultHandOverAgrees : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ResultHandOverAgrees, WithTheBodyRunAsAnyOther) {
    const CodeCase& c = GetParam();
    const Outcome reference = run_handing_over(c.program, false);
    const Outcome handed = run_handing_over(c.program, true);
    expect_agrees(handed, reference, c.errors, {});
}

const std::string kTwice = "FUNCTION TWICE(N)\n  TWICE = N * 2\nEND FUNCTION\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, ResultHandOverAgrees,
    ::testing::Values(
        CodeCase{"Arithmetic",
                 kTwice + "A = TWICE(3)\nB = TWICE(2.5) + TWICE(TWICE(1))\n"
                          "K = 9 MOD 4\nC = TWICE(K)\nD = TWICE(\"4\")\n",
                 {}},
        // Values of every kind: Integers (0 too, which the implicit result tells apart from a
        // name never assigned), texts, an Object, results of other calls.
        CodeCase{"ValuesOfEveryKind",
                 "FUNCTION HALF(N)\n  HALF = N \\ 2\nEND FUNCTION\nFUNCTION HI$(W$)\n  HI$ = "
                 "\"hi \" + W$\nEND FUNCTION\nFUNCTION SAME(V)\n  SAME = V\nEND FUNCTION\n"
                 "FUNCTION INC(N)\n  INC = N + 1\nEND FUNCTION\nFUNCTION INC2(N)\n  INC2 = "
                 "INC(INC(N))\nEND FUNCTION\nA = HALF(7)\nT$ = HI$(\"x\")\nO = SAME({x: 1.5})\n"
                 "X = O.X\nZ = SAME(0)\nN = SAME(7 MOD 4)\nE = INC2(5)\n",
                 {}},
        // An existing variable of the routine's name takes the value, as any assignment
        // would: a global, or a local of a caller (dynamic scoping).
        CodeCase{"GlobalOfTheName",
                 "SETS = 10\nFUNCTION SETS(N)\n  SETS = N + 1\nEND FUNCTION\nA = SETS(2)\nB = "
                 "SETS\nC = SETS(5) * 100 + SETS\n",
                 {}},
        CodeCase{"CallersLocalOfTheName",
                 "FUNCTION SETS(N)\n  SETS = N + 1\nEND FUNCTION\nFUNCTION OUTER(N)\n  SETS = "
                 "100\n  OUTER = SETS(N) * 1000 + SETS\nEND FUNCTION\nA = OUTER(4)\n",
                 {}},
        CodeCase{"ValueReadsACallersLocal",
                 "FUNCTION SCALED(N)\n  SCALED = N * W\nEND FUNCTION\nSUB RUN_IT(W)\n  R = "
                 "SCALED(3)\nEND SUB\nR = 0\nW = 2\nCALL RUN_IT(5)\nG = SCALED(3)\n",
                 {}},
        CodeCase{"ConstantOfTheName",
                 "CONST LIMIT = 5\nFUNCTION LIMIT(N)\n  LIMIT = N\nEND FUNCTION\nA = "
                 "LIMIT(3)\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"ErrorInTheValue",
                 "FUNCTION INV(N)\n  INV = 1 / N\nEND FUNCTION\nA = INV(4)\nB = INV(0)\nAFTER = "
                 "1\n",
                 {},
                 true},
        // Shapes stored another way: an append to the name's own text, a text slice.
        CodeCase{"AppendToTheName",
                 "FUNCTION GROW$(W$)\n  GROW$ = GROW$ + W$\nEND FUNCTION\nA$ = GROW$(\"b\")\n"
                 "GROW$ = \"a\"\nB$ = GROW$(\"b\")\nC$ = GROW$\n",
                 {}},
        CodeCase{"TextSlice",
                 "FUNCTION HEAD$(W$)\n  HEAD$ = LEFT$(W$, 2)\nEND FUNCTION\nA$ = "
                 "HEAD$(\"hello\")\n",
                 {}},
        // A redefinition with another body takes effect at the next call.
        CodeCase{"Redefined",
                 "FUNCTION T(N)\n  T = N + 1\nEND FUNCTION\nA = T(1)\nFUNCTION T(N)\n  T = N * "
                 "10\n  T = T + 1\nEND FUNCTION\nB = T(2)\nFUNCTION T(N)\n  T = N - 1\nEND "
                 "FUNCTION\nC = T(5)\n",
                 {}},
        // The budget runs out in the loop (the calls from its register code) on the caller's
        // statement in one program and on the routine's in the other.
        CodeCase{"StatementBudget",
                 kTwice + "S = 0\nFOR I = 1 TO 200000\n  S = TWICE(I)\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"StatementBudgetOneLater",
                 kTwice + "S = 0\nP = 0\nFOR I = 1 TO 200000\n  S = TWICE(I)\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"StatementBudgetOnTheTreeWalker",
                 kTwice + "S = 0\nDO WHILE S >= 0\n  S = S + 1\n  W = TWICE(S)\nLOOP\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

class ResultHandOverRun : public SourceTest {};

TEST_F(ResultHandOverRun, AStopFromAnotherThreadEndsALoopOfCalls) {
    run_and_stop_after(kTwice +
                       "S = 0\nDO\n  FOR I = 1 TO 20000\n    S = S + 1\n    T = TWICE(S)\n  "
                       "NEXT\n  DELAY 0\nLOOP\n");
    // The stop came between two statements: T is the double of S, of the S before, or 0 when
    // it came inside the call, whose statement then did not run.
    const double s = ended_variable("S").to_f64();
    const double t = ended_variable("T").to_f64();
    EXPECT_TRUE(t == 2 * s || t == 2 * (s - 1) || t == 0) << s << " " << t;
}

}  // namespace
}  // namespace velto::core::test
