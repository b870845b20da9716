// The preprocessor on real folders: combined text and line map for the header rules, nesting and
// path resolution, and every error text.
#include "veltocore/preprocess/preprocess.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "source_folder.hpp"

namespace velto::core {
namespace {

using testing::Files;
using testing::SourceFolder;
using Entries = std::vector<std::pair<std::string, std::size_t>>;

// Follows each entry's file pointer and keeps the text, so that expected maps can be written as
// plain names. Whether entries share one pointer is lost here and has its own test below.
Entries entries_of(const LineMap& map) {
    Entries out;
    for (const auto& e : map) out.emplace_back(*e.file, e.line);
    return out;
}

// One successful run: the files to write, then the exact combined text and the origin of each of
// its lines. The name becomes the suffix of the test's name, so it must be unique in the suite and
// hold only characters that gtest accepts.
struct ExpandCase {
    const char* name;
    Files files;  // main.bas is the main file
    std::string text;
    Entries entries;
};

class Expand : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expand, CombinedTextAndLineMap) {
    const auto& c = GetParam();
    // The folder must exist before the call and outlive it: its constructor moves the current
    // directory, against which "main.bas" and the imports are resolved.
    SourceFolder folder(c.files);
    auto result = preprocess("main.bas");
    ASSERT_TRUE(result.ok()) << result.error();
    // Text and map are compared separately, but belong together: entry i tells where line i of the
    // text came from.
    EXPECT_EQ(result->text, c.text);
    EXPECT_EQ(entries_of(result->line_map), c.entries);
}

// The marks are strings of their own, joined with +, because a hex escape takes in all hex digits
// after it: "\xBF" written directly before an "A" would be read as one longer escape.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kNbsp = "\xC2\xA0";

INSTANTIATE_TEST_SUITE_P(
    Cases, Expand,
    ::testing::Values(
        ExpandCase{"LineEndsBecomeLineFeeds",
                   {{"main.bas", "A=1\r\nB=2\nC=3"}},
                   "A=1\nB=2\nC=3\n",
                   {{"main.bas", 1}, {"main.bas", 2}, {"main.bas", 3}}},
        ExpandCase{"EmptyFile", {{"main.bas", ""}}, "", {}},
        ExpandCase{
            "LoneCarriageReturnsEndLines",
            {{"main.bas", "A\rB\nC\r\rD\r\n"}},
            "A\nB\nC\n\nD\n",
            {{"main.bas", 1}, {"main.bas", 2}, {"main.bas", 3}, {"main.bas", 4}, {"main.bas", 5}}},
        ExpandCase{"ImportWithLoneCarriageReturns",
                   {{"main.bas", "IMPORT \"a\"\rM\r"}, {"a.bas", "A\rB"}},
                   "A\nB\nM\n",
                   {{"a.bas", 1}, {"a.bas", 2}, {"main.bas", 2}}},
        ExpandCase{
            "BlankAndCommentLinesKeepTheHeaderOpen",
            {{"main.bas", "' intro\n\nREM more\n  import \"a\"  \nPRINT 1\n"}, {"a.bas", "A=1\n"}},
            "' intro\n\nREM more\nA=1\nPRINT 1\n",
            {{"main.bas", 1}, {"main.bas", 2}, {"main.bas", 3}, {"a.bas", 1}, {"main.bas", 5}}},
        ExpandCase{"ImportedLinesComeFirst",
                   {{"main.bas", "IMPORT \"a\"\nPRINT 2\n"}, {"a.bas", "A=1\nB=2"}},
                   "A=1\nB=2\nPRINT 2\n",
                   {{"a.bas", 1}, {"a.bas", 2}, {"main.bas", 2}}},
        ExpandCase{"UnicodeBlanksAroundTheDirectiveAreTrimmed",
                   {{"main.bas", kNbsp + "IMPORT \"a\" and words after it\n"}, {"a.bas", "A=1"}},
                   "A=1\n",
                   {{"a.bas", 1}}},
        ExpandCase{"ByteOrderMarksAreDropped",
                   {{"main.bas", kBom + "IMPORT \"a\"\nM\n"}, {"a.bas", kBom + "A\n" + kBom}},
                   "A\n" + kBom + "\nM\n",  // only the mark that starts a file
                   {{"a.bas", 1}, {"a.bas", 2}, {"main.bas", 2}}},
        ExpandCase{"NotDirectivesAndTheyEndTheHeader",
                   {{"main.bas", "IMPORT\"a\"\nIMPORT \"a\"\n"}},
                   "IMPORT\"a\"\nIMPORT \"a\"\n",
                   {{"main.bas", 1}, {"main.bas", 2}}},
        ExpandCase{"TabAfterTheWordIsNoDirective",
                   {{"main.bas", "IMPORT\t\"a\"\n"}},
                   "IMPORT\t\"a\"\n",
                   {{"main.bas", 1}}},
        ExpandCase{"RemWithoutTextEndsTheHeader",
                   {{"main.bas", "REM\nIMPORT \"a\"\nREM\tx\n"}},
                   "REM\nIMPORT \"a\"\nREM\tx\n",
                   {{"main.bas", 1}, {"main.bas", 2}, {"main.bas", 3}}},
        ExpandCase{"ImportAfterCodeIsPassedThrough",
                   {{"main.bas", "X = 1\nIMPORT \"a\"\n"}, {"a.bas", "A=1\n"}},
                   "X = 1\nIMPORT \"a\"\n",
                   {{"main.bas", 1}, {"main.bas", 2}}},
        ExpandCase{"NestedImportsResolveInTheImportingFolder",
                   {{"main.bas", "IMPORT \"lib/util\"\nMAIN\n"},
                    {"lib/util.bas", "IMPORT \"x\"\nUTIL\n"},
                    {"lib/x.bas", "X\n"},
                    {"x.bas", "WRONG\n"}},
                   "X\nUTIL\nMAIN\n",
                   {{"lib/x.bas", 1}, {"lib/util.bas", 2}, {"main.bas", 2}}},
        ExpandCase{"EveryImportInsertsItsOwnCopy",
                   {{"main.bas", "IMPORT \"a\"\nIMPORT \"b\"\n"},
                    {"a.bas", "IMPORT \"util\"\nA\n"},
                    {"b.bas", "IMPORT \"util\"\nB\n"},
                    {"util.bas", "U\n"}},
                   "U\nA\nU\nB\n",
                   {{"util.bas", 1}, {"a.bas", 2}, {"util.bas", 1}, {"b.bas", 2}}},
        ExpandCase{"NamesWithAnExtensionAreTakenAsTheyAre",
                   {{"main.bas", "IMPORT \"parts.txt\"\n"}, {"parts.txt", "P\n"}},
                   "P\n",
                   {{"parts.txt", 1}}},
        ExpandCase{"SecondCandidateWithoutBas",
                   {{"main.bas", "IMPORT \"lib.bas.txt\"\n"}, {"lib.txt", "L\n"}},
                   "L\n",
                   {{"lib.txt", 1}}},
        ExpandCase{"ParentFolderInsideTheGameFolder",
                   {{"main.bas", "IMPORT \"lib/a\"\n"},
                    {"lib/a.bas", "IMPORT \"../common\"\nA\n"},
                    {"common.bas", "C\n"}},
                   "C\nA\n",
                   {{"lib/../common.bas", 1}, {"lib/a.bas", 2}}},
        ExpandCase{"SameFileUnderTwoSpellingsOutsideTheChain",
                   {{"main.bas", "IMPORT \"a\"\nIMPORT \"./a\"\n"}, {"a.bas", "A\n"}},
                   "A\nA\n",
                   {{"a.bas", 1}, {"./a.bas", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One failing run, with the complete error text expected from it.
struct FailCase {
    const char* name;
    Files files;
    std::string error;
};

class Fail : public ::testing::TestWithParam<FailCase> {};

TEST_P(Fail, GivesTheErrorTextAndNoResult) {
    const auto& c = GetParam();
    SourceFolder folder(c.files);
    auto result = preprocess("main.bas");
    // The error may be read only after this has shown that there is one.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fail,
    ::testing::Values(
        FailCase{"MainFileMissing", {}, "Cannot read 'main.bas': No such file or directory"},
        FailCase{"ImportIsNotUtf8",
                 {{"main.bas", "IMPORT \"a\"\n"}, {"a.bas", "X\r\nY\rPRINT \"\xFF\"\n"}},
                 "Cannot read 'a.bas': not valid UTF-8 at line 3"},
        FailCase{"MainIsNotUtf8",
                 {{"main.bas", "\xC3"}},
                 "Cannot read 'main.bas': not valid UTF-8 at line 1"},
        FailCase{"AbsoluteImport",
                 {{"main.bas", "IMPORT \"/etc/hostname\"\n"}},
                 "Cannot import '/etc/hostname': it is outside the game folder"},
        FailCase{"ImportAboveTheGameFolder",
                 {{"main.bas", "IMPORT \"lib/a\"\n"}, {"lib/a.bas", "IMPORT \"../../x\"\n"}},
                 "Cannot import '../../x': it is outside the game folder"},
        FailCase{"SecondCandidateAboveTheGameFolder",
                 {{"main.bas", "IMPORT \"../x.bas.txt\"\n"}},
                 "Cannot import '../x.bas.txt': it is outside the game folder"},
        FailCase{"ImportIsAFolder",
                 {{"main.bas", "IMPORT \"dir.bas\"\n"}, {"dir.bas/keep", ""}},
                 "Cannot read 'dir.bas': Is a directory"},
        FailCase{"ImportNotFound",
                 {{"main.bas", "IMPORT \"lib/util\"\n"}, {"lib/util.bas", "IMPORT \"nope\"\n"}},
                 "Import file not found: nope (tried lib/nope.bas)"},
        FailCase{"ImportsItself",
                 {{"main.bas", "IMPORT \"main\"\n"}},
                 "Circular import detected: main.bas"},
        FailCase{"LoopThroughOtherFiles",
                 {{"main.bas", "IMPORT \"a\"\n"},
                  {"a.bas", "IMPORT \"b\"\n"},
                  {"b.bas", "IMPORT \"a\"\n"}},
                 "Circular import detected: a.bas"},
        FailCase{"GrowingPathText",
                 {{"main.bas", "IMPORT \"a\"\n"}, {"a.bas", "IMPORT \"./a\"\n"}},
                 "Circular import detected: ./a.bas"},
        FailCase{"LoopThroughParentFolder",
                 {{"main.bas", "IMPORT \"lib/x\"\n"}, {"lib/x.bas", "IMPORT \"../lib/x\"\n"}},
                 "Circular import detected: lib/../lib/x.bas"},
        FailCase{"WordNotAsciiImport",
                 {{"main.bas", "\xC4\xB1mport \"a\"\n"}},
                 "Invalid IMPORT syntax: \xC4\xB1mport \"a\""},
        FailCase{"NameWithoutQuotes",
                 {{"main.bas", "' lib\nIMPORT util\n"}},
                 "IMPORT requires a quoted filename: IMPORT util"},
        FailCase{"NameWithoutClosingQuote",
                 {{"main.bas", "IMPORT \"util  \n"}},
                 "IMPORT requires a quoted filename: IMPORT \"util"}),
    [](const auto& info) { return std::string(info.param.name); });

// A chain main -> f1 -> f2 ... with `files` files in all.
Files chain(int files) {
    // Every file adds exactly one line of its own, so the combined text has as many lines as the
    // chain has files. chain(3) gives L2, L1, M, the deepest file first.
    Files out{{"main.bas", files > 1 ? "IMPORT \"f1\"\nM\n" : "M\n"}};
    for (int i = 1; i < files; ++i) {
        // The last file imports nothing, which ends the chain: for files = 3, f1 imports f2 and f2
        // holds only its own line.
        std::string body = i + 1 < files ? "IMPORT \"f" + std::to_string(i + 1) + "\"\n" : "";
        out["f" + std::to_string(i) + ".bas"] = body + "L" + std::to_string(i) + "\n";
    }
    return out;
}

TEST(PreprocessDepth, SixtyFourFilesDeepIsTheLimit) {
    {
        // The inner block removes this folder and restores the current directory before the
        // second, longer chain is written.
        SourceFolder folder(chain(static_cast<int>(kMaxImportDepth)));
        auto result = preprocess("main.bas");
        ASSERT_TRUE(result.ok()) << result.error();
        // One entry per file proves that the deepest file was really included and not left out in
        // silence.
        EXPECT_EQ(result->line_map.size(), kMaxImportDepth);
    }
    // One file more than allowed: main.bas and f1 to f63 make 64, so f64.bas is the first that
    // goes too deep, and the error names it.
    SourceFolder folder(chain(static_cast<int>(kMaxImportDepth) + 1));
    auto result = preprocess("main.bas");
    ASSERT_FALSE(result.ok());
    // No file repeats in this chain. The depth limit uses the wording of a circular import and
    // adds the reason in brackets.
    EXPECT_EQ(result.error(),
              "Circular import detected: f64.bas (imports nested more than 64 deep)");
}

TEST(PreprocessLineMap, EntriesOfOneInclusionShareTheirFileText) {
    // Two lines included twice make four entries; main.bas has only import lines and adds none.
    SourceFolder folder(Files{{"main.bas", "IMPORT \"u\"\nIMPORT \"u\"\n"}, {"u.bas", "A\nB\n"}});
    auto result = preprocess("main.bas");
    ASSERT_TRUE(result.ok()) << result.error();
    const auto& map = result->line_map;
    ASSERT_EQ(map.size(), 4u);
    // These compare pointers, not names: all four entries read "u.bas", so comparing texts would
    // make the middle check fail. Lines of one inclusion share a pointer, and a second inclusion
    // of the same file gets another, which lets the two copies be told apart.
    EXPECT_EQ(map[0].file, map[1].file);
    EXPECT_NE(map[1].file, map[2].file);
    EXPECT_EQ(map[2].file, map[3].file);
}

TEST(PreprocessSource, UsesTheGivenPathForTheMainText) {
    SourceFolder folder(Files{{"game/a.bas", "A\n"}});
    // No game/main.velto is on disk; the path only names the text and gives the folder for its
    // imports, so "a" is found as game/a.bas. The final M has no line end and gets one.
    auto result = preprocess_source("IMPORT \"a\"\nM", "game/main.velto");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->text, "A\nM\n");
    EXPECT_EQ(entries_of(result->line_map), (Entries{{"game/a.bas", 1}, {"game/main.velto", 2}}));
}

// Imports stay inside the game folder whatever the path or link; nothing outside is read, so no
// line of an outside file can show in an error.
TEST(PreprocessSandbox, NothingOutsideTheGameFolderIsRead) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path outside =
        std::filesystem::path(::testing::TempDir()) / ("outside_" + std::to_string(getpid()));
    std::filesystem::create_directories(outside);
    // The file exists and can be read, so the refusals below cannot be mistaken for a file that
    // was not found.
    testing::write_text(outside / "lib.bas", "SECRET LINE\n");
    // This empty main.bas is only a placeholder; the loop writes a new one for each case.
    SourceFolder folder(Files{{"main.bas", ""}});
    // One link leads to the file itself and the other to its folder, since a link may stand at the
    // end of a path or in the middle of it.
    std::filesystem::create_symlink(outside / "lib.bas", folder.root() / "link.bas");
    std::filesystem::create_directory_symlink(outside, folder.root() / "out");
    // Computed and not written out, because the number of steps up depends on where the temporary
    // folders lie.
    const std::string relative_outside =
        std::filesystem::relative(outside / "lib.bas", folder.root()).string();
    struct Case {
        std::string import;
        std::string error;
    };
    // Four ways out: an absolute path, steps up through parent folders, a linked file and a linked
    // folder. Each message repeats the name from the IMPORT line and does not reveal where a link
    // leads.
    const std::vector<Case> cases = {
        {(outside / "lib.bas").string(),
         "Cannot import '" + (outside / "lib.bas").string() + "': it is outside the game folder"},
        {relative_outside,
         "Cannot import '" + relative_outside + "': it is outside the game folder"},
        {"link", "Cannot import 'link': it is outside the game folder"},
        {"out/lib", "Cannot import 'out/lib': it is outside the game folder"},
    };
    for (const Case& c : cases) {
        testing::write_text(folder.root() / "main.bas", "IMPORT \"" + c.import + "\"\nM\n");
        auto result = preprocess("main.bas");
        ASSERT_FALSE(result.ok()) << c.import;
        EXPECT_EQ(result.error(), c.error);
    }
    // The outside folder is no part of SourceFolder, whose destructor clears only its own root.
    std::filesystem::remove_all(outside);
}

TEST(PreprocessSandbox, AbsolutePathsAndLinksInsideTheFolderAreImported) {
    SourceFolder folder(Files{{"lib/a.bas", "A\n"}});
    // The link's target is inside the root, so it is where a link leads that decides, not that it
    // is a link.
    std::filesystem::create_symlink(folder.root() / "lib/a.bas", folder.root() / "alias.bas");
    // main.bas is written only now because its import needs the absolute root, which is known once
    // the folder exists.
    testing::write_text(
        folder.root() / "main.bas",
        "IMPORT \"" + (folder.root() / "lib/a").string() + "\"\nIMPORT \"alias\"\n");
    auto result = preprocess("main.bas");
    ASSERT_TRUE(result.ok()) << result.error();
    // One file reached by two routes is still inserted twice, since neither import stands inside
    // the other.
    EXPECT_EQ(result->text, "A\nA\n");
}

TEST(PreprocessSandbox, OnlyRegularFilesAreRead) {
    // A FIFO would block the read until a writer came; a device would never end it.
    SourceFolder folder(Files{{"main.bas", "IMPORT \"pipe\"\n"}});
    // If no pipe could be made, the import would fail as not found and the test would say nothing
    // about pipes.
    ASSERT_EQ(::mkfifo((folder.root() / "pipe.bas").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder.root() / "zero.bas");
    auto fifo = preprocess("main.bas");
    ASSERT_FALSE(fifo.ok());
    EXPECT_EQ(fifo.error(), "Cannot read 'pipe.bas': Not a regular file");
    // Only main.bas changes; both special files stay in the folder for the whole test.
    testing::write_text(folder.root() / "main.bas", "IMPORT \"zero\"\n");
    auto device = preprocess("main.bas");
    ASSERT_FALSE(device.ok());
    // The link leads out of the folder before it is anything else.
    EXPECT_EQ(device.error(), "Cannot import 'zero': it is outside the game folder");
    // The main file is read the same way.
    std::filesystem::remove(folder.root() / "main.bas");
    // The old main.bas had to be removed first, as mkfifo fails on a name that exists.
    ASSERT_EQ(::mkfifo((folder.root() / "main.bas").c_str(), 0600), 0);
    auto main_fifo = preprocess("main.bas");
    ASSERT_FALSE(main_fifo.ok());
    EXPECT_EQ(main_fifo.error(), "Cannot read 'main.bas': Not a regular file");
}

// Every error stands where it is in the files the user wrote: the IMPORT line that failed (the
// innermost one when imports nest), or the first byte of a file that is not UTF-8.
TEST(PreprocessPlace, ErrorsStandAtTheirImportOrTheirBadByte) {
    // Expected places count lines and columns from 1; 0 and 0 mean the file as a whole.
    struct Case {
        const char* name;
        Files files;
        SourcePlace place;
    };
    // Columns count characters, not bytes: a no-break space takes two bytes but moves IMPORT only
    // to column 2. In the UTF-8 case the accented letter is character 7, so the bad byte stands at
    // column 8 although it is the ninth byte of its line. A folder in place of an import is placed
    // at the IMPORT line, while a folder in place of main.bas has no line to point to.
    const std::vector<Case> cases = {
        {"missing", {{"main.bas", "' note\n  IMPORT \"gone\"\n"}}, {"main.bas", 2, 3}},
        {"bad directive", {{"main.bas", "IMPORT gone\n"}}, {"main.bas", 1, 1}},
        {"in an import",
         {{"main.bas", "IMPORT \"a\"\n"}, {"a.bas", "\nIMPORT \"nothing\"\n"}},
         {"a.bas", 2, 1}},
        {"after a wide character", {{"main.bas", "\xC2\xA0IMPORT \"gone\"\n"}}, {"main.bas", 1, 2}},
        {"circular",
         {{"main.bas", "IMPORT \"a\"\n"}, {"a.bas", "' a\nIMPORT \"main\"\n"}},
         {"a.bas", 2, 1}},
        {"imported file not UTF-8",
         {{"main.bas", "IMPORT \"a\"\n"}, {"a.bas", "A = 1\nB$ = \"\xC3\xA9\xFF\"\n"}},
         {"a.bas", 2, 8}},
        {"main file not UTF-8", {{"main.bas", "A\r\n\xFF\n"}}, {"main.bas", 2, 1}},
        {"imported folder",
         {{"main.bas", "IMPORT \"d\"\n"}, {"d.bas/keep", ""}},
         {"main.bas", 1, 1}},
        {"main file a folder", {{"main.bas/keep", ""}}, {"main.bas", 0, 0}},
    };
    for (const Case& c : cases) {
        SourceFolder folder(c.files);
        PlacedPreprocess result = preprocess_placed("main.bas");
        // get_if gives null when the variant holds a successful result, so the check below must
        // come before the pointer is used.
        const auto* failure = std::get_if<PreprocessFailure>(&result);
        ASSERT_NE(failure, nullptr) << c.name;
        EXPECT_EQ(failure->place.file, c.place.file) << c.name;
        EXPECT_EQ(failure->place.line, c.place.line) << c.name;
        EXPECT_EQ(failure->place.column, c.place.column) << c.name;
        // The message is preprocess's own.
        EXPECT_EQ(failure->message, preprocess("main.bas").error()) << c.name;
    }
}

}  // namespace
}  // namespace velto::core
