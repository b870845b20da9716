// Float arithmetic runs from a compiled form of its subtree. These cases pin that it gives what
// the general operators give, and that everything it cannot compute still goes the general way.
#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

struct ArithmeticCase {
    std::string expression;
    std::string typed;  // R afterwards
};

class FloatArithmetic : public SourceTest, public ::testing::WithParamInterface<ArithmeticCase> {};

// A, B and C hold floats, so each of these runs through a compiled program; the results are the
// general operators' (comparisons give Integer 1 or 0).
TEST_P(FloatArithmetic, GivesWhatTheGeneralOperatorsGive) {
    run("A = 7\nB = 2.5\nC = -0.5\nR = " + GetParam().expression + "\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R"), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FloatArithmetic,
    ::testing::Values(
        ArithmeticCase{"A + B * 2 - C", "FLOAT 12.5"},
        ArithmeticCase{"(A - B) / (B + C) * -C", "FLOAT 1.125"},
        ArithmeticCase{"-(A * A) + -B", "FLOAT -51.5"}, ArithmeticCase{"A / B", "FLOAT 2.8"},
        ArithmeticCase{"A * B > 17", "INTEGER 1"}, ArithmeticCase{"A + C <= B * 2", "INTEGER 0"},
        ArithmeticCase{"A - 7 = 0", "INTEGER 1"}, ArithmeticCase{"B <> 2.5", "INTEGER 0"},
        ArithmeticCase{"NEVERSET + A", "FLOAT 7"},
        ArithmeticCase{"SQR(A * B + 7.5) - SIN(A - 7) * COS(0)", "FLOAT 5"},
        ArithmeticCase{"-EXP(LOG(B)) / 2", "FLOAT -1.25"},
        ArithmeticCase{"SQR(C) = SQR(C)", "INTEGER 0"},  // NaN
        ArithmeticCase{"A > B AND B > C", "INTEGER 1"},
        ArithmeticCase{"A < B OR NOT C < 0", "INTEGER 0"},
        ArithmeticCase{"NOT (A < B AND B > C) AND A * 2 >= 14", "INTEGER 1"},
        ArithmeticCase{"SQR(C) < 1 OR SQR(C) >= 1", "INTEGER 0"},  // NaN
        // Not compiled: MOD, arithmetic on conditions, AND of numbers, other calls.
        ArithmeticCase{"A MOD 4 + B", "FLOAT 5.5"},
        ArithmeticCase{"(A > B) + (B > C)", "INTEGER 2"}, ArithmeticCase{"A AND C", "INTEGER 1"},
        ArithmeticCase{"NOT A + 1", "INTEGER 0"}, ArithmeticCase{"ABS(C) * A", "FLOAT 3.5"}));

TEST_F(FloatArithmetic, OperandsThatAreNotFloatsGoTheGeneralWay) {
    run("K = 7 MOD 4\n"  // an Integer
        "R1 = K * 2\n"   // Integer times Float
        "R2 = K - K\n"   // Integer minus Integer stays an Integer
        "S$ = \"ab\"\n"
        "R3$ = S$ + S$\n"  // texts join
        "O = {x: 1}\n"
        "R4 = O.x + 0.5\n"
        "N = 2.5\n"
        "FOR P = 1 TO 2\n"
        "  IF P = 2 THEN N = P MOD 2\n"
        "  R5 = N * 2\n"  // a Float on the first pass, an Integer on the second
        "NEXT\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R1"), "FLOAT 6");
    EXPECT_EQ(typed("R2"), "INTEGER 0");
    EXPECT_EQ(typed("R3$"), "STRING abab");
    EXPECT_EQ(typed("R4"), "FLOAT 1.5");
    EXPECT_EQ(typed("R5"), "FLOAT 0");
}

TEST_F(FloatArithmetic, DivisionByZeroIsReportedOnceByTheGeneralWay) {
    // The error ends the run after the statement, which completes with a quotient of 0.
    run("A = 1\nZ = 0\nFOR I = 1 TO 3\n  R = A / Z + I\nNEXT\n");
    EXPECT_EQ(messages(), std::vector<std::string>{"Division by zero"});
    EXPECT_EQ(typed("R"), "FLOAT 1");
}

