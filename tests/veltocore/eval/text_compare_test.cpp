// Comparisons of texts read in place (`P$ < "M"`, `A$ = B$`) give what the general comparison
// gives. Each program runs with its operands read as plain variables (`{S$}` becomes `S$`, the
// in-place way) and through a call (`ID$(S$)`, which only the general way takes); both must leave
// the same variables, the ones expected.
#include <regex>

#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

struct CompareCase {
    std::string label;
    std::string program;  // `{X}` stands for a read of the variable X as an operand
    std::vector<std::pair<std::string, std::string>> expected;  // variable, typed value
};

void PrintTo(const CompareCase& c, std::ostream* out) {
    *out << c.label;
}

class TextComparisons : public SourceTest, public ::testing::WithParamInterface<CompareCase> {
  protected:
    std::vector<std::string> values(bool through_call) {
        static const std::regex read(R"(\{([A-Z0-9_]+\$?)\})");
        const std::string body =
            std::regex_replace(GetParam().program, read, through_call ? "ID$($1)" : "$1");
        run("FUNCTION ID$(X$)\n  RETURN X$\nEND FUNCTION\n" + body);
        EXPECT_TRUE(sink->reports().empty()) << sink->reports().front().message;
        std::vector<std::string> out;
        for (const auto& [name, typed_value] : GetParam().expected) out.push_back(typed(name));
        return out;
    }
    std::vector<std::string> expected() const {
        std::vector<std::string> out;
        for (const auto& [name, typed_value] : GetParam().expected) out.push_back(typed_value);
        return out;
    }
};

TEST_P(TextComparisons, InPlaceGivesWhatTheGeneralWayGives) {
    EXPECT_EQ(values(false), expected());
    interpreter.reset();
    sink = std::make_shared<RecordingSystemSink>();
    EXPECT_EQ(values(true), expected());
}

TEST_P(TextComparisons, TheSameOnceOtherThreadsMayRun) {
    enable_concurrency();  // globals are then read under their lock, not in place
    EXPECT_EQ(values(false), expected());
}

