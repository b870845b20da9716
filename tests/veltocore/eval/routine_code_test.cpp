// Routine bodies run from register code when they can. Each program here runs once on the tree
// walker alone and once with register code; the variables, the errors (with their positions)
// and the call stack an error sees must be the same, and the routines named must have code.
#include <thread>

#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

using RoutineCase = CodeCase;

class RoutineCodeAgrees : public ::testing::TestWithParam<RoutineCase> {};

TEST_P(RoutineCodeAgrees, WithTheTreeWalker) {
    const RoutineCase& c = GetParam();
    expect_case_agrees(c, true);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RoutineCodeAgrees,
    ::testing::Values(
        RoutineCase{"Recursion",
                    "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\n"
                    "END FUNCTION\nR = FIB(15)\nK = 9 MOD 10\nRI = FIB(K)\n",
                    {"FIB"}},
        // Arguments are evaluated in the caller's scope first: B and A MOD B are the caller's.
        RoutineCase{"GcdSwapsItsArguments",
                    "FUNCTION GCD(A, B)\n  IF B = 0 THEN\n    RETURN A\n  ELSE\n    RETURN GCD(B, "
                    "A MOD B)\n  END IF\nEND FUNCTION\nG1 = GCD(1071, 462)\nG2 = GCD(17, 5)\n",
                    {"GCD"}},
        RoutineCase{
            "HanoiSwapsItsPegs",
            "MOVES = 0\nPATH$ = \"\"\nSUB HANOI(N, A$, B$, C$)\n  IF N = 0 THEN RETURN\n  "
            "CALL HANOI(N - 1, A$, C$, B$)\n  MOVES = MOVES + 1\n  PATH$ = PATH$ + A$ + C$ + "
            "\" \"\n  CALL HANOI(N - 1, B$, A$, C$)\nEND SUB\nCALL HANOI(4, \"A\", \"B\", \"C\")\n",
            {"HANOI"}},
        // An argument list naming the callee's own parameters reads the caller's variables.
        RoutineCase{"ArgumentsNameTheCalleesParameters",
                    "FUNCTION DIFF(X, Y)\n  RETURN X - Y\nEND FUNCTION\nFUNCTION OUTER(X, Y)\n  "
                    "RETURN DIFF(Y, X) * 10 + DIFF(X + Y, X)\nEND FUNCTION\nR = OUTER(2, 7)\n",
                    {"DIFF", "OUTER"}},
        // A callee reads and writes its caller's locals; a name it makes stays its own; a
        // parameter named like a global is written to the global. (LEN of a text keeps the
        // callee from the slot calls, which take the rest.)
        RoutineCase{
            "DynamicScoping",
            "G = 1\nK$ = \"x\"\nSUB TOUCH(G)\n  SEEN = DEPTH * 10 + LEN(K$) * G\n  DEPTH = DEPTH + "
            "1\n  MINE = "
            "5\n  G = G + 100\nEND SUB\nFUNCTION OUTER()\n  DEPTH = 3\n  CALL TOUCH(7)\n  "
            "CALL TOUCH(8)\n  RETURN DEPTH * 1000 + SEEN + MINE\nEND FUNCTION\nR = OUTER()\n",
            {"TOUCH", "OUTER"}},
        // A callee that changes a variable between two reads of it in one expression.
        RoutineCase{"CallChangesAnOperand",
                    "FUNCTION BUMP()\n  X = X + 5\n  RETURN 1\nEND FUNCTION\nFUNCTION USE()\n  X "
                    "= 2\n  RETURN X * 100 + BUMP() + X\nEND FUNCTION\nR = USE()\nX = 0\n",
                    {"BUMP", "USE"}},
        RoutineCase{
            "Byref",
            "SUB INC(BYREF V, BY)\n  V = V + BY\nEND SUB\nSUB TWICE()\n  N = 1\n  CALL INC(N, "
            "2)\n  CALL INC(N, 3)\n  TOTAL = N\nEND SUB\nTOTAL = 0\nCALL TWICE()\n",
            {"TWICE"}},
        // A SUB's parameters are BYREF unless BYVAL: the aliased parameter is written through to
        // the caller's variable, other variables and loops run from register code.
        RoutineCase{"ByrefParametersOfASub",
                    "DIM ENT(3) AS OBJECT\nFOR I = 0 TO 2\n  ENT(I) = {x: I, vx: 2}\nNEXT\nSUB "
                    "MOVE(I, K)\n  ENT(I).x = ENT(I).x + ENT(I).vx * K\n  T = ENT(I).x\n  FOR J = "
                    "1 TO 3\n    T = T + J\n  NEXT\n  K = K + T\nEND SUB\nT = 0\nK = 1\nFOR I = 0 "
                    "TO 2\n  CALL MOVE(I, K)\nNEXT\nX2 = ENT(2).x\n",
                    {"MOVE"}},
        // The implicit result, RETURN without a value, RETURN from nested IFs and from a loop
        // (one that counts in a global, which keeps it from slot code: slot_loops_test.cpp).
        RoutineCase{
            "Returns",
            "FUNCTION SIGN(X)\n  IF X > 0 THEN\n    IF X > 100 THEN RETURN 2\n    RETURN "
            "1\n  ELSE\n    IF X = 0 THEN SIGN = 0 ELSE SIGN = -1\n  END IF\nEND "
            "FUNCTION\nFUNCTION FIRST(L)\n  FOR I = 1 TO 10\n    TRIES = TRIES + 1\n    "
            "IF I * I > L THEN RETURN I\n  NEXT\n  RETURN -1\nEND FUNCTION\nSUB EARLY()\n"
            "  HITS = HITS + 1\n  RETURN\n  HITS = 99\nEND SUB\nHITS = 0\nTRIES = 0\nS = "
            "SIGN(500) * 1000 + SIGN(5) * 100 + SIGN(0) * 10 + SIGN(-3)\nF = FIRST(50)\nCALL "
            "EARLY()\n",
            {"SIGN", "FIRST", "EARLY"}},
        RoutineCase{"CallsInConditions",
                    "FUNCTION ISODD(N)\n  RETURN N MOD 2\nEND FUNCTION\nFUNCTION COUNT(L)\n  C "
                    "= 0\n  K = 0\n  WHILE K < L\n    K = K + 1\n    IF ISODD(K) AND K > 2 THEN C "
                    "= C + 1\n  WEND\n  RETURN C\nEND FUNCTION\nR = COUNT(11)\n",
                    {"COUNT"}},  // (ISODD, one line, worked out in place)
        RoutineCase{"Texts",
                    "FUNCTION GREET$(N$)\n  RETURN \"Hi \" + N$ + \"!\"\nEND FUNCTION\nFUNCTION "
                    "LONGER(A$, B$)\n  IF LEN(A$) > LEN(B$) THEN RETURN 1\n  RETURN 0\nEND "
                    "FUNCTION\nT$ = GREET$(\"Ann\")\nL = LONGER(T$, \"abc\")\n",
                    {"GREET$", "LONGER"}},
        // Arguments that call routines are evaluated once each, left to right.
        RoutineCase{"ArgumentsEvaluatedOnce",
                    "ID = 0\nFUNCTION NEXTID()\n  ID = ID + 1\n  RETURN ID\nEND FUNCTION\nFUNCTION "
                    "PAIR(A, B)\n  RETURN A * 10 + B\nEND FUNCTION\nFUNCTION BOTH()\n  RETURN "
                    "PAIR(NEXTID(), NEXTID())\nEND FUNCTION\nR = BOTH()\n",
                    {"NEXTID", "PAIR", "BOTH"}},
        // A FUNCTION redefined between two calls, and one that redefines the routine it is
        // about to call again within the same expression.
        RoutineCase{"Redefinition",
                    "FUNCTION F(X)\n  RETURN X + 1\nEND FUNCTION\nFUNCTION G()\n  RETURN F(1) * "
                    "100 + F(2)\nEND FUNCTION\nA = G()\nFUNCTION F(X)\n  RETURN X * 7\nEND "
                    "FUNCTION\nB = G()\n",
                    {"F", "G"}},
        // A local of a routine's name appears in a caller; an array read and a call by the same
        // shape.
        RoutineCase{"LocalsAndCells",
                    "DIM T(6) AS INTEGER\nFUNCTION SQ(X)\n  RETURN X * X\nEND FUNCTION\nSUB "
                    "FILL()\n  K = 0\n  FOR I = 0 TO 5\n    T(I) = SQ(I) + K\n    K = K + 1\n  "
                    "NEXT\n  S = T(2) + T(5) + SQ(T(1) + 1)\nEND SUB\nS = 0\nCALL FILL()\n",
                    {"SQ", "FILL"}},
        // Errors inside routines carry the routine's line; the rest of the run does not happen.
        RoutineCase{"DivisionByZeroInARoutine",
                    "FUNCTION RATIO(A, B)\n  Q = A + 1\n  RETURN A / B\nEND FUNCTION\nR = RATIO(1, "
                    "2)\nR = RATIO(3, 0)\nAFTER = 1\n",
                    {"RATIO"},
                    true},
        RoutineCase{"DivisionByZeroAfterACall",
                    "FUNCTION ONE()\n  RETURN 1\nEND FUNCTION\nFUNCTION BAD(Z)\n  RETURN ONE() / "
                    "Z\nEND FUNCTION\nR = BAD(0)\nAFTER = 1\n",
                    {"ONE", "BAD"},
                    true},
        RoutineCase{"WrongArgumentCount",
                    "FUNCTION TWO(A, B)\n  RETURN A + B\nEND FUNCTION\nFUNCTION CALLER()\n  X = "
                    "TWO(1, 2)\n  RETURN TWO(1)\nEND FUNCTION\nR = CALLER()\nAFTER = 1\n",
                    {"TWO", "CALLER"},
                    true},
        RoutineCase{"UndefinedRoutine",
                    "FUNCTION CALLER()\n  RETURN MISSING(3) + 1\nEND FUNCTION\nR = CALLER()\nAFTER "
                    "= 1\n",
                    {"CALLER"},
                    true},
        // GOTO inside a routine body, to a label after a statement the code runs.
        RoutineCase{
            "GotoInARoutine",
            "FUNCTION SKIP(X)\n  Y = X * 2\n  IF Y > 5 THEN\n    GOTO DONE\n  END IF\n  Y = 0\n  "
            "DONE:\n  RETURN Y\nEND FUNCTION\nA = SKIP(1)\nB = SKIP(4)\n",
            {"SKIP"}},
        RoutineCase{"ConstantWritten",
                    "CONST LIMIT = 3\nSUB SETIT()\n  LIMIT = 4\nEND SUB\nCALL SETIT()\nAFTER = 1\n",
                    {},
                    true}),
    [](const ::testing::TestParamInfo<RoutineCase>& info) { return info.param.name; });

