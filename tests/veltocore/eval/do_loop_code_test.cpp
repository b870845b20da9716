// DO loops on loop code: every form of test, EXIT DO from anywhere in the body, at top level
// and in routines, each program run both ways.
#include <string>
#include <vector>

#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

// The first DO of a block, or of a routine, loop or IF in it.
const ast::DoLoop* first_do(const ast::Block& block) {
    for (const ast::Statement& statement : block) {
        if (const auto* loop = statement.kind.get_if<ast::DoLoop>()) return loop;
        const ast::Block* inner = nullptr;
        if (const auto* sub = statement.kind.get_if<ast::SubDef>()) inner = &sub->body;
        if (const auto* function = statement.kind.get_if<ast::FunctionDef>())
            inner = &function->body;
        if (const auto* loop = statement.kind.get_if<ast::For>()) inner = &loop->body;
        if (const auto* loop = statement.kind.get_if<ast::While>()) inner = &loop->body;
        if (inner)
            if (const ast::DoLoop* found = first_do(*inner)) return found;
    }
    return nullptr;
}

struct DoCase {
    std::string name;
    std::string program;
    bool errors = false;
    bool coded = true;  // the first DO has loop code after the run
};

// What the coded run left agrees with the tree walker's run, and the first DO got code (or
// not) as the case says.
void expect_do_agrees(const DoCase& c) {
    const BothWays runs = run_both_ways(c.program);
    expect_agrees(runs.outcome, runs.reference, c.errors, {});
    const ast::DoLoop* loop = first_do(runs.coded->statements);
    ASSERT_NE(loop, nullptr);
    const ast::EvalCache::Entry* entry = loop->cache.get();
    EXPECT_EQ(entry != nullptr && entry != ast::EvalCache::nothing(), c.coded);
}

// Each form of DO with each comparison, a variable against a number, a number against a
// variable and two variables, the bound a Float or an Integer, I stepping past the bound: the
// passes and what they leave are the tree walker's (a test of = or <> that I steps over never
// ends its loop: the budget does, at the walker's statement).
TEST(DoLoopCode, EveryFormOfTestAgreesWithTheTreeWalker) {
    struct Form {
        const char* head;
        const char* tail;
        bool until;
    };
    const Form forms[] = {{"DO WHILE ", "LOOP", false},
                          {"DO UNTIL ", "LOOP", true},
                          {"DO", "LOOP WHILE ", false},
                          {"DO", "LOOP UNTIL ", true}};
    // WHILE tests hold at first, UNTIL tests fail at first (but the last of each); N and K
    // are the bounds, read in the body.
    const char* while_tests[] = {"I < N",  "I <= N", "N > I", "N >= I", "I <> N",   "7 > I",
                                 "7 >= I", "K >= I", "0 = I", "8 <> I", "I <= 7.5", "I > 0"};
    const char* until_tests[] = {"I >= N", "I > N", "N <= I", "N < I",  "I = 8",   "7 < I",
                                 "7 <= I", "8 = I", "K < I",  "2 <> I", "I > 6.5", "I >= 0"};
    for (const char* bound : {"N = 7", "N = 7.5", "N = 15 \\ 2"}) {
        for (const Form& form : forms) {
            for (const char* test : form.until ? until_tests : while_tests) {
                const bool pre = std::string(form.tail) == "LOOP";
                const std::string program = std::string(bound) + "\nK = 29 \\ 4\nI = 0\nT = 0\n" +
                                            form.head + (pre ? test : "") +
                                            "\n  I = I + 2\n  T = T + I * 2 + N - K\n" + form.tail +
                                            (pre ? "" : test) + "\n";
                SCOPED_TRACE(program);
                const BothWays runs = run_both_ways(program);
                expect_agrees(runs.outcome, runs.reference, !runs.reference.errors.empty(), {});
                const ast::DoLoop* loop = first_do(runs.coded->statements);
                ASSERT_NE(loop, nullptr);
                const ast::EvalCache::Entry* entry = loop->cache.get();
                EXPECT_TRUE(entry != nullptr && entry != ast::EvalCache::nothing());
            }
        }
    }
}

