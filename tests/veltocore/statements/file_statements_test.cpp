// File and DATA statements on an interpreter whose files live in a sandboxed game folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../eval/source_fixture.hpp"

namespace velto::core::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, with the game folder one level below it, so that a file written
// beside the game folder can be detected and is still cleaned up. Tests use run_block() when
// handles must stay open from one piece of source to the next, and run() when the end of the run
// matters.
class FileStatements : public SourceTest {
  protected:
    FileStatements() {
        // The process id separates test programs running at the same time, and the counter
        // separates the tests within one.
        root = fs::temp_directory_path() /
               ("velto_files_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        fs::create_directories(root / "game");
        // Has to be set before the interpreter is first used, as its files live there.
        game_directory = (root / "game").string();
    }
    ~FileStatements() override { fs::remove_all(root); }

    void write(const std::string& name, const std::string& text) {
        // Binary mode writes the bytes as given, so line ends are not translated.
        std::ofstream(root / "game" / name, std::ios::binary) << text;
    }
    // An absent file gives nullopt and an empty one gives "", so a test can tell that nothing was
    // written.
    std::optional<std::string> read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::optional<std::string> game_file(const std::string& name) {
        return read(root / "game" / name);
    }

    static inline int counter = 0;
    fs::path root;
};

TEST_F(FileStatements, PrintToAHandleWritesTheFileAtClose) {
    // The output is held until CLOSE, so the file does not exist yet after this block.
    run_block(
        "OPEN \"scores.txt\" FOR OUTPUT AS #1\n"
        "PRINT #1, \"Ann\", 12\n"
        "PRINT #1, 3.5\n");
    EXPECT_FALSE(game_file("scores.txt").has_value());
    // Closing #9, which was not opened, is no error.
    run_block("CLOSE #1\nCLOSE #9");
    // A comma in PRINT # becomes one space. Line ends stand between the printed lines and not
    // after the last, so APPEND has to add one before "more".
    EXPECT_EQ(game_file("scores.txt"), "Ann 12\n3.5");
    run_block("OPEN \"scores.txt\" FOR APPEND AS #2\nPRINT #2, \"more\"\nCLOSE #2");
    EXPECT_EQ(game_file("scores.txt"), "Ann 12\n3.5\nmore");
    EXPECT_TRUE(messages().empty());
}

TEST_F(FileStatements, ReadConvertsLinesAndLineInputKeepsThem) {
    write("data.txt", "  42  \n  a word  \n7\n");
    // READ takes one line per variable. It trims "  42  " to make a number of it but leaves the
    // spaces of a text line alone. LINE INPUT keeps 7 as text and gives empty text at the end of
    // the file, where READ reports an error.
    run_block(
        "OPEN \"data.txt\" FOR INPUT AS #1\n"
        "READ #1, N, W$\n"
        "LINE INPUT #1, L$\n"
        "LINE INPUT #1, END$\n"
        "CLOSE #1\n"
        "OPEN \"data.txt\" FOR INPUT AS #1\n"
        "READ #1, A, B$, C, D\n"
        "AFTER = 1\n");
    EXPECT_EQ(typed("N"), "INTEGER 42");
    EXPECT_EQ(typed("W$"), "STRING   a word  ");
    EXPECT_EQ(typed("L$"), "STRING 7");
    EXPECT_EQ(typed("END$"), "STRING ");
    // READ past the end is an error; the variables read before it keep their values.
    EXPECT_EQ(typed("C"), "INTEGER 7");
    // D is the fourth variable and the file has three lines: the final line end does not begin
    // another one.
    EXPECT_EQ(messages(), std::vector<std::string>{"End of file"});
    EXPECT_EQ(sink->reports()[0].keyword, "READ");
    EXPECT_EQ(global("AFTER"), "0");
}

TEST_F(FileStatements, DataBlocksReadInOrderAndRestore) {
    // Block names ignore case, so "COLORS" finds "colors". The items are expressions, and 1 + 1 is
    // read as 2. RESTORE goes back to the first item, so the second READ starts at 255 again.
    run_block(
        "DATA \"colors\"\n  255, \"red\", 1 + 1\nEND DATA\n"
        "OPEN DATA \"COLORS\" AS #3\n"
        "READ #3, R, N$\n"
        "RESTORE #3\n"
        "READ #3, FIRST, SECOND$, THIRD\n");
    EXPECT_EQ(typed("R") + "|" + typed("N$"), "FLOAT 255|STRING red");
    EXPECT_EQ(typed("FIRST") + "|" + typed("THIRD"), "FLOAT 255|FLOAT 2");
    EXPECT_TRUE(messages().empty());
}

struct Refusal {
    std::string name;
    std::string source;
    std::string keyword;
    std::string message;
};

class FileRefusals : public FileStatements, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FileRefusals, AreReportedWithTheirKeyword) {
    // The cases that open one.txt need that OPEN to succeed, so that the single report comes from
    // the statement under test.
    write("one.txt", "1");
    run_block(GetParam().source);
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].keyword, GetParam().keyword);
    EXPECT_EQ(reports[0].message, GetParam().message);
    EXPECT_FALSE(reports[0].hint.has_value());
}