// By default only a body with an assignment over numbers gets register code (the slot calls,
// which would take STEP and ONE, are off).
TEST(RoutineCode, OnlyBodiesWithArithmeticAssignments) {
    InterpreterOptions options;
    options.system = std::make_shared<RecordingSystemSink>();
    options.code_paths.slot_calls = false;
    auto interpreter = Interpreter::create(std::move(options));
    const auto program = parse_program(
        "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\nEND "
        "FUNCTION\nSUB STEP(BYVAL I)\n  X = X + ABS(I) * 2\n  X = X - I\nEND SUB\n"
        "SUB ONE(BYVAL I)\n  X = X + I\nEND SUB\nX = FIB(6)\nCALL STEP(3)\nCALL ONE(1)\n");
    (void)run_program_to_end(*program, *interpreter);
    EXPECT_EQ(interpreter->get_variable("X").display(), "12");
    const auto has_code = [&](std::string_view name) {
        const ast::EvalCache::Entry* entry = interpreter->functions().find(name)->code.get();
        return entry != nullptr && entry != ast::EvalCache::nothing();
    };
    EXPECT_FALSE(has_code("FIB"));
    EXPECT_TRUE(has_code("STEP"));
    EXPECT_FALSE(has_code("ONE"));  // one assignment does not pay for entering the code
}

