// FUNCTIONs over their parameters that call other such FUNCTIONs and math builtins
// (`RETURN SQR(SQ(X) + SQ(Y))`), run in place from loop code and from the tree walker. Each
// program runs once on the tree walker alone and once with the compiled code: the variables and
// the errors, with their positions and friendly texts, must be the same; the last FOR loop must
// have code where the case says so, and the routines named must have their nested form.
#include "register_code_fixture.hpp"
#include "veltocore/eval/code/frame_code.hpp"

namespace velto::core::test {
namespace {

struct NestedCase {
    std::string name;
    std::string program;
    bool loop_code;                   // the last FOR loop of the program has loop code
    std::vector<std::string> nested;  // routines that must have a nested form afterwards
    bool errors = false;              // the run reports an error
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

class NestedCallsAgree : public ::testing::TestWithParam<NestedCase> {};

TEST_P(NestedCallsAgree, WithTheTreeWalker) {
    const NestedCase& c = GetParam();
    const auto walked = parse_program(c.program);
    const auto coded = parse_program(c.program);
    const Outcome reference =
        run_with(*walked, CodePaths{.body_code = false}, c.nested, &Callable::nested_code);
    const Outcome outcome = run_with(*coded, CodePaths{}, c.nested, &Callable::nested_code);
    expect_agrees(outcome, reference, c.errors, c.nested);
    const ast::For* loop = last_loop(coded->statements);
    ASSERT_NE(loop, nullptr);
    const ast::EvalCache::Entry* entry = loop->cache.get();
    EXPECT_EQ(entry != nullptr && entry != ast::EvalCache::nothing(), c.loop_code);
}

// The FUNCTIONs most cases call: results by name and by RETURN, IFs, builtins of Floats, of
// Integers (ABS) and giving Integers (INT).
constexpr const char* kFunctions =
    "FUNCTION SQ(X)\n  SQ = X * X\nEND FUNCTION\n"
    "FUNCTION CUBE(X)\n  RETURN X * SQ(X)\nEND FUNCTION\n"
    "FUNCTION DIST(X, Y)\n  RETURN SQR(SQ(X) + SQ(Y))\nEND FUNCTION\n"
    "FUNCTION NORM(X, Y)\n  NORM = ABS(SQ(X) - CUBE(Y)) + INT(X / 3)\nEND FUNCTION\n"
    "FUNCTION PICK(X)\n  IF X < 0 THEN\n    RETURN -DIST(X, 1)\n  ELSEIF X < 4 THEN\n"
    "    RETURN CUBE(X) / 2\n  END IF\n  RETURN SQ(X - 4)\nEND FUNCTION\n";

NestedCase with_functions(std::string name, const std::string& program, bool loop_code,
                          std::vector<std::string> nested, bool errors = false) {
    return NestedCase{std::move(name), kFunctions + program, loop_code, std::move(nested), errors};
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NestedCallsAgree,
    ::testing::Values(
        // Floats and expressions as arguments, the outer FUNCTION by RETURN and by name, an
        // IF chain calling, a call in a condition.
        with_functions("FloatArguments",
                       "T = 0\nU = 0\nN = 0\nFOR I = 1 TO 40\n"
                       "  T = T + DIST(I * 0.5, 2) + PICK(I * 0.25 - 5)\n"
                       "  U = U + NORM(I / 4 + 1, 0.5) * 2\n"
                       "  IF CUBE(I * 0.1) > 8 THEN N = N + 1\nNEXT\n",
                       true, {"DIST", "SQ", "CUBE", "PICK"}),  // (NORM worked out in place)
        // MOD and `\` results are bound as the Integers they are: SQ gives an Integer there,
        // the sums beside Floats Floats; NORM's result is an Integer, which the loop leaves to
        // the walker.
        with_functions("WholeArguments",
                       "T = 0\nU = 0\nW = 0\nFOR I = 1 TO 30\n"
                       "  T = T + DIST(I MOD 7, 4) + PICK(I \\ 4 - 3)\n"
                       "  U = U + NORM(I MOD 5, 2)\n  W = CUBE(I MOD 4)\nNEXT\n",
                       true, {"DIST", "PICK"}),
        // From the tree walker (a loop made with GOTO), given Integers and Floats, and a
        // value of the last call kept. (The walker's call of NORM, one line, runs its slot
        // code.)
        with_functions("CallsFromTheWalker",
                       "I = 0\nT = 0\nAGAIN:\nI = I + 1\n"
                       "T = T + DIST(I, 3) + NORM(I * 0.5, I MOD 3) + PICK(I - 5)\n"
                       "IF I < 12 THEN GOTO AGAIN\nK = CUBE(3)\nD = DIST(3, 4)\n"
                       "FOR J = 1 TO 2\n  DIM Q(J) AS INTEGER\nNEXT\n",
                       false, {"DIST", "PICK"}),
        // In a WHILE body and in a SUB's FOR over its locals and parameters.
        with_functions("WhileAndSubBodies",
                       "SUB RUN(K)\n  S = 0\n  FOR J = 1 TO K\n    S = S + DIST(J * 0.5, K)\n"
                       "  NEXT\n  R = R + S\nEND SUB\nR = 0\nW = 0\nI = 0\n"
                       "WHILE I < 20\n  I = I + 1\n  W = W + NORM(I * 0.5, 1) + DIST(I MOD 3, 1)\n"
                       "WEND\nM = 0\nWHILE M < 3\n  M = M + 1\n  CALL RUN(M * 5)\nWEND\n",
                       true, {}),  // (one-line FUNCTIONs, each worked out in place)
        // A zero divisor two levels down is reported inside the callee, at its statement.
        NestedCase{"ZeroDivisorInside",
                   "FUNCTION INV(X)\n  RETURN 1 / X\nEND FUNCTION\n"
                   "FUNCTION F(X)\n  RETURN INV(X) + SQR(ABS(X))\nEND FUNCTION\n"
                   "T = 0\nFOR I = 1 TO 9\n  T = T + F(I * 0.5 - 2)\nNEXT\nAFTER = 1\n",
                   true,
                   {"F", "INV"},
                   true},
        // A global of an inner result's name takes the store: the general call runs.
        with_functions("GlobalOfTheInnerResult",
                       "SQ = 5\nT = 0\nFOR I = 1 TO 6\n  T = T + DIST(I * 0.5, 1)\nNEXT\nG = SQ\n",
                       true, {"DIST"}),
        // A callee's result name that is a caller's parameter: the store reaches it.
        with_functions("CallerParameterNamedLikeTheResult",
                       "FUNCTION WRAP(SQ)\n  RETURN CUBE(SQ) + SQ\nEND FUNCTION\n"
                       "T = 0\nFOR I = 1 TO 6\n  T = T + WRAP(I * 0.5)\nNEXT\n",
                       false, {}),
        // A callee that reads a name it does not bind reads the caller's variable (dynamic
        // scoping): no nested form; a recursion has none either.
        NestedCase{"DynamicScopingAndRecursion",
                   "FUNCTION SCALE(X)\n  RETURN X * K\nEND FUNCTION\n"
                   "FUNCTION F(X)\n  RETURN SQR(SCALE(X))\nEND FUNCTION\n"
                   "FUNCTION R(N)\n  IF N < 1 THEN RETURN 0\n  RETURN ABS(N) + R(N - 1)\n"
                   "END FUNCTION\n"
                   "SUB RUN()\n  K = 4\n  FOR I = 1 TO 5\n    T = T + F(I) + R(I MOD 4)\n  NEXT\n"
                   "END SUB\nK = 1\nT = 0\nCALL RUN()\n",
                   false,
                   {}},
        // A FUNCTION defined again later: the calls made from then on run the new one.
        with_functions("RedefinedCallee",
                       "SUB RUN()\n  FOR I = 1 TO 4\n    T = T + DIST(I * 0.5, 1)\n  NEXT\n"
                       "END SUB\nT = 0\nCALL RUN()\nA = T\nA2 = DIST(3, 4)\n"
                       "FUNCTION SQ(X)\n  SQ = X * 10\nEND FUNCTION\n"
                       "CALL RUN()\nB = T\nB2 = DIST(3, 4)\n",
                       true, {"DIST"}),
        // A text where a number was, and a parameter named like a constant: the general call
        // runs them.
        with_functions(
            "TextArgument",
            "DIM E(7) AS OBJECT\nFOR I = 1 TO 6\n  E(I) = {v: I}\nNEXT\n"
            "E(3) = {v: \"ab\"}\nR = 0\nFOR I = 1 TO 6\n  R = R + DIST(E(I).v, 2)\nNEXT\n",
            true, {}),
        NestedCase{"ParameterNamedLikeAConstant",
                   "CONST Y = 2\nFUNCTION SQ(Y)\n  SQ = Y * Y\nEND FUNCTION\n"
                   "FUNCTION D(X)\n  RETURN SQR(SQ(X))\nEND FUNCTION\n"
                   "T = 0\nFOR I = 1 TO 3\n  T = T + D(I * 0.5)\nNEXT\nAFTER = 1\n",
                   true,
                   {}},
        // Calls nested deeper than the bound run the general way below it.
        NestedCase{"DeepChain",
                   "FUNCTION F1(X)\n  RETURN X + 1\nEND FUNCTION\n"
                   "FUNCTION F2(X)\n  RETURN F1(X) * 2\nEND FUNCTION\n"
                   "FUNCTION F3(X)\n  RETURN F2(X) - 1\nEND FUNCTION\n"
                   "FUNCTION F4(X)\n  RETURN F3(X) / 2\nEND FUNCTION\n"
                   "FUNCTION F5(X)\n  RETURN F4(X) + F1(X)\nEND FUNCTION\n"
                   "FUNCTION F6(X)\n  RETURN F5(X) + 1\nEND FUNCTION\n"
                   "T = 0\nU = 0\nFOR I = 1 TO 9\n  T = T + F5(I * 0.5)\n  U = U + F6(I * 0.5)\n"
                   "NEXT\n",
                   false,
                   {"F5", "F4", "F2"}},
        // FUNCTIONs of IFs and RETURNs that call nothing, given MOD and `\` results for
        // parameters they return or add (not only compare): the loop binds the Integers as they
        // are through their nested forms, in sums beside Floats, in conditions and kept in a
        // variable (an Integer there), as the walker's calls give them.
        NestedCase{"WholeArgumentsOfBodiesThatCallNothing",
                   "FUNCTION CLIP(V)\n  IF V > 45 THEN RETURN 45\n  RETURN V\nEND FUNCTION\n"
                   "FUNCTION LOW(A, B)\n  IF B > 3 THEN RETURN A + B\n  RETURN B\nEND FUNCTION\n"
                   "T = 0\nN = 0\nX = 0\nFOR I = 1 TO 120\n"
                   "  T = T + CLIP(I MOD 90) + LOW(I \\ 3, I MOD 5) * 0.5\n"
                   "  X = CLIP(I MOD 50)\n  IF CLIP(I MOD 60) > 40 THEN N = N + 1\nNEXT\n",
                   true,
                   {"CLIP", "LOW"}},
        // Integers past 2^53, which the loop's doubles cannot hold exactly, go the general way,
        // a sum of two inside the callee past 2^63 too.
        NestedCase{
            "WholeArgumentsPastTwoToThe53",
            "ONE = 1 MOD 2\nBIG = ONE\nFOR K = 1 TO 62\n  BIG = BIG + BIG\nNEXT\n"
            "FUNCTION CLIP(V)\n  IF V > 45 THEN RETURN 45\n  RETURN V\nEND FUNCTION\n"
            "FUNCTION TWICE(V)\n  IF V < 0 THEN RETURN 0\n  RETURN V + V\nEND FUNCTION\n"
            "T = 0\nFOR I = 1 TO 6\n  T = T + CLIP((BIG + I) MOD (BIG + 9)) + CLIP(I MOD 4)\n"
            "NEXT\nU = 0\nFOR I = 1 TO 6\n  U = U + TWICE((BIG + I) MOD (BIG + 9)) * 0.5\n"
            "NEXT\nAFTER = 1\n",
            true,
            {"CLIP", "TWICE"}},
        // A runaway loop meets the budget at the same statement with the same count: each
        // callee's statements count as they run.
        with_functions(
            "RunawayLoopMeetsTheBudget",
            "T = 0\nFOR I = 1 TO 1000000\n  T = T + DIST(I * 0.5, 1) + NORM(I MOD 3, 2)\n"
            "NEXT\nAFTER = 1\n",
            true, {}, true),
        with_functions("RunawayGotoLoopMeetsTheBudget",
                       "I = 0\nT = 0\nAGAIN:\nI = I + 1\nT = T + DIST(I, 1) + PICK(I MOD 9)\n"
                       "GOTO AGAIN\nFOR J = 1 TO 2\nNEXT\n",
                       false, {"DIST", "PICK"}, true)),
    [](const ::testing::TestParamInfo<NestedCase>& info) { return info.param.name; });

// IF tests of comparisons joined by OR alone or AND alone, of parameters and constants, which
// the nested form runs as a chain of branches, and tests it runs as written (other joins, an
// operand computed first). Each FUNCTION is called on a grid where every comparison holds
// alone, with others and not at all, given Floats, fractions and Integers (MOD, `\`).
constexpr const char* kTests =
    "FUNCTION OUTSIDE(X, Y)\n  IF X < 0 OR Y < 0 OR X >= 6 OR Y >= 5 THEN RETURN ABS(X) + 100\n"
    "  RETURN SQR(ABS(X - Y))\nEND FUNCTION\n"
    "FUNCTION INSIDE(X, Y)\n  IF X > 0 AND Y > 0 AND X < 6 AND Y <= 3.5 THEN\n"
    "    RETURN ABS(X * Y)\n  ELSEIF X = Y OR 2 > X THEN\n    RETURN -ABS(Y)\n"
    "  ELSEIF Y <> 1 AND X <> Y THEN\n    RETURN INT(X - Y)\n  ELSE\n    RETURN ABS(X) + 50\n"
    "  END IF\nEND FUNCTION\n"
    "FUNCTION MIXED(X, Y, Z)\n  IF X < 0 OR Y < 0 AND Z < 0 THEN RETURN ABS(X) + 1000\n"
    "  IF (X < 1 OR Y < 1) AND Z > 1 THEN RETURN ABS(Y) + 2000\n"
    "  IF X < Y OR X + Y > Z OR Z = 3 THEN RETURN ABS(Z) + 3000\n"
    "  IF X < 1 OR (Y < 1 OR Z < 1) THEN RETURN ABS(X - Z) + 4000\n"
    "  IF X > 2 OR Y > Z OR -X > Z THEN RETURN INT(Y) + 5000\n  RETURN ABS(X + Y + Z)\nEND "
    "FUNCTION\n";

NestedCase with_tests(std::string name, const std::string& program, bool loop_code,
                      std::vector<std::string> nested, bool errors = false) {
    return NestedCase{std::move(name), kTests + program, loop_code, std::move(nested), errors};
}

INSTANTIATE_TEST_SUITE_P(
    BranchChains, NestedCallsAgree,
    ::testing::Values(
        with_tests("FloatsFromLoopCode",
                   "T = 0\nU = 0\nW = 0\nFOR I = 0 TO 80\n  X = I MOD 9 - 1.5: Y = I \\ 9 - 1\n"
                   "  T = T + OUTSIDE(X + 0.5, Y) + OUTSIDE(X, Y * 0.75)\n"
                   "  U = U + INSIDE(X + 0.5, Y) + INSIDE(Y, X * 2)\n"
                   "  W = W + MIXED(X + 0.5, Y, I MOD 5 - 1) + MIXED(Y * 0.5, X, 3)\nNEXT\n",
                   true, {"OUTSIDE", "INSIDE", "MIXED"}),
        with_tests(
            "IntegersFromLoopCode",
            "T = 0\nU = 0\nW = 0\nFOR I = 0 TO 80\n"
            "  T = T + OUTSIDE(I MOD 9, I \\ 12) + OUTSIDE(I \\ 10, I MOD 7)\n"
            "  U = U + INSIDE(I MOD 8, I \\ 20) + INSIDE(I \\ 20, 1)\n"
            "  W = W + MIXED(I MOD 6, I \\ 16, I MOD 5) + MIXED(I \\ 30, I MOD 4, 1)\nNEXT\n",
            true, {"OUTSIDE", "INSIDE", "MIXED"}),
        // From the tree walker (a GOTO loop); then a text and an object where a number was,
        // which the general call compares as the walker does.
        with_tests("CallsFromTheWalker",
                   "I = 0\nT = 0\nAGAIN:\nI = I + 1\n"
                   "T = T + OUTSIDE(I MOD 8 - 1, I \\ 8 - 1) + INSIDE(I * 0.5 - 1, I MOD 5)\n"
                   "T = T + MIXED(I MOD 7 - 1, I \\ 7 - 1, I MOD 4)\n"
                   "IF I < 60 THEN GOTO AGAIN\nFOR J = 1 TO 2\n  DIM Q(J) AS INTEGER\nNEXT\n",
                   false, {"OUTSIDE", "INSIDE", "MIXED"}),
        with_tests("TextAndObjectArguments",
                   "DIM E(7) AS OBJECT\nFOR I = 1 TO 6\n  E(I) = {v: I - 2}\nNEXT\n"
                   "E(3) = {v: \"ab\"}\nE(5) = {v: {w: 1}}\nR = 0\nFOR I = 1 TO 6\n  R = R + "
                   "OUTSIDE(E(I).v, 2)\n"
                   "NEXT\nAFTER = 1\n",
                   true, {"OUTSIDE"})),
    [](const ::testing::TestParamInfo<NestedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
