// FOR EACH bodies run from loop code. Each program runs on the tree walker alone and with the
// compiled code: the globals (with their kinds), the errors with their positions and friendly
// texts must be the same, and the loops the code covers must have been compiled.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

struct EachCase {
    std::string name;
    std::string program;
    bool compiled = true;  // the last FOR EACH of the program has loop code
    bool errors = false;   // the run reports an error
};

const ast::ForEach* last_each(const ast::Block& block) {
    const ast::ForEach* found = nullptr;
    for (const ast::Statement& statement : block) {
        if (const auto* loop = statement.kind.get_if<ast::ForEach>()) found = loop;
        const ast::Block* inner = nullptr;
        if (const auto* sub = statement.kind.get_if<ast::SubDef>()) inner = &sub->body;
        if (const auto* function = statement.kind.get_if<ast::FunctionDef>())
            inner = &function->body;
        if (const auto* loop = statement.kind.get_if<ast::For>()) inner = &loop->body;
        if (inner)
            if (const ast::ForEach* each = last_each(*inner)) found = each;
    }
    return found;
}

class EachCodeAgrees : public ::testing::TestWithParam<EachCase> {};

TEST_P(EachCodeAgrees, WithTheTreeWalker) {
    const EachCase& c = GetParam();
    const BothWays runs = run_both_ways(c.program);
    expect_agrees(runs.outcome, runs.reference, c.errors, {});
    const ast::ForEach* loop = last_each(runs.coded->statements);
    ASSERT_NE(loop, nullptr);
    const ast::EvalCache::Entry* entry = loop->cache.get();
    EXPECT_EQ(entry != nullptr && entry != ast::EvalCache::nothing(), c.compiled);
}

