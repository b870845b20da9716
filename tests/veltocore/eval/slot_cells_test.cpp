// SUBs that read and store number cells of arrays they find by name (and number members of the
// objects in them) run on number slots too.
// Each program runs once on the tree walker alone and once with the compiled code; the
// variables (every cell of the arrays with them) and the errors must be the same, and the
// routines named must have had slot code made. Where a call gives way midway, the cells it
// stored into must be as they were, since the general call then runs the body from its start
// (a body that adds to a cell shows a store made twice).
#include "register_code_fixture.hpp"
#include "veltocore/eval/code/slot_call.hpp"

namespace velto::core::test {
namespace {

class SlotCellsAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SlotCellsAgree, WithTheTreeWalker) {
    expect_slotted_agrees(GetParam());
}

// A game's update of one entity through global arrays, called from a SUB's loop and from the
// top level's; the sums of the arrays show every cell.
constexpr const char* kEntities =
    "DIM X(6) AS FLOAT\nDIM VX(6) AS FLOAT\nFOR I = 0 TO 5\n  X(I) = I * 10\n  VX(I) = I MOD 3 "
    "- 1.5\nNEXT\nSUB MOVEONE(I)\n  X(I) = X(I) + VX(I)\n  IF X(I) > 40 OR X(I) < 0 THEN VX(I) "
    "= -VX(I)\nEND SUB\nSUB UPDATEALL()\n  FOR I = 0 TO 5\n    CALL MOVEONE(I)\n  NEXT\nEND "
    "SUB\n";
constexpr const char* kSums =
    "SX = 0\nSV = 0\nFOR I = 0 TO 5\n  SX = SX + X(I) * (I + 1)\n  SV = SV + VX(I) * (I + "
    "1)\nNEXT\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, SlotCellsAgree,
    ::testing::Values(
        CodeCase{"EntityUpdates",
                 std::string(kEntities) +
                     "FOR F = 1 TO 60\n  CALL UPDATEALL()\nNEXT\nFOR F = 1 TO 30\n  FOR K = 0 "
                     "TO 5\n    CALL MOVEONE(K)\n  NEXT\nNEXT\nCALL MOVEONE(2.9)\nCALL "
                     "MOVEONE(5 MOD 3)\n" +
                     kSums,
                 {"MOVEONE"}},
        // Integer cells keep their kind where the store gives an Integer, and take a Float's;
        // a cell stored twice, and two names for one array.
        CodeCase{"CellKinds",
                 "DIM N(4) AS INTEGER\nDIM F(4) AS FLOAT\nSUB MIX(I, BYVAL D)\n  N(I) = N(I) + "
                 "D\n  F(I) = N(I) / 2\n  N(I + 1) = N(I) * 2\n  N(I + 1) = N(I + 1) - 1\nEND "
                 "SUB\nCALL MIX(0, 7 MOD 4)\nCALL MIX(1, 2.5)\nCALL MIX(2, 10 \\ 3)\nB = N(0) + "
                 "N(1)\nK0 = N(0)\nK1 = N(1)\nK2 = N(2)\nK3 = N(3)\nG0 = F(0)\nG1 = F(1)\n",
                 {"MIX"}},
        // The array a caller's local (a parameter given another array): the walker's read
        // finds it before the global of the name.
        CodeCase{"CallersLocalArray",
                 "DIM X(3) AS FLOAT\nDIM Z(3) AS FLOAT\nX(1) = 100\nZ(1) = 5\nSUB "
                 "BUMPCELL(I)\n  X(I) = X(I) + 1\nEND SUB\nSUB OUTER(X)\n  CALL BUMPCELL(1)\n  "
                 "CALL BUMPCELL(1)\n  L = X(1)\nEND SUB\nL = 0\nCALL OUTER(Z)\nCALL "
                 "BUMPCELL(1)\nG = X(1)\nH = Z(1)\n",
                 {"BUMPCELL"}},
        // Giving way after stores: a zero divisor, an index past the end, a text cell and a
        // BYREF parameter to write back. The general call reports each where it stands.
        CodeCase{"ZeroDivisorAfterStores",
                 "DIM A(3) AS FLOAT\nSUB STEP2(I, BYVAL D)\n  A(I) = A(I) + 1\n  A(I) = A(I) + "
                 "1\n  A(I + 1) = A(I) / D\nEND SUB\nCALL STEP2(0, 2)\nCALL STEP2(1, 0)\nAFTER = "
                 "1\n",
                 {"STEP2"},
                 true},
        CodeCase{"IndexPastTheEnd",
                 "DIM A(3) AS FLOAT\nSUB STEP2(I)\n  A(0) = A(0) + 1\n  A(I) = 7\nEND SUB\nCALL "
                 "STEP2(2)\nCALL STEP2(3)\nAFTER = 1\n",
                 {"STEP2"},
                 true},
        CodeCase{"TextCell",
                 "DIM A(3) AS FLOAT\nDIM T(3) AS STRING\nT(1) = \"ab\"\nSUB ADDS(I, S)\n  A(I) = "
                 "A(I) + 1\n  S = S + T(I)\n  T(I) = S\nEND SUB\nS = 3\nCALL ADDS(0, S)\nQ$ = "
                 "\"x\"\nCALL ADDS(1, Q$)\nR = A(0) + A(1)\nT1$ = T(1)\nT0$ = T(0)\n",
                 {"ADDS"}},
        // A name that holds no array, an array of two dimensions, a FUNCTION of the name:
        // each the general way.
        CodeCase{"NoArrayOfOne",
                 "DIM G(2, 2) AS FLOAT\nSUB SETG(I)\n  G(I) = 1\nEND SUB\nSUB SETQ(I)\n  Q(I) "
                 "= I + 1\nEND SUB\nCALL SETQ(1)\nCALL SETQ(2)\nQ1 = Q(1)\nCALL SETG(1)\nAFTER = "
                 "1\n",
                 {"SETQ"},
                 true},
        CodeCase{"RoutineOfTheName",
                 "FUNCTION W(K)\n  W = K * 3\nEND FUNCTION\nSUB USEW(I, R)\n  R = W(I) + "
                 "1\nEND SUB\nV = 0\nCALL USEW(4, V)\n",
                 {}},
        // A FUNCTION of an array's name defined while the program runs: the cells read before
        // it, its calls after.
        CodeCase{"RoutineOfTheNameMadeLater",
                 "DIM W(3) AS FLOAT\nW(1) = 5\nSUB USEW(I, R)\n  R = W(I) + 1\nEND SUB\nV = "
                 "0\nFOR K = 1 TO 3\n  CALL USEW(1, V)\nNEXT\nV1 = V\nIF V > 0 THEN\n  FUNCTION "
                 "W(K)\n    W = K * 3\n  END FUNCTION\nEND IF\nCALL USEW(1, V)\nV2 = V\n",
                 {"USEW"}},
        // FUNCTIONs whose results are read from cells, made with locals of their own or
        // stored into a global, called from loop code and the walker; a local's name with a
        // caller's local or a global takes the general call, whose store goes there.
        CodeCase{"FunctionResultFromCells",
                 "DIM P(3) AS FLOAT\nP(2) = 4\nFUNCTION TWICE(I)\n  TWICE = P(I) * 2\nEND "
                 "FUNCTION\nT = 0\nFOR K = 0 TO 2\n  T = T + TWICE(K)\nNEXT\n",
                 {}},  // (a one-line FUNCTION is the quick call's)
        CodeCase{"FunctionsWithLocalsAndCells",
                 "DIM X(5) AS FLOAT\nDIM Y(5) AS FLOAT\nFOR I = 0 TO 4\n  X(I) = I * 7 MOD "
                 "5\n  Y(I) = I * 3\nNEXT\nFUNCTION NEAR(I, J)\n  DX = X(I) - X(J)\n  DY = "
                 "Y(I) - Y(J)\n  NEAR = DX * DX + DY * DY < 40\nEND FUNCTION\nCOUNTER = "
                 "0\nFUNCTION NEXTID()\n  COUNTER = COUNTER + 1\n  NEXTID = COUNTER * 10\nEND "
                 "FUNCTION\nH = 0\nFOR I = 1 TO 4\n  IF NEAR(0, I) THEN H = H + 1\n  T = "
                 "NEXTID() + T\nNEXT\nA = NEAR(1, 2)\nB = NEXTID()\nSUB OUTER()\n  DX = 5\n  "
                 "Q = NEAR(2, 3) + DX\nEND SUB\nCALL OUTER()\nDX = 100\nR = NEAR(3, 4)\nQ2 = "
                 "DX\n",
                 {"NEAR", "NEXTID"}},
        // From loop code's arithmetic: a FUNCTION that stores a cell and sets no result on
        // some calls (the general call then runs it from its start: the cell counted once),
        // and one that gives the caller's FOR variable an Integer.
        CodeCase{"FunctionsFromLoopCode",
                 "DIM X(5) AS FLOAT\nFUNCTION F(I)\n  X(I) = X(I) + 1\n  IF I > 2 THEN F = "
                 "X(I) * 10\nEND FUNCTION\nT = 0\nFOR R = 1 TO 3\n  FOR K = 0 TO 4\n    T = T + "
                 "F(K)\n  NEXT\nNEXT\nFUNCTION SKIPF()\n  J = (J + 2) \\ 1\n  SKIPF = 1\nEND "
                 "FUNCTION\nJ = 0\nN = 0\nFOR J = 1 TO 10\n  N = N + SKIPF()\nNEXT\nX0 = "
                 "X(0)\nX3 = X(3)\n",
                 {"F", "SKIPF"}},
        // Values stored straight into a local's or the result's slot: a local read in its own
        // store, an Integer and a Float through one local, a negation and a comparison as the
        // result; a BYREF parameter given a sum is written back all the same.
        CodeCase{"StoresIntoOwnSlots",
                 "FUNCTION MIX(A, B)\n  T = A * B\n  T = T - A + T\n  IF T > 10 THEN\n    MIX = "
                 "-T\n  ELSE\n    MIX = T < 4\n  END IF\nEND FUNCTION\nSUB BUMP(N, D)\n  N = N "
                 "* D + 1\nEND SUB\nM1 = MIX(2, 3)\nM2 = MIX(2.5, 4)\nM3 = MIX(1, 1)\nM4 = MIX(7 "
                 "MOD 4, 1)\nK = 3\nCALL BUMP(K, 2)\nCALL BUMP(K, 0.5)\nS = 0\nFOR I = 1 TO 5\n  "
                 "S = S + MIX(I, 2)\nNEXT\n",
                 {"MIX", "BUMP"}},
        // Members of objects in cells: read and stored in place, the one object seen under
        // two names; a member that is missing, one that holds a text, and a cell that holds no
        // object each take the general call, with the member stored before it put back.
        CodeCase{"ObjectMembers",
                 "DIM P(4) AS OBJECT\nFOR I = 0 TO 3\n  P(I) = {x: I * 10, v: I - 1.5}\nNEXT\n"
                 "SUB MOVEP(I)\n  P(I).x = P(I).x + P(I).v\n  IF P(I).x > 25 OR P(I).x < 0 THEN "
                 "P(I).v = -P(I).v\nEND SUB\nFOR F = 1 TO 40\n  FOR K = 0 TO 3\n    CALL "
                 "MOVEP(K)\n  NEXT\nNEXT\nQ = P(2)\nCALL MOVEP(2)\nX0 = P(0).x\nX1 = P(1).x\nX2 "
                 "= Q.x\nV3 = P(3).v\n",
                 {"MOVEP"}},
        CodeCase{"MembersGivingWay",
                 "DIM P(4) AS OBJECT\nP(0) = {x: 1, v: 2}\nP(1) = {x: 1}\nP(2) = {x: 1, v: "
                 "\"a\"}\nP(3) = 7\nSUB MOVEP(I)\n  P(I).x = P(I).x + 1\n  P(I).x = P(I).x + "
                 "P(I).v\nEND SUB\nFOR K = 0 TO 2\n  CALL MOVEP(K)\nNEXT\nX0 = P(0).x\nX1 = "
                 "P(1).x\nX2$ = P(2).x\nCALL MOVEP(3)\nAFTER = 1\n",
                 {"MOVEP"},
                 true},
        // Names read from outside: a global, a constant, a caller's local before the global of
        // the name, the caller's FOR variable; a name with no variable and one holding a text
        // take the general call.
        CodeCase{"NamesReadFromOutside",
                 "DIM A(4) AS FLOAT\nW = 10\nCONST G = 2\nSUB PUT(I)\n  A(I) = A(I) + W * G + "
                 "K\nEND SUB\nSUB OUTER(W)\n  CALL PUT(1)\nEND SUB\nSUB BYNAME()\n  "
                 "A(3) = A(3) + I\nEND SUB\nK = 1\nCALL PUT(0)\nCALL OUTER(100)\nFOR I = 1 TO 4\n  "
                 "CALL BYNAME()\nNEXT\nSUB NOVAR(I)\n  A(I) = NEVER + 1\nEND SUB\nCALL "
                 "NOVAR(2)\nK = \"x\"\nCALL PUT(2)\nA0 = A(0)\nA1 = A(1)\nA2$ = A(2)\nA3 = "
                 "A(3)\n",
                 {"PUT", "BYNAME", "NOVAR"}},
        // A BYREF parameter given the very name the body reads from outside: the general call's
        // alias shows the read the parameter's store at once, from the walker and loop code.
        CodeCase{"OuterGivenByReference",
                 "DIM A(8) AS FLOAT\nSUB S(J)\n  J = J + 1\n  A(J) = I\nEND SUB\nI = 2\nCALL "
                 "S(I)\nFOR I = 4 TO 6\n  CALL S(I)\nNEXT\nS0 = A(3) * 100 + A(5) * 10 + A(7)\n",
                 {"S"}},
        // Names with a variable stored from outside (a score, a count): a global, a caller's
        // local before the global of the name, an Integer, a store in one branch only, read
        // before and after; the caller's FOR variable stored by the SUB it calls (an Integer:
        // loop code must not keep it as a Float), and a BYREF parameter given the name the
        // body stores.
        CodeCase{"StoresOutside",
                 "DIM X(6) AS FLOAT\nSCORE = 0\nHITS = 7 MOD 4\nFOR I = 0 TO 5\n  X(I) = I * "
                 "10\nNEXT\nSUB TALLY(I)\n  SCORE = SCORE + X(I)\n  IF X(I) > 20 THEN HITS = "
                 "HITS + 1\n  SCORE = SCORE * 2 - X(I)\nEND SUB\nSUB OUTER(SCORE)\n  CALL "
                 "TALLY(1)\n  L = SCORE\nEND SUB\nL = 0\nFOR K = 0 TO 5\n  CALL "
                 "TALLY(K)\nNEXT\nCALL TALLY(3)\nCALL OUTER(100)\nSUB SKIP()\n  J = (J + 2) "
                 "\\ 1\nEND SUB\nJ = 0\nN = 0\nFOR J = 1 TO 10\n  N = N + 1\n  CALL "
                 "SKIP()\nNEXT\nM = 0\nFOR J = 1 TO 10\n  M = J + M\n  CALL SKIP()\nNEXT\nSUB "
                 "BR(V)\n  V = V + 1\n  SCORE = SCORE + V\nEND SUB\nCALL "
                 "BR(SCORE)\nFOR K = 1 TO 2\n  CALL BR(SCORE)\nNEXT\n",
                 {"TALLY", "SKIP", "BR"}},
        // Giving way with a name stored from outside: a text in it takes the general call, and
        // a zero divisor after the store must leave the name as it was for the general call's
        // run (SCORE counted once); the store into a constant is reported.
        CodeCase{"StoresOutsideGivingWay",
                 "DIM A(3) AS FLOAT\nSCORE = 0\nW = 1\nSUB BUMPW()\n  W = W + 1\nEND "
                 "SUB\nCALL BUMPW()\nW = \"a\"\nCALL BUMPW()\nW$ = W\nSUB STEP3(I, BYVAL "
                 "D)\n  SCORE = SCORE + 1\n  A(I) = A(I) + 1\n  A(I + 1) = SCORE / D\nEND "
                 "SUB\nCALL STEP3(0, 2)\nCALL STEP3(1, 0)\nAFTER = SCORE\n",
                 {"BUMPW", "STEP3"},
                 true},
        CodeCase{"StoreIntoAConstant",
                 "CONST C = 5\nSUB SETC()\n  C = C + 1\nEND SUB\nCALL SETC()\nAFTER = 1\n",
                 {},
                 true},
        // A BASIC thread alive: the calls take the general way while it can reach the arrays.
        CodeCase{"BesideAThread",
                 std::string(kEntities) +
                     "SUB IDLE()\n  FOR K = 1 TO 20\n    YIELD\n  NEXT\nEND SUB\nCALL THREAD "
                     "IDLE() AS \"idle\"\nFOR F = 1 TO 12\n  CALL UPDATEALL()\n  YIELD\nNEXT\n" +
                     kSums,
                 {"MOVEONE"}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
