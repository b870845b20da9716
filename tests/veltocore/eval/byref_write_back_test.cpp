// BYREF parameters given a plain variable: one the routine's body assigns is aliased to the
// caller's variable (the assignment is seen there at once), any other is only written back
// when the call ends. Each program runs on the tree walker alone and with the compiled code;
// both runs must agree and leave the globals named. The cases pin what skipping the alias of a
// parameter the body does not assign could get wrong: a write by a routine called from the
// body, a write to the caller's variable by its own name, the same variable given twice,
// assignments nested in loops and IFs, cells, deeper BYREF calls, recursion and errors.

#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

struct WriteBackCase {
    std::string name;
    std::string program;
    std::vector<std::pair<std::string, std::string>> expected;  // global, its display
    bool errors = false;
};

std::ostream& operator<<(std::ostream& out, const WriteBackCase& c) {
    return out << c.name;
}

// The display of a global as Outcome lists it ("X = Integer 7" gives "7").
std::string display_of(const Outcome& outcome, const std::string& name) {
    const std::string prefix = name + " = ";
    for (const std::string& entry : outcome.variables)
        if (entry.rfind(prefix, 0) == 0) return entry.substr(entry.find(' ', prefix.size()) + 1);
    return "(none)";
}

class ByrefWriteBack : public ::testing::TestWithParam<WriteBackCase> {};

