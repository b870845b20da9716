// Routines whose IF blocks have ELSEIF clauses, and routines of SELECT CASE over number CASE
// values, run from frame code. Each program runs once on the tree walker alone and once with
// the code; the variables and the errors (with their positions and texts) must be the same, and
// the routines named must have had the code.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

Outcome run_framed(const std::string& source, bool code, const std::vector<std::string>& routines) {
    return run_with(*parse_program(source), code, false, routines, &Callable::frame_code);
}

class BranchesOnFrames : public ::testing::TestWithParam<CodeCase> {};

TEST_P(BranchesOnFrames, AgreeWithTheTreeWalker) {
    const CodeCase& c = GetParam();
    const Outcome reference = run_framed(c.program, false, c.compiled);
    const Outcome framed = run_framed(c.program, true, c.compiled);
    expect_agrees(framed, reference, c.errors, c.compiled);
}

// GRADE's chain called with Floats, Integers (K MOD 8), a text and from a loop.
constexpr const char* kGrade =
    "FUNCTION GRADE(K)\n"
    "  IF K < 2 THEN\n"
    "    RETURN 1\n"
    "  ELSEIF K < 4 THEN\n"
    "    RETURN 2\n"
    "  ELSEIF K < 6 THEN\n"
    "    RETURN 3\n"
    "  ELSE\n"
    "    RETURN 4\n"
    "  END IF\n"
    "END FUNCTION\n";

// SCORE's SELECT of values, a list, a range, IS tests, a negated literal and CASE ELSE, its
// result assigned by name.
constexpr const char* kScore =
    "FUNCTION SCORE(K)\n"
    "  SELECT CASE K\n"
    "    CASE 0\n"
    "      SCORE = 10\n"
    "    CASE 1, 2\n"
    "      SCORE = 20\n"
    "    CASE 3 TO 5, -1\n"
    "      SCORE = 30\n"
    "    CASE IS >= 100, IS < -50\n"
    "      SCORE = 40\n"
    "    CASE IS <> 7\n"
    "      SCORE = 50\n"
    "    CASE ELSE\n"
    "      SCORE = 1\n"
    "  END SELECT\n"
    "END FUNCTION\n";

std::string with(const char* routine, const std::string& rest) {
    return routine + rest;
}

