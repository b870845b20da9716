// A FUNCTION whose body is one assignment to its own name hands the assigned value to its caller
// directly when the assignment would only have made the call's own local of that name. Each
// program here runs once with that hand-over and once without it; the variables and the errors
// (with their positions and texts) must be the same.
#include "register_code_fixture.hpp"
#include "veltocore/eval/walker/call.hpp"

namespace velto::core::test {
namespace {

Outcome run_handing_over(const std::string& source, bool hand_over) {
    return run_with(*parse_program(source), CodePaths{.result_hand_over = hand_over});
}

class ResultHandOverAgrees : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ResultHandOverAgrees, WithTheBodyRunAsAnyOther) {
    const CodeCase& c = GetParam();
    const Outcome reference = run_handing_over(c.program, false);
    const Outcome handed = run_handing_over(c.program, true);
    expect_agrees(handed, reference, c.errors, {});
}

const std::string kTwice = "FUNCTION TWICE(N)\n  TWICE = N * 2\nEND FUNCTION\n";

std::vector<CodeCase> hand_over_cases() {
    return {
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
                 true}};
}

std::string case_name(const ::testing::TestParamInfo<CodeCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Programs, ResultHandOverAgrees, ::testing::ValuesIn(hand_over_cases()),
                         case_name);

// A call whose value is compiled arithmetic is worked out from its argument values, without the
// call's scope; it must leave what the call that binds its parameters leaves.
Outcome run_quick(const std::string& source, bool quick) {
    return run_with(*parse_program(source), CodePaths{.quick_result_calls = quick});
}

class QuickResultAgrees : public ::testing::TestWithParam<CodeCase> {};

TEST_P(QuickResultAgrees, WithTheParametersBound) {
    const CodeCase& c = GetParam();
    const Outcome reference = run_quick(c.program, false);
    const Outcome quick = run_quick(c.program, true);
    expect_agrees(quick, reference, c.errors, {});
}

