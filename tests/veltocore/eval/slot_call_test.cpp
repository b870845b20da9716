// Routines whose body touches only their parameters run on number slots without a scope. Each
// program here runs once on the tree walker alone and once with that code; the variables and
// the errors (with their positions and texts) must be the same, and the routines named must
// have had the code.
#include "veltocore/eval/code/slot_call.hpp"
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class SlotCallAgrees : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SlotCallAgrees, WithTheTreeWalker) {
    expect_slotted_agrees(GetParam());
}

// The two SUBs of a game loop: a BYREF parameter bumped, then clamped by single-line IFs.
constexpr const char* kBumpAndClamp =
    "SUB BUMP(X, BYVAL D)\n  X = X + D\nEND SUB\n"
    "SUB CLAMP(X, BYVAL LO, BYVAL HI)\n  IF X < LO THEN X = LO\n  IF X > HI THEN X = HI\n"
    "END SUB\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, SlotCallAgrees,
    ::testing::Values(
        // Integers from MOD meet Float parameters; the types of the results must agree too.
        CodeCase{"BumpAndClamp",
                 std::string(kBumpAndClamp) +
                     "T = 0\nFOR I = 1 TO 300\n  V = I MOD 100\n  CALL BUMP(V, 7)\n  CALL "
                     "CLAMP(V, 10, 90)\n  T = T + V\nNEXT\nK = 5 MOD 3\nCALL BUMP(K, K)\nW = 2.5\n"
                     "CALL CLAMP(W, 1, 2)\n",
                 {"BUMP", "CLAMP"}},
        // Only a plain variable is written back: an expression, a literal and a cell are values.
        CodeCase{
            "ByrefGivenValues",
            std::string(kBumpAndClamp) +
                "DIM A(3) AS INTEGER\nA(1) = 4\nV = 1\nCALL BUMP(V + 1, 5)\nCALL BUMP(3, 5)\nCALL "
                "BUMP(A(1), 5)\nCALL BUMP(FRESH, 5)\n",
            {"BUMP"}},
        // Both BYREF parameters name one variable: the last parameter's value is what stays,
        // whichever order the body assigns them in.
        CodeCase{"OneVariableTwice",
                 "SUB SET2(X, Y)\n  Y = 2\n  X = 1\nEND SUB\nSUB SET3(X, Y)\n  X = 1\n  Y = 3\n"
                 "END SUB\nQ = 0\nCALL SET2(Q, Q)\nR = 0\nCALL SET3(R, R)\n",
                 {"SET2", "SET3"}},
        CodeCase{"SwapByArithmetic",
                 "SUB SWAP2(A, B)\n  A = A + B\n  B = A - B\n  A = A - B\nEND SUB\nP = 3\nQ = "
                 "10\nCALL SWAP2(P, Q)\n",
                 {"SWAP2"}},
        CodeCase{"ElseIfChainAndNegation",
                 "SUB GRADE(G, BYVAL S)\n  IF S >= 90 THEN\n    G = 4\n  ELSEIF S >= 80 AND S < 90 "
                 "THEN\n    G = 3\n  ELSEIF S > 0 OR S = -1 THEN\n    G = -S / 10\n  ELSE\n    G "
                 "= 0\n  END IF\nEND SUB\nCALL GRADE(A, 95)\nCALL GRADE(B, 85)\nCALL GRADE(C, "
                 "50)\nCALL GRADE(D, -1)\nCALL GRADE(E, -7)\n",
                 {"GRADE"}},
        // A text argument, a text in arithmetic: the general call handles both.
        CodeCase{"TextArguments",
                 std::string(kBumpAndClamp) +
                     "S$ = \"ab\"\nCALL CLAMP(S$, \"b\", \"c\")\nV = 1\nCALL BUMP(V, \"x\")\n",
                 {"BUMP", "CLAMP"}},
        // A zero divisor is reported at its statement inside the SUB, the variable unchanged
        // until then.
        CodeCase{"ZeroDivisor",
                 "SUB HALF(X, BYVAL D)\n  X = X + 1\n  X = X / D\nEND SUB\nV = 8\nCALL HALF(V, "
                 "2)\nCALL HALF(V, 0)\nAFTER = 1\n",
                 {"HALF"},
                 true},
        // The caller's local is written back inside a SUB, and from inside a SUB whose own
        // BYREF parameter is aliased (where the general call runs it).
        CodeCase{"CallersLocalsAndAliases",
                 std::string(kBumpAndClamp) +
                     "SUB OUTER()\n  W = 5\n  CALL BUMP(W, 2)\n  G = W\nEND SUB\nSUB "
                     "VIA(Y)\n  CALL BUMP(Y, 10)\n  H = Y\nEND SUB\nCALL OUTER()\nZ = 1\nCALL "
                     "VIA(Z)\n",
                 {"BUMP"}},
        // A parameter named like a constant is stored the general way, which reports it.
        CodeCase{"ParameterNamedLikeAConstant",
                 "SUB INC(X)\n  X = X + 1\nEND SUB\nSUB KEEP(K)\n  K = K + 1\nEND SUB\nV = 1\n"
                 "CALL INC(V)\nCONST K = 3\nCALL KEEP(V)\nCONST C = 4\nCALL INC(C)\nAFTER = 1\n",
                 {"INC", "KEEP"},
                 true},
        // A SUB or a FUNCTION in an expression yields the variable of its name, as the
        // general call reads it.
        CodeCase{"ResultsInExpressions",
                 "FUNCTION DOUBLED(A)\n  A = A * 2\nEND FUNCTION\nSUB BUMP(X, BYVAL D)\n  X = X + "
                 "D\nEND SUB\nR1 = DOUBLED(4)\nDOUBLED = 9\nR2 = DOUBLED(4)\nV = 1\nR3 = BUMP(V, "
                 "1)\nBUMP = 7\nR4 = BUMP(V, 1)\n",
                 {"DOUBLED", "BUMP"}},
        // A FUNCTION that assigns its own name in IF blocks hands that value back; left
        // unassigned it yields nothing. Where the store would reach a global or a caller's
        // local of the name, the general call stores it there.
        CodeCase{"ResultByName",
                 "FUNCTION SIGN3(X)\n  IF X > 0 THEN\n    SIGN3 = 1\n  ELSEIF X < 0 THEN\n    "
                 "SIGN3 = X - X - 1\n  END IF\nEND FUNCTION\nSUB OUTER()\n  SIGN3 = 5\n  L = "
                 "SIGN3(3) * 10 + SIGN3\nEND SUB\nA = SIGN3(5)\nB = SIGN3(-2)\nC = SIGN3(0)\n"
                 "CALL SIGN3(4)\nL = 0\nCALL OUTER()\nSIGN3 = 9\nD = SIGN3(-4)\nCALL SIGN3(7)\n",
                 {"SIGN3"}},
        // A BASIC thread alive beside the calls: they run on slots still, and store back as
        // a second context asks.
        CodeCase{"BesideAThread",
                 std::string(kBumpAndClamp) +
                     "SUB IDLE()\n  FOR K = 1 TO 200\n    YIELD\n  NEXT\nEND SUB\nCALL THREAD "
                     "IDLE() AS \"idle\"\nT = 0\nFOR I = 1 TO 300\n  V = I MOD 100\n  CALL "
                     "BUMP(V, 7)\n  CALL CLAMP(V, 10, 90)\n  T = T + V\n  IF I MOD 50 = 0 THEN "
                     "YIELD\nNEXT\n",
                 {"BUMP", "CLAMP"}},
        // The statements of the calls count against the budget: a loop of calls without a
        // YIELD runs out of it at the same statement.
        CodeCase{"StatementBudget",
                 std::string(kBumpAndClamp) +
                     "V = 0\nFOR I = 1 TO 40000\n  CALL CLAMP(V, 10, 90)\n  CALL BUMP(V, 1)\n"
                     "NEXT\nAFTER = 1\n",
                 {"BUMP", "CLAMP"},
                 true},
        // SELECT CASE over literals: several items, a range, IS tests, CASE ELSE or none, a
        // selector near a literal (the walker's CASE compares within the epsilon), an Integer
        // one; a local stored by every CASE (ELSE too) is read after the SELECT.
        CodeCase{
            "SelectCases",
            "SUB KIND(R, BYVAL V)\n  SELECT CASE V\n    CASE 1, 3\n      R = 10\n    CASE 0.5\n    "
            "  "
            "R = 60\n    "
            "CASE 4 TO 6.5\n      R = 20 + V\n    CASE IS > 100, IS <= -5\n      R = 30\n "
            "   CASE IS <> 50\n      R = 40\n    CASE ELSE\n      R = 50\n  END SELECT\nEND "
            "SUB\nSUB ONLY(R, BYVAL V)\n  SELECT CASE V * 2\n    CASE 2\n      R = R + 1\n  "
            "END SELECT\nEND SUB\nSUB BOTH(R, BYVAL V)\n  SELECT CASE V\n    CASE 0\n      "
            "T = 1\n    CASE ELSE\n      T = 2\n  END SELECT\n  R = T * 10\nEND SUB\n"
            "CALL KIND(R0, 1)\nCALL KIND(R1, 3)\nCALL KIND(R2, 2)\nCALL KIND(R3, 4)\nCALL KIND(R4, "
            "6.5)\nCALL KIND(R5, 6.6)\nCALL KIND(R6, 101)\nCALL KIND(R7, -5)\nCALL KIND(R8, "
            "-4.5)\nCALL KIND(R9, 50)\nCALL KIND(R10, 0.5000000000000001)\nCALL KIND(R11, 7)\nK = "
            "R0 + R1 * 2\nW = 5 MOD 3\nCALL KIND(M, W \\ 1)\nO = 0\nCALL ONLY(O, 1)\n"
            "CALL ONLY(O, 2)\nCALL BOTH(B1, 0)\nCALL BOTH(B2, 3)\n",
            {"KIND", "ONLY", "BOTH"}},
        CodeCase{"WrongArgumentCount",
                 std::string(kBumpAndClamp) + "V = 1\nCALL BUMP(V)\nAFTER = 1\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// One-line FUNCTIONs that a body calls are worked out in place while their calls would give
// the same: each case changes what one of them finds between calls or runs into what the
// general call reports.
constexpr const char* kSquares =
    "FUNCTION SQ(X)\n  SQ = X * X\nEND FUNCTION\n"
    "FUNCTION SUMSQ(A, B)\n  SUMSQ = SQ(A) + SQ(B - 1)\nEND FUNCTION\n"
    "SUB ADDTO(BYREF T, X)\n  T = T + SQ(X)\nEND SUB\n"
    "SUB ADDBOTH(BYREF T, X, Y)\n  IF X > Y THEN T = T + SUMSQ(X, Y) ELSE T = T - SQ(Y)\n"
    "END SUB\n"
    "FUNCTION FAR(A, B)\n  IF A > B THEN\n    FAR = SQ(A - B)\n  ELSE\n    FAR = SQ(B - A)\n"
    "  END IF\nEND FUNCTION\n"
    "SUB SPREAD(BYREF T, X)\n  T = T + SQ(X + 1) - SQ(X - 1) * SUMSQ(X + 2, 1)\nEND SUB\n";

INSTANTIATE_TEST_SUITE_P(
    FunctionsInPlace, SlotCallAgrees,
    ::testing::Values(
        // Floats and Integers (MOD) as arguments, a FUNCTION in place inside another, calls
        // from the walker and from a loop's CALL and FUNCTION calls.
        CodeCase{"CalledFromEverywhere",
                 std::string(kSquares) +
                     "T = 0\nCALL ADDTO(T, 3)\nCALL ADDTO(T, 7 MOD 4)\nCALL ADDBOTH(T, 5, 2)\n"
                     "CALL ADDBOTH(T, 1, 2.5)\nCALL SPREAD(T, 3)\nCALL SPREAD(T, 7 MOD 3)\n"
                     "U = 0\nFOR I = 1 TO 200\n  CALL ADDTO(U, I)\n  CALL SPREAD(U, I)\n"
                     "  CALL ADDBOTH(U, I, 100)\n  U = U + FAR(I, 50)\nNEXT\nK = I MOD 3\n"
                     "CALL ADDTO(U, K)\nR = FAR(K, 0.5)\n",
                 {"ADDTO", "ADDBOTH", "FAR", "SPREAD"}},
        // The store of a result would reach a global or a caller's local of its name, made
        // before the first call, between calls and in the middle of a loop.
        CodeCase{"ResultNameTaken",
                 std::string(kSquares) +
                     "SUB OUTER(BYREF T)\n  SQ = 2\n  CALL ADDTO(T, 4)\n  L = SQ\nEND SUB\n"
                     "T = 0\nCALL ADDTO(T, 3)\nCALL OUTER(T)\nCALL ADDTO(T, 3)\nU = 0\n"
                     "FOR I = 1 TO 100\n  CALL ADDTO(U, I)\n  U = U + FAR(I, 10)\n"
                     "  IF I = 60 THEN SUMSQ = 1\nNEXT\nCALL ADDBOTH(T, 5, 2)\nSQ = 9\n"
                     "CALL ADDTO(T, 3)\nV = FAR(1, 5)\n",
                 {"ADDTO", "FAR"}},
        // A later definition replaces a FUNCTION: its calls find the new body.
        CodeCase{"Redefined",
                 std::string(kSquares) +
                     "T = 0\nCALL ADDTO(T, 3)\nA = T\nFOR I = 1 TO 50\n  CALL ADDTO(T, I)\nNEXT\n"
                     "FUNCTION SQ(X)\n  SQ = X + 100\nEND FUNCTION\nCALL ADDTO(T, 3)\nB = T\n"
                     "FOR I = 1 TO 50\n  CALL ADDTO(T, I)\nNEXT\n",
                 {"ADDTO"}},
        // What the general call reports: a zero divisor inside the FUNCTION, the statement
        // budget with the FUNCTIONs' statements counted; a parameter named like a constant,
        // which the general call binds as it is.
        CodeCase{"ZeroDivisorInside",
                 "FUNCTION INV(X)\n  INV = 1 / X\nEND FUNCTION\nSUB ADDINV(BYREF T, X)\n"
                 "  T = T + INV(X)\nEND SUB\nT = 0\nCALL ADDINV(T, 4)\nCALL ADDINV(T, 0)\n"
                 "AFTER = 1\n",
                 {"ADDINV"},
                 true},
        CodeCase{"ParameterNamedLikeAConstant",
                 std::string(kSquares) + "T = 0\nCALL ADDTO(T, 3)\nCONST X = 2\n"
                                         "CALL ADDTO(T, 3)\nAFTER = 1\n",
                 {"ADDTO"}},
        CodeCase{"StatementBudget",
                 std::string(kSquares) +
                     "T = 0\nFOR I = 1 TO 30000\n  CALL ADDBOTH(T, I, 5)\nNEXT\nAFTER = 1\n",
                 {"ADDBOTH"},
                 true},
        // Calls the code leaves to the general call: a wrong argument count, a FUNCTION that
        // reads a global, a text argument.
        CodeCase{"NotInPlace",
                 std::string(kSquares) +
                     "FUNCTION SCALED(X)\n  SCALED = X * K\nEND FUNCTION\nSUB ADDK(BYREF T, X)\n"
                     "  T = T + SCALED(X)\nEND SUB\nK = 3\nT = 0\nCALL ADDK(T, 2)\nK = 4\n"
                     "CALL ADDK(T, 2)\nS$ = \"ab\"\nCALL ADDTO(S$, 2)\nW = SQ(2, 3)\n"
                     "AFTER = 1\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// Bodies that call a builtin other than a math one of one number, or hold another statement,
// get no such code; one that reads a global it does not store does, and so does one that
// stores a global, or calls ABS.
TEST(SlotCall, OnlyBodiesOverTheirParameters) {
    const auto program = parse_program(
        "SUB ADDG(X)\n  X = X + G\nEND SUB\nSUB ADDABS(X)\n  X = ABS(X)\nEND SUB\n"
        "SUB ADDLEN(X)\n  X = X + LEN(\"ab\")\nEND SUB\nSUB "
        "SETG(X)\n  G = X\nEND SUB\nSUB LOOPS(X)\n  FOR I = 1 TO 2\n    X = X + 1\n  "
        "NEXT\nEND SUB\nSUB BUMP(X, BYVAL D)\n  X = X + D\nEND SUB\nG = 2\nV = -3\nCALL "
        "ADDG(V)\nCALL ADDABS(V)\nCALL SETG(V)\nCALL LOOPS(V)\nCALL BUMP(V, 1)\n"
        "CALL ADDLEN(V)\n");
    InterpreterOptions options;
    options.system = std::make_shared<RecordingSystemSink>();
    auto interpreter = Interpreter::create(std::move(options));
    (void)run_program_to_end(*program, *interpreter);
    EXPECT_EQ(interpreter->get_variable("V").display(), "6");
    EXPECT_EQ(interpreter->get_variable("G").display(), "1");
    for (const char* name : {"ADDLEN", "LOOPS"})
        EXPECT_EQ(interpreter->functions().find(name)->slot_code.get(), ast::EvalCache::nothing())
            << name;
    for (const char* name : {"ADDG", "ADDABS", "BUMP", "SETG"})
        EXPECT_NE(interpreter->functions().find(name)->slot_code.get(), ast::EvalCache::nothing())
            << name;
}

// The switch turns the code off without changing what a run leaves.
TEST(SlotCall, SwitchedOffRunsTheGeneralCall) {
    const std::string program =
        std::string(kBumpAndClamp) + "V = 95\nCALL BUMP(V, 7)\nCALL CLAMP(V, 10, 90)\n";
    const Outcome reference = run_slotted(program, CodePaths{.body_code = true}, {"BUMP"});
    const Outcome off = run_slotted(program, CodePaths{.slot_calls = false}, {"BUMP"});
    EXPECT_EQ(off.variables, reference.variables);
    EXPECT_TRUE(off.compiled.empty());
    EXPECT_EQ(reference.compiled, std::vector<std::string>{"BUMP"});
}

}  // namespace
}  // namespace velto::core::test
