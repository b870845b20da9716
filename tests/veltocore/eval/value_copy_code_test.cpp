// Copies in loop code (`TMP = A(J)`, `A(J) = A(J + 1)`, `A(J + 1) = TMP`): a variable or a cell
// given a plain variable or a cell keeps the value's kind, an Integer an Integer also in a
// FLOAT array, as the walker's assignment copies it. What a copy does not take (a text, an
// array, an index out of range) is the walker's, before the copy has had an effect. Each
// program runs on the tree walker alone and with the compiled code: the globals (with their
// kinds), the errors with their positions and friendly texts must be the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class ValueCopiesAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ValueCopiesAgree, WithTheTreeWalker) {
    expect_case_agrees(GetParam());
}

// A bubble sort of the cells of A(0) to A(N), swapped through TMP.
constexpr const char* kSort =
    "FOR I = 0 TO N - 1\n"
    "  FOR J = 0 TO N - 1 - I\n"
    "    IF A(J) > A(J + 1) THEN\n"
    "      TMP = A(J)\n"
    "      A(J) = A(J + 1)\n"
    "      A(J + 1) = TMP\n"
    "    END IF\n"
    "  NEXT\n"
    "NEXT\n";

std::string sorted(const char* before, const char* after = "") {
    return std::string(before) + kSort + after;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ValueCopiesAgree,
    ::testing::Values(
        // MOD results in a FLOAT array stay Integers through the swaps; what is read back
        // shows their kind (`\`, MOD and `/` of them, and the cells themselves).
        CodeCase{"IntegersInAFloatArray",
                 sorted("DIM A(13) AS FLOAT\nN = 12\nFOR K = 0 TO N\n  A(K) = (K * 7919 + 31) "
                        "MOD 100\nNEXT\n",
                        "LOW = A(0)\nHIGH = A(N)\nHALF = TMP \\ 2\nREST = TMP MOD 3\n"
                        "PART = TMP / 4\n")},
        // Integers and Floats in one array: each cell keeps its kind wherever it goes.
        CodeCase{"IntegersAndFloatsMixed",
                 sorted("DIM A(11) AS FLOAT\nN = 10\nFOR K = 0 TO N\n  IF K MOD 2 = 0 THEN\n"
                        "    A(K) = (K * 37) MOD 11\n  ELSE\n    A(K) = K * 1.25\n  END IF\nNEXT\n",
                        "LOW = A(0)\nHIGH = A(N)\n")},
        // Floats only, the copies made from the first pass on (the array's first cells held
        // Integers when the code was made).
        CodeCase{"FloatsAfterIntegers",
                 sorted("DIM A(9) AS FLOAT\nN = 8\nFOR K = 0 TO N\n  A(K) = K MOD 3\nNEXT\n"
                        "FOR R = 1 TO 2\n",
                        "  FOR K = 0 TO N\n    A(K) = (N - K) * 0.5 + R\n  NEXT\nNEXT\n"
                        "LOW = A(0)\n")},
        // An Integer past 2^53, which a double would round, copied exactly.
        CodeCase{"IntegerPastTheDoubles",
                 "DIM A(5) AS FLOAT\nDIM B(5) AS FLOAT\nBIG = (4503599627370496 \\ 1) * 4 + 1\n"
                 "A(2) = BIG\nA(3) = BIG - 2\nB(0) = 1 MOD 2\nFOR J = 0 TO 3\n  B(J) = A(J)\n  T = "
                 "B(J)\n"
                 "  A(J) = T\nNEXT\nSAME = B(2) - BIG\nBELOW = B(3) - BIG\n"},
        // Typed targets: the walker's store converts nothing, so neither does the copy
        // (Floats into an INTEGER array and an INTEGER variable, Integers into FLOATs).
        CodeCase{"TypedTargets",
                 "DIM A(7) AS FLOAT\nDIM B(7) AS INTEGER\nDIM C(7) AS FLOAT\nDIM T AS INTEGER\n"
                 "DIM F AS FLOAT\nFOR K = 0 TO 6\n  A(K) = K * 0.75\n  C(K) = K MOD 4\nNEXT\n"
                 "FOR J = 0 TO 6\n  B(J) = A(J)\n  T = A(J)\n  F = C(J)\n  A(J) = C(J)\n"
                 "NEXT\nB3 = B(3)\nA3 = A(3)\n"},
        // A text in a number array's cell (the language lets a cell hold any value): the
        // walker copies it, and the copies around it go on.
        CodeCase{"TextInANumberCell",
                 "DIM A(7) AS FLOAT\nDIM B(7) AS FLOAT\nFOR K = 0 TO 6\n  A(K) = K MOD 5\n"
                 "NEXT\nA(3) = \"THREE\"\nFOR J = 0 TO 6\n  B(J) = A(J)\n  T = A(J)\nNEXT\n"
                 "B3$ = B(3)\nLAST = T\n"},
        // A target holding a text or an array before the copy: the walker's store.
        CodeCase{"TargetsOfOtherKinds",
                 "DIM A(5) AS FLOAT\nFOR K = 0 TO 4\n  A(K) = K MOD 3\nNEXT\nT = \"TEXT\"\n"
                 "DIM W(3) AS FLOAT\nFOR J = 0 TO 4\n  T = A(J)\n  IF J = 2 THEN W = A(J)\nNEXT\n"
                 "W2 = W\n"},
        // Copies in a WHILE body, a DO body and a FOR EACH body (passes of their own kinds).
        CodeCase{"OtherLoops",
                 "DIM A(9) AS FLOAT\nDIM B(9) AS FLOAT\nFOR K = 0 TO 8\n  A(K) = K MOD 4\n"
                 "NEXT\nJ = 0\nWHILE J < 8\n  B(J) = A(J + 1)\n  J = J + 1\nWEND\nJ = 0\nDO\n"
                 "  T = B(J)\n  A(J) = T\n  J = J + 1\nLOOP UNTIL J = 8\nFOR EACH X IN A\n"
                 "  LAST = A(2)\n  B(3) = LAST\nNEXT\nB7 = B(7)\n"},
        // A read past the end gives what the walker's read gives there (no error); a store
        // past the end is the walker's error, on the copy's line, with the cells stored so
        // far and nothing of the failing copy.
        CodeCase{"ReadPastTheEnd",
                 "DIM A(5) AS FLOAT\nDIM B(10) AS FLOAT\nFOR K = 0 TO 4\n  A(K) = K MOD 3\nNEXT\n"
                 "FOR J = 0 TO 9\n  B(J) = A(J)\nNEXT\nAFTER = 1\n"},
        CodeCase{"StorePastTheEnd",
                 "DIM A(10) AS FLOAT\nDIM B(5) AS FLOAT\nFOR K = 0 TO 9\n  A(K) = K MOD 3\nNEXT\n"
                 "FOR J = 0 TO 9\n  T = A(J)\n  B(J) = T\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        // A SUB's loop copying into its BYREF parameter (and a local), given a global.
        CodeCase{"IntoAByRefParameter",
                 "DIM A(7) AS FLOAT\nFOR K = 0 TO 6\n  A(K) = (K * 5) MOD 7\nNEXT\n"
                 "SUB BIGGEST(BYREF M)\n  FOR I = 0 TO 6\n    IF A(I) > M THEN\n"
                 "      M = A(I)\n      AT = I\n    END IF\n  NEXT\n  WHERE = AT\nEND SUB\n"
                 "X = 0\nCALL BIGGEST(X)\nKIND = X \\ 1\n"},
        // A swap sort inside a SUB, the array a global and TMP the SUB's own local.
        CodeCase{"SortInASub",
                 std::string("DIM A(10) AS FLOAT\nN = 9\nFOR K = 0 TO N\n  A(K) = (K * 13) MOD "
                             "10\nNEXT\nSUB SORT()\n") +
                     kSort + "END SUB\nCALL SORT()\nLOW = A(0)\nHIGH = A(N)\n"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
