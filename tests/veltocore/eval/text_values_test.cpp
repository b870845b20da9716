// Texts keep value semantics however they are built: `S$ = S$ + X` appends where the text is
// only while nothing else holds it, so every copy taken before (a variable, an array cell, an
// object member, a routine's local) keeps its old text. Each program runs with the append in
// place (`S$ + `) and through the general evaluation (`ID$(S$) + `, which reads the same value
// through a call); both must leave the same variables and report the same errors.
#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

struct TextCase {
    std::string label;
    std::string program;  // `@` stands for the text variable's read on the right of `=`
    std::vector<std::pair<std::string, std::string>> expected;  // variable, typed value
};

std::string with_read(std::string text, std::string_view read) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, read);
        at += read.size();
    }
    return text;
}

class TextValues : public SourceTest, public ::testing::WithParamInterface<TextCase> {
  protected:
    // The expected variables' typed values and the errors, with `@` read as `read`: `S$` gives
    // `S$ = S$ + ...`, `ID$(S$)` the same through a call.
    std::pair<std::vector<std::string>, std::vector<std::string>> outcome(
        std::string_view variable_read) {
        const TextCase& c = GetParam();
        run("FUNCTION ID$(X$)\n  RETURN X$\nEND FUNCTION\n" + with_read(c.program, variable_read));
        std::vector<std::string> values;
        for (const auto& [name, typed_value] : c.expected) values.push_back(typed(name));
        return {values, messages()};
    }
    std::vector<std::string> expected() const {
        std::vector<std::string> out;
        for (const auto& [name, typed_value] : GetParam().expected) out.push_back(typed_value);
        return out;
    }
};

TEST_P(TextValues, AppendingInPlaceGivesWhatTheGeneralWayGives) {
    const auto in_place = outcome("S$");
    EXPECT_EQ(in_place.first, expected());
    interpreter.reset();
    sink = std::make_shared<RecordingSystemSink>();
    EXPECT_EQ(outcome("ID$(S$)"), in_place);
}