std::vector<CodeCase> quick_cases() {
    std::vector<CodeCase> cases = hand_over_cases();
    const std::vector<CodeCase> more{
        // Which variable a name in the value reads: the argument for a parameter (the last of
        // two of one name), the caller's variable for anything else, 0 for a name never set,
        // and the routine's own name reads what it holds outside the call.
        CodeCase{"ParametersAndOtherNames",
                 "N = 5\nK = 7 MOD 4\n" + kTwice +
                     "FUNCTION LAST(P, P)\n  LAST = P * 10\nEND FUNCTION\n"
                     "FUNCTION PLUSK(N)\n  PLUSK = N + K\nEND FUNCTION\n"
                     "FUNCTION GHOST(N)\n  GHOST = N + NEVERSET\nEND FUNCTION\n"
                     "FUNCTION ACC(N)\n  ACC = ACC + N\nEND FUNCTION\n"
                     "A = TWICE(4) + N\nB = LAST(1, 2)\nC = PLUSK(1.5) + PLUSK(K)\nD = "
                     "GHOST(2)\nE = ACC(3) + ACC(4)\n",
                 {}},
        // Arguments of every shape, read in place or computed: literals, arithmetic, a text
        // the value never reads, the target as argument, a cell (the general way), more
        // arguments than are read in place.
        CodeCase{"ArgumentsOfEveryShape",
                 "X = 1.5\nDIM V(2) AS FLOAT\nV(1) = 4\nT$ = \"t\"\n" + kTwice +
                     "FUNCTION FIVE(T$)\n  FIVE = 2 + 3\nEND FUNCTION\n"
                     "FUNCTION PAIR(A, B)\n  PAIR = A * 10 + B\nEND FUNCTION\n"
                     "FUNCTION SUM5(A, B, C, D, E)\n  SUM5 = A + B + C + D + E\nEND FUNCTION\n"
                     "A = PAIR(1, 2)\nB = TWICE(X + 1)\nC = FIVE(T$)\nX = TWICE(X)\nD = "
                     "TWICE(V(1))\nE = SUM5(1, 2, 3, 4, X)\nTWICE = TWICE(3)\nF = TWICE(4)\n",
                 {}},
        // Dynamic scoping: the value reads a parameter of the routine that called it.
        CodeCase{"CallersParameter",
                 "K = 1\nFUNCTION ADDK(N)\n  ADDK = N + K\nEND FUNCTION\nFUNCTION OUTER(K)\n  "
                 "OUTER = ADDK(10)\nEND FUNCTION\nSUB SETS(K)\n  R = ADDK(20)\nEND SUB\nR = "
                 "0\nA = OUTER(2)\nCALL SETS(3)\nB = ADDK(30)\n",
                 {}},
        // A parameter of the routine's own name is the local the assignment stores into.
        CodeCase{"ParameterOfTheRoutinesName",
                 "FUNCTION F(F)\n  F = F * 2\nEND FUNCTION\nA = F(3)\nB = F(F(1.5))\n",
                 {}},
        // Comparisons, float builtins, text measures, whole division and Integers.
        CodeCase{"ValuesOfEveryShape",
                 "FUNCTION LESS(A, B)\n  LESS = A < B\nEND FUNCTION\nFUNCTION HYP(A, B)\n  HYP "
                 "= SQR(A * A + B * B)\nEND FUNCTION\nFUNCTION L2(T$)\n  L2 = LEN(T$) * "
                 "2\nEND FUNCTION\nFUNCTION WHOLE(N)\n  WHOLE = (N + 1) MOD 4\nEND "
                 "FUNCTION\nFUNCTION NONE()\n  NONE = 2 + 3\nEND FUNCTION\nA = LESS(1, 2) + "
                 "LESS(3, 2)\nB = HYP(3, 4)\nC = L2(\"abc\")\nD = WHOLE(6) + WHOLE(7 MOD "
                 "4)\nE = NONE()\nF = LESS(\"a\", \"b\")\n",
                 {}},
        // A builtin of the value redefined as a FUNCTION is called as that.
        CodeCase{"BuiltinRedefined",
                 "FUNCTION ROOT(N)\n  ROOT = SQR(N) + 1\nEND FUNCTION\nA = ROOT(16)\nFUNCTION "
                 "SQR(N)\n  RETURN N * 100\nEND FUNCTION\nB = ROOT(16)\n",
                 {}},
        // Inside a SUB whose BYREF parameter is aliased every call takes the general way.
        CodeCase{"WhileABYREFAliasIsActive",
                 kTwice + "SUB BUMP(BYREF V)\n  V = TWICE(V)\n  W = TWICE(V) + TWICE(3)\nEND "
                          "SUB\nX = 2\nW = 0\nCALL BUMP(X)\nY = TWICE(X)\n",
                 {}},
        CodeCase{"InsideANamespace",
                 kTwice + "NAMESPACE GAME\n  R = TWICE(4)\n  S = TWICE(R)\nEND NAMESPACE\n",
                 {}},
        CodeCase{"ErrorInTheValueOfANestedCall",
                 "FUNCTION INV(N)\n  INV = 1 / N\nEND FUNCTION\nSUB TRY_IT(N)\n  A = INV(N "
                 "- 1)\nEND SUB\nCALL TRY_IT(3)\nCALL TRY_IT(1)\nAFTER = 1\n",
                 {},
                 true},
        // An error later in the statement that made the call is reported at that statement.
        CodeCase{"ErrorAfterTheCallInItsStatement",
                 kTwice + "X = 2\nA = TWICE(X) + NOSUCH(1)\nB = TWICE(X) / Y$\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"StatementBudgetTwoLater",
                 kTwice + "S = 0\nDO WHILE S >= 0\n  S = S + 1\n  P = S\n  W = "
                          "TWICE(S)\nLOOP\n",
                 {},
                 true}};
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, QuickResultAgrees, ::testing::ValuesIn(quick_cases()),
                         case_name);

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

// The same for calls that the statements make themselves, outside register code.
TEST_F(ResultHandOverRun, AStopFromAnotherThreadEndsCallsOnTheTreeWalker) {
    run_and_stop_after(kTwice +
                       "S = 0\nT = 0\nDO\n  S = S + 1\n  T = TWICE(S)\n  IF S MOD 5000 = 0 "
                       "THEN\n    DELAY 0\n  END IF\nLOOP\n");
    const double s = ended_variable("S").to_f64();
    const double t = ended_variable("T").to_f64();
    EXPECT_TRUE(t == 2 * s || t == 2 * (s - 1) || t == 0) << s << " " << t;
}

}  // namespace
}  // namespace velto::core::test
