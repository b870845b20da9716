// A CALL of a SUB with BYREF parameters, none of them given a plain variable, runs without the
// alias machinery. Each program's statements run in a SUB, DRIVE, called once with a literal
// (no alias active: the CALLs inside take the short way) and once with a variable (its alias
// active: every CALL inside takes the general way), each on the tree walker and with the
// compiled code. All four runs must leave the same globals and errors, and the globals named.

#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

struct UnaliasedCase {
    std::string name;
    std::string definitions;            // routines and globals, before DRIVE
    std::string body;                   // DRIVE's statements
    std::vector<std::string> expected;  // globals the runs leave, as Outcome lists them
    bool errors = false;
};

std::ostream& operator<<(std::ostream& out, const UnaliasedCase& c) {
    return out << c.name;
}

std::string program_of(const UnaliasedCase& c, bool aliased) {
    return c.definitions + "SUB DRIVE(HANDLE)\n" + c.body + "END SUB\nH = 0\nCALL DRIVE(" +
           (aliased ? "H" : "0") + ")\n";
}

class UnaliasedCall : public ::testing::TestWithParam<UnaliasedCase> {};

TEST_P(UnaliasedCall, AgreesWithTheAliasedCall) {
    const UnaliasedCase& c = GetParam();
    const auto general = parse_program(program_of(c, true));
    const auto general_coded = parse_program(program_of(c, true));
    const auto shortcut = parse_program(program_of(c, false));
    const auto shortcut_coded = parse_program(program_of(c, false));
    const Outcome reference = run_with(*general, false, true);
    for (const Outcome& outcome :
         {run_with(*general_coded, true, true), run_with(*shortcut, false, true),
          run_with(*shortcut_coded, true, true)}) {
        EXPECT_EQ(outcome.variables, reference.variables);
        EXPECT_EQ(without_depths(outcome.errors), without_depths(reference.errors));
        EXPECT_EQ(without_depths(outcome.friendly), without_depths(reference.friendly));
    }
    EXPECT_EQ(!reference.errors.empty(), c.errors)
        << (reference.errors.empty() ? "" : reference.errors[0]);
    for (const std::string& global : c.expected)
        EXPECT_NE(std::find(reference.variables.begin(), reference.variables.end(), global),
                  reference.variables.end())
            << global << " among " << ::testing::PrintToString(reference.variables);
}

const std::string kCountdown =
    "SUB COUNTDOWN(N)\n  C = N\nAGAIN:\n  C = C - 1\n  T = T + C\n  IF C > 0 THEN\n"
    "    GOTO AGAIN\n  END IF\nEND SUB\nT = 0\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, UnaliasedCall,
    ::testing::Values(
        // A parameter given a literal or an expression is the callee's own; one given a plain
        // variable still writes it back.
        UnaliasedCase{"OnlyAPlainVariableIsWrittenBack",
                      "SUB BUMP(N)\n  N = N + 1\n  N = N * 2\n  R = N\nEND SUB\nX = 1\nR = 0\n"
                      "S = 0\n",
                      "  CALL BUMP(X + 0)\n  S = S + R\n  CALL BUMP(5)\n  S = S + R\n"
                      "  CALL BUMP(X)\n",
                      {"X = FLOAT 4", "S = FLOAT 16", "R = FLOAT 4"}},
        UnaliasedCase{"OneVariableAmongLiterals",
                      "SUB PAIR(A, B)\n  A = A + 10\n  B = B + 20\n  LAST = A + B\nEND SUB\nP = 1\n"
                      "Q = 2\nLAST = 0\n",
                      "  CALL PAIR(P, 5)\n  CALL PAIR(3, Q)\n",
                      {"P = FLOAT 11", "Q = FLOAT 22", "LAST = FLOAT 35"}},
        UnaliasedCase{"ByValueParameterGivenAVariable",
                      "SUB MIX(BYVAL A, B)\n  A = A + 1\n  B = B + A\n  R = A + B\nEND SUB\n"
                      "X = 1\nR = 0\n",
                      "  CALL MIX(X, 10)\n",
                      {"X = FLOAT 1", "R = FLOAT 14"}},
        // The callee's new name is its own local, gone when it returns; a caller's local of
        // the name is the one it writes.
        UnaliasedCase{"DynamicScopingOfTheCalleesNames",
                      kCountdown + "FIRST = -1\nSECOND = -1\n",
                      "  CALL COUNTDOWN(2)\n  FIRST = C\n  C = 100\n  CALL COUNTDOWN(4)\n"
                      "  SECOND = C + 1\n",
                      {"T = FLOAT 7", "FIRST = INTEGER 0", "SECOND = FLOAT 1"}},
        // A BYREF variable inside the shortcut's callee is aliased and written back.
        UnaliasedCase{"AliasInsideTheCallee",
                      "SUB DOUBLE(P)\n  P = P * 2\nEND SUB\nSUB OUTER(N)\n  Q = N\n"
                      "  CALL DOUBLE(Q)\n  CALL DOUBLE(Q)\n  R = Q\nEND SUB\nR = 0\n",
                      "  CALL OUTER(3)\n",
                      {"R = FLOAT 12"}},
        UnaliasedCase{"Recursion",
                      "SUB DOWN(N)\n  IF N > 0 THEN\n    DEPTH = DEPTH + 1\n"
                      "    CALL DOWN(N - 1)\n  END IF\nEND SUB\nDEPTH = 0\n",
                      "  CALL DOWN(40)\n",
                      {"DEPTH = FLOAT 40"}},
        // EXIT SUB and RETURN end the call; nothing of the RETURN is left for the next one.
        UnaliasedCase{"ExitSubAndReturn",
                      "SUB EARLY(N)\n  R = N\n  IF N > 2 THEN EXIT SUB\n  R = N * 10\nEND SUB\n"
                      "SUB BACK(N)\n  R2 = N\n  RETURN\n  R2 = 0\nEND SUB\n"
                      "FUNCTION F(N)\n  F = N + 1\nEND FUNCTION\nR = 0\nS = 0\nR2 = 0\nV = 0\n",
                      "  CALL EARLY(1)\n  S = R\n  CALL EARLY(5)\n  CALL BACK(7)\n  V = F(1)\n",
                      {"S = FLOAT 10", "R = FLOAT 5", "R2 = FLOAT 7", "V = FLOAT 2"}},
        UnaliasedCase{"ErrorInTheCalleeAtItsStatement",
                      kCountdown + "SUB BAD(N)\n  X = N\n  X = X + N\n  Y = X / 0\n"
                                   "  Z = 1\nEND SUB\n",
                      "  CALL COUNTDOWN(3)\n  CALL BAD(2)\n  T = 99\n",
                      {},
                      true},
        UnaliasedCase{
            "WrongArgumentCount", "SUB ONE(N)\n  N = 1\nEND SUB\n", "  CALL ONE(1, 2)\n", {}, true},
        UnaliasedCase{"CallDepthLimit",
                      "SUB FOREVER(N)\n  CALL FOREVER(N + 1)\nEND SUB\n",
                      "  CALL FOREVER(1)\n",
                      {},
                      true}),
    [](const ::testing::TestParamInfo<UnaliasedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
