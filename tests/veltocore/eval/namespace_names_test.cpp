// Names inside a NAMESPACE: a read finds the name qualified by the namespace when that has a
// variable, else the name; a store goes to the name when that has a variable, else to the
// qualified name; a dotted name is never qualified. The same holds in arithmetic (which runs
// in doubles where it can), in loops, in a routine of the namespace called from outside, and in
// a global routine called from inside.
#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

class NamespaceNames : public SourceTest {};

TEST_F(NamespaceNames, ReadsPreferTheQualifiedNameAndStoresTheNameThatExists) {
    run("X = 1\n"
        "FUNCTION GETX()\n  GETX = X + XX\nEND FUNCTION\n"
        "NAMESPACE M\n  XX = 2\nEND NAMESPACE\n"
        "XX = 9\n"
        "NAMESPACE M\n"
        "  R1 = X + XX\n"  // M.XX
        "  X = 5\n"
        "  XX = 3\n"  // the global XX, which exists; M.XX stays 2
        "  R2 = XX * 10 + X\n"
        "  NEWV = 7\n"
        "  R3 = NEWV + 1\n"
        "  R4 = X * 2 + NEWV\n"
        "  R5 = XX > 1\n"
        "  R6 = XX + 1.5\n"
        "  FOR I = 1 TO 3\n    ACC = ACC + I * XX\n  NEXT I\n"
        "  R7 = GETX()\n"
        "  CONST LIMIT = 10\n"
        "  R9 = LIMIT + 0.5\n"
        "  S$ = \"a\"\n  S$ = S$ + \"b\"\n"
        "  DIM A(3) AS FLOAT\n  A(1) = 5\n  R10 = A(1) + 1\n"
        "  K = 4\n"
        "  FUNCTION F(N)\n    F = N * 2 + K + XX\n  END FUNCTION\n"
        "  HAS = TIMER > 0\n"
        "  R11 = F(3)\n"
        "  N = 50\n"
        "  T1 = XX MOD 3 + X\n  T2 = XX + X\n  T3 = -XX * X + 0.5\n  T4 = XX * 1.5\n"
        "  T5 = LEN(S$) + XX\n  T6 = XX = 2 AND X = 5\n"
        "END NAMESPACE\n"
        "R12 = M.F(10)\n"  // N reads M.N, which exists
        "R14 = X + XX\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    const std::pair<const char*, const char*> expected[] = {
        {"M.R1", "FLOAT 3"},    {"M.R2", "FLOAT 25"},   {"X", "FLOAT 5"},
        {"M.XX", "FLOAT 2"},    {"XX", "FLOAT 3"},      {"M.NEWV", "FLOAT 7"},
        {"NEWV", "INTEGER 0"},  {"M.R3", "FLOAT 8"},    {"M.R4", "FLOAT 17"},
        {"M.R5", "INTEGER 1"},  {"M.R6", "FLOAT 3.5"},  {"M.ACC", "FLOAT 12"},
        {"M.R7", "FLOAT 7"},    {"M.R9", "FLOAT 10.5"}, {"M.S$", "STRING ab"},
        {"M.R10", "FLOAT 6"},   {"M.HAS", "INTEGER 1"}, {"M.R11", "FLOAT 12"},
        {"R12", "FLOAT 106"},   {"R14", "FLOAT 8"},     {"M.K", "FLOAT 4"},
        {"K", "INTEGER 0"},     {"I", "FLOAT 4"},       {"M.LIMIT", "FLOAT 10"},
        {"M.N", "FLOAT 50"},    {"M.T1", "FLOAT 7"},    {"M.T2", "FLOAT 7"},
        {"M.T3", "FLOAT -9.5"}, {"M.T4", "FLOAT 3"},    {"M.T5", "FLOAT 4"},
        {"M.T6", "INTEGER 1"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(typed(name), value) << name;
}

// A variable made while a namespace's code runs changes what its names read from then on: the
// qualified name made by a store (a name that existed nowhere), and a name the same arithmetic
// read as 0 before.
TEST_F(NamespaceNames, AVariableMadeMeanwhileIsReadFromThenOn) {
    run("NAMESPACE M\n"
        "  S = 0\n"
        "  FOR I = 1 TO 4\n"
        "    S = S + I * 2 + LATE\n"
        "    IF I = 2 THEN LATE = 100\n"
        "  NEXT I\n"
        "END NAMESPACE\n"
        "LATE = 1\n"
        "NAMESPACE M\n  R = S + LATE\nEND NAMESPACE\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("M.S"), "FLOAT 220");
    EXPECT_EQ(typed("M.LATE"), "FLOAT 100");
    EXPECT_EQ(typed("LATE"), "FLOAT 1");
    EXPECT_EQ(typed("M.R"), "FLOAT 320");
}

// A loop inside a namespace runs on the loop's code where its names stand for one variable
// each, and finds them as its statements would: a name read under the namespace and stored
// globally, a loop variable whose name a namespace variable has (the FOR reads that one).
TEST_F(NamespaceNames, LoopsFindTheirNamesAsTheirStatementsDo) {
    run("NAMESPACE M\n  XX = 2\n  I = 5\nEND NAMESPACE\n"
        "XX = 9\nT = 0\n"
        "NAMESPACE M\n"
        "  FOR K = 1 TO 10\n    XX = XX + K\n    T = T + XX\n  NEXT\n"
        "  FOR I = 1 TO 3\n    T = T + I * 100\n  NEXT\n"
        "  FOR J = 1 TO 4\n    ACC = ACC + J * XX\n  NEXT\n"
        "END NAMESPACE\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(typed("T"), "FLOAT 20");
    EXPECT_EQ(typed("XX"), "FLOAT 12");
    EXPECT_EQ(typed("M.XX"), "FLOAT 2");
    EXPECT_EQ(typed("M.ACC"), "FLOAT 20");
}

}  // namespace
}  // namespace velto::core::test