TEST_P(TextValues, TheSameOnceOtherThreadsMayRun) {
    enable_concurrency();  // texts are then never changed in place
    EXPECT_EQ(outcome("S$").first, expected());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TextValues,
    ::testing::Values(
        TextCase{"CopyTakenBeforeTheAppend",
                 "S$ = \"ab\"\nC$ = S$\nS$ = @ + \"c\"\nS$ = @ + \"d\"\n",
                 {{"S$", "STRING abcd"}, {"C$", "STRING ab"}}},
        // The text has grown a buffer with room to spare before the copies are taken.
        TextCase{"CellsAndMembersHoldingTheText",
                 "S$ = \"\"\nFOR I = 1 TO 40\n  S$ = @ + CHR$(64 + I MOD 26)\nNEXT\n"
                 "DIM A$(2) AS STRING\nA$(1) = S$\nO = {}\nO.T = S$\nS$ = @ + \"!\"\n"
                 "R = LEN(S$) * 10000 + LEN(A$(1)) * 100 + LEN(O.T)\n"
                 "T$ = RIGHT$(A$(1), 2) + RIGHT$(O.T, 2) + RIGHT$(S$, 2)\n",
                 {{"R", "FLOAT 414040"}, {"T$", "STRING MNMNN!"}}},
        TextCase{"CopyKeptByTheRightHandSide",
                 "K$ = \"\"\nFUNCTION KEEP$()\n  K$ = S$\n  KEEP$ = \"!\"\nEND FUNCTION\n"
                 "S$ = \"ab\"\nS$ = @ + KEEP$()\n",
                 {{"S$", "STRING ab!"}, {"K$", "STRING ab"}}},
        // The left operand is read before the right one runs.
        TextCase{"RightHandSideChangingTheVariable",
                 "FUNCTION CHANGE$()\n  S$ = \"changed\"\n  CHANGE$ = \"!\"\nEND FUNCTION\n"
                 "S$ = \"ab\"\nS$ = @ + CHANGE$()\n",
                 {{"S$", "STRING ab!"}}},
        TextCase{"SeveralPiecesReadingTheVariableAgain",
                 "S$ = \"x\"\nS$ = @ + \"-\" + S$ + 1.5 + 2\n",
                 {{"S$", "STRING x-x1.52"}}},
        // Pieces read from variables, appended from where they lie: one holding the text the
        // variable held (a copy taken before), the variable itself, a routine's parameter
        // appended to a global, multi-byte characters (LEN counts bytes), a number among them.
        TextCase{"PiecesReadFromVariables",
                 "S$ = \"a\"\nB$ = \"b\"\nC$ = S$\nS$ = @ + B$ + \" \" + C$\nD$ = S$\nS$ = @ + D$ "
                 "+ D$\nS$ = @ + S$ + \"!\" + S$ + S$\n",
                 {{"S$", "STRING ab aab aab aab aab aab a!ab aab aab aab aab aab a"},
                  {"C$", "STRING a"},
                  {"D$", "STRING ab a"}}},
        TextCase{"ParameterAppendedToAGlobal",
                 "SUB ADDW(A$)\n  S$ = @ + A$ + \" \"\n  IF LEN(S$) > 12 THEN\n    L$ = S$\n    "
                 "S$ = \"\"\n  END IF\nEND SUB\nS$ = \"\"\nL$ = \"\"\nFOR I = 1 TO 9\n  CALL "
                 "ADDW(STR$(I * 11))\nNEXT\n",
                 {{"S$", "STRING 66 77 88 99 "}, {"L$", "STRING 11 22 33 44 55 "}}},
        TextCase{"MultiBytePiecesAndANumber",
                 "E$ = \"\xC3\xA9\"\nN = 3\nS$ = \"a\"\nS$ = @ + E$ + \"b\"\nS$ = @ + \"-\" + N\nR "
                 "= LEN(S$) * 1000 + ASC(MID$(S$, 2, 1))\n",
                 {{"S$",
                   "STRING a\xC3\xA9"
                   "b-3"},
                  {"R", "FLOAT 6233"}}},
        TextCase{"EmptyTexts",
                 "S$ = \"\"\nS$ = @ + \"\"\nE$ = S$\nS$ = @ + \"\" + \"a\"\n",
                 {{"S$", "STRING a"}, {"E$", "STRING "}}},
        // Characters are counted right after ASCII and other text meet in either order.
        TextCase{"MultiByteCharactersAppended",
                 "S$ = \"a\"\nS$ = @ + \"\xC3\xA9\" + \"b\"\nS$ = @ + CHR$(252)\n"
                 "R = LEN(S$) * 1000 + ASC(MID$(S$, 2, 1))\nM$ = MID$(S$, 3, 2)\n",
                 {{"R", "FLOAT 6233"}, {"M$", "STRING b\xC3\xBC"}}},
        // Inside the routine S$ reads and writes the parameter; the global of its name stays.
        TextCase{"ParameterNamedLikeAGlobal",
                 "S$ = \"g\"\nSUB P(S$)\n  S$ = @ + \"x\"\n  L$ = S$\nEND SUB\n"
                 "L$ = \"\"\nCALL P(\"p\")\n",
                 {{"S$", "STRING g"}, {"L$", "STRING px"}}},
        TextCase{"LocalTextOfARoutine",
                 "FUNCTION BUILD$(N)\n  S$ = \"\"\n  FOR I = 1 TO N\n    S$ = @ + STR$(I)\n"
                 "  NEXT\n  BUILD$ = S$\nEND FUNCTION\nR$ = BUILD$(12)\n",
                 {{"R$", "STRING 123456789101112"}, {"S$", "INTEGER 0"}}},
        TextCase{"ByrefParameter",
                 "SUB ADD(BYREF S$)\n  S$ = @ + \"y\"\nEND SUB\nT$ = \"x\"\nCALL ADD(T$)\n",
                 {{"T$", "STRING xy"}}},
        TextCase{
            "ConstantIsNotChanged", "CONST S$ = \"k\"\nS$ = @ + \"x\"\n", {{"S$", "STRING k"}}},
        // A number on the left adds, a text on the right joins.
        TextCase{"NumberVariable",
                 "S$ = 5\nS$ = @ + 2\nT$ = \"\"\nT$ = T$ + S$\n",
                 {{"S$", "FLOAT 7"}, {"T$", "STRING 7"}}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.label; });

// LEN and ASC of a text variable inside arithmetic are measured where the text is; the same
// calls on anything else, or once the program defines its own routine of the name, take the
// general way.
struct MeasureCase {
    std::string program;
    std::string typed;  // R afterwards
};

class TextMeasures : public SourceTest, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(TextMeasures, GiveWhatTheBuiltinGives) {
    run(GetParam().program);
    EXPECT_EQ(typed("R"), GetParam().typed);
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TextMeasures,
    ::testing::Values(
        MeasureCase{"P$ = \"h\xC3\xA9llo\"\nT = 1\nR = T + LEN(P$) + ASC(MID$(P$, 2, 1))",
                    "FLOAT 240"},
        MeasureCase{"P$ = \"\"\nR = 1 + LEN(P$) * 10 + ASC(P$)", "FLOAT 1"},
        MeasureCase{"P$ = \"\xF0\x9F\x98\x80\"\nR = ASC(P$) - LEN(P$)", "INTEGER 128508"},
        // Not a text: the display text is measured.
        MeasureCase{"P = 12345\nR = LEN(P) + 0", "FLOAT 5"},
        MeasureCase{"R = LEN(NEVERSET$) + ASC(NEVERSET$)", "INTEGER 49"},
        MeasureCase{"FUNCTION LEN(X)\n  RETURN 100\nEND FUNCTION\nP$ = \"ab\"\nR = LEN(P$) + 1",
                    "FLOAT 101"}));

class TextCalls : public SourceTest {};

// Calls with their own argument arrays still check the count before the body runs; the result
// is Integer 0 and the run ends.
TEST_F(TextCalls, WrongArgumentCountsAreErrorsOfTheCall) {
    const std::pair<std::string, std::string> cases[] = {
        {"R = MID$(S$, 2)", "Wrong number of arguments for 'MID$': expected 3, got 2"},
        {"R = ASC(S$, 1) + 1", "Wrong number of arguments for 'ASC': expected 1, got 2"},
        {"R = CHR$()", "Wrong number of arguments for 'CHR$': expected 1, got 0"},
        {"R = LEN(S$, S$) + 1", "Wrong number of arguments for 'LEN': expected 1, got 2"},
    };
    for (const auto& [statement, message] : cases) {
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        run("S$ = \"HELLO\"\n" + statement + "\nR = 99\n");
        ASSERT_EQ(messages().size(), 1u) << statement;
        EXPECT_EQ(messages()[0].substr(0, message.size()), message);
        EXPECT_NE(typed("R"), "FLOAT 99") << statement;
    }
}

// Two runs of their own on two threads, with no context shared, still share the records of
// one-character texts; neither run may disturb the other's texts through them.
TEST(TextRecords, IndependentRunsOnTwoThreadsShareOneCharacterTexts) {
    const std::string source =
        "S$ = \"\"\nFOR I = 1 TO 3000\n  C$ = CHR$(65 + I MOD 26)\n  S$ = S$ + C$\nNEXT\n"
        "R$ = MID$(S$, 1, 1) + MID$(S$, 2999, 2)\n";
    // A tree each, so that nothing but the texts' records is common to the two runs.
    const std::shared_ptr<const ast::Program> programs[2] = {parse_program(source),
                                                             parse_program(source)};
    std::string results[2];
    std::thread runs[2];
    for (int k = 0; k < 2; ++k) {
        runs[k] = std::thread([&programs, &results, k] {
            InterpreterOptions options;
            options.system = std::make_shared<RecordingSystemSink>();
            std::shared_ptr<Interpreter> interpreter = Interpreter::create(std::move(options));
            (void)run_program_to_end(*programs[k], *interpreter);
            results[k] = interpreter->get_variable("R$").display() + " " +
                         std::to_string(interpreter->get_variable("S$").display().size());
        });
    }
    for (std::thread& run : runs) run.join();
    EXPECT_EQ(results[0], "BJK 3000");
    EXPECT_EQ(results[1], "BJK 3000");
}

}  // namespace
}  // namespace velto::core::test
