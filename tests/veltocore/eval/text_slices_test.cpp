// MID$, LEFT$ and RIGHT$ of a text variable take their part straight from its text, and
// `P$ = MID$(S$, ...)` writes it into the target's own buffer when nothing else holds it. Each
// program runs with the source read as a plain variable (`{S$}` becomes `S$`, the direct way)
// and through a call (`ID$(S$)`, which only the general way takes); both must leave the same
// variables and report the same errors at the lines expected.
#include <regex>

#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

struct SliceCase {
    std::string label;
    std::string program;  // `{X}` stands for a read of the variable X as a slice's source
    std::vector<std::pair<std::string, std::string>> expected;  // variable, typed value
    std::vector<std::string> errors = {};  // "line: message", lines counted in `program`
};

void PrintTo(const SliceCase& c, std::ostream* out) {
    *out << c.label;
}

class TextSlices : public SourceTest, public ::testing::WithParamInterface<SliceCase> {
  protected:
    struct Outcome {
        std::vector<std::string> values;
        std::vector<std::string> errors;  // "line: message"
    };

    static constexpr std::uint64_t kPreludeLines = 3;

    Outcome outcome(bool through_call) {
        static const std::regex read(R"(\{([A-Z0-9_]+\$?)\})");
        const std::string body =
            std::regex_replace(GetParam().program, read, through_call ? "ID$($1)" : "$1");
        run("FUNCTION ID$(X$)\n  RETURN X$\nEND FUNCTION\n" + body);
        Outcome out;
        for (const auto& [name, typed_value] : GetParam().expected)
            out.values.push_back(typed(name));
        for (const ErrorReport& report : sink->reports())
            out.errors.push_back(std::to_string(report.line - kPreludeLines) + ": " +
                                 report.message);
        return out;
    }
    std::vector<std::string> expected() const {
        std::vector<std::string> out;
        for (const auto& [name, typed_value] : GetParam().expected) out.push_back(typed_value);
        return out;
    }
    void start_again() {
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
    }
};

TEST_P(TextSlices, InPlaceGivesWhatTheGeneralWayGives) {
    const Outcome in_place = outcome(false);
    EXPECT_EQ(in_place.values, expected());
    EXPECT_EQ(in_place.errors, GetParam().errors);
    start_again();
    const Outcome general = outcome(true);
    EXPECT_EQ(general.values, in_place.values);
    EXPECT_EQ(general.errors, in_place.errors);
}