TEST_P(ByrefWriteBack, LeavesTheCallersVariables) {
    const WriteBackCase& c = GetParam();
    const auto walked = parse_program(c.program);
    const auto coded = parse_program(c.program);
    const Outcome reference = run_with(*walked, false);
    const Outcome outcome = run_with(*coded, true);
    EXPECT_EQ(outcome.variables, reference.variables);
    EXPECT_EQ(outcome.errors, reference.errors);
    EXPECT_EQ(!reference.errors.empty(), c.errors)
        << (reference.errors.empty() ? "" : reference.errors[0]);
    for (const auto& [global, display] : c.expected)
        EXPECT_EQ(display_of(reference, global), display) << global;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ByrefWriteBack,
    ::testing::Values(
        // A routine the body calls stores the parameter by its name: the caller sees it when
        // the call ends, not before.
        WriteBackCase{"CalleeStoresTheParameter",
                      "SUB INNER()\n  A = 7\nEND SUB\nSUB OUTER(BYREF A)\n  CALL INNER()\n"
                      "  SEEN = X\n  INSIDE = A\nEND SUB\nX = 1: SEEN = 0: INSIDE = 0\n"
                      "CALL OUTER(X)\n",
                      {{"X", "7"}, {"SEEN", "1"}, {"INSIDE", "7"}}},
        // The body stores the caller's variable by its own name; the write-back of the
        // unassigned parameter puts the value it was given back.
        WriteBackCase{"BodyStoresTheCallersName",
                      "SUB S(BYREF A)\n  X = 5\n  SEEN = A\nEND SUB\nX = 1: SEEN = 0\nCALL S(X)\n",
                      {{"X", "1"}, {"SEEN", "1"}}},
        // The same variable for both parameters, one assigned: written back in parameter order.
        WriteBackCase{"SameVariableTwice",
                      "SUB T(BYREF A, BYREF B)\n  A = 9\n  SEEN = B\n  NOW = X\nEND SUB\n"
                      "X = 1: SEEN = 0: NOW = 0\nCALL T(X, X)\nX1 = X: NOW1 = NOW\n"
                      "CALL T(Y, X)\n",
                      {{"X1", "1"}, {"NOW1", "9"}, {"X", "1"}, {"Y", "9"}, {"NOW", "1"}}},
        // An assignment nested in a FOR and an IF is seen by the caller's name at once.
        WriteBackCase{"NestedAssignmentAtOnce",
                      "SUB U(BYREF A, BYREF B)\n  FOR I = 1 TO 3\n    IF I = 2 THEN\n"
                      "      A = A + 10\n      SEEN = X\n    END IF\n  NEXT\n  LATE = B\nEND SUB\n"
                      "X = 1: Z = 4: SEEN = 0: LATE = 0\nCALL U(X, Z)\n",
                      {{"X", "11"}, {"Z", "4"}, {"SEEN", "11"}, {"LATE", "4"}}},
        WriteBackCase{"CellOfTheParameter",
                      "DIM G(3) AS INTEGER\nSUB V(BYREF A)\n  A(1) = 5\n  SEEN = G(1)\nEND SUB\n"
                      "SEEN = 0\nCALL V(G)\nG1 = G(1)\n",
                      {{"G1", "5"}, {"SEEN", "5"}}},
        // A deeper SUB assigns its own BYREF parameter, given this one.
        WriteBackCase{"DeeperByref",
                      "SUB BUMP(BYREF K)\n  K = K + 1\nEND SUB\nSUB MID(BYREF A)\n"
                      "  CALL BUMP(A)\n  SEEN = X\n  INSIDE = A\nEND SUB\n"
                      "X = 1: SEEN = 0: INSIDE = 0\nCALL MID(X)\n",
                      {{"X", "2"}, {"SEEN", "1"}, {"INSIDE", "2"}}},
        WriteBackCase{"SwapOfParameters",
                      "SUB W(BYREF A, BYREF B)\n  SWAP A, B\n  SEEN = X\nEND SUB\n"
                      "X = 1: Y = 2: SEEN = 0\nCALL W(X, Y)\n",
                      {{"X", "2"}, {"Y", "1"}, {"SEEN", "1"}}},
        // A variable that does not exist yet is made by the write-back, in the caller's scope.
        WriteBackCase{"MadeByTheWriteBack",
                      "SUB S(BYREF A)\n  T = A + 1\nEND SUB\nSUB DRIVE()\n  CALL S(FRESH)\n"
                      "  HAS = FRESH\nEND SUB\nHAS = 9\nCALL DRIVE()\nCALL S(TOP)\n",
                      {{"HAS", "0"}, {"TOP", "0"}}},
        // Recursion passing the parameters on, permuted, as a Hanoi solver does.
        WriteBackCase{"Recursion",
                      "MOVES = 0\nSUB HANOI(N, A, B, C)\n  IF N = 0 THEN EXIT SUB\n"
                      "  CALL HANOI(N - 1, A, C, B)\n  MOVES = MOVES + 1\n"
                      "  CALL HANOI(N - 1, C, B, A)\nEND SUB\nP = 1: Q = 2: R = 3\n"
                      "CALL HANOI(6, P, Q, R)\n",
                      {{"MOVES", "63"}, {"P", "1"}, {"Q", "2"}, {"R", "3"}}},
        // A text given to an unassigned parameter comes back as it went.
        WriteBackCase{"TextParameter",
                      "SUB L(BYREF S$)\n  N = LEN(S$)\nEND SUB\nW$ = \"abc\": N = 0\nCALL L(W$)\n",
                      {{"W$", "abc"}, {"N", "3"}}},
        // A routine of a namespace, called from the top level and from another namespace.
        WriteBackCase{"NamespacedRoutine",
                      "NAMESPACE UTIL\n  SUB KEEP(BYREF A, BYREF B)\n    N = A + B\n"
                      "    B = B + 1\n  END SUB\nEND NAMESPACE\nX = 2: Y = 5: N = 0\n"
                      "CALL UTIL.KEEP(X, Y)\nNAMESPACE GAME\n  P = 1: Q = 1\n"
                      "  CALL UTIL.KEEP(P, Q)\nEND NAMESPACE\n",
                      {{"X", "2"}, {"Y", "6"}}},
        // An error deep in the recursion is reported at its statement.
        WriteBackCase{"ErrorInRecursion",
                      "SUB S(BYREF A, B)\n  IF B = 0 THEN EXIT SUB\n  CALL S(A, B - 1)\n"
                      "  Q = A / B\n  Q = 1 / (B - 2)\nEND SUB\nX = 3\nCALL S(X, 3)\n",
                      {{"X", "3"}},
                      true}));

}  // namespace
}  // namespace velto::core::test
