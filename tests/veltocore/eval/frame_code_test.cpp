// Routines made of IF and RETURN statements run from register code over the call's frame. Each
// program here runs once on the tree walker alone and once with that code; the variables and
// the errors (with their positions and texts) must be the same, and the routines named must
// have had the code.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

using FrameCase = CodeCase;

Outcome run_framed(const std::string& source, bool code, const std::vector<std::string>& routines) {
    return run_with(*parse_program(source), code, false, routines, &Callable::frame_code);
}

class FrameCodeAgrees : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameCodeAgrees, WithTheTreeWalker) {
    const FrameCase& c = GetParam();
    const Outcome reference = run_framed(c.program, false, c.compiled);
    const Outcome framed = run_framed(c.program, true, c.compiled);
    // A thread's statements are counted as its turns fall.
    expect_agrees(framed, reference, c.errors, c.compiled, !has_threads(c.program));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FrameCodeAgrees,
    ::testing::Values(
        FrameCase{"Fib",
                  "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\n"
                  "END FUNCTION\nR = FIB(16)\nK = 9 MOD 10\nRI = FIB(K)\nRS = FIB(\"3\")\n",
                  {"FIB"}},
        // The result assigned by name as the last thing the body does.
        FrameCase{"FibByName",
                  "FUNCTION FIB(N)\n  IF N < 2 THEN\n    FIB = N\n  ELSE\n    FIB = FIB(N - 1) + "
                  "FIB(N - 2)\n  END IF\nEND FUNCTION\nR = FIB(16)\nRS = FIB(\"3\")\n",
                  {"FIB"}},
        FrameCase{"ResultByNameBesideReturn",
                  "FUNCTION F(N)\n  IF N > 5 THEN RETURN N * 2\n  IF N > 2 THEN\n    F = N + "
                  "100\n  ELSE\n    F = F(N + 3)\n  END IF\nEND FUNCTION\nA = F(1)\nB = F(4)\nC = "
                  "F(9)\n",
                  {"F"}},
        FrameCase{"TextResultByName",
                  "FUNCTION NAME$(N)\n  IF N = 1 THEN\n    NAME$ = \"one\"\n  ELSE\n    NAME$ = "
                  "\"n\" + STR$(N)\n  END IF\nEND FUNCTION\nA$ = NAME$(1) + NAME$(3)\n",
                  {"NAME$"}},
        // Where the store would not make the call's own local, the result is what the store
        // and the read back give: a global of the name is written, a caller's local too.
        FrameCase{"ResultNamedLikeAGlobal",
                  "FIB = 7\nFUNCTION FIB(N)\n  IF N < 2 THEN\n    FIB = N\n  ELSE\n    FIB = "
                  "FIB(N - 1) + FIB(N - 2)\n  END IF\nEND FUNCTION\nR = FIB(10)\n",
                  {"FIB"}},
        FrameCase{"CallerHoldsTheResultsName",
                  "FUNCTION SQ(N)\n  IF N < 0 THEN\n    SQ = 0\n  ELSE\n    SQ = N * N\n  END "
                  "IF\nEND FUNCTION\nSUB OUTER()\n  SQ = 5\n  R = SQ(3) * 100 + SQ\nEND SUB\nR = "
                  "0\nQ = SQ(4)\nCALL OUTER()\n",
                  {"SQ"}},
        // An assignment of the result that other statements may follow is no RETURN.
        FrameCase{"ResultByNameNotLast",
                  "FUNCTION G(N)\n  IF N > 0 THEN\n    G = N\n  END IF\n  IF N > 5 THEN RETURN "
                  "0\nEND FUNCTION\nA = G(3) * 10 + G(7)\n",
                  {}},
        FrameCase{"GcdWithElse",
                  "FUNCTION GCD(A, B)\n  IF B = 0 THEN\n    RETURN A\n  ELSE\n    RETURN GCD(B, "
                  "A MOD B)\n  END IF\nEND FUNCTION\nG1 = GCD(1071, 462)\nG2 = GCD(17, 5)\n",
                  {"GCD"}},
        // The routine a call site found is looked up again once the table changes: a callee
        // redefined between two calls, then given another number of parameters.
        FrameCase{"CalleeRedefined",
                  "FUNCTION F(N)\n  IF N < 0 THEN RETURN 0\n  RETURN G(N) + 1\nEND FUNCTION\n"
                  "FUNCTION G(X)\n  RETURN X * 2\nEND FUNCTION\nA = F(5)\nFUNCTION G(X)\n  "
                  "RETURN X * 3\nEND FUNCTION\nB = F(5)\nFUNCTION G(X, Y)\n  RETURN X * 4\nEND "
                  "FUNCTION\nC = F(5)\n",
                  {"F"},
                  true},
        // A callee that names the caller's parameter reads it (dynamic scoping), and one that
        // writes it between two reads of it in one expression changes the second read only.
        FrameCase{"CalleesSeeTheParameters",
                  "FUNCTION PEEK()\n  IF N < 0 THEN RETURN 0\n  RETURN N * 10\nEND "
                  "FUNCTION\nFUNCTION BUMP()\n  N = N + "
                  "5\n  RETURN 1\nEND FUNCTION\nFUNCTION OUTER(N)\n  IF N > 100 THEN RETURN 0\n  "
                  "RETURN N * 1000 + PEEK() + BUMP() + N\nEND FUNCTION\nN = 2\nR = OUTER(7)\n",
                  {"PEEK", "OUTER"}},
        // Deep in a recursion whose calls make no scope, callees that read and write the
        // parameter by name (one on frame code, one on the tree walker) find the innermost
        // call's; the callers read their own afterwards.
        FrameCase{"CalleesDeepInARecursion",
                  "FUNCTION PEEK()\n  IF N < 0 THEN RETURN 0\n  RETURN N * 10 + M\nEND "
                  "FUNCTION\nFUNCTION BUMP()\n  N = N + 50\n  RETURN N\nEND FUNCTION\nFUNCTION "
                  "F(N, M)\n  IF N = 2 THEN RETURN PEEK() + BUMP() + N\n  IF N = 0 THEN RETURN "
                  "BUMP()\n  RETURN F(N - 1, M + 1) * 1000 + N + M\nEND FUNCTION\nN = -1\nR = F(5, "
                  "1)\nS = F(1, 0)\n",
                  {"PEEK", "F"}},
        // A recursion that ends without a RETURN value yields the variable of its name.
        FrameCase{"ImplicitResultDeepInARecursion",
                  "FUNCTION F(X)\n  IF X > 0 THEN RETURN F(X - 1) + 1\n  IF X < -5 THEN RETURN "
                  "X\nEND FUNCTION\nF = 40\nA = F(6)\n",
                  {"F"}},
        // Inside a SUB with a BYREF parameter frame code reads the alias by name and the
        // result is written back.
        FrameCase{
            "ByrefAroundFrameCode",
            "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\n"
            "END FUNCTION\nFUNCTION ADDX(K)\n  IF K = 0 THEN RETURN X\n  RETURN ADDX(K - 1) "
            "+ K\nEND FUNCTION\nSUB GROW(BYREF X)\n  X = FIB(X) + ADDX(3)\nEND SUB\nX = 1\nQ = "
            "ADDX(2)\nV = 10\nCALL GROW(V)\nR = FIB(12) + ADDX(1)\n",
            {"FIB", "ADDX"}},
        // A condition over texts is tested over Values; one that divides by zero reports it at
        // its statement.
        FrameCase{"ConditionsOverTextsAndErrors",
                  "FUNCTION SIDE$(A$, N)\n  IF A$ < \"m\" THEN RETURN \"low\"\n  IF 10 / N > 1 "
                  "THEN RETURN \"small\"\n  RETURN \"big\"\nEND FUNCTION\nP$ = SIDE$(\"a\", 1)\nQ$ "
                  "= SIDE$(\"z\", 2)\nR$ = SIDE$(\"z\", 20)\nS$ = SIDE$(\"z\", 0)\nAFTER = 1\n",
                  {"SIDE$"},
                  true},
        // A parameter named like a global is the local for reading; the global stays.
        FrameCase{"ParameterNamedLikeAGlobal",
                  "G = 1\nFUNCTION TWICE(G)\n  IF G < 0 THEN RETURN 0\n  RETURN G * 2\nEND "
                  "FUNCTION\nR = TWICE(21) + G\n",
                  {"TWICE"}},
        // Without a RETURN value the routine yields the variable of its name.
        FrameCase{"ImplicitResults",
                  "FUNCTION F(X)\n  IF X > 0 THEN RETURN\n  IF X < 0 THEN RETURN X\nEND "
                  "FUNCTION\nF = 5\nA = F(1)\nB = F(0)\nC = F(-2)\n",
                  {"F"}},
        FrameCase{"TextsBuiltinsAndCells",
                  "DIM T(4) AS INTEGER\nT(2) = 40\nFUNCTION PICK$(A$, B$, K)\n  IF LEN(A$) > K "
                  "THEN RETURN "
                  "A$ + \"!\"\n  RETURN B$ + STR$(T(K) + ABS(-K))\nEND FUNCTION\nP$ = "
                  "PICK$(\"long\", \"b\", 2)\nQ$ = PICK$(\"ab\", \"b\", 2)\n",
                  {"PICK$"}},
        // Floats run over doubles; an Integer met on the way (a parameter, a callee's result)
        // and an operation without a double form go on over numbers from there.
        FrameCase{"FloatsMeetIntegers",
                  "FUNCTION G(N)\n  IF N < 1 THEN RETURN 7 MOD 4\n  IF N > 4 THEN RETURN 2 - "
                  "G(N - 1) / 2\n  RETURN G(N - 1) * 2 + N + (N < 2)\nEND FUNCTION\nA = G(3)\nB = "
                  "G(6)\nC = G(2.5)\nK = 3 MOD 5\nD = G(K)\n",
                  {"G"}},
        // Constants read where an operand on the left or a condition is expected, and a
        // constant divisor of zero reported at its statement.
        FrameCase{"ConstantOperands",
                  "FUNCTION H(N)\n  IF 0 THEN RETURN 1\n  IF N < 0.5 THEN RETURN 5\n  IF N = 3 "
                  "THEN RETURN N / 0\n  RETURN 10 - H(N - 1) / N\nEND FUNCTION\nA = H(2)\nB = "
                  "H(5)\nAFTER = 1\n",
                  {"H"},
                  true},
        // Arguments that call routines run once each, left to right, in the caller's scope.
        FrameCase{"ArgumentsInTheCallersScope",
                  "ID = 0\nFUNCTION NEXTID()\n  ID = ID + 1\n  RETURN ID\nEND FUNCTION\nFUNCTION "
                  "PAIR(A, B)\n  RETURN A * 10 + B\nEND FUNCTION\nFUNCTION SWAP(A, B)\n  RETURN "
                  "PAIR(B, A) * 100 + PAIR(NEXTID(), NEXTID())\nEND FUNCTION\nR = SWAP(1, 2)\n",
                  {"SWAP"}},
        FrameCase{"ErrorDeepInARecursion",
                  "FUNCTION DIVE(N)\n  IF N = 0 THEN RETURN 1 / N\n  RETURN DIVE(N - 1) + "
                  "1\nEND FUNCTION\nR = DIVE(40)\nAFTER = 1\n",
                  {"DIVE"},
                  true},
        // Each run ends at its first error: a wrong argument count, an unknown routine.
        FrameCase{"WrongArgumentCount",
                  "FUNCTION TWO(A, B)\n  RETURN A + B\nEND FUNCTION\nFUNCTION CALLER(X)\n  IF X "
                  "THEN RETURN TWO(1)\n  RETURN MISSING(3) + 1\nEND FUNCTION\nR = CALLER(1)\nAFTER "
                  "= 1\n",
                  {"CALLER"},
                  true},
        FrameCase{"UnknownRoutine",
                  "FUNCTION TWO(A, B)\n  RETURN A + B\nEND FUNCTION\nFUNCTION CALLER(X)\n  IF X "
                  "THEN RETURN TWO(1)\n  RETURN MISSING(3) + 1\nEND FUNCTION\nR = CALLER(0)\nAFTER "
                  "= 1\n",
                  {"CALLER"},
                  true},
        // The statements of frame code count against the budget as the tree walker's do.
        FrameCase{"StatementBudget",
                  "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - "
                  "2)\nEND FUNCTION\nR = FIB(24)\nAFTER = 1\n",
                  {"FIB"},
                  true},
        // A recursion of one routine at the bottom of another's, and two routines calling each
        // other: frames of several codes above one another.
        FrameCase{"RecursionsInsideRecursions",
                  "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - "
                  "2)\nEND FUNCTION\nFUNCTION F(N)\n  IF N = 0 THEN RETURN FIB(10)\n  RETURN "
                  "F(N - 1) * 2 + FIB(N)\nEND FUNCTION\nFUNCTION EVEN(N)\n  IF N = 0 THEN "
                  "RETURN 1\n  RETURN ODD(N - 1)\nEND FUNCTION\nFUNCTION ODD(N)\n  IF N = 0 "
                  "THEN RETURN 0\n  RETURN EVEN(N - 1)\nEND FUNCTION\nA = F(12)\nB = "
                  "EVEN(301)\nC = EVEN(300)\n",
                  {"FIB", "F", "EVEN", "ODD"}},
        // A text grown past its limit deep in a recursion ends the run at that statement.
        FrameCase{
            "TextTooLargeDeepInARecursion",
            "FUNCTION F(N)\n  IF N = 0 THEN RETURN LEN(\"ab\" * 999999999999)\n  RETURN F(N - 1) "
            "+ 1\nEND FUNCTION\nR = F(30)\nAFTER = 1\n",
            {"F"},
            true},
        // Texts joined onto a callee's result up a recursion grow where they lie: a word
        // reversed, a global's text returned at the bottom (which must stay as it was) grown
        // past its first buffer, texts of several bytes a character, two joined temporaries.
        FrameCase{
            "TextsJoinedUpARecursion",
            "G$ = \"a\"\nG$ = G$ + \"b\"\nFUNCTION REV$(S$)\n  IF LEN(S$) <= 1 THEN\n    REV$ = "
            "S$\n  "
            "ELSE\n    REV$ = REV$(MID$(S$, 2, LEN(S$))) + LEFT$(S$, 1)\n  END IF\nEND "
            "FUNCTION\nFUNCTION GROW$(N)\n  IF N = 0 THEN RETURN G$\n  RETURN GROW$(N - 1) + "
            "\"xy\"\nEND FUNCTION\nFUNCTION TWICE$(S$)\n  IF S$ = \"\" THEN RETURN \"-\"\n  "
            "RETURN (S$ + \"<\") + (S$ + \">\")\nEND FUNCTION\nA$ = REV$(\"hello world\")\nB$ "
            "= GROW$(40)\nC$ = G$\nN = LEN(B$)\nD$ = REV$(\"añé\") + TWICE$(\"é\") + "
            "TWICE$(\"\")\nE$ = G$ + TWICE$(G$)\n",
            {"REV$", "GROW$", "TWICE$"}},
        // Measures and slices of a text parameter read where it is bound: a number in the
        // parameter's place, a text in a number's, the program's own FUNCTION of a slice's
        // name, a callee among the other arguments that changes the parameter before the
        // tree walker would read it (for a builtin and for a FUNCTION given the parameter).
        FrameCase{"TextParameterSlices",
                  "FUNCTION CUT$(S$, N)\n  IF LEN(S$) < 2 THEN RETURN S$ + STR$(LEN(S$))\n  IF N "
                  "> 2 THEN RETURN RIGHT$(S$, N - 2) + LEFT$(S$, 1)\n  RETURN MID$(S$, N, "
                  "LEN(S$) - 1) + \"|\" + CUT$(MID$(S$, 2, 99), N)\nEND FUNCTION\nFUNCTION "
                  "BUMP()\n  S$ = \"changed\"\n  BUMP = 2\nEND FUNCTION\nFUNCTION TWO$(A$, K)\n  "
                  "RETURN A$ + STR$(K)\nEND FUNCTION\nFUNCTION SEEN$(S$)\n  IF S$ = \"\" THEN "
                  "RETURN \"\"\n  RETURN MID$(S$, BUMP(), 3) + \"/\" + S$\nEND FUNCTION\nFUNCTION "
                  "GIVEN$(S$)\n  IF S$ = \"\" THEN RETURN \"\"\n  RETURN TWO$(S$, BUMP()) + "
                  "TWO$(S$, 7)\nEND FUNCTION\nA$ = CUT$(\"abcdef\", 2)\nB$ = CUT$(\"añcdéf\", "
                  "4)\nC$ = CUT$(12345, 2)\nD$ = CUT$(\"xyz\", \"2\")\nE$ = SEEN$(\"origin\")\nF$ "
                  "= GIVEN$(\"origin\")\nFUNCTION LEFT$(T$, N)\n  RETURN \"<\" + T$ + \">\"\nEND "
                  "FUNCTION\nG$ = CUT$(\"abcdef\", 5)\nFUNCTION PART$(S$)\n  IF S$ = \"\" THEN "
                  "RETURN \"\"\n  RETURN MID$(S$, ABS(-2), 3) + \"/\" + S$\nEND FUNCTION\nP1$ = "
                  "PART$(\"origin\")\nFUNCTION ABS(X)\n  S$ = \"changed\"\n  RETURN 2\nEND "
                  "FUNCTION\nP2$ = PART$(\"origin\")\n",
                  {"CUT$", "SEEN$", "GIVEN$", "PART$"}},
        // Results that are no Float, deep in a recursion: an Integer from a callee on the tree
        // walker, an implicit result, then the rest of each caller over numbers.
        FrameCase{"IntegersComeBackUp",
                  "FUNCTION K()\n  K = 3\nEND FUNCTION\nFUNCTION F(N)\n  IF N = 0 THEN RETURN "
                  "K()\n  IF N = 5 THEN RETURN F(N - 1) * 2\n  RETURN F(N - 1) + N\nEND "
                  "FUNCTION\nR = F(9)\n",
                  {"F"}},
        // Builtins over numbers called from the code itself, in the stream over doubles and
        // over numbers (an Integer parameter, INT's Integer result, ABS keeping an Integer past
        // 2^53 as it is, a text from CHR$), beside builtins given a text, which go the general
        // way.
        FrameCase{
            "ValueOnlyBuiltins",
            "FUNCTION H(X)\n  IF X <= 0 THEN RETURN SQR(-X)\n  IF X > 50 THEN RETURN "
            "INT(X / 3) + H(X - 7)\n  RETURN MIN(X, 10) + MAX(ATN2(X, 2), 0.5) + ABS(2 - X) * "
            "SIN(X) + H(X - 2)\nEND FUNCTION\nFUNCTION G(X)\n  IF X = 0 THEN RETURN X\n  RETURN "
            "ABS(X) + G(X \\ 2)\nEND FUNCTION\nJ = 1 \\ 1\nI = -(9007199254740992 \\ 1) - J\nM = "
            "G(I)\nFUNCTION L$(N)\n  IF N = 0 THEN RETURN \"\"\n  IF LEN(STR$(N)) > "
            "1 THEN RETURN \"?\"\n  RETURN L$(N - 1) + CHR$(64 + N)\nEND FUNCTION\nA = "
            "H(80)\nB = H(7)\nK = 9 MOD 10\nC = H(K)\nD = H(-4)\nE$ = L$(5) + L$(12)\n",
            {"H", "G", "L$"}},
        // A builtin's name taken by the program's own FUNCTION between two calls, and a
        // builtin given the wrong number of arguments.
        FrameCase{"BuiltinNameTakenByTheProgram",
                  "FUNCTION H(X)\n  IF X < 0 THEN RETURN 0\n  RETURN ABS(X - 5) + H(X - 1)\nEND "
                  "FUNCTION\nA = H(8)\nFUNCTION ABS(X)\n  RETURN 100\nEND FUNCTION\nB = H(8)\n"
                  "FUNCTION G(X)\n  IF X < 0 THEN RETURN 0\n  RETURN SGN(X, 2) + G(X - 1)\nEND "
                  "FUNCTION\nC = G(3)\n",
                  {"H", "G"},
                  true},
        // A builtin's text grown past its limit deep in a recursion over doubles.
        FrameCase{"BuiltinTextTooLargeDeepInARecursion",
                  "FUNCTION F(X)\n  IF SPACE$(X * 1000000000000000) = \"\" THEN RETURN 0\n  RETURN "
                  "F(X - 1) "
                  "+ 1\nEND FUNCTION\nR = F(30)\nAFTER = 1\n",
                  {"F"},
                  true},
        // A second context starts in the middle of a recursion: the rest runs on the tree
        // walker, with the same result.
        FrameCase{"ThreadStartedMidway",
                  "FUNCTION KICK()\n  CALL THREAD IDLE() AS \"idle\"\n  RETURN 100\nEND "
                  "FUNCTION\nSUB IDLE()\n  DELAY 1\nEND SUB\nFUNCTION F(N)\n  IF N = 0 THEN RETURN "
                  "KICK()\n  RETURN F(N - 1) + N\nEND FUNCTION\nR = F(10)\nS = F(3)\n",
                  {"F"}}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// A recursion deeper than the frame stack goes on on the native stack; a callee at the bottom
// reads the innermost parameter by name, which makes the scopes of every call. (Not compared
// with the tree walker, whose depth depends on the build's native frames.)
TEST(FrameCode, RecursionsDeeperThanTheFrameStack) {
    const Outcome result = run_framed(
        "FUNCTION PEEK()\n  IF N < 0 THEN RETURN 0\n  RETURN N + 0.5\nEND FUNCTION\nFUNCTION "
        "DOWN(N)\n  IF N = 0 THEN RETURN PEEK()\n  RETURN DOWN(N - 1) + N\nEND "
        "FUNCTION\nFUNCTION PLAIN(N)\n  IF N = 0 THEN RETURN 0\n  RETURN PLAIN(N - 1) + 1\nEND "
        "FUNCTION\nA = DOWN(2100)\nB = PLAIN(2100)\nC = PLAIN(7)\n",
        true, {"PEEK", "DOWN", "PLAIN"});
    EXPECT_TRUE(result.errors.empty()) << result.errors[0];
    EXPECT_EQ(result.compiled, (std::vector<std::string>{"PEEK", "DOWN", "PLAIN"}));
    for (const char* expected : {"A = FLOAT 2206050.5", "B = FLOAT 2100", "C = FLOAT 7"})
        EXPECT_EQ(std::count(result.variables.begin(), result.variables.end(), expected), 1)
            << expected << " in " << ::testing::PrintToString(result.variables);
}

class FrameCodeRun : public SourceTest {};

// A stop from another thread lands deep in recursions on the frame stack: the run ends cleanly,
// each call ending as it would, and the calls made before are whole (as on the tree walker, the
// statement the stop cut short may still add what its call had summed).
TEST_F(FrameCodeRun, AStopFromAnotherThreadEndsDeepRecursions) {
    run_and_stop_after(
        "FUNCTION DOWN(K)\n  IF K = 0 THEN RETURN 0\n  RETURN DOWN(K - 1) + 1\nEND "
        "FUNCTION\nS = 0\nDONE = 0\nDO\n  S = S + DOWN(1500)\n  DONE = DONE + 1\n  DELAY "
        "0\nLOOP\n");
    const std::int64_t done = ended_variable("DONE").to_i64();
    const std::int64_t sum = ended_variable("S").to_i64();
    EXPECT_GE(done, 1);
    EXPECT_GE(sum, done * 1500);
    EXPECT_LE(sum, (done + 1) * 1500);
}

TEST(FrameCode, RunawayRecursionIsReported) {
    const std::string source =
        "FUNCTION DOWN(N)\n  IF N < 0 THEN RETURN 0\n  RETURN DOWN(N + 1) + 1\nEND FUNCTION\nR = "
        "DOWN(0)\nAFTER = 1\n";
    for (const bool code : {false, true}) {
        const Outcome result = run_framed(source, code, {"DOWN"});
        ASSERT_EQ(result.errors.size(), 1u);
        EXPECT_TRUE(result.errors[0].starts_with("3:3 Too many nested routine calls ("))
            << result.errors[0];
        EXPECT_EQ(std::count(result.variables.begin(), result.variables.end(), "AFTER = Integer 1"),
                  0);
        EXPECT_EQ(result.compiled.size(), code ? 1u : 0u);
    }
}

std::vector<std::string> g_seen_stack;

Value record_call_stack(Interpreter& interpreter, std::vector<Value>&&) {
    g_seen_stack = interpreter.call_stack();
    return Value::from_float(1);
}

// A recursion's calls without a scope have no call-stack entry either: the stack is whole by
// the time anything off the frame code (here a builtin) can read it.
TEST(FrameCode, CallStackIsWholeWhereItIsRead) {
    const auto program = parse_program(
        "FUNCTION F(N)\n  IF N = 0 THEN RETURN WHERE()\n  RETURN F(N - 1) + 1\nEND FUNCTION\n"
        "FUNCTION G(N)\n  IF N < 0 THEN RETURN 0\n  RETURN F(N) * 10\nEND FUNCTION\nR = G(3)\n");
    for (const bool code : {false, true}) {
        InterpreterOptions options;
        options.system = std::make_shared<RecordingSystemSink>();
        options.code_paths.body_code = code;
        auto interpreter = Interpreter::create(std::move(options));
        interpreter->functions().insert(Callable::new_builtin("WHERE", {}, record_call_stack));
        g_seen_stack.clear();
        (void)run_program_to_end(*program, *interpreter);
        EXPECT_EQ(g_seen_stack, (std::vector<std::string>{"G", "F", "F", "F", "F"})) << code;
        EXPECT_EQ(interpreter->get_variable("R").display(), "40");
        EXPECT_TRUE(interpreter->call_stack().empty());
        const ast::EvalCache::Entry* entry = interpreter->functions().find("F")->frame_code.get();
        EXPECT_EQ(entry && entry != ast::EvalCache::nothing(), code);
    }
}

TEST(FrameCode, OneTreeOnTwoInterpretersInTurn) {
    const auto program = parse_program(
        "FUNCTION SCALED(X)\n  IF X < 0 THEN RETURN 0\n  RETURN X * W\nEND FUNCTION\nS = 0\nFOR "
        "I = 1 TO 10\n  S = S + SCALED(I)\nNEXT\n");
    EXPECT_EQ(run_weighted_in_turn(*program), (std::vector<std::string>{"55", "165"}));
}

}  // namespace
}  // namespace velto::core::test