// An array of Floats and Integers (MOD results): elements keep their kinds when bound.
constexpr const char* kMixed =
    "DIM A(6) AS FLOAT\nFOR I = 0 TO 5\n  A(I) = I MOD 4\nNEXT\nA(2) = 2.5\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, EachCodeAgrees,
    ::testing::Values(
        // The probe's shape, with the last element's and index's kinds copied out after the
        // loop and at each pass (which takes the passes the per-statement way).
        EachCase{"SumOfElementsAndKinds",
                 std::string(kMixed) +
                     "T = 0\nFOR R = 1 TO 3\n  FOR EACH V IN A\n    T = T + V * 2\n  NEXT\n"
                     "NEXT\nLASTV = V\nU = 0\nFOR EACH K, V IN A\n  U = U + K * 10 + V * 0.5\n"
                     "NEXT\nLASTK = K\nLASTKV = V\nFOR EACH K, V IN A\n  U = U + K * 10 + V\n"
                     "  EACHV = V\n  EACHK = K\nNEXT\n"},
        // What the body writes into the array is not seen by later passes (the elements were
        // taken when the loop started), nor is a REDIM or ERASE of it.
        EachCase{"BodyWritesTheArray",
                 std::string(kMixed) +
                     "T = 0\nFOR EACH K, V IN A\n  A(5 - K) = V + 100\n  T = T * 2 + V\n"
                     "NEXT\nA0 = A(0)\nA5 = A(5)\n"},
        EachCase{"BodyRedimsTheArray",
                 std::string(kMixed) +
                     "T = 0\nN = 0\nFOR EACH V IN A\n  T = T + V\n  N = N + 1\n"
                     "  IF N = 2 THEN REDIM A(2) AS FLOAT\nNEXT\nLEN_A = LEN(A)\n",
                 false},
        EachCase{"BodyErasesTheArray",
                 std::string(kMixed) + "T = 0\nFOR EACH V IN A\n  T = T + V\n  ERASE A\nNEXT\n",
                 false},
        // The loop's variable assigned in the body: the next pass binds the next element.
        EachCase{"BodyWritesTheVariable",
                 std::string(kMixed) +
                     "T = 0\nFOR EACH K, V IN A\n  V = V * 3\n  K = K + 10\n  T = T + V + K\n"
                     "NEXT\nLASTV = V\nLASTK = K\n"},
        // Elements that are not numbers: texts, an object (bound as the same object, so the
        // body's member write is the array's), an array, and numbers after them; the body's
        // text statement is a text step.
        EachCase{"TextsObjectsAndNumbers",
                 "DIM A(5) AS FLOAT\nA(0) = \"ab\"\nA(1) = {x: 1}\nA(3) = 7 MOD 5\nA(4) = 1.5\n"
                 "T = 0\nS$ = \"\"\nFOR EACH V IN A\n  T = T + 1\n  IF T = 2 THEN V.X = 5\n"
                 "  S$ = S$ + \"|\"\nNEXT\nX1 = A(1).X\n",
                 true},
        // Objects are bound as the objects themselves: a member the body writes is the
        // array's element's; a key that is a text given to arithmetic goes the walker's way.
        EachCase{"ObjectElementsWritten",
                 "DIM A(3) AS FLOAT\nA(0) = {x: 1}\nA(1) = {x: 2.5}\nA(2) = {x: 4}\nT = 0\n"
                 "FOR EACH V IN A\n  T = T + V.X\n  V.X = V.X * 2\nNEXT\nX0 = A(0).X\n"
                 "X2 = A(2).X\n"},
        EachCase{"ObjectKeysInArithmetic",
                 "O = {a: 1, b: 2.5}\nT = 0\nFOR EACH K, V IN O\n  T = T + V * 2\n"
                 "  N = N + K\nNEXT\n"},
        EachCase{"TextElementInArithmetic",
                 "DIM A(4) AS FLOAT\nA(0) = 1.5\nA(1) = \"t\"\nA(2) = 2 MOD 3\nT = 0\n"
                 "FOR EACH V IN A\n  T = T + V\nNEXT\n"},
        EachCase{"ArrayOfTexts",
                 "DIM A(3) AS STRING\nA(0) = \"x\"\nA(1) = \"yz\"\nN = 0\nFOR EACH V IN A\n"
                 "  N = N + LEN(V)\nNEXT\n",
                 true},
        // An object's members and their keys.
        EachCase{"ObjectMembers",
                 "O = {a: 1, b: 2.5, c: 3}\nT = 0\nK$ = \"\"\nFOR EACH K, V IN O\n"
                 "  T = T + V * 2\n  K$ = K$ + K\nNEXT\n",
                 true},
        // EXIT FOR, a GOTO out of the body and a STOP end the loop where the walker ends it (a
        // body with a GOTO has the routine-style code of a body with jumps).
        EachCase{"ExitAndGoto",
                 std::string(kMixed) +
                     "T = 0\nFOR EACH V IN A\n  T = T + V\n  IF V = 3 THEN EXIT FOR\nNEXT\n"
                     "U = 0\nFOR EACH V IN A\n  U = U + V\n  IF U > 3 THEN GOTO DONE\nNEXT\n"
                     "DONE:\nAFTER = U\n",
                 true},
        // Errors at their statements: a zero divisor on the fourth element, and the budget.
        EachCase{"DivisionByZero",
                 std::string(kMixed) +
                     "T = 0\nFOR EACH V IN A\n  T = T + 1\n  T = T + 6 / (V - 3)\nNEXT\n"
                     "AFTER = 1\n",
                 true, true},
        EachCase{"StatementBudget",
                 "DIM A(1000) AS FLOAT\nT = 0\nFOR R = 1 TO 200\n  FOR EACH V IN A\n"
                 "    T = T + 1\n  NEXT\nNEXT\nAFTER = 1\n",
                 true, true},
        EachCase{"StatementBudgetAtAPassEnd",
                 "DIM A(33333) AS FLOAT\nT = 0\nFOR R = 1 TO 2\n  FOR EACH V IN A\n"
                 "    T = T + 1\n    T = T + V\n  NEXT\nNEXT\nAFTER = 1\n",
                 true, true},
        // Nested loops over the same array with the same variable, and an empty array.
        EachCase{"NestedSameVariable",
                 "DIM A(3) AS FLOAT\nA(0) = 1\nA(1) = 2\nA(2) = 4\nT = 0\nFOR EACH V IN A\n"
                 "  T = T + V * 100\n  FOR EACH V IN A\n    T = T + V\n  NEXT\n  T = T + V\nNEXT\n"
                 "DIM E(0) AS FLOAT\nFOR EACH V IN E\n  T = T + 1000\nNEXT\n"},
        // In a SUB: the loop's variable is the SUB's local; the total a caller's local (by
        // dynamic scoping) and the array a global; then a BYREF total and a recursion.
        EachCase{"DynamicScoping",
                 std::string(kMixed) +
                     "SUB INNER()\n  FOR EACH V IN A\n    T = T + V\n    G = G + 1\n  NEXT\n"
                     "END SUB\nSUB OUTER()\n  T = 100\n  CALL INNER()\n  R = T\nEND SUB\n"
                     "G = 0\nR = 0\nCALL OUTER()\nVG = V\n"},
        EachCase{"ByRefTotal",
                 std::string(kMixed) +
                     "SUB ADDUP(BYREF S)\n  FOR EACH V IN A\n    S = S + V\n  NEXT\nEND SUB\n"
                     "Q = 1\nCALL ADDUP(Q)\nCALL ADDUP(Q)\n"},
        EachCase{"Recursion",
                 std::string(kMixed) +
                     "FUNCTION SUMS(N)\n  S = 0\n  FOR EACH V IN A\n    S = S + V * N\n  NEXT\n"
                     "  IF N > 1 THEN S = S + SUMS(N - 1)\n  RETURN S\nEND FUNCTION\n"
                     "R = SUMS(4)\n"}),
    [](const ::testing::TestParamInfo<EachCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