// SCORE again as SCOREI, whose CASE ELSE gives the selector back: an Integer parameter is then
// taken as it is, over numbers.
std::string score_integers() {
    std::string routine = kScore;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"SCORE", "SCOREI"}, {"SCOREI = 1\n", "SCOREI = K\n"}})
        for (std::size_t at = routine.find(from); at != std::string::npos;
             at = routine.find(from, at + to.size()))
            routine.replace(at, from.size(), to);
    return routine;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BranchesOnFrames,
    ::testing::Values(
        CodeCase{"ElseIfChain",
                 with(kGrade,
                      "A = GRADE(1) * 1000 + GRADE(3) * 100 + GRADE(5.5) * 10 + GRADE(9)\n"
                      "K = 13 MOD 8\nB = GRADE(K)\nT = 0\nFOR I = 1 TO 20\n  T = T * 2 + "
                      "GRADE(I MOD 8)\nNEXT\nC = GRADE(\"3\")\n"),
                 {"GRADE"}},
        CodeCase{
            "SelectOfNumberCases",
            with(kScore,
                 "T = 0\nFOR I = -60 TO 110 STEP 0.5\n  T = T + SCORE(I)\nNEXT\nK = 17 "
                 "MOD 10\nA = SCORE(K) + SCORE(0.00000000000000001) * 1000 + SCORE(2.0001) * "
                 "100000\n" +
                     score_integers() +
                     "U = 0\nFOR I = -60 TO 110\n  U = U + SCOREI(I MOD 1000) * (I + 100)\nNEXT\n"),
            {"SCORE", "SCOREI"}},
        // A selector that is no number equals no CASE value; ranges and IS take its double.
        CodeCase{"TextSelectorAgainstNumberCases",
                 with(kScore, "A$ = \"x\"\nA = SCORE(\"0\")\nB = SCORE(\"4\")\nC = SCORE(A$)\n"),
                 {"SCORE"}},
        // Text CASE values are the tree walker's; the routine still gives what it should.
        CodeCase{"TextCases",
                 "FUNCTION KIND(S$)\n  SELECT CASE S$\n    CASE \"a\", \"b\"\n      RETURN 1\n"
                 "    CASE \"c\" TO \"f\"\n      RETURN 2\n    CASE ELSE\n      RETURN 3\n"
                 "  END SELECT\nEND FUNCTION\nA = KIND(\"b\") * 100 + KIND(\"d\") * 10 + "
                 "KIND(\"z\")\n",
                 {}},
        // ELSEIF conditions run in order and only as far as needed; a selector that calls
        // runs once.
        CodeCase{"ConditionsRunOnce",
                 "ID = 0\nFUNCTION NEXTID()\n  ID = ID + 1\n  RETURN ID\nEND FUNCTION\n"
                 "FUNCTION F(N)\n  IF N = NEXTID() THEN\n    RETURN 1\n  ELSEIF N = NEXTID() "
                 "THEN\n    RETURN 2\n  ELSEIF N > 0 THEN\n    RETURN 3\n  END IF\n  RETURN "
                 "0\nEND FUNCTION\nFUNCTION G()\n  SELECT CASE NEXTID() * 2\n    CASE 2 TO 9\n"
                 "      RETURN 5\n    CASE IS > 9\n      RETURN 6\n  END SELECT\nEND FUNCTION\n"
                 "A = F(1)\nB = F(3)\nC = F(9)\nD = F(-4)\nE = G() + G() * 10\nLAST = ID\n",
                 {"F", "G"}},
        // Nested branches: an IF in a CASE, a SELECT in an ELSEIF, results by name and by
        // RETURN; branches that assign nothing give the implicit result.
        CodeCase{"NestedBranches",
                 "FUNCTION F(A, B)\n  IF A < 0 THEN\n    F = -1\n  ELSEIF A < 10 THEN\n"
                 "    SELECT CASE B\n      CASE 1\n        IF A > 5 THEN\n          F = 100\n"
                 "        ELSE\n          F = 200\n        END IF\n      CASE 2, 3\n"
                 "        RETURN A * B\n      CASE 4\n    END SELECT\n  ELSEIF A = 50 THEN\n"
                 "  ELSE\n    F = A + B\n  END IF\nEND FUNCTION\nR = F(-3, 0) + "
                 "F(7, 1) * 10 + F(2, 1) * 100\nS = F(4, 3) + F(4, 4) + F(50, 1) + F(20, 5) + "
                 "F(3, 9)\n",
                 {"F"}},
        // An Integer parameter that is only compared runs over doubles while that is exact;
        // one the routine gives back stays an Integer.
        CodeCase{"IntegerParameters",
                 "FUNCTION SAME(A, B)\n  IF A = B THEN\n    RETURN 1\n  ELSEIF A < B THEN\n"
                 "    RETURN 2\n  END IF\n  RETURN 3\nEND FUNCTION\nFUNCTION BACK(K)\n  IF K < 0 "
                 "THEN\n    RETURN 0\n  ELSEIF K < 5 THEN\n    RETURN K\n  END IF\n  RETURN K * "
                 "2\nEND FUNCTION\nBIG = 18014398509481984 \\ 2\nUP = BIG + (3 \\ 2)\nA = "
                 "SAME(BIG, UP) * 100 + SAME(UP, BIG) * 10 + SAME(UP, UP)\nB = SAME(3 \\ 1, 3)\n"
                 "C = BACK(7 MOD 4)\nD = BACK(9 MOD 10)\nE = BACK(2.5)\n",
                 {"SAME", "BACK"}},
        // A name the body does not declare is the caller's local, or else the global.
        CodeCase{"DynamicScoping",
                 "LIMIT = 10\nFUNCTION CAP(N)\n  IF N > LIMIT THEN\n    RETURN LIMIT\n  ELSEIF "
                 "N < -LIMIT THEN\n    RETURN -LIMIT\n  END IF\n  RETURN N\nEND FUNCTION\n"
                 "SUB INNER()\n  LIMIT = 3\n  R1 = CAP(5)\nEND SUB\nCALL INNER()\nR2 = CAP(5) + "
                 "CAP(-40) * 100\n",
                 {"CAP"}},
        // Recursions through ELSEIF and SELECT, and one that runs past the statement budget.
        CodeCase{"Recursions",
                 "FUNCTION FIB(N)\n  SELECT CASE N\n    CASE IS < 2\n      FIB = N\n"
                 "    CASE ELSE\n      FIB = FIB(N - 1) + FIB(N - 2)\n  END SELECT\nEND "
                 "FUNCTION\nFUNCTION STEPS(N)\n  IF N <= 0 THEN\n    RETURN 0\n  ELSEIF N MOD 2 "
                 "= 0 THEN\n    RETURN STEPS(N \\ 2) + 1\n  ELSE\n    RETURN STEPS(N - 1) + 1\n"
                 "  END IF\nEND FUNCTION\nA = FIB(15)\nB = STEPS(1000)\nC = FIB(2.5)\n",
                 {"FIB", "STEPS"}},
        CodeCase{"StatementBudget",
                 "FUNCTION FIB(N)\n  IF N < 1 THEN\n    RETURN 0\n  ELSEIF N < 2 THEN\n"
                 "    RETURN 1\n  END IF\n  SELECT CASE N\n    CASE ELSE\n      RETURN FIB(N - "
                 "1) + FIB(N - 2)\n  END SELECT\nEND FUNCTION\nR = FIB(26)\nAFTER = 1\n",
                 {"FIB"},
                 true},
        // Errors in an ELSEIF condition and in a CASE's statement, at their statements.
        CodeCase{"ErrorInAnElseIfCondition",
                 "FUNCTION F(N)\n  IF N > 5 THEN\n    RETURN 1\n  ELSEIF 10 / N > 1 THEN\n"
                 "    RETURN 2\n  END IF\n  RETURN 3\nEND FUNCTION\nA = F(7) + F(2)\nB = F(0)\n"
                 "AFTER = 1\n",
                 {"F"},
                 true},
        CodeCase{"ErrorInTheSelector",
                 "FUNCTION F(N)\n  SELECT CASE 10 / N\n    CASE IS > 4\n      RETURN 1\n"
                 "    CASE ELSE\n      RETURN 2\n  END SELECT\nEND FUNCTION\nA = F(1) + F(5)\n"
                 "B = F(0)\nAFTER = 1\n",
                 {"F"},
                 true},
        CodeCase{"ErrorInACase",
                 "FUNCTION F(N)\n  SELECT CASE N\n    CASE 1\n      RETURN 1\n    CASE 2\n"
                 "      RETURN N / (N - 2)\n  END SELECT\n  RETURN 0\nEND FUNCTION\nA = F(1) + "
                 "F(3)\nB = F(2)\nAFTER = 1\n",
                 {"F"},
                 true},
        // A SUB's BYREF parameter read by name in an ELSEIF test reads the caller's variable.
        CodeCase{"ByrefAliasReadByName",
                 "FUNCTION NEAR(K)\n  IF K > X THEN\n    RETURN 1\n  ELSEIF K = X THEN\n"
                 "    RETURN 2\n  END IF\n  RETURN 3\nEND FUNCTION\nSUB GROW(BYREF X)\n  X = "
                 "X * 10 + NEAR(4) * 100 + NEAR(X)\nEND SUB\nX = 0\nV = 4\nCALL GROW(V)\nA = "
                 "NEAR(1)\n",
                 {"NEAR"}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
