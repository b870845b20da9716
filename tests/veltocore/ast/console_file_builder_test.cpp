// Console, file and DATA statements, and the refusal of file handles that do not fit.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::built_one;
using testing::expect_trees;
using testing::TreeCase;

// The printed tree leaves out fields at their default, so a bare PRINT is just Print{}. Both ";"
// and "," between items give the same list, so the tree cannot tell which was used. A separator at
// the end does leave a mark, trailing_separator=true, whichever of the two it is.
TEST(ConsoleFileBuilder, PrintKeepsItemsAndFlagsButNotSeparators) {
    const TreeCase cases[] = {
        {"PRINT \"a\"; b", "Print{items=[\"a\", B]}"},
        {"PRINT \"a\", b", "Print{items=[\"a\", B]}"},
        {"PRINT x;", "Print{items=[X], trailing_separator=true}"},
        {"print x,", "Print{items=[X], trailing_separator=true}"},
        {"PRINT", "Print{}"},
        {"PRINT WORDS RATE(30) \"hi\"", "Print{items=[\"hi\"], rate=30, words=true}"},
    };
    expect_trees(cases);
}

// The prompt and the cursor hold the text inside their quotes, not the source around it. Doubled
// quotes stand for one quote in the value, and the printer doubles them again, so that row looks
// the same on both sides.
TEST(ConsoleFileBuilder, InputKeepsPromptAndCursorContent) {
    const TreeCase cases[] = {
        {"INPUT \"Your age\", age", "Input{variables=[AGE], prompt=\"Your age\"}"},
        {"INPUT age", "Input{variables=[AGE]}"},
        {"INPUT \"Say \"\"hi\"\"\"; a$, b", "Input{variables=[A$, B], prompt=\"Say \"\"hi\"\"\"}"},
        {"INPUT WITH CURSOR(\"_\") name$", "Input{variables=[NAME$], cursor=\"_\"}"},
    };
    expect_trees(cases);
}

TEST(ConsoleFileBuilder, DataBlocksFlattenTheirLines) {
    // Line ends in a block separate values just as commas do: three lines of three give one list
    // of nine. Values are expressions, so -255 appears as a minus applied to 255, and n * 2 stays
    // unevaluated.
    EXPECT_EQ(built_one("DATA \"colors\"\n255, 0, 0\n0, -255, 0\n0, 0, n * 2\nEND DATA"),
              "Data{name=\"colors\", values=[255, 0, 0, 0, (-255), 0, 0, 0, (N * 2)]}");
    EXPECT_EQ(built_one("DATA \"Empty\"\nEND DATA"), "Data{name=\"Empty\"}");
}

// PRINT followed by a handle becomes PrintFile, a different node from the plain Print. Handles are
// read as numbers, so #007 is 7, and #0 and #255 both build. RESTORE without a handle leaves the
// field out.
TEST(ConsoleFileBuilder, FileStatementsReadTheirHandles) {
    const TreeCase cases[] = {
        {"OPEN DATA \"colors\" AS #1", "OpenData{block_name=\"colors\", handle=1}"},
        {"OPEN \"save.txt\" FOR output AS #2",
         "OpenFile{path=\"save.txt\", handle=2, mode=OutputMode}"},
        {"OPEN f$ FOR APPEND AS #3", "OpenFile{path=F$, handle=3, mode=AppendMode}"},
        {"OPEN f$ FOR Input AS #4", "OpenFile{path=F$, handle=4, mode=InputMode}"},
        {"READ #1, name$, health, speed", "Read{variables=[NAME$, HEALTH, SPEED], handle=1}"},
        {"LINE INPUT #2, row$", "LineInput{variable=ROW$, handle=2}"},
        {"PRINT #1, a; b", "PrintFile{items=[A, B], handle=1}"},
        {"CLOSE #1, #2", "Close{handles=[1, 2]}"},
        {"CLOSE #007", "Close{handles=[7]}"},
        {"CLOSE #255", "Close{handles=[255]}"},
        {"CLOSE #0", "Close{handles=[0]}"},
        {"RESTORE", "Restore{}"},
        {"RESTORE #2", "Restore{handle=2}"},
        {"SAVETEXT \"out.txt\", t$", "SaveText{path=\"out.txt\", text=T$}"},
        {"SAVEJSON \"s.json\", {hp: 3}", "SaveJson{path=\"s.json\", value={\"HP\": 3}}"},
    };
    expect_trees(cases);
}

// Cut to eight bits, 256 would become 0 and name another handle. The message quotes the digits as
// written, which matters for the twenty-digit handle, too large for 64 bits. The column is that of
// the "#" at fault: in "CLOSE #1, #256" it is 11, not the 1 where the statement starts.
TEST(ConsoleFileBuilder, HandlesAbove255AreRefusedInsteadOfWrapped) {
    const TreeCase cases[] = {
        {"CLOSE #1, #256",
         "build error: File handle #256 is out of range: use a handle from #1 to #255 "
         "(line 1, column 11)"},
        {"x = 1\n  READ #99999999999999999999, a",
         "build error: File handle #99999999999999999999 is out of range: use a handle from #1 "
         "to #255 (line 2, column 8)"},
        {"OPEN \"f\" FOR INPUT AS #300",
         "build error: File handle #300 is out of range: use a handle from #1 to #255 (line 1, "
         "column 23)"},
    };
    expect_trees(cases);
}

}  // namespace
}  // namespace velto::ast
