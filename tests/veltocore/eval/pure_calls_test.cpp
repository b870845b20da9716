// Loop bodies that call FUNCTIONs made of IFs and RETURNs over their parameters alone (a clamp,
// a sign), with expressions as arguments: the loop code runs such a call without a scope. Each
// program runs once on the tree walker alone and once with the compiled code: the variables and
// the errors, with their positions and friendly texts, must be the same, and the last FOR loop
// must have code where the case says so.
#include "register_code_fixture.hpp"
#include "veltocore/eval/code/frame_code.hpp"

namespace velto::core::test {
namespace {

struct PureCase {
    std::string name;
    std::string program;
    bool compiled;        // the last FOR loop of the program has loop code (false: none)
    bool errors = false;  // the run reports an error
};

const ast::For* last_loop(const ast::Block& block) {
    const ast::For* found = nullptr;
    for (const ast::Statement& statement : block) {
        if (const auto* loop = statement.kind.get_if<ast::For>()) found = loop;
        if (const auto* sub = statement.kind.get_if<ast::SubDef>())
            if (const ast::For* inner = last_loop(sub->body)) found = inner;
    }
    return found;
}

class PureCallsAgree : public ::testing::TestWithParam<PureCase> {};

TEST_P(PureCallsAgree, WithTheTreeWalker) {
    const PureCase& c = GetParam();
    const BothWays runs = run_both_ways(c.program);
    expect_agrees(runs.outcome, runs.reference, c.errors, {});
    const ast::For* loop = last_loop(runs.coded->statements);
    if (!loop) {
        EXPECT_FALSE(c.compiled);
        return;
    }
    const ast::EvalCache::Entry* entry = loop->cache.get();
    EXPECT_EQ(entry != nullptr && entry != ast::EvalCache::nothing(), c.compiled);
}

// The FUNCTIONs most cases call.
constexpr const char* kFunctions =
    "FUNCTION CLAMP(V, LO, HI)\n  IF V < LO THEN RETURN LO\n  IF V > HI THEN RETURN HI\n"
    "  RETURN V\nEND FUNCTION\n"
    "FUNCTION SIGN(X)\n  IF X < 0 THEN\n    RETURN -1\n  ELSE\n    IF X = 0 THEN RETURN 0\n"
    "  END IF\n  RETURN 1\nEND FUNCTION\n"
    "FUNCTION RATIO(A, B)\n  IF A > 100 THEN RETURN 0\n  RETURN A / B\nEND FUNCTION\n";

PureCase with_functions(std::string name, const std::string& program, bool compiled = true,
                        bool errors = false) {
    return PureCase{std::move(name), kFunctions + program, compiled, errors};
}

INSTANTIATE_TEST_SUITE_P(
    Programs, PureCallsAgree,
    ::testing::Values(
        // Negated literals, arithmetic of the loop's variables and cells as arguments; calls
        // nested, in a condition, in a cell's index and beside in-place arithmetic.
        with_functions("ExpressionArguments",
                       "DIM C(10) AS FLOAT\nT = 0\nU = 0\nN = 0\nFOR I = 1 TO 60\n"
                       "  T = T + CLAMP(I * 0.25 - 5, -3, 4)\n"
                       "  U = U + SIGN(I - 30) * CLAMP(CLAMP(I, 10, 50) / 2, C(3), 20)\n"
                       "  IF SIGN(I - 20) > 0 THEN N = N + 1\n"
                       "  C(CLAMP(I / 5, 0, 9)) = C(CLAMP(I / 5, 0, 9)) + RATIO(I, 4)\n"
                       "NEXT\nC3 = C(3)\nC9 = C(9)\n"),
        // The same in a WHILE and in a SUB's FOR over its own locals and parameters.
        with_functions(
            "WhileAndSubBodies",
            "SUB RUN(K)\n  S = 0\n  FOR J = 1 TO K\n    S = S + CLAMP(J - K / 2, -2, 2)\n"
            "  NEXT\n  R = R + S\nEND SUB\nR = 0\nW = 0\nI = 0\n"
            "WHILE I < 40\n  I = I + 1\n  W = W + SIGN(20 - I) + CLAMP(I, 5, 7)\nWEND\n"
            "M = 0\nWHILE M < 3\n  M = M + 1\n  CALL RUN(M * 7)\nWEND\n"),
        // An Integer variable, a comparison or a whole number as an argument is bound as it is,
        // so the callee returns an Integer: the general call gives it, and in a loop the body's
        // form over numbers (a pass without a float form).
        with_functions(
            "IntegerArguments",
            "A = 0\nB = 0\nC = 0\nK = 0\nFOR I = 1 TO 12\n  K = I MOD 9\n  A = CLAMP(K, 5, 9)\n"
            "  B = CLAMP(I, 2, 6) + CLAMP(K, 0, 1)\n  C = CLAMP(K + K, 2, 60)\nNEXT\n"),
        with_functions("WholeArgument",
                       "A = 0\nFOR I = 1 TO 8\n  A = A + CLAMP(I MOD 5, 1, 3)\nNEXT\n"),
        // Callees of ELSEIF chains and SELECT CASEs whose parameter is only compared: a MOD or
        // `\\` result is passed as its exact double; RETURNs of literals and results by name.
        // A truth as the argument (the first loop) leaves that loop to the walker.
        PureCase{
            "BranchingCalleesOfComparedParameters",
            "FUNCTION GRADE(K)\n  IF K < 2 THEN\n    RETURN 1\n  ELSEIF K < 4 THEN\n"
            "    RETURN 2\n  ELSEIF K = 6 THEN\n    RETURN -1\n  ELSE\n    RETURN 4\n"
            "  END IF\nEND FUNCTION\n"
            "FUNCTION SCORE(K)\n  SELECT CASE K\n    CASE 0\n      SCORE = 10\n"
            "    CASE 1, 2\n      SCORE = 20\n    CASE 3 TO 5\n      SCORE = 30\n"
            "    CASE IS > 6.5\n      SCORE = 40\n    CASE ELSE\n      SCORE = 1\n"
            "  END SELECT\nEND FUNCTION\n"
            "T = 0\nU = 0\nW = 0\nFOR I = 1 TO 40\n  W = W + GRADE(I > 20) + SCORE(I < 7)\nNEXT\n"
            "FOR I = 1 TO 40\n  T = T + GRADE(I MOD 8) + GRADE(I / 3)\n"
            "  U = U + SCORE(I MOD 9) * 2 + SCORE(I \\ 5)\nNEXT\n",
            true},
        // Integers past 2^53 handed to compared parameters: each must compare as the Integer
        // does, not as its rounded double.
        PureCase{"ComparedParametersPastTwoToTheFiftyThree",
                 "FUNCTION SAME(A, B)\n  IF A = B THEN RETURN 1\n  RETURN 0\nEND FUNCTION\n"
                 "FUNCTION IS53(A)\n  IF A = 9007199254740992 THEN RETURN 1\n  RETURN 0\n"
                 "END FUNCTION\n"
                 "BIG = 9007199254740992 \\ 1 + 1\nT = 0\nU = 0\nV = 0\nFOR I = 1 TO 3\n"
                 "  T = T + SAME(BIG, BIG - I MOD 2)\n  U = U + IS53(BIG)\n"
                 "  V = V + SAME(BIG \\ 1, (BIG - 1) \\ 1) + SAME(BIG MOD 7, (BIG - 7) MOD 7)\n"
                 "NEXT\n",
                 true},
        // A parameter that is also returned takes a whole argument as the general call binds
        // it: an Integer result, which the loop's pass over numbers keeps.
        PureCase{"WholeArgumentReturned",
                 "FUNCTION PICK(K)\n  IF K < 3 THEN RETURN 0\n  RETURN K\nEND FUNCTION\n"
                 "T = 0\nFOR I = 1 TO 9\n  T = T + PICK(I MOD 5)\nNEXT\n",
                 true},
        // A text where a number was, in one pass: that statement the walker's way.
        with_functions(
            "TextArgument",
            "DIM E(7) AS OBJECT\nFOR I = 1 TO 6\n  E(I) = {v: I}\nNEXT\nE(3) = {v: \"ab\"}\n"
            "R = 0\nFOR I = 1 TO 6\n  R = R + CLAMP(E(I).v * 2, 1, 9)\nNEXT\n"),
        with_functions(
            "TextResult",
            "DIM E(7) AS OBJECT\nFOR I = 1 TO 6\n  E(I) = {v: I}\nNEXT\nE(3) = {v: \"x\"}\n"
            "R = 0\nFOR I = 1 TO 6\n  R = CLAMP(5, E(I).v, E(I).v)\nNEXT\n"),
        // A zero divisor inside the FUNCTION is reported there, at the pass it comes up.
        with_functions("ZeroDivisor",
                       "T = 0\nFOR I = 1 TO 9\n  T = T + RATIO(I + 1, 5 - I)\nNEXT\nAFTER = 1\n",
                       true, true),
        // Past its last RETURN a FUNCTION yields its name's variable, a global here.
        PureCase{"ImplicitResult",
                 "FUNCTION POS(X)\n  IF X > 0 THEN RETURN X\n  IF X > 100 THEN RETURN 0\n"
                 "END FUNCTION\nPOS = 42\nT = 0\nFOR I = -3 TO 3\n  T = T + POS(I * 2)\n"
                 "NEXT\n",
                 true},
        // A result assigned by name is the call's value; while a global of the name exists the
        // store writes the global, so the loop is the walker's.
        PureCase{"ResultByName",
                 "FUNCTION HALF(X)\n  IF X < 0 THEN RETURN 0\n  HALF = X / 2\nEND FUNCTION\n"
                 "T = 0\nFOR I = -2 TO 5\n  T = T + HALF(I + 0.5)\nNEXT\n",
                 true},
        PureCase{"ResultByNameWithAGlobal",
                 "FUNCTION HALF(X)\n  IF X < 0 THEN RETURN 0\n  HALF = X / 2\nEND FUNCTION\n"
                 "HALF = 7\nT = 0\nFOR I = -2 TO 5\n  T = T + HALF(I + 0.5)\nNEXT\nH = HALF\n",
                 false},
        // A store after the call that goes wrong (a cell out of range) is reported at the
        // caller's statement.
        with_functions(
            "ErrorAfterTheCall",
            "DIM C(4) AS FLOAT\nFOR I = 1 TO 9\n  C(CLAMP(I, 0, 7)) = I\nNEXT\nAFTER = 1\n", true,
            true),
        // Too few arguments are reported as the call reports them.
        with_functions("WrongArgumentCount", "T = 0\nFOR I = 1 TO 3\n  T = T + SIGN(I, 2)\nNEXT\n",
                       false, true),
        // A runaway loop meets the budget at the same statement with the same count: the
        // FUNCTION's statements count as they run.
        with_functions("RunawayLoopMeetsTheBudget",
                       "T = 0\nFOR I = 1 TO 1000000\n  T = T + CLAMP(I * 0.5, 3, 9) + SIGN(I - 7)\n"
                       "NEXT\nAFTER = 1\n",
                       true, true),
        // A FUNCTION over its parameters that assigns them and its result (slot code): the
        // argument is a copy, a path that assigns no result yields the implicit one, an Integer
        // result and a zero divisor are the general call's.
        PureCase{"AssignedParametersAndResult",
                 "FUNCTION LIMIT(V, HI)\n  IF V > HI THEN V = HI\n  IF V < -HI THEN V = -HI\n"
                 "  LIMIT = V * 2\nEND FUNCTION\n"
                 "FUNCTION SOME(V)\n  IF V > 3 THEN\n    SOME = V / 2\n  END IF\n  V = 0\n"
                 "END FUNCTION\n"
                 "FUNCTION HALVES(V)\n  IF V < 0 THEN V = 0\n  HALVES = V \\ 2\nEND FUNCTION\n"
                 "FUNCTION SHARE(V, N)\n  IF N > 100 THEN N = 100\n  SHARE = V / N\nEND FUNCTION\n"
                 "X = 7\nT = 0\nU = 0\nW = 0\nZ = 0\nFOR I = 1 TO 12\n"
                 "  T = T + LIMIT(X, I / 2) + LIMIT(I - 9, 4)\n  U = U + SOME(I - 5)\n"
                 "  W = W + HALVES(I * 1.5 - 4)\n  Z = Z + SHARE(I, 10 - I)\nNEXT\nAFTER = 1\n",
                 true, true},
        // Calls from the tree walker (a loop made with GOTO): the same values, errors at the
        // caller's statement, and the budget met at the same statement.
        with_functions("CallsFromTheWalker",
                       "I = 0\nT = 0\nAGAIN:\nI = I + 1\n"
                       "T = T + CLAMP(I * 0.5 - 3, -1, 2) + SIGN(I - 4) + RATIO(I, 4)\n"
                       "IF I < 20 THEN GOTO AGAIN\nX = CLAMP(1, 2, 3) / CLAMP(0, 0, 1)\n",
                       false, true),
        with_functions("RunawayGotoLoopMeetsTheBudget",
                       "I = 0\nT = 0\nAGAIN:\nI = I + 1\nT = T + CLAMP(I, 3, 9) + SIGN(I - 7)\n"
                       "GOTO AGAIN\n",
                       false, true),
        // A parameter named like a caller's variable reads the argument; a later definition of
        // the name is not run from the code made for the first one.
        PureCase{"ParameterNamedLikeAVariableAndRedefined",
                 "FUNCTION F(LO, HI)\n  IF LO > HI THEN RETURN LO\n  RETURN HI\nEND FUNCTION\n"
                 "SUB RUN()\n  FOR I = 1 TO 4\n    T = T + F(HI * I, LO - I)\n  NEXT\nEND SUB\n"
                 "LO = 2\nHI = 3\nT = 0\nCALL RUN()\nA = T\n"
                 "FUNCTION F(LO, HI)\n  IF LO < HI THEN RETURN LO * 10\n  RETURN HI\nEND FUNCTION\n"
                 "CALL RUN()\nB = T\n",
                 true}),
    [](const ::testing::TestParamInfo<PureCase>& info) { return info.param.name; });

// Which bodies run without a scope: only parameters, constants, arithmetic and forward jumps.
TEST(PureCalls, OnlyBodiesThatReadTheirParametersAlone) {
    struct Row {
        const char* body;
        bool pure;
    };
    const Row rows[] = {
        {"  IF X < 0 THEN RETURN -X\n  RETURN X * 2 + 1\n", true},
        {"  IF X < 0 THEN\n    RETURN 0\n  ELSE\n    RETURN X / 3\n  END IF\n", true},
        {"  IF X < 0 THEN RETURN G\n  RETURN X\n", false},             // a global
        {"  IF X < 1 THEN RETURN 1\n  RETURN X * F(X - 1)\n", false},  // a call
        {"  IF X < 0 THEN RETURN SQR(X)\n  RETURN X\n", false},        // a builtin
        {"  IF X < 0 THEN RETURN \"no\"\n  RETURN X\n", false},        // a text
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        const std::string source =
            std::string("FUNCTION F(X)\n") + row.body + "END FUNCTION\nG = 1\nR = F(2)\n";
        const auto program = parse_program(source);
        InterpreterOptions options;
        options.system = std::make_shared<RecordingSystemSink>();
        auto interpreter = Interpreter::create(std::move(options));
        (void)run_program_to_end(*program, *interpreter);
        const Callable* routine = interpreter->functions().find("F");
        ASSERT_NE(routine, nullptr);
        const FrameCode* code = FrameCode::of(*routine, *interpreter);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->pure(), row.pure);
    }
}

}  // namespace
}  // namespace velto::core::test