// How deep the calls went depends on the stack each path takes; the report and its place not.
TEST(RoutineCode, RunawayRecursionIsReported) {
    const std::string source =
        "FUNCTION DOWN(N)\n  RETURN DOWN(N + 1) + 1\nEND FUNCTION\nR = DOWN(0)\nAFTER = 1\n";
    for (const bool coded : {false, true}) {
        const Outcome outcome = run_with(*parse_program(source), coded, true);
        ASSERT_EQ(outcome.errors.size(), 1u);
        EXPECT_TRUE(outcome.errors[0].starts_with("2:3 Too many nested routine calls ("))
            << outcome.errors[0];
        EXPECT_EQ(
            std::count(outcome.variables.begin(), outcome.variables.end(), "AFTER = Integer 1"), 0);
    }
}

TEST(RoutineCode, OneTreeOnTwoInterpretersInTurn) {
    // Each run defines its own routines over its own variables.
    const auto program = parse_program(
        "FUNCTION SCALED(X)\n  RETURN X * W\nEND FUNCTION\nS = 0\nFOR I = 1 TO 10\n  S = S + "
        "SCALED(I)\nNEXT\n");
    EXPECT_EQ(run_weighted_in_turn(*program), (std::vector<std::string>{"55", "165"}));
}

TEST(RoutineCode, TwoInterpretersOnOneTreeAtOnce) {
    const auto program = parse_program(
        "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\nEND "
        "FUNCTION\nR = FIB(W)\n");
    std::vector<std::string> results(2);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            InterpreterOptions options;
            options.system = std::make_shared<RecordingSystemSink>();
            auto interpreter = Interpreter::create(std::move(options));
            interpreter->assign_variable("W", Value::from_float(i == 0 ? 18.0 : 19.0));
            (void)run_program_to_end(*program, *interpreter);
            results[i] = interpreter->get_variable("R").display();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(results, (std::vector<std::string>{"2584", "4181"}));
}

// A routine called from the program and from a procedure thread at the same time: the second
// context hands both to the tree walker, and both see their own locals.
TEST(RoutineCode, ProcedureThreadCallsTheSameRoutine) {
    const std::string source =
        "FUNCTION SUMTO(N)\n  S = 0\n  FOR K = 1 TO N\n    S = S + K\n  NEXT\n  RETURN S\nEND "
        "FUNCTION\nSUB WORKER()\n  FOR J = 1 TO 50\n    T = SUMTO(J)\n  NEXT\n  DONE = T\nEND "
        "SUB\nSUB AWAIT()\n  WAITED = 0\n  WHILE DONE = 0 AND WAITED < 2000\n    DELAY 2\n    "
        "WAITED = WAITED + 1\n  WEND\nEND SUB\nDONE = 0\nCALL THREAD WORKER() AS \"w\"\nM = "
        "0\nFOR J = 1 TO 200\n  M = M + SUMTO(10)\nNEXT\nCALL AWAIT()\n";
    const BothWays runs = run_both_ways(source, true);
    EXPECT_EQ(runs.outcome.variables, runs.reference.variables);
    EXPECT_TRUE(runs.outcome.errors.empty());
}

}  // namespace
}  // namespace velto::core::test
