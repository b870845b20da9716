// A call evaluates every argument in the caller's scope, left to right, before the callee's
// scope exists: an argument that names one of the callee's parameters reads the caller's
// variable, as the classic recursive programs need. BYREF aliases still name the caller's
// variables.
#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

struct BindingCase {
    std::string label;
    std::string program;
    std::string variable;  // its display text afterwards is the result
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const BindingCase& c) {
    return out << c.label;
}

class ArgumentBinding : public SourceTest, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(ArgumentBinding, ArgumentsAreReadInTheCallersScope) {
    run(GetParam().program);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(global(GetParam().variable), GetParam().expected);
    EXPECT_EQ(in().registry().scope_depth(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ArgumentBinding,
    ::testing::Values(
        // GCD(B, A MOD B) must take A MOD B from the caller's A and B.
        BindingCase{"EuclidsAlgorithm",
                    "FUNCTION GCD(A, B)\n"
                    "  IF B = 0 THEN RETURN A\n"
                    "  RETURN GCD(B, A MOD B)\n"
                    "END FUNCTION\n"
                    "R = GCD(1071, 462) * 1000 + GCD(17, 5)\n",
                    "R", "21001"},
        // The pegs are passed in a new order on every level.
        BindingCase{"TowersOfHanoiWithSwappedPegs",
                    "M$ = \"\"\n"
                    "SUB HANOI(N, A$, B$, C$)\n"
                    "  IF N = 0 THEN EXIT SUB\n"
                    "  CALL HANOI(N - 1, A$, C$, B$)\n"
                    "  M$ = M$ + A$ + C$ + \" \"\n"
                    "  CALL HANOI(N - 1, B$, A$, C$)\n"
                    "END SUB\n"
                    "CALL HANOI(3, \"L\", \"M\", \"R\")\n",
                    "M$", "LR LM RM LR ML MR LR "},
        BindingCase{"ArgumentsNamingTheCalleesParametersInAnotherOrder",
                    "FUNCTION PAIR$(X, Y)\n"
                    "  PAIR$ = STR$(X) + \",\" + STR$(Y)\n"
                    "END FUNCTION\n"
                    "X = 1\nY = 2\n"
                    "R$ = PAIR$(Y, X) + \" \" + PAIR$(X + Y, X)\n",
                    "R$", "2,1 3,1"},
        // A BYREF parameter still aliases the caller's variable, and the BYVAL argument after
        // it reads the caller's S, not the parameter S. The caller is a routine, so its
        // variables are locals that no global of the same name takes the writes of.
        BindingCase{"ByrefParameterBesideAnArgumentNamingIt",
                    "SUB ADDTO(S, BYVAL N)\n"
                    "  S = S + N\n"
                    "END SUB\n"
                    "SUB MAIN()\n"
                    "  S = 5\n"
                    "  SUM = 10\n"
                    "  CALL ADDTO(SUM, S)\n"
                    "  R = SUM * 100 + S\n"
                    "END SUB\n"
                    "R = 0\n"
                    "CALL MAIN()\n",
                    "R", "1505"},
        // A later argument that calls a routine sees no trace of the call being made.
        BindingCase{"NestedCallInALaterArgument",
                    "FUNCTION DEPTH()\n"
                    "  RETURN N\n"
                    "END FUNCTION\n"
                    "FUNCTION BOTH(N, M)\n"
                    "  RETURN N * 10 + M\n"
                    "END FUNCTION\n"
                    "N = 7\n"
                    "R = BOTH(1, DEPTH())\n",
                    "R", "17"}),
    [](const ::testing::TestParamInfo<BindingCase>& info) { return info.param.label; });

}  // namespace
}  // namespace velto::core::test