// Each IF adds its own digit, so the sum says which conditions held.
INSTANTIATE_TEST_SUITE_P(
    Programs, TextComparisons,
    ::testing::Values(
        CompareCase{"EveryOperatorOnEqualPrefixes",
                    "A$ = \"ab\"\nB$ = \"abc\"\nN = 0\nIF {A$} < {B$} THEN N = N + 1\n"
                    "IF {B$} > {A$} THEN N = N + 10\nIF {A$} <= {A$} THEN N = N + 100\n"
                    "IF {A$} >= {B$} THEN N = N + 1000\nIF {A$} = \"ab\" THEN N = N + 10000\n"
                    "IF {A$} <> {B$} THEN N = N + 100000\nIF {B$} < {A$} THEN N = N + 1000000\n"
                    "IF {A$} = {B$} THEN N = N + 10000000\nIF {B$} <= {A$} THEN N = N + 100000000\n"
                    "IF {A$} > {A$} THEN N = N + 1000000000\nIF {A$} < \"ab\" THEN "
                    "N = N + 10000000000\nM = 0\nIF {B$} >= \"abc\" THEN M = M + 1\n"
                    "IF {A$} <= {B$} THEN M = M + 10\nIF {B$} > {B$} THEN M = M + 100\n",
                    {{"N", "FLOAT 110111"}, {"M", "FLOAT 11"}}},
        // The truth as a value, outside a condition.
        CompareCase{"TruthAsAValue",
                    "A$ = \"ab\"\nL = {A$} < \"b\"\nE = \"ab\" = {A$}\nG = {A$} >= \"abc\"\n",
                    {{"L", "INTEGER 1"}, {"E", "INTEGER 1"}, {"G", "INTEGER 0"}}},
        // Bytes are compared unsigned, so a character above ASCII sorts after every ASCII one;
        // case counts; the empty text sorts first.
        CompareCase{"BytesUnsignedCaseAndEmpty",
                    "E$ = \"\xC3\xA9\"\nZ$ = \"z\"\nU$ = \"Z\"\nO$ = \"\"\nN = 0\n"
                    "IF {E$} > {Z$} THEN N = N + 1\nIF {U$} < {Z$} THEN N = N + 10\n"
                    "IF {O$} < {U$} THEN N = N + 100\nIF {O$} = \"\" THEN N = N + 1000\n"
                    "IF {E$} = \"\xC3\xA9\" THEN N = N + 10000\nIF {E$} < \"\xC3\xAA\" THEN "
                    "N = N + 100000\n",
                    {{"N", "FLOAT 111111"}}},
        // A number on either side is compared as the general way compares it.
        CompareCase{"NumbersAgainstTexts",
                    "V = 5\nN = 0\nIF {V} = \"5\" THEN N = N + 1\nIF \"10\" < {V} THEN "
                    "N = N + 10\nIF {NEVERSET} = \"\" THEN N = N + 100\nS$ = \"7\"\n"
                    "IF {S$} > 6 THEN N = N + 1000\n",
                    {{"N", "FLOAT 1001"}}},
        // WHILE and ELSEIF conditions, and a text that changes between the tests.
        CompareCase{"LoopAndElseIfConditions",
                    "S$ = \"\"\nWHILE {S$} < \"aaaa\"\n  S$ = S$ + \"a\"\nWEND\nN = 0\n"
                    "FOR I = 1 TO 3\n  P$ = MID$(\"xyz\", I, 1)\n  IF {P$} = \"x\" THEN\n"
                    "    N = N + 1\n  ELSEIF {P$} = \"y\" THEN\n    N = N + 10\n  ELSE\n"
                    "    N = N + 100\n  END IF\nNEXT\n",
                    {{"S$", "STRING aaaa"}, {"N", "FLOAT 111"}}},
        // In a routine a name it does not declare is the caller's variable; its parameter
        // hides the global of the same name.
        CompareCase{"RoutineLocalsAndCallersVariables",
                    "SUB CHECK(A$)\n  IF {A$} < {L$} THEN N = N + 1\n  IF {A$} = {G$} THEN "
                    "N = N + 10\nEND SUB\nSUB OUTSIDE\n  L$ = \"m\"\n  CALL CHECK(\"k\")\nEND SUB\n"
                    "A$ = \"zz\"\nG$ = \"k\"\nN = 0\nCALL OUTSIDE()\nCALL CHECK(\"a\")\n"
                    "IF {A$} > {G$} THEN N = N + 100\n",
                    {{"N", "FLOAT 111"}, {"A$", "STRING zz"}}},
        // LEFT$, RIGHT$ and MID$ of a variable, compared where the text lies: a scan for
        // spaces in a WHILE's AND, a slice on either side, past either end, counted in
        // characters, with an index worked out and one that is no whole number.
        CompareCase{
            "SlicesOfAVariable",
            "S$ = \"to \xC3\xA9t\xC3\xA9 ok\"\nL = LEN(S$)\nI = 1\nW = 0\n"
            "WHILE I <= L\n  WHILE I <= L AND MID$({S$}, I, 1) = \" \"\n    I = I + 1\n"
            "  WEND\n  IF I <= L THEN W = W + 1\n"
            "  WHILE I <= L AND MID$({S$}, I, 1) <> \" \"\n    I = I + 1\n  WEND\nWEND\n"
            "N = 0\nIF LEFT$({S$}, 2) = \"to\" THEN N = N + 1\n"
            "IF \"ok\" = RIGHT$({S$}, 2) THEN N = N + 10\n"
            "IF MID$({S$}, 4, 1) = \"\xC3\xA9\" THEN N = N + 100\n"
            "IF MID$({S$}, 20, 3) = \"\" THEN N = N + 1000\n"
            "IF LEFT$({S$}, 0) < \"a\" THEN N = N + 10000\n"
            "IF MID$({S$}, L - 1, 5) < MID$({S$}, 1, 2) THEN N = N + 100000\n"
            "IF MID$({S$}, 2.6, 1) = MID$(\"to \", 2.6, 1) THEN N = N + 1000000\n"
            "K = (LEFT$({S$}, 1) = \"t\") + (RIGHT$({S$}, 9) = {S$})\n"
            "T = NOT (MID$({S$}, 1, 2) <> \"to\")\n",
            {{"W", "FLOAT 3"}, {"N", "FLOAT 1111111"}, {"K", "INTEGER 2"}, {"T", "INTEGER 1"}}},
        // INSTR of texts in place (variables, literals, slices, an empty needle, one not
        // there, multi-byte texts) and LEN of a variable as a slice's number: a line split
        // into words as a game's parser splits a command (INSTR counts bytes, LEFT$ and MID$
        // characters, so the multi-byte word is cut where the bytes say).
        CompareCase{"SearchesAndMeasures",
                    "S$ = \"take the \xC3\xA9p\xC3\xA9 now\"\nN = 0\nT$ = \"\"\n"
                    "P = INSTR({S$}, \" \")\nWHILE P > 0\n  W$ = LEFT$({S$}, P - 1)\n"
                    "  S$ = MID$({S$}, P + 1, LEN({S$}))\n  T$ = T$ + W$ + \"/\"\n  N = N + 1\n"
                    "  P = INSTR({S$}, \" \")\nWEND\nA = INSTR({S$}, \"\")\n"
                    "B = INSTR(\"abcabc\", {S$}) + INSTR({T$}, \"\xC3\xA9\") * 100\n"
                    "C = INSTR(MID$({T$}, 3, 20), \"the\")\nD = INSTR({T$}, \"zz\")\n"
                    "E = 0\nIF INSTR({T$}, \"/\") = 5 AND LEN({T$}) > 3 THEN E = 1\n",
                    {{"N", "FLOAT 3"},
                     {"T$", "STRING take/the/\xC3\xA9p\xC3\xA9 n/"},
                     {"S$", "STRING w"},
                     {"A", "INTEGER 1"},
                     {"B", "FLOAT 1000"},
                     {"C", "INTEGER 4"},
                     {"D", "INTEGER 0"},
                     {"E", "FLOAT 1"}}},
        // A slice of a variable holding a number, and a program's own LEFT$, go the general
        // way.
        CompareCase{"SlicesTheGeneralWayTakes",
                    "FUNCTION LEFT$(A$, N)\n  RETURN \"zz\"\nEND FUNCTION\nV = 25\nS$ = \"ab\"\n"
                    "N = 0\nIF MID$({V}, 1, 1) = \"2\" THEN N = N + 1\n"
                    "IF LEFT$({S$}, 1) = \"zz\" THEN N = N + 10\n"
                    "IF MID$({S$}, 1, 1) = \"a\" AND LEFT$({S$}, 1) = \"a\" THEN N = N + 100\n",
                    {{"N", "FLOAT 11"}}}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.label; });

}  // namespace
}  // namespace velto::core::test
