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
        // MOD and \\ take whole numbers and give Integers, which beside a Float give a Float.
        ArithmeticCase{"A MOD 4 + B", "FLOAT 5.5"}, ArithmeticCase{"B * (A \\ 2)", "FLOAT 7.5"},
        ArithmeticCase{"-A MOD 4 - C", "FLOAT -2.5"}, ArithmeticCase{"B MOD -1 + B", "FLOAT 2.5"},
        // An Integer at the top (the typed pass alone gives it); not compiled: an Integer beside
        // another Integer, as an operand of MOD or negated; arithmetic on conditions, AND of
        // numbers, other calls.
        ArithmeticCase{"(A + 1) MOD 5", "INTEGER 3"}, ArithmeticCase{"A \\ -1", "INTEGER -7"},
        ArithmeticCase{"4611686018427387904 \\ 3", "INTEGER 1537228672809129301"},
        ArithmeticCase{"A MOD 4 * (A \\ 2)", "INTEGER 9"},
        ArithmeticCase{"(A MOD 4) MOD 2 + B", "FLOAT 3.5"},
        ArithmeticCase{"-(A MOD 4) + B", "FLOAT -0.5"},
        ArithmeticCase{"(A > B) + (B > C)", "INTEGER 2"}, ArithmeticCase{"A AND C", "INTEGER 1"},
        ArithmeticCase{"NOT A + 1", "INTEGER 0"}, ArithmeticCase{"ABS(C) * A", "FLOAT 3.5"}));

class IntegerOperands : public SourceTest, public ::testing::WithParamInterface<ArithmeticCase> {};

// K holds an Integer, so a compiled program that reads it takes the typed pass: Integers beside
// Integers stay Integers, beside a Float they give a Float, as the general operators make them.
TEST_P(IntegerOperands, GiveWhatTheGeneralOperatorsGive) {
    run("K = 7 MOD 4\nB = 2.5\nS$ = \"ab\"\nR = " + GetParam().expression + "\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R"), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, IntegerOperands,
    ::testing::Values(
        ArithmeticCase{"K * 2 + B", "FLOAT 8.5"}, ArithmeticCase{"K + K * K", "INTEGER 12"},
        ArithmeticCase{"-K + 1", "FLOAT -2"}, ArithmeticCase{"-K * K", "INTEGER -9"},
        ArithmeticCase{"K < B", "INTEGER 0"}, ArithmeticCase{"(K + 1) MOD 2", "INTEGER 0"},
        ArithmeticCase{"K MOD 2 + K", "INTEGER 4"}, ArithmeticCase{"K \\ 2 * B", "FLOAT 2.5"},
        ArithmeticCase{"LEN(S$) * K", "INTEGER 6"}, ArithmeticCase{"K > 2 AND K < 4", "INTEGER 1"},
        ArithmeticCase{"NOT K < 2", "INTEGER 1"}, ArithmeticCase{"SQR(K * 3) + B", "FLOAT 5.5"}));

TEST_F(IntegerOperands, WholeDivisionByAZeroIntegerIsReportedByTheGeneralWay) {
    run("K = 7 MOD 4\nZ = 4 MOD 2\nR = K \\ Z + 1\n");
    EXPECT_EQ(messages(), std::vector<std::string>{"Division by zero"});
}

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

TEST_F(FloatArithmetic, WholeDivisionByZeroIsReportedOnceByTheGeneralWay) {
    run("A = 7\nZ = 0.4\nFOR I = 1 TO 3\n  R = A MOD Z + I\nNEXT\n");
    EXPECT_EQ(messages(), std::vector<std::string>{"Division by zero"});
    EXPECT_EQ(typed("R"), "FLOAT 1");
}