class DoCodeAgrees : public ::testing::TestWithParam<DoCase> {};

TEST_P(DoCodeAgrees, WithTheTreeWalker) {
    expect_do_agrees(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DoCodeAgrees,
    ::testing::Values(
        // EXIT DO alone, in a one-line IF, an IF block, an ELSEIF, an ELSE and a SELECT CASE
        // branch; each loop's count of passes shows where it ended.
        DoCase{"ExitDoFromEveryPlace",
               "I = 0\nT = 0\nDO\n  I = I + 1\n  IF I > 40 THEN EXIT DO\n  T = T + I\nLOOP\n"
               "A = 0\nDO WHILE A < 100\n  A = A + 1\n  IF A > 5 THEN\n    T = T + 1\n"
               "    EXIT DO\n  END IF\nLOOP\nB = 0\nDO\n  B = B + 1\n  IF B < 3 THEN\n"
               "    T = T + 2\n  ELSEIF B = 9 THEN\n    EXIT DO\n  ELSE\n    T = T - 1\n  END IF\n"
               "LOOP UNTIL B > 50\nC = 0\nDO\n  C = C + 1\n  IF C < 4 THEN\n    T = T + C\n"
               "  ELSE\n    EXIT DO\n  END IF\nLOOP\nD = 0\nDO\n  D = D + 1\n  SELECT CASE D\n"
               "    CASE 1 TO 3\n      T = T + 10\n    CASE 6\n      EXIT DO\n  END SELECT\n"
               "LOOP\nE = 0\nDO\n  EXIT DO\n  E = 1\nLOOP\n"},
        // An EXIT DO in an inner DO ends that one alone; one in a FOR inside a DO ends both;
        // EXIT FOR and EXIT WHILE end their own loops, and an EXIT FOR in a DO inside a FOR
        // both loops.
        DoCase{"NestedLoopsAndTheirExits",
               "T = 0\nZ = 0\nDO\n  Z = Z + 1\n  IF Z = 3 THEN EXIT DO\nLOOP\n"
               "I = 0\nDO\n  I = I + 1\n  J = 0\n  DO\n    J = J + 1\n"
               "    IF J >= I THEN EXIT DO\n    T = T + J\n  LOOP\n  IF I = 6 THEN EXIT DO\nLOOP\n"
               "K = 0\nDO\n  FOR F = 1 TO 10\n    K = K + F\n    IF K > 30 THEN EXIT DO\n  NEXT\n"
               "  T = T + 1000\nLOOP\nFOR G = 1 TO 20\n  T = T + G\n  IF G = 7 THEN EXIT FOR\n"
               "NEXT\nFOR H = 1 TO 5\n  V = 0\n  DO\n    V = V + H\n    IF V > 6 THEN EXIT FOR\n  "
               "LOOP\n"
               "  T = T + 1\nNEXT\nW = 0\nWHILE W < 50\n  W = W + 3\n  IF W > 20 THEN EXIT WHILE\n"
               "  T = T + W\nWEND\n"},
        // A sum of Integers past 2^53 gives the doubles up: the passes go statement by
        // statement on the code, and an EXIT in a branch still ends the pass there.
        DoCase{"ExitInAPassRunStatementByStatement",
               "BIG = 1152921504606846976 \\ 1\nZ = 0\nI = 0\nT = 0\nDO\n  I = I + 1\n"
               "  Z = BIG + BIG\n"
               "  IF I > 4 THEN\n    T = T + 100\n    EXIT DO\n  ELSEIF I = 2 THEN\n    T = T + 7\n"
               "  END IF\n  T = T + 1\nLOOP\n"},
        // A SELECT whose selector and an IF whose test hold a text run on the tree walker,
        // EXIT DO in a branch included.
        DoCase{"ExitFromABranchTheWalkerRuns",
               "S = \"a\"\nT = 0\nDO\n  T = T + 1\n  SELECT CASE S\n    CASE 1, 2\n"
               "      T = T + 1\n    CASE ELSE\n      EXIT DO\n  END SELECT\n  T = T + 100\nLOOP\n"
               "Q = \"5\"\nDO\n  T = T + 1\n  IF Q > 2 THEN\n    EXIT DO\n  ELSE\n    T = T + 7\n"
               "  END IF\n  T = T + 5\nLOOP\n"},
        // A test's variable that comes to hold a text or an Integer: the test the walker's way.
        DoCase{"TestOperandOfAnotherKind",
               "I = 0\nL = 20\nT = 0\nDO\n  I = I + 1\n  T = T + I\n  IF I = 5 THEN L = 9 \\ 1\n"
               "LOOP UNTIL I >= L\nM = 0\nDO\n  M = M + 1\n  IF M = 3 THEN M = \"done\"\n"
               "LOOP UNTIL M = \"done\"\n"},
        // One statement: its passes back to back when the test is looked at in place, on the
        // walker when it is not (the code is made, but not entered); two tests stay on the
        // walker between passes.
        DoCase{"OneStatementBody", "I = 0\nDO\n  I = I + 3\nLOOP UNTIL I > 1000\n"},
        DoCase{"OneStatementBodyWithAComputedTest",
               "I = 0\nDO\n  I = I + 3\nLOOP UNTIL I + 1 > 1000\n"},
        DoCase{"BothTests",
               "I = 0\nT = 0\nDO WHILE I < 30\n  I = I + 1\n  T = T + I\nLOOP UNTIL T > 100\n"},
        // Variables the body makes: the first pass on the tree walker makes them and the code
        // takes the passes after it (at the top level, and a routine's locals, the routine
        // called twice); one made on a later pass only keeps the loop on the walker.
        DoCase{"VariablesTheBodyMakes",
               "S = 0\nI = 0\nDO\n  I = I + 1\n  T = I * 2\n  U = T MOD 7\n  S = S + T - U\n"
               "LOOP UNTIL I >= 3000\nSUB RUNIT(N)\n  K = 0\n  R = 0\n  DO WHILE K < N\n"
               "    K = K + 1\n    V = K * 3\n    R = R + V\n  LOOP\n  TOTAL = TOTAL + R + V\n"
               "END SUB\nTOTAL = 0\nCALL RUNIT(2000)\nCALL RUNIT(9)\n"},
        DoCase{"AVariableMadeOnALaterPass",
               "S = 0\nI = 0\nDO\n  I = I + 1\n  IF I = 200 THEN LATE = 5\n  S = S + I + LATE\n"
               "LOOP WHILE I < 300\n"},
        // A test that calls one-line FUNCTIONs, worked out in place by the passes: first or
        // last, by RETURN or by name, one inside another's argument, the loop started again by
        // the FOR around it; a zero divisor inside one, reported at its statement.
        DoCase{"TestCallsAFunction",
               "FUNCTION LIMIT(X)\n  RETURN X * 2\nEND FUNCTION\nI = 0\nDO\n  I = I + 1\n"
               "  T = T + I\nLOOP UNTIL I >= LIMIT(6)\n"},
        DoCase{"TestsCallFunctionsInPlace",
               "FUNCTION SQ(X)\n  RETURN X * X\nEND FUNCTION\nFUNCTION HALF(X)\n  HALF = X / "
               "2\nEND FUNCTION\nT = 0\nFOR R = 1 TO 25\n  J = 0\n  DO WHILE SQ(HALF(J)) < R "
               "* 4\n    J = J + 1\n  LOOP\n  K = 0\n  DO\n    K = K + 1\n  LOOP UNTIL SQ(K) "
               "> R OR HALF(K) > 5\n  T = T + J * 100 + K\nNEXT\n"},
        DoCase{"DivisionByZeroInATestsFunction",
               "FUNCTION D(X)\n  RETURN 10 / X\nEND FUNCTION\nK = 4\nDO\n  K = K - 1\nLOOP "
               "UNTIL D(K) > 100\nAFTER = 1\n",
               true},
        // A test whose FUNCTION has more than one statement, and two tests one of which calls
        // a FUNCTION, keep the loop on the walker.
        DoCase{"TestCallsALongerFunction",
               "FUNCTION LIMIT(X)\n  Y = X * 2\n  RETURN Y\nEND FUNCTION\nI = 0\nDO\n  I = "
               "I + 1\n  T = T + I\nLOOP UNTIL I >= LIMIT(6)\n",
               false, false},
        DoCase{"BothTestsOneCalling",
               "FUNCTION LIMIT(X)\n  RETURN X * 2\nEND FUNCTION\nI = 0\nDO WHILE I < 50\n  "
               "I = I + 1\n  T = T + I\nLOOP UNTIL I >= LIMIT(6)\n",
               false, false},
        // Errors at the walker's statements: in the body, in a test after plain passes (at the
        // pass's last statement), and the budget of a loop that never yields, with a test
        // looked at in place and with none.
        DoCase{"DivisionByZeroInTheBody",
               "I = 0\nD = 3\nX = 0\nDO\n  I = I + 1\n  D = D - 1\n  X = X + 6 / D\n"
               "LOOP UNTIL I > 9\nAFTER = 1\n",
               true},
        DoCase{"DivisionByZeroInTheTest",
               "I = 0\nD = 4\nDO\n  I = I + 1\n  D = D - 1\nLOOP WHILE 10 / D > 1\nAFTER = 1\n",
               true},
        DoCase{"BudgetWithATestInPlace", "I = 0\nDO\n  I = I + 1\nLOOP UNTIL I < 0\nAFTER = 1\n",
               true},
        DoCase{"BudgetWithoutATest",
               "I = 0\nT = 0\nDO\n  I = I + 1\n  IF I < 0 THEN EXIT DO\n  T = T + 2\nLOOP\n"
               "AFTER = 1\n",
               true},
        // In SUBs: a caller's local and a global in the body and the test, recursion, and a
        // BYREF parameter counted up in the loop.
        DoCase{"InRoutines",
               "SUB INNER()\n  DO WHILE Q > 0\n    Q = Q - 1\n    G = G + Q\n"
               "    IF G > 1000 THEN EXIT DO\n  LOOP\nEND SUB\nSUB OUTER()\n  Q = 6\n"
               "  CALL INNER()\n  R = Q\nEND SUB\nG = 0\nQ = 50\nR = 0\nCALL OUTER()\n"
               "FUNCTION SUMTO(N)\n  S = 0\n  K = 0\n  DO\n    K = K + 1\n    S = S + K\n"
               "  LOOP UNTIL K >= N\n  IF N > 1 THEN S = S + SUMTO(N - 1)\n  RETURN S\n"
               "END FUNCTION\nSUMS = SUMTO(8)\nSUB UPTO(BYREF V, TOP)\n  DO\n    V = V + 1\n"
               "    IF V >= TOP THEN EXIT DO\n  LOOP\nEND SUB\nB = 2\nCALL UPTO(B, 11)\n"}),
    [](const ::testing::TestParamInfo<DoCase>& info) { return info.param.name; });

class DoLoopRun : public SourceTest {};

// A DO without tests, its passes back to back up to its EXIT, still stops between two
// statements when another thread asks.
TEST_F(DoLoopRun, AStopFromAnotherThreadEndsPassesWithoutATest) {
    run_and_stop_after(
        "S = 0\nT = 0\nDO\n  DO\n    S = S + 1\n    IF S MOD 20000 = 0 THEN EXIT DO\n"
        "    T = T + 1\n  LOOP\n  DELAY 0\nLOOP\n");
    const std::int64_t s = ended_variable("S").to_i64();
    const std::int64_t t = ended_variable("T").to_i64();
    // Each EXIT leaves out one T; the stop may come between S and T.
    const std::int64_t full = s - s / 20000;
    EXPECT_GT(s, 0);
    EXPECT_TRUE(t == full || t == full - 1) << s << " " << t;
}

}  // namespace
}  // namespace velto::core::test