TEST_P(TextSlices, TheSameOnceOtherThreadsMayRun) {
    enable_concurrency();  // texts are then never changed in place
    EXPECT_EQ(outcome(false).values, expected());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TextSlices,
    ::testing::Values(
        // The part may lie inside the very buffer it is written to.
        SliceCase{"IntoTheSourceItself",
                  "S$ = \"abcdefgh\" + \"ijkl\"\nS$ = MID$({S$}, 3, 8)\nA$ = S$\n"
                  "S$ = RIGHT$({S$}, 6)\nB$ = S$\nS$ = LEFT$({S$}, 2)\n",
                  {{"A$", "STRING cdefghij"}, {"B$", "STRING efghij"}, {"S$", "STRING ef"}}},
        SliceCase{"TextTakenApartFromTheFront",
                  "S$ = \"abc\" + \"def\"\nR$ = \"\"\nFOR I = 1 TO 7\n  C$ = LEFT$({S$}, 1)\n"
                  "  R$ = C$ + R$\n  S$ = MID$({S$}, 2, 99)\nNEXT\n",
                  {{"R$", "STRING fedcba"}, {"S$", "STRING "}}},
        // Every copy taken before keeps its text.
        SliceCase{
            "TargetSharedByVariablesCellsAndMembers",
            "S$ = \"abcdefgh\" + \"ijkl\"\nP$ = MID$({S$}, 1, 4)\nQ$ = P$\nDIM A$(1) AS STRING\n"
            "A$(0) = P$\nO = {}\nO.K = P$\nP$ = MID$({S$}, 5, 4)\n"
            "R$ = Q$ + A$(0) + O.K + P$\n",
            {{"R$", "STRING abcdabcdabcdefgh"}}},
        // A slice of one character is a text shared by the whole process; nothing may write
        // into it.
        SliceCase{"SharedOneCharacterTexts",
                  "S$ = \"ab\" + \"cd\"\nP$ = LEFT$({S$}, 1)\nQ$ = \"a\"\nP$ = MID$({S$}, 2, 1)\n"
                  "P$ = RIGHT$({S$}, 1)\nR$ = Q$ + CHR$(97) + MID$(\"xa\", 2, 1) + P$\n",
                  {{"R$", "STRING aaad"}}},
        SliceCase{"WholeTextAndNothing",
                  "S$ = \"abc\" + \"def\"\nP$ = MID$({S$}, 1, 1000)\nQ$ = LEFT$({S$}, 0)\n"
                  "T$ = RIGHT$({S$}, 6)\nS$ = S$ + \"!\"\nR$ = P$ + \"|\" + Q$ + \"|\" + T$\n",
                  {{"R$", "STRING abcdef||abcdef"}, {"S$", "STRING abcdef!"}}},
        // Inside expressions and arguments the part becomes a text of its own.
        SliceCase{"InsideExpressions",
                  "S$ = \"abc\" + \"def\"\nR$ = MID$({S$}, 2, 3) + \"!\" + LEFT$({S$}, 1)\n"
                  "IF RIGHT$({S$}, 2) = \"ef\" THEN N = LEN(MID$({S$}, 1, 99)) + 1\n"
                  "Q$ = ID$(LEFT$({S$}, 4))\nS$ = S$ + \"g\"\n",
                  {{"R$", "STRING bcd!a"},
                   {"N", "FLOAT 7"},
                   {"Q$", "STRING abcd"},
                   {"S$", "STRING abcdefg"}}},
        SliceCase{"CellAndMemberTargets",
                  "S$ = \"abcdefgh\"\nDIM A$(2) AS STRING\nA$(1) = MID$({S$}, 2, 3)\nO = {}\n"
                  "O.T = LEFT$({S$}, 2)\nA$(1) = RIGHT$({S$}, 3)\nR$ = A$(1) + O.T\n",
                  {{"R$", "STRING fghab"}}},
        SliceCase{"ByrefParameterTarget",
                  "SUB CUT(BYREF T$)\n  T$ = MID$({S$}, 2, 3)\n  T$ = MID$({T$}, 2, 9)\nEND SUB\n"
                  "S$ = \"abcdef\"\nX$ = \"zzzzzz\"\nCALL CUT(X$)\n",
                  {{"X$", "STRING cd"}, {"S$", "STRING abcdef"}}},
        SliceCase{"LocalOfARoutine",
                  "FUNCTION CUT$(A$)\n  P$ = MID$({A$}, 2, 2)\n  P$ = RIGHT$({P$}, 1)\n"
                  "  CUT$ = P$\nEND FUNCTION\nR$ = CUT$(\"xyz\")\n",
                  {{"R$", "STRING z"}}},
        // A start of 0, lengths below 0, Float and huge numbers, a text as a number.
        SliceCase{
            "NumberArguments",
            "S$ = \"HELLO\"\nN$ = \"2\"\nA$ = MID$({S$}, 0, 2) + \"|\" + MID$({S$}, 2, -1)\n"
            "B$ = MID$({S$}, 2.9, 2.9) + \"|\" + MID$({S$}, 9, 2) + \"|\" + "
            "MID$({S$}, -1000000000000000000000000000000, 1000000000000000000000000000000)\nC$ = "
            "LEFT$({S$}, -3) + \"|\" + RIGHT$({S$}, 1000000000000000000000000000000)\n"
            "I = 3\nD$ = MID$({S$}, I MOD 4 + 1, I \\ 2)\nE$ = MID$({S$}, N$, 2)\n"
            "P$ = MID$({S$}, 1000000000000000000000000000000, 2)\nQ$ = LEFT$({S$}, I - 1)\n",
            {{"A$", "STRING HE|"},
             {"B$", "STRING EL||HELLO"},
             {"C$", "STRING |HELLO"},
             {"D$", "STRING L"},
             {"E$", "STRING EL"},
             {"P$", "STRING "},
             {"Q$", "STRING HE"}}},
        // Characters are counted, and a buffer reused for ASCII after other text (or the other
        // way round) says which it holds.
        SliceCase{"MultiByteCharacters",
                  "S$ = \"a\xC3\xA9\" + \"bcdefgh\"\nP$ = MID$({S$}, 1, 3)\nA$ = LEFT$(P$, 2)\n"
                  "P$ = MID$({S$}, 4, 4)\nB = ASC(MID$(P$, 2, 1))\nP$ = MID$({S$}, 1, 3)\n"
                  "C$ = RIGHT$(P$, 2)\nL = LEN(P$) * 10 + LEN(C$)\n",
                  {{"A$", "STRING a\xC3\xA9"},
                   {"B", "INTEGER 100"},
                   {"C$",
                    "STRING \xC3\xA9"
                    "b"},
                   {"L", "FLOAT 43"}}},
        SliceCase{"SourceNotAText",
                  "N = 12345\nP$ = MID$({N}, 2, 2)\nQ$ = LEFT$({NEVERSET}, 3)\n",
                  {{"P$", "STRING 23"}, {"Q$", "STRING 0"}}},
        // The general way reads the text before a later argument's call runs.
        SliceCase{"ArgumentCallChangingTheSource",
                  "FUNCTION TWO()\n  S$ = \"changed\"\n  TWO = 2\nEND FUNCTION\n"
                  "S$ = \"abcdef\"\nP$ = MID$({S$}, TWO(), 2)\n",
                  {{"P$", "STRING bc"}, {"S$", "STRING changed"}}},
        SliceCase{"ProgramsOwnFunctionOfTheName",
                  "FUNCTION MID$(A$, B, C)\n  MID$ = \"mine\" + A$\nEND FUNCTION\n"
                  "S$ = \"abc\"\nP$ = MID$({S$}, 1, 1)\nQ$ = LEFT$({S$}, 1)\n",
                  {{"P$", "STRING mineabc"}, {"Q$", "STRING a"}}},
        // A runtime error ends the run, so each program has one.
        SliceCase{"ArgumentCountError",
                  "S$ = \"abc\"\nP$ = \"x\"\nP$ = MID$({S$}, 2)\nQ$ = \"y\"\n",
                  {{"P$", "INTEGER 0"}, {"Q$", "INTEGER 0"}},
                  {"3: Wrong number of arguments for 'MID$': expected 3, got 2\n"
                   "  Expected signature: MID$(S, START, LEN)"}},
        SliceCase{"DivisionByZeroInAnArgument",
                  "S$ = \"abc\"\nP$ = \"x\"\nP$ = LEFT$({S$}, 1 MOD 0)\nQ$ = \"y\"\n",
                  {{"P$", "STRING "}, {"Q$", "INTEGER 0"}},
                  {"3: Division by zero"}},
        SliceCase{"ConstantTarget",
                  "S$ = \"abc\"\nCONST K$ = \"k\"\nK$ = RIGHT$({S$}, 1)\nQ$ = \"y\"\n",
                  {{"K$", "STRING k"}, {"Q$", "INTEGER 0"}},
                  {"3: Cannot assign to constant 'K$'"}}),
    [](const ::testing::TestParamInfo<SliceCase>& info) { return info.param.label; });

}  // namespace
}  // namespace velto::core::test