TEST_F(FloatArithmetic, IntegerQuotientThatDoesNotFitIsReportedOnce) {
    // The operands are Floats that convert to the most negative Integer and -1.
    // The error ends the run after the statement, so the loop's second pass never comes.
    run("A = -9223372036854775808\nB = -1\nQ = -7 \\ B\nQ2 = -7 \\ B + 0.5\nFOR I = 1 TO 2\n"
        "  R = A \\ B\nNEXT\n");
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Integer overflow: -9223372036854775808 \\ -1 does not fit in an Integer"});
    EXPECT_EQ(typed("R"), "INTEGER -9223372036854775808");
    EXPECT_EQ(typed("Q"), "INTEGER 7");
    EXPECT_EQ(typed("Q2"), "FLOAT 7.5");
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

TEST_F(FloatArithmetic, CellsAreReadAtTheIndexTheGeneralWayTakes) {
    // An Integer index as it is, a Float one cut to its whole part, out of range as 0.
    run("DIM V(3) AS FLOAT\nV(2) = 1.5\nJ = 5 MOD 3\nR1 = V(J) + 1\nR2 = V(1.9) + V(J)\n"
        "R3 = V(J + 0.5) * 2\nR4 = V(J * 9) + 1\nR5 = V(J) + J\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R1"), "FLOAT 2.5");
    EXPECT_EQ(typed("R2"), "FLOAT 1.5");
    EXPECT_EQ(typed("R3"), "FLOAT 3");
    EXPECT_EQ(typed("R4"), "FLOAT 1");
    EXPECT_EQ(typed("R5"), "FLOAT 3.5");
}

// More calls and cells than a program holds, the last ones inside the others' arguments: the
// whole goes the general way (the inner ones once took the last entry, and the outer one was
// written past the end).
TEST_F(FloatArithmetic, MoreCallsThanAProgramHoldsGoTheGeneralWay) {
    run("DIM V(4) AS FLOAT\nV(0) = 1\nV(1) = 2\nV(2) = 3\nV(3) = 0\n"
        "R1 = V(V(V(V(V(0))))) + 1\nR2 = SQR(ABS(V(INT(V(0) + ABS(V(3)))))) * 2\n"
        "FUNCTION ID(N)\n  RETURN N\nEND FUNCTION\nR3 = V(ID(1) + 1) - V(ID(0)) + V(ID(2))\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R1"), "FLOAT 2");
    EXPECT_EQ(typed("R2"), "FLOAT 2.8284271247461903");
    EXPECT_EQ(typed("R3"), "FLOAT 5");
}

TEST_F(FloatArithmetic, AnArrayNameTakenByAFunctionLaterCallsTheFunction) {
    run("DIM W(2) AS FLOAT\nW(1) = 4\nS$ = \"\"\n"
        "SUB SHOW\n  R = W(1) + 0.5\n  S$ = S$ + STR$(R) + \" \"\nEND SUB\n"
        "CALL SHOW()\n"
        "FUNCTION W(N)\n  RETURN N * 100\nEND FUNCTION\n"
        "CALL SHOW()\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(global("S$"), "4.5 100.5 ");
}

// LEN and ASC of a text variable are computed in place beside a Float; two measures together,
// a negated one and a variable that holds no text go the general way, which gives Integers.
class MeasuresBesideFloats : public SourceTest,
                             public ::testing::WithParamInterface<ArithmeticCase> {};

TEST_P(MeasuresBesideFloats, GiveWhatTheGeneralOperatorsGive) {
    run("T$ = \"h\xc3\xa9llo\"\nE$ = \"\"\nU$ = \"\xc3\xa9\"\nN = 3\nA = 7\nR = " +
        GetParam().expression + "\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R"), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MeasuresBesideFloats,
                         ::testing::Values(ArithmeticCase{"A + LEN(T$)", "FLOAT 13"},  // bytes
                                           ArithmeticCase{"A + ASC(T$) + LEN(E$) * 2", "FLOAT 111"},
                                           ArithmeticCase{"LEN(T$) * 0.5 - A", "FLOAT -4"},
                                           ArithmeticCase{"A + ASC(U$)", "FLOAT 240"},
                                           ArithmeticCase{"LEN(T$) > A - 2", "INTEGER 1"},
                                           ArithmeticCase{"ASC(T$) + LEN(T$)", "INTEGER 110"},
                                           ArithmeticCase{"-LEN(T$) + A", "FLOAT 1"},
                                           ArithmeticCase{"A + LEN(N)", "FLOAT 8"},
                                           ArithmeticCase{"A + LEN(NEVERSET$)", "FLOAT 8"}));

TEST_F(FloatArithmetic, AFunctionNamedLikeATextMeasureIsCalledOnceDefined) {
    run("S$ = \"\"\nT$ = \"abc\"\n"
        "FOR I = 1 TO 2\n"
        "  R = LEN(T$) + 0.5\n"
        "  S$ = S$ + STR$(R) + \" \"\n"
        "  IF I = 1 THEN\n"
        "    FUNCTION LEN(X$)\n"
        "      RETURN 100\n"
        "    END FUNCTION\n"
        "  END IF\n"
        "NEXT\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(global("S$"), "3.5 100.5 ");
}

// The main program's wait until two threads have stored R1 and R2.
constexpr std::string_view kAwaitBothThreads =
    "WAITED = 0\n"
    "WHILE (R1 = 0 OR R2 = 0) AND WAITED < 1000\n  DELAY 2\n  WAITED = WAITED + 1\nWEND\n";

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
        "CALL THREAD WORK(3, 2) AS \"b\"\n" +
        std::string(kAwaitBothThreads));
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R1") + ", " + typed("R2"), "FLOAT 4005000, FLOAT 6008000");
}

