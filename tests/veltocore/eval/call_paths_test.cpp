// A routine call takes a short path when nothing needs aliasing or a namespace switch, and the
// full one otherwise (inside a SUB whose BYREF parameter is aliased every nested call takes it).
// Both must give the same results, leave the same state behind, and stay safe on other threads.
#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

struct CallCase {
    std::string label;
    std::string definitions;  // routines and globals, run first
    std::string expression;   // its display text is the case's result
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const CallCase& c) {
    return out << c.label;
}

// Whether the expression is evaluated directly or inside a call with an active BYREF alias.
enum class Path { Short, Full };

class CallPaths : public SourceTest, public ::testing::WithParamInterface<CallCase> {
  protected:
    std::string evaluated(Path path) {
        const CallCase& c = GetParam();
        std::string source = c.definitions + "R$ = \"\"\n";
        if (path == Path::Short) {
            source += "R$ = STR$(" + c.expression + ")\n";
        } else {
            source += "SUB ALIASED(HANDLE)\n  R$ = STR$(" + c.expression +
                      ")\nEND SUB\nH = 0\nCALL ALIASED(H)\n";
        }
        run(source);
        return global("R$");
    }

    void expect_clean_state() {
        EXPECT_TRUE(messages().empty()) << messages().front();
        EXPECT_EQ(in().registry().scope_depth(), 1u);
        EXPECT_EQ(in().call_depth(), 0u);
        EXPECT_TRUE(in().call_stack().empty());
        EXPECT_FALSE(in().return_requested());
    }
};

TEST_P(CallPaths, ShortPathGivesTheResultOfTheFullOne) {
    EXPECT_EQ(evaluated(Path::Short), GetParam().expected);
    expect_clean_state();
}

TEST_P(CallPaths, FullPathGivesTheExpectedResult) {
    EXPECT_EQ(evaluated(Path::Full), GetParam().expected);
    expect_clean_state();
}

const std::string kFib =
    "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\nEND FUNCTION\n";

INSTANTIATE_TEST_SUITE_P(
    Calls, CallPaths,
    ::testing::Values(
        CallCase{"ParameterHidesAGlobalOfItsName",
                 "N = 5\nFUNCTION TWICE(N)\n  RETURN N * 2\nEND FUNCTION\n", "TWICE(4) + N", "13"},
        CallCase{"LaterArgumentReadsTheCallersVariable",
                 "A = 100\nFUNCTION SECOND(A, B)\n  RETURN B\nEND FUNCTION\n", "SECOND(1, A)",
                 "100"},
        CallCase{"RepeatedParameterNameKeepsTheLastArgument",
                 "FUNCTION SAME(P, P)\n  RETURN P\nEND FUNCTION\n", "SAME(1, 2)", "2"},
        CallCase{"ResultAssignedToTheRoutinesName",
                 "FUNCTION SETS(N)\n  SETS = N + 1\nEND FUNCTION\n", "SETS(2)", "3"},
        CallCase{"ExitFunctionKeepsTheAssignedResult",
                 "FUNCTION EARLY(N)\n  EARLY = N\n  EXIT FUNCTION\n  EARLY = 0\nEND FUNCTION\n",
                 "EARLY(7)", "7"},
        CallCase{"ReturnValueWinsOverTheAssignedName",
                 "FUNCTION BOTH()\n  BOTH = 9\n  RETURN 5\nEND FUNCTION\n", "BOTH()", "5"},
        CallCase{"SubInAnExpressionYieldsZero", "SUB QUIET(BYVAL X)\n  Y = X\nEND SUB\n",
                 "QUIET(3)", "0"},
        CallCase{"TextArgumentsAndResults",
                 "FUNCTION GREET$(W$)\n  RETURN \"hi \" + W$\nEND FUNCTION\n",
                 "LEN(GREET$(\"you\")) + LEN(GREET$(GREET$(\"x\")))", "13"},
        CallCase{"CalleeSeesTheCallersParameters",
                 "FUNCTION PEEK()\n  RETURN SECRET\nEND FUNCTION\n"
                 "FUNCTION HOLDS(SECRET)\n  RETURN PEEK()\nEND FUNCTION\nSECRET = 1\n",
                 "HOLDS(9) * 10 + SECRET", "91"},
        CallCase{"ArgumentsKeepTheirOrder",
                 "FUNCTION DIGITS(A, B, C)\n  RETURN A * 100 + B * 10 + C\nEND FUNCTION\n"
                 "FUNCTION PAIR(A, B)\n  RETURN A * 10 + B\nEND FUNCTION\n",
                 "DIGITS(1, 2, 3) * 100 + PAIR(4, 5)", "12345"},
        // A call on the left of an operator runs before the right operand is evaluated.
        CallCase{"LeftCallRunsBeforeTheRightOperand",
                 "C = 0\nFUNCTION NEXTC()\n  C = C + 1\n  RETURN C\nEND FUNCTION\n",
                 "NEXTC() - NEXTC() * 10", "-19"},
        CallCase{"TextResultOnTheLeftOfAnOperator",
                 "FUNCTION GREET$(W$)\n  RETURN \"hi \" + W$\nEND FUNCTION\n",
                 "LEN(GREET$(\"a\") + \"!\") * 10 + LEN(GREET$(\"b\") + GREET$(\"c\"))", "58"},
        CallCase{"RecursionRestoresEachParameter", kFib + "N = -1\n", "FIB(15) * 10 + N", "6099"},
        CallCase{"ReturnInsideALoopEndsTheCallOnly",
                 "FUNCTION FIRSTOVER(LIMIT)\n  FOR I = 1 TO 100\n    IF I * I > LIMIT THEN "
                 "RETURN I\n  NEXT\nEND FUNCTION\n",
                 "FIRSTOVER(10) * 100 + FIRSTOVER(FIRSTOVER(30) * 5)", "406"}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return info.param.label; });

class CallThreads : public SourceTest {};

TEST_F(CallThreads, RoutinesRecurseOnAProcedureThread) {
    run(kFib +
        "R = 0\nSUB WORKER\n  R = FIB(12)\nEND SUB\nCALL THREAD WORKER() AS \"w\"\n"
        "WAITED = 0\nWHILE R = 0 AND WAITED < 1000\n  DELAY 2\n  WAITED = WAITED + 1\nWEND\n");
    EXPECT_EQ(global("R"), "144");
    EXPECT_TRUE(messages().empty());
}

TEST_F(CallThreads, RunawayRecursionOnAProcedureThreadIsAnError) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer records the stack of every access and stops (a failed check of its own)
    // past 65,536 frames, long before this recursion reaches its limit.
    GTEST_SKIP() << "ThreadSanitizer cannot follow recursion this deep";
#endif
    run("SUB DOWN(BYVAL N)\n  CALL DOWN(N + 1)\nEND SUB\nSUB WORKER\n  CALL DOWN(0)\nEND SUB\n"
        "CALL THREAD WORKER() AS \"w\"\nDELAY 2000\n");
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages()[0].find("Too many nested routine calls"), std::string::npos)
        << messages()[0];
}

}  // namespace
}  // namespace velto::core::test
