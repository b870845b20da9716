// CALLs of routines whose bodies run plain (number assignments, IFs, labels and GOTOs), from
// loops and from other routines: the body's first store makes its local in place, the slots are
// found once per call, and the CALL statement takes its one argument on its own frame. Each
// program runs on the tree walker and with the compiled code; both runs must leave the same
// globals and errors (positions and friendly texts included).

#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

// A SUB that counts down from N with GOTO, making its local C on its first statement.
constexpr const char* kCountdown =
    "SUB COUNTDOWN(N)\n"
    "  C = N\n"
    "again:\n"
    "  C = C - 1\n"
    "  T = T + C\n"
    "  IF C > 0 THEN\n"
    "    GOTO again\n"
    "  END IF\n"
    "END SUB\n";

struct PlainCallCase {
    std::string name;
    std::string program;                // after COUNTDOWN's definition
    std::vector<std::string> expected;  // globals the runs leave, as Outcome lists them
    bool errors = false;
    bool countdown_compiled = true;  // COUNTDOWN has register code after the coded run
};

std::ostream& operator<<(std::ostream& out, const PlainCallCase& c) {
    return out << c.name;
}

class PlainCall : public ::testing::TestWithParam<PlainCallCase> {};

TEST_P(PlainCall, AgreesWithTheTreeWalker) {
    const PlainCallCase& c = GetParam();
    const std::vector<std::string> routines{"COUNTDOWN"};
    const BothWays runs = run_both_ways(kCountdown + c.program, false, routines);
    EXPECT_EQ(runs.outcome.variables, runs.reference.variables);
    EXPECT_EQ(without_depths(runs.outcome.errors), without_depths(runs.reference.errors));
    EXPECT_EQ(without_depths(runs.outcome.friendly), without_depths(runs.reference.friendly));
    EXPECT_EQ(!runs.reference.errors.empty(), c.errors)
        << (runs.reference.errors.empty() ? "" : runs.reference.errors[0]);
    EXPECT_EQ(runs.outcome.compiled, c.countdown_compiled ? routines : std::vector<std::string>{});
    for (const std::string& global : c.expected)
        EXPECT_NE(
            std::find(runs.reference.variables.begin(), runs.reference.variables.end(), global),
            runs.reference.variables.end())
            << global << " among " << ::testing::PrintToString(runs.reference.variables);
}

const PlainCallCase kCases[] = {
    {"a local made on each call, gone after it",
     "T = 0\nFOR I = 1 TO 50\n  CALL COUNTDOWN(10)\nNEXT\nSEEN = C\n",
     {"T = FLOAT 2250", "SEEN = INTEGER 0"}},
    {"a global of the local's name takes the writes",
     "C = 100\nT = 0\nFOR I = 1 TO 5\n  CALL COUNTDOWN(I)\nNEXT\n",
     {"C = FLOAT 0", "T = FLOAT 20"}},
    {"a caller's local of the name takes the writes (dynamic scoping)",
     "RESULT = 0\nSUB OUTER()\n  C = 500\n  FOR I = 1 TO 3\n    CALL COUNTDOWN(I + 1)\n"
     "    RESULT = RESULT + C\n  NEXT\nEND SUB\nT = 0\nCALL OUTER()\n",
     {"RESULT = FLOAT 0", "T = FLOAT 10"}},
    {"each level of a recursion has its own local of the name",
     "SEEN = 0\nT = 0\nSUB NEST(K)\n  C = K * 100\n  CALL COUNTDOWN(3)\n  SEEN = SEEN + C\n"
     "  IF K > 0 THEN CALL NEST(K - 1)\n  SEEN = SEEN + C\nEND SUB\nCALL NEST(4)\n",
     {"SEEN = FLOAT 0", "T = FLOAT 15"}},
    {"a body that makes many locals moves the thread's locals",
     "SUB MANY(N)\n  A1 = N\n  A2 = A1 + 1\n  A3 = A2 + 1\n  A4 = A3 + 1\n  A5 = A4 + 1\n"
     "  A6 = A5 + 1\n  A7 = A6 + 1\n  A8 = A7 + 1\n  A9 = A8 + 1\n  A10 = A9 + 1\n"
     "  A11 = A10 + 1\n  A12 = A11 + 1\n  A13 = A12 + 1\n  A14 = A13 + 1\n"
     "  T = T + A1 + A14 + A7\nEND SUB\nSUB DEEPER(K)\n  B1 = K\n  B2 = K + 1\n  B3 = K + 2\n"
     "  CALL MANY(K)\n  T = T + B1 + B2 + B3\nEND SUB\nT = 0\nFOR I = 1 TO 20\n  CALL MANY(I)\n"
     "  CALL DEEPER(I)\nNEXT\n",
     {"T = FLOAT 2710"},
     false,
     false},
    {"a text argument takes the general way",
     "T = 0\nCALL COUNTDOWN(3)\nCALL COUNTDOWN(\"x\")\nCALL COUNTDOWN(2)\n",
     {}},
    {"a division by zero in the body reports at its statement",
     "SUB DIVIDE(N)\n  C = N\n  D = 10 / C\n  T = T + D\nEND SUB\nT = 0\nCALL COUNTDOWN(2)\n"
     "FOR I = 2 TO 0 STEP -1\n  CALL DIVIDE(I)\nNEXT\n",
     {},
     true},
    {"the call depth limit",
     "SUB DEEP(N)\n  C = N\n  D = C + 1\n  CALL DEEP(D)\nEND SUB\nCALL COUNTDOWN(2)\nCALL "
     "DEEP(1)\n",
     {},
     true},
    {"the statement budget runs out inside the call",
     "SUB SPIN(N)\n  C = N\nagain:\n  C = C + 1\n  IF C > 0 THEN\n    GOTO again\n  END IF\n"
     "END SUB\nT = 0\nCALL COUNTDOWN(5)\nCALL SPIN(1)\n",
     {},
     true},
    {"END after a call in the loop",
     "T = 0\nFOR I = 1 TO 20\n  CALL COUNTDOWN(I)\n  IF T > 100 THEN\n    END\n  END IF\nNEXT\n",
     {"T = FLOAT 120"}},
    {"BYREF arguments: a literal, a cell, an expression and a variable",
     "SUB BUMP(X)\n  C = X\n  C = C + 1\n  X = C\n  T = T + X\nEND SUB\nT = 0\nDIM A(3) AS "
     "INTEGER\n"
     "A(2) = 7\nV = 3\nFOR I = 1 TO 3\n  CALL BUMP(5)\n  CALL BUMP(A(2))\n  CALL BUMP(T + 1)\n"
     "  CALL BUMP(V)\n  CALL COUNTDOWN(2)\nNEXT\n",
     {"V = FLOAT 6"}},
    {"a BASIC thread alive beside the calls",
     "SUB IDLE\n  DO\n    YIELD\n  LOOP\nEND SUB\nCALL THREAD IDLE() AS \"idle\"\nT = 0\n"
     "FOR I = 1 TO 300\n  CALL COUNTDOWN(4)\nNEXT\n",
     {"T = FLOAT 1800"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlainCall, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlainCallCase>& info) {
                             std::string name;
                             for (char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace velto::core::test