// In read_past_data A takes the one item and B fails. Handle messages carry the number, and the
// DATA message repeats the name as the source wrote it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileRefusals,
    ::testing::Values(
        Refusal{"read_unopened", "READ #4, X", "READ", "Handle #4 not open"},
        Refusal{"read_past_data", "DATA \"d\"\n  1\nEND DATA\nOPEN DATA \"d\" AS #1\nREAD #1, A, B",
                "READ", "Read past end of DATA"},
        Refusal{"handle_in_use",
                "OPEN \"one.txt\" FOR INPUT AS #1\nOPEN \"one.txt\" FOR INPUT AS #1", "OPEN",
                "Handle #1 already in use"},
        Refusal{"missing_block", "OPEN DATA \"nothing\" AS #1", "OPEN DATA",
                "DATA block 'nothing' not found"},
        Refusal{"print_to_input", "OPEN \"one.txt\" FOR INPUT AS #1\nPRINT #1, 5", "PRINT #",
                "Handle #1 not open for output"},
        Refusal{"line_input_unopened", "LINE INPUT #2, L$", "LINE INPUT", "Handle #2 not open"},
        Refusal{"save_outside", "SAVETEXT \"../escape.txt\", \"x\"", "SAVETEXT",
                "Path traversal not allowed: ../escape.txt"}),
    [](const auto& info) { return info.param.name; });

TEST_F(FileStatements, SavesStayInsideTheGameFolder) {
    // The fixture makes no notes folder, so SAVETEXT has to create it. The absolute path points
    // next to the game folder, inside the test's own folder.
    run_block(
        "SAVETEXT \"notes/today.txt\", 1.5\n"
        "SAVEJSON \"state.json\", {\"lives\": 3, \"name\": \"Ann\"}\n"
        "SAVEJSON \"" +
        (root / "abs.json").string() + "\", 1\n");
    EXPECT_EQ(game_file("notes/today.txt"), "1.5");
    const std::optional<std::string> json = game_file("state.json");
    ASSERT_TRUE(json.has_value());
    // Looks for one pair, so the order of the keys does not matter. The key keeps its lower case.
    EXPECT_NE(json->find("\"lives\":3"), std::string::npos);
    EXPECT_FALSE(read(root / "abs.json").has_value());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(sink->reports()[0].keyword, "SAVEJSON");
}

TEST_F(FileStatements, OpenHandlesAreWrittenWhenTheRunEnds) {
    // There is no CLOSE here: run() ends the run, and that writes out the open handle.
    run("OPEN \"left.txt\" FOR OUTPUT AS #5\nPRINT #5, \"kept\"\n");
    EXPECT_EQ(game_file("left.txt"), "kept");
}

}  // namespace
}  // namespace velto::core::test
