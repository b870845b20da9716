// Cells of one-dimensional arrays read and written by loop code: two arrays at hand in one pass
// (one added into the other, as a game's frame update does), and the kinds of the cells when
// Integers and Floats meet. Each program runs on the tree walker alone and with the compiled
// code: the globals (with their kinds), the errors with their positions and friendly texts
// must be the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class CellsAtHandAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CellsAtHandAgree, WithTheTreeWalker) {
    expect_case_agrees(GetParam());
}

// The frame update: velocities (Integers, MOD results) added to positions, which wrap.
constexpr const char* kUpdate =
    "    X(I) = X(I) + V(I)\n"
    "    IF X(I) > 10 THEN X(I) = 0\n";

// Two Integers past 2^53 and below, which doubles cannot add exactly.
constexpr const char* kHuge = "B = (4503599627370496 \\ 1) * (2 MOD 3) + (1 MOD 2)\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, CellsAtHandAgree,
    ::testing::Values(
        // In a SUB called each frame: its loop variable its own local, the arrays globals.
        CodeCase{"FrameUpdateInASub",
                 std::string("DIM X(12) AS FLOAT\nDIM V(12) AS FLOAT\nFOR I = 1 TO 10\n"
                             "  V(I) = I MOD 4\nNEXT\nSUB UPDATE()\n  FOR I = 1 TO 10\n") +
                     kUpdate +
                     "  NEXT\nEND SUB\nFOR F = 1 TO 7\n  CALL UPDATE()\nNEXT\nX3 = X(3)\n"
                     "X9 = X(9)\nV3 = V(3)\n"},
        // The positions Integers too (an Integer array): Integer sums, kept as Integers.
        CodeCase{"BothIntegers",
                 std::string("DIM X(12) AS INTEGER\nDIM V(12) AS FLOAT\nFOR I = 1 TO 10\n"
                             "  V(I) = I MOD 4\nNEXT\nFOR F = 1 TO 7\n  FOR I = 1 TO 10\n") +
                     kUpdate + "  NEXT\nNEXT\nX3 = X(3)\nX9 = X(9)\n"},
        // Float velocities added to Integer positions, the other way round.
        CodeCase{"FloatsIntoIntegers",
                 "DIM X(6) AS INTEGER\nDIM V(6) AS FLOAT\nFOR I = 1 TO 5\n  V(I) = I * 0.5\n"
                 "NEXT\nFOR F = 1 TO 3\n  FOR I = 1 TO 5\n    X(I) = X(I) + V(I)\n"
                 "    V(I) = V(I) + X(I)\n  NEXT\nNEXT\nX2 = X(2)\nV2 = V(2)\n"},
        // Integers past 2^53 on either side of the sum, beside Floats and beside each other.
        CodeCase{"IntegersPastTheDoubles",
                 std::string("DIM X(4) AS INTEGER\nDIM V(4) AS FLOAT\n") + kHuge +
                     "X(1) = B\nV(2) = B\nX(2) = 0.5\nV(1) = 1 MOD 2\nX(3) = B\nV(3) = B\n"
                     "FOR I = 1 TO 3\n  X(I) = X(I) + V(I)\nNEXT\nX1 = X(1)\nX2 = X(2)\n"
                     "X3 = X(3)\nT = 0\nFOR I = 1 TO 3\n  T = T + V(I)\nNEXT\n"},
        // A variable's accumulator: the sum a Float, the addends Integers.
        CodeCase{"AccumulatorOfIntegers",
                 "DIM V(6) AS FLOAT\nFOR I = 0 TO 5\n  V(I) = I MOD 4\nNEXT\nT = 0\nK = 3 MOD 5\n"
                 "FOR I = 0 TO 5\n  T = T + V(I)\n  K = K + V(I)\nNEXT\n"},
        // Three arrays in one pass, and one array under two names.
        CodeCase{"ThreeArrays",
                 "DIM A(6) AS FLOAT\nDIM B(6) AS FLOAT\nDIM C(6) AS FLOAT\nFOR I = 0 TO 5\n"
                 "  B(I) = I * 1.5\n  C(I) = I MOD 3\nNEXT\nFOR R = 1 TO 3\n  FOR I = 1 TO 5\n"
                 "    A(I) = B(I) + C(I) + A(I - 1)\n    C(I) = A(I) - B(I - 1)\n  NEXT\nNEXT\n"
                 "A5 = A(5)\nC5 = C(5)\n"},
        CodeCase{"OneArrayUnderTwoNames",
                 "DIM A(6) AS FLOAT\nFOR I = 0 TO 5\n  A(I) = I + 0.5\nNEXT\nW = A\n"
                 "FOR I = 1 TO 5\n  A(I) = A(I) + W(I - 1)\n  W(I) = W(I) * 2\nNEXT\nA5 = A(5)\n"
                 "W5 = W(5)\n"},
        // The array a variable held replaced by a number within a pass: the next read of it
        // is reported where the walker reports it.
        CodeCase{"ArrayLetGoWithinAPass",
                 "DIM X(6) AS FLOAT\nDIM V(6) AS FLOAT\nFOR I = 1 TO 5\n  X(I) = X(I) + V(I)\n"
                 "  IF I = 3 THEN V = 2\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        // A write out of range after passes that read both arrays.
        CodeCase{"WrittenPastTheEnd",
                 "DIM X(4) AS FLOAT\nDIM V(8) AS FLOAT\nFOR I = 1 TO 7\n  V(I) = I MOD 3\n"
                 "  X(I) = X(I - 1) + V(I)\nNEXT\nAFTER = 1\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