// One parsed tree run on a fresh interpreter per start value of `input`; what `output` holds after
// each run.
std::vector<std::string> on_fresh_interpreters(std::string_view source, std::string_view input,
                                               std::initializer_list<double> starts,
                                               std::string_view output,
                                               const std::shared_ptr<RecordingSystemSink>& sink) {
    const auto program = parse_program(source);
    std::vector<std::string> results;
    for (const double start : starts) {
        InterpreterOptions options;
        options.system = sink;
        auto interpreter = Interpreter::create(std::move(options));
        interpreter->assign_variable(input, Value::from_float(start));
        (void)run_program_to_end(*program, *interpreter);
        results.push_back(interpreter->get_variable(output).display());
    }
    return results;
}

TEST_F(FloatArithmetic, OneTreeRunsOnTwoInterpretersInTurn) {
    // The compiled form belongs to the first run's variables; the second run must not use it.
    EXPECT_EQ(on_fresh_interpreters("A = B + 0.25\nB = A * 2\n", "B", {1.0, 10.0}, "B", sink),
              (std::vector<std::string>{"2.5", "20.5"}));
}

// IF and WHILE conditions, RETURN values and routine arguments take a shortcut for literals,
// variables and compiled arithmetic. Each expression below must give in those places what a
// plain assignment gives, with the same errors, whether it compiles or not.
struct OperandCase {
    std::string expression;
    std::string typed;  // what R = expression leaves in R
    bool truthy;
};

class OperandPaths : public SourceTest, public ::testing::WithParamInterface<OperandCase> {};

// A, B hold Floats, K an Integer, S$ a text, O an Object, L an array.
constexpr std::string_view kSetUp =
    "A = 7\nB = 2.5\nK = 7 MOD 4\nS$ = \"ab\"\nO = {x: 1.5}\nDIM L(3) AS INTEGER\nL(1) = 4\n"
    "FUNCTION GIVE()\n  RETURN %\nEND FUNCTION\n"
    "FUNCTION ECHO(V)\n  RETURN V\nEND FUNCTION\n";

std::string with_expression(std::string_view text, const std::string& expression) {
    std::string out(text);
    for (std::size_t at = out.find('%'); at != std::string::npos; at = out.find('%', at))
        out.replace(at, 1, expression);
    return out;
}

