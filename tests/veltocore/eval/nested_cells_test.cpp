// FUNCTIONs over their parameters that read cells of an array they do not bind (a tile map, a
// table), run in place from loop code and from the tree walker: the array is the one the
// general call's read finds on that call (a global, or a caller's local that hides it), an
// Integer cell gives an Integer. Each program runs on the tree walker alone and with the
// compiled code: variables, errors with their positions and friendly texts must agree, the
// last FOR loop must have code where the case says so, the routines named a nested form.
#include "register_code_fixture.hpp"
#include "veltocore/eval/code/frame_code.hpp"

namespace velto::core::test {
namespace {

struct CellCase {
    std::string name;
    std::string program;
    bool loop_code;                   // the last FOR loop of the program has loop code
    std::vector<std::string> nested;  // routines that must have a nested form afterwards
    bool errors = false;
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

class NestedCellsAgree : public ::testing::TestWithParam<CellCase> {};

TEST_P(NestedCellsAgree, WithTheTreeWalker) {
    const CellCase& c = GetParam();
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

// A map of Integers with a border, and a FUNCTION that reads it guarded by its bounds.
constexpr const char* kMap =
    "DIM MAP(6, 5) AS INTEGER\n"
    "FUNCTION SOLID(X, Y)\n  IF X < 0 OR Y < 0 OR X >= 6 OR Y >= 5 THEN RETURN 1\n"
    "  RETURN MAP(X, Y)\nEND FUNCTION\n"
    "FOR K = 0 TO 5\n  MAP(K, 0) = 1: MAP(K, 4) = K: MAP(K, K MOD 5) = 2\nNEXT\n";

CellCase with_map(std::string name, const std::string& program, bool loop_code,
                  std::vector<std::string> nested, bool errors = false) {
    return CellCase{std::move(name), kMap + program, loop_code, std::move(nested), errors};
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NestedCellsAgree,
    ::testing::Values(
        // Integer cells (those never stored into), Float cells and Float RETURNs beside a
        // Float sum, in a comparison, scaled, and one kept as it is (the last an Integer 0).
        with_map("GlobalMapFromLoopCode",
                 "T = 0\nN = 0\nFOR I = 0 TO 20\n  X = I MOD 8 - 1: Y = I \\ 8 - 1\n"
                 "  T = T + SOLID(X, Y)\n  IF SOLID(X, Y) > 1 THEN N = N + 1\n"
                 "  S = SOLID(X, Y) * 0.5\n  V = SOLID(X, Y)\nNEXT\n",
                 true, {"SOLID"}),
        // Fractions and negative fractions as indices are cut toward zero, as the walker
        // cuts them; a call from the walker (a GOTO loop) keeps the Integer.
        with_map("FractionIndicesAndTheWalker",
                 "I = 0\nT = 0\nAGAIN:\nI = I + 1\nT = T + SOLID(I * 0.7 - 0.5, I * 0.3)\n"
                 "IF I < 9 THEN GOTO AGAIN\nK = SOLID(2, 2)\nFOR J = 1 TO 2\n  DIM Q(J) AS INTEGER\nNEXT\n",
                 false, {"SOLID"}),
        // A caller's local of the name (a SUB's parameter given another array) hides the
        // global: the call reads the caller's.
        with_map("CallersLocalHidesTheGlobal",
                 "DIM OTHER(6, 5) AS INTEGER\nOTHER(2, 2) = 40\n"
                 "SUB RUN(MAP)\n  S = 0\n  FOR X = 0 TO 5\n    S = S + SOLID(X, 2)\n  NEXT\n"
                 "  R = R + S\nEND SUB\n"
                 "R = 0\nCALL RUN(OTHER)\nG = 0\nFOR X = 0 TO 5\n  G = G + SOLID(X, 2)\nNEXT\n",
                 true, {"SOLID"}),
        // A caller's parameter named like the array hides it (the callee's read finds the
        // number): no nested form for the caller, and the general call reports it.
        with_map("CallerParameterNamedLikeTheArray",
                 "FUNCTION EDGE(MAP)\n  RETURN SOLID(MAP, 0) + MAP\nEND FUNCTION\n"
                 "T = 0\nFOR I = 0 TO 5\n  T = T + EDGE(I)\nNEXT\nAFTER = 1\n",
                 false, {}, true),
        // Through a caller that calls a builtin on the cell, with Integer arguments.
        with_map("ThroughAnotherFunction",
                 "FUNCTION ROOT(X, Y)\n  RETURN SQR(SOLID(X, Y)) + X\nEND FUNCTION\n"
                 "T = 0\nFOR I = 0 TO 20\n  T = T + ROOT(I MOD 7, I \\ 4)\nNEXT\n",
                 true, {"ROOT", "SOLID"}),
        // The array made again between calls (a DIM in the loop: the walker runs it): each
        // call reads the array there is then.
        with_map("ArrayMadeAgain",
                 "T = 0\nFOR I = 1 TO 8\n  IF I = 4 THEN\n    DIM MAP(6, 5) AS FLOAT\n  END IF\n"
                 "  IF I = 6 THEN MAP(1, 1) = 2.5\n  T = T + SOLID(1, 1)\nNEXT\n",
                 false, {"SOLID"}),
        // A cell of two indices read unguarded: a negative fraction cut to 0, indices past
        // either bound and a huge one, which the general read decides, from loop code.
        with_map(
            "TwoIndicesPastTheBounds",
            "FUNCTION CELL(X, Y)\n  RETURN MAP(X, Y) + SQR(4)\nEND FUNCTION\nH = 1000000000000\nH "
            "= H * H * H\nT = 0\n"
            "FOR I = 0 TO 13\n  T = T + CELL(I * 0.5 - 0.9, 4.5) + CELL(2, I - 4) + CELL(H, 1)\n"
            "NEXT\n",
            true, {"CELL"}),
        // The array made again with three indices, or with one: the calls read what the
        // general read gives for two indices.
        with_map("ArrayOfThreeIndices",
                 "T = 0\nFOR I = 1 TO 8\n  IF I = 4 THEN\n    DIM MAP(6, 5, 2) AS INTEGER\n"
                 "  END IF\n  T = T + SOLID(1, 1)\nNEXT\n",
                 false, {"SOLID"}),
        with_map("ArrayOfOneIndex",
                 "DIM MAP(9) AS INTEGER\nT = 0\nFOR I = 1 TO 8\n  T = T + SOLID(I MOD 3, 1)\n"
                 "NEXT\nAFTER = 1\n",
                 true, {"SOLID"}),
        // A cell that holds a text: the general call gives what it gives (a text).
        CellCase{"TextInACell",
                 "DIM V(5) AS FLOAT\nFUNCTION TWICE(I)\n  RETURN V(I) * 2\nEND FUNCTION\n"
                 "FOR I = 0 TO 4\n  V(I) = I\nNEXT\nV(3) = \"ab\"\nT = 0\n"
                 "FOR I = 0 TO 4\n  T = T + TWICE(I)\nNEXT\n",
                 true,
                 {"TWICE"}},
        // An index past the array's bounds: the general read decides (it reads 0), also
        // from the walker.
        CellCase{"IndexPastTheBounds",
                 "DIM TILE(4) AS INTEGER\nTILE(3) = 5\nFUNCTION GRID(X, Y)\n"
                 "  RETURN TILE(X) + Y\nEND FUNCTION\nA = GRID(9, 1)\nT = 0\n"
                 "FOR I = 0 TO 5\n  T = T + GRID(I, 1)\nNEXT\n",
                 true,
                 {"GRID"}},
        // A runaway loop meets the budget at the same statement with the same count.
        with_map("RunawayLoopMeetsTheBudget",
                 "T = 0\nFOR I = 1 TO 1000000\n  T = T + SOLID(I MOD 8 - 1, 2)\nNEXT\nAFTER = 1\n",
                 true, {"SOLID"}, true),
        // A recursion that reads cells takes no nested form.
        CellCase{"Recursion",
                 "DIM W(10) AS INTEGER\nFOR I = 0 TO 9\n  W(I) = I * I\nNEXT\n"
                 "FUNCTION SUMW(N)\n  IF N < 0 THEN RETURN 0\n  RETURN W(N) + SUMW(N - 1)\n"
                 "END FUNCTION\nT = 0\nFOR I = 0 TO 9\n  T = T + SUMW(I)\nNEXT\n",
                 false,
                 {}}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