TEST_F(FloatArithmetic, IntegerQuotientThatDoesNotFitIsReportedOnce) {
    // The operands are Floats that convert to the most negative Integer and -1.
    // The error ends the run after the statement, so the loop's second pass never comes.
    run("A = -9223372036854775808\nB = -1\nQ = -7 \\ B\nFOR I = 1 TO 2\n  R = A \\ B\nNEXT\n");
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Integer overflow: -9223372036854775808 \\ -1 does not fit in an Integer"});
    EXPECT_EQ(typed("R"), "INTEGER -9223372036854775808");
    EXPECT_EQ(typed("Q"), "INTEGER 7");
}

TEST_F(FloatArithmetic, ReadsTheVariableInScopeAtEachRun) {
    // One FUNCTION body runs with its parameter hiding the global X, then the global is read
    // by the same kind of expression at the top level; a namespace qualifies its names.
    run("X = 100\n"
        "FUNCTION TWICE(X)\n"
        "  RETURN X * 2 + 0.5\n"
        "END FUNCTION\n"
        "R1 = TWICE(3) + TWICE(4)\n"
        "R2 = X * 2 + 0.5\n"
        "NAMESPACE GAME\n"
        "  X = 1.5\n"
        "  R3 = X * 2 + 0.5\n"
        "END NAMESPACE\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R1"), "FLOAT 15");
    EXPECT_EQ(typed("R2"), "FLOAT 200.5");
    EXPECT_EQ(typed("GAME.R3"), "FLOAT 3.5");
}

TEST_F(FloatArithmetic, ABuiltinNameTakenByAFunctionLaterCallsTheFunction) {
    run("S$ = \"\"\n"
        "FOR I = 1 TO 2\n"
        "  R = SQR(16) + 0.5\n"
        "  S$ = S$ + STR$(R) + \" \"\n"
        "  IF I = 1 THEN\n"
        "    FUNCTION SQR(N)\n"
        "      RETURN N * 100\n"
        "    END FUNCTION\n"
        "  END IF\n"
        "NEXT\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(global("S$"), "4.5 1600.5 ");
}

TEST_F(FloatArithmetic, ThreadsCompileAndRunTheSameNodesAtOnce) {
    run("R1 = 0\nR2 = 0\n"
        "SUB WORK(SEED, SLOT)\n"
        "  T = 0\n"
        "  FOR K = 1 TO 2000\n"
        "    T = T + K * SEED - 0.5\n"
        "    U = K * SEED\n"
        "  NEXT\n"
        "  IF SLOT = 1 THEN R1 = T + U ELSE R2 = T + U\n"
        "END SUB\n"
        "CALL THREAD WORK(2, 1) AS \"a\"\n"
        "CALL THREAD WORK(3, 2) AS \"b\"\n"
        "WAITED = 0\n"
        "WHILE (R1 = 0 OR R2 = 0) AND WAITED < 1000\n  DELAY 2\n  WAITED = WAITED + 1\nWEND\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R1") + ", " + typed("R2"), "FLOAT 4005000, FLOAT 6008000");
}

TEST_F(FloatArithmetic, OneTreeRunsOnTwoInterpretersInTurn) {
    // The compiled form belongs to the first run's variables; the second run must not use it.
    const auto program = parse_program("A = B + 0.25\nB = A * 2\n");
    std::vector<std::string> results;
    for (const double start : {1.0, 10.0}) {
        InterpreterOptions options;
        options.system = sink;
        auto interpreter = Interpreter::create(std::move(options));
        interpreter->assign_variable("B", Value::from_float(start));
        (void)run_program_to_end(*program, *interpreter);
        results.push_back(interpreter->get_variable("B").display());
    }
    EXPECT_EQ(results, (std::vector<std::string>{"2.5", "20.5"}));
}

}  // namespace
}  // namespace velto::core::test