TEST_P(OperandPaths, ConditionsReturnsAndArgumentsAgreeWithAssignment) {
    const OperandCase& c = GetParam();
    run(with_expression(std::string(kSetUp) + "R = %\n"
                                              "IF % THEN T = 1 ELSE T = 0\n"
                                              "W = 0\nWHILE % AND W < 1\n  W = W + 1\nWEND\n"
                                              "G = GIVE()\n"
                                              "E = ECHO(%)\n",
                        c.expression));
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("R"), c.typed);
    EXPECT_EQ(global("T"), c.truthy ? "1" : "0");
    EXPECT_EQ(global("W"), c.truthy ? "1" : "0");
    EXPECT_EQ(typed("G"), c.typed);
    EXPECT_EQ(typed("E"), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OperandPaths,
    ::testing::Values(
        // compiled Float arithmetic and comparisons
        OperandCase{"A - 7", "FLOAT 0", false}, OperandCase{"A * B - 1", "FLOAT 16.5", true},
        OperandCase{"A < B", "INTEGER 0", false}, OperandCase{"B < A", "INTEGER 1", true},
        OperandCase{"A > B AND B > 0", "INTEGER 1", true},
        OperandCase{"SQR(B - A) <> SQR(B - A)", "INTEGER 1", true},  // NaN
        OperandCase{"SQR(B - A)", "FLOAT NaN", true},
        // literals and plain variables
        OperandCase{"0", "FLOAT 0", false}, OperandCase{"B", "FLOAT 2.5", true},
        OperandCase{"K", "INTEGER 3", true}, OperandCase{"NEVERSET", "INTEGER 0", false},
        // the general way: Integers, texts, members, cells, calls of FUNCTIONs
        OperandCase{"K - 3", "FLOAT 0", false}, OperandCase{"K * K", "INTEGER 9", true},
        OperandCase{"S$ = \"ab\"", "INTEGER 1", true}, OperandCase{"S$ + S$", "STRING abab", true},
        OperandCase{"O.x * 2", "FLOAT 3", true}, OperandCase{"L(1) - L(2)", "FLOAT 4", true},
        OperandCase{"ECHO(B) + 1", "FLOAT 3.5", true},
        OperandCase{"ECHO(K) - K", "INTEGER 0", false}));

TEST_F(OperandPaths, AnErrorInAShortcutOperandIsReportedOnce) {
    // The statement completes with the substitute quotient 0; the run ends before the next one,
    // so a routine whose argument failed does not run its body.
    struct ErrorCase {
        std::string program;
        std::string typed;  // R afterwards
    };
    const std::vector<ErrorCase> cases = {
        {"Z = 0\nIF 1 / Z = 0 THEN R = 1\n", "INTEGER 0"},
        {"Z = 0\nFUNCTION F()\n  RETURN 1 / Z\nEND FUNCTION\nR = F() + 1\n", "FLOAT 1"},
        {"Z = 0\nFUNCTION F(V)\n  RETURN V + 1\nEND FUNCTION\nR = F(1 / Z)\n", "INTEGER 0"},
    };
    for (const ErrorCase& c : cases) {
        sink = std::make_shared<RecordingSystemSink>();
        interpreter.reset();
        run(c.program);
        EXPECT_EQ(messages(), std::vector<std::string>{"Division by zero"}) << c.program;
        EXPECT_EQ(typed("R"), c.typed) << c.program;
    }
}

// Recursion through all three shortcuts: the IF condition, the RETURN value and the arguments.
constexpr std::string_view kGcd =
    "FUNCTION GCD(A, B)\n"
    "  IF B = 0 THEN RETURN A\n"
    "  RETURN GCD(B, A - B * INT(A / B))\n"
    "END FUNCTION\n";

TEST_F(OperandPaths, TwoThreadsRecurseThroughTheSameNodesAtOnce) {
    run(std::string(kGcd) +
        "R1 = 0\nR2 = 0\n"
        "SUB WORK(SLOT)\n"
        "  T = 0\n"
        "  FOR K = 1 TO 300\n"
        "    T = T + GCD(K * 6 * SLOT, 84 * SLOT)\n"
        "  NEXT\n"
        "  IF SLOT = 1 THEN R1 = T ELSE R2 = T\n"
        "END SUB\n"
        "CALL THREAD WORK(1) AS \"a\"\n"
        "CALL THREAD WORK(2) AS \"b\"\n" +
        std::string(kAwaitBothThreads));
    EXPECT_TRUE(messages().empty()) << messages()[0];
    // The second thread's numbers are all doubled, and so are their common divisors.
    EXPECT_EQ(typed("R1"), "FLOAT 4968");
    EXPECT_EQ(typed("R2"), "FLOAT 9936");
}

TEST_F(OperandPaths, OneTreeRecursesOnTwoInterpretersInTurn) {
    EXPECT_EQ(on_fresh_interpreters(std::string(kGcd) + "R = GCD(X, 84)\n", "X", {126.0, 35.0}, "R",
                                    sink),
              (std::vector<std::string>{"42", "7"}));
    EXPECT_TRUE(messages().empty()) << messages()[0];
}

}  // namespace
}  // namespace velto::core::test
