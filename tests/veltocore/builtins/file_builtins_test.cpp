// The file family over the interpreter's handle table and its file access sandboxed in a game
// folder.
#include "../files/temp_folder.hpp"
#include "builtin_test_support.hpp"
#include "veltocore/builtins/value_json.hpp"

namespace velto::core::testing {
namespace {

// Each test gets a fresh folder with the same small set of files, and an interpreter whose file
// access is rooted there.
class FileBuiltins : public ::testing::Test {
  protected:
    FileBuiltins() {
        write_file(game / "notes.txt", "first line\nsecond line");
        write_file(game / "levels" / "one.json", "[1, 2]");
        write_file(game / "answer.json", "42");
        write_file(game / "nothing.json", "null");
        write_file(game / "hero.json", "{\"name\": \"Bo\", \"stats\": {\"hp\": 3}}");
        write_file(game / "empty.json", "");
        InterpreterOptions options;
        options.system = sink;
        options.game_directory = game.path().string();
        interpreter = Interpreter::create(std::move(options));
    }

    // Gives kind and display text in one string, so a right value of the wrong kind fails too. An
    // unknown name gives a text that no expectation matches.
    std::string ask(std::string_view name, std::vector<Value> args) {
        for (const BuiltinBinding& b : fileio_builtin_bodies())
            if (b.name == name) return shown(b.body(*interpreter, std::move(args)));
        return "no builtin " + std::string(name);
    }
    // Returns a copy taken at the moment of the call, so a test that looks at several fields
    // should hold on to one copy.
    std::vector<ErrorReport> reports() const { return sink->reports(); }

    TempFolder game;
    std::shared_ptr<RecordingSystemSink> sink = std::make_shared<RecordingSystemSink>();
    std::shared_ptr<Interpreter> interpreter;
};

TEST_F(FileBuiltins, HandleQueriesFollowTheReadPosition) {
    BasicFileHandles& handles = interpreter->file_handles();
    // The block is defined in upper case and opened in lower case: block names ignore case.
    handles.define_data_block("LEVELS", {I(10), I(20), I(30)});
    ASSERT_TRUE(handles.open_data(1, "levels").ok());
    // Handle 1 reads data values and handle 2 text lines, so the same queries are tested over both
    // kinds of source.
    ASSERT_TRUE(
        handles.open_file(2, FileHandleMode::Input, "notes.txt", interpreter->file_access()).ok());
    struct Case {
        std::string_view name;
        std::int64_t handle;
        std::string expected;
    };
    // Handle numbers keep their low eight bits: 257 is handle 1, 258 is handle 2, and -1 becomes
    // 255, which is not open. A closed handle answers EOF with 1, so a loop reading until EOF ends
    // at once, and LOC and LOF with -1.
    const Case unopened[] = {
        {"EOF", 9, "INTEGER 1"},    {"LOC", 9, "INTEGER -1"},    {"LOF", 9, "INTEGER -1"},
        {"ISOPEN", 9, "INTEGER 0"}, {"ISOPEN", -1, "INTEGER 0"}, {"ISOPEN", 257, "INTEGER 1"},
        {"LOF", 2, "INTEGER 2"},    {"LOF", 258, "INTEGER 2"},
    };
    for (const Case& c : unopened)
        EXPECT_EQ(ask(c.name, {I(c.handle)}), c.expected) << c.name << c.handle;

    // LOF counts units of reading, not bytes: three values for the data block, and two lines for
    // notes.txt above.
    EXPECT_EQ(ask("LOF", {I(1)}), "INTEGER 3");
    // LOC is the number of values read so far. The queries come before the read, so the passes see
    // 0, 1 and 2, and EOF turns to 1 after the third read.
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(ask("LOC", {I(1)}), "INTEGER " + std::to_string(read));
        EXPECT_EQ(ask("EOF", {I(257)}), "INTEGER 0");
        ASSERT_TRUE(handles.read_value(1).ok());
    }
    EXPECT_EQ(ask("LOC", {I(1)}), "INTEGER 3");
    EXPECT_EQ(ask("EOF", {I(1)}), "INTEGER 1");
    ASSERT_TRUE(handles.read_line(2).ok());
    // A fractional handle is cut, not rounded: 2.9 means handle 2. Rounding to 3 would find a
    // closed handle and answer -1. One of the two lines has been read, so EOF is still 0.
    EXPECT_EQ(ask("LOC", {F(2.9)}), "INTEGER 1");
    EXPECT_EQ(ask("EOF", {I(2)}), "INTEGER 0");
    // Asking about a handle that is not open is no error, so the queries above left no report.
    EXPECT_TRUE(reports().empty());
}

TEST_F(FileBuiltins, WholeFilesAsTextAndJson) {
    struct Case {
        std::string_view name;
        std::string_view file;
        std::string expected;
    };
    // JSON files may hold a bare value: 42 stays an integer and null becomes integer 0. FILEEXISTS
    // counts a folder as existing and answers 0 for a path that climbs out of the game folder.
    const Case cases[] = {
        {"LOADTEXT", "notes.txt", "STRING first line\nsecond line"},
        {"LOADJSON", "levels/one.json", "ARRAY [1, 2]"},
        {"LOADJSON", "answer.json", "INTEGER 42"},
        {"LOADJSON", "nothing.json", "INTEGER 0"},
        {"FILEEXISTS", "notes.txt", "INTEGER 1"},
        {"FILEEXISTS", "levels", "INTEGER 1"},
        {"FILEEXISTS", "missing.txt", "INTEGER 0"},
        {"FILEEXISTS", "../notes.txt", "INTEGER 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(ask(c.name, {S(c.file)}), c.expected) << c.file;

    // ask would flatten the object to text, so the body is looked up here to get at the value and
    // its members.
    for (const BuiltinBinding& b : fileio_builtin_bodies()) {
        if (b.name != "LOADJSON") continue;
        const Value hero = b.body(*interpreter, {S("hero.json")});
        ASSERT_TRUE(hero.is_object());
        // Member lookup ignores case, at the top level and in nested objects: the file's name is
        // found as NAME and its hp as HP.
        EXPECT_EQ(hero.as_object().get("NAME")->display(), "Bo");
        EXPECT_EQ(hero.as_object().get("stats")->as_object().get("HP")->display(), "3");
        // What SAVEJSON writes (lower-case member names) reads back under the same names.
        ASSERT_TRUE(interpreter->file_access().write_text("save.json", value_to_json(hero)).ok());
        const Value again = b.body(*interpreter, {S("save.json")});
        EXPECT_EQ(again.as_object().get("name")->display(), "Bo");
    }
    // A missing file or a path outside the folder is a plain 0 from FILEEXISTS, not a reported
    // failure.
    EXPECT_TRUE(reports().empty());
}

TEST_F(FileBuiltins, FailuresReportUnderTheBuiltinsNameAndGiveTheNeutralValue) {
    struct Case {
        std::string_view name;
        std::string_view arg;
        std::string result;
        std::string message_start;
        std::optional<std::string> hint;
    };
    // The neutral value has the kind the builtin gives on success: empty text for LOADTEXT, an
    // empty object for LOADJSON, an empty array for ASARRAY. A hint of nullopt demands that the
    // report has none; of these failures the JSON parse errors carry one.
    const Case cases[] = {
        {"LOADTEXT", "missing.txt", "STRING ", "Cannot read 'missing.txt': ", std::nullopt},
        {"LOADTEXT", "../../etc/passwd", "STRING ", "", std::nullopt},
        {"LOADJSON", "missing.json", "OBJECT {}", "Cannot read 'missing.json': ", std::nullopt},
        {"LOADJSON", "empty.json", "OBJECT {}",
         "JSON parse error: ", "Check that the file contains valid JSON"},
        {"LOADJSON", "notes.txt", "OBJECT {}",
         "JSON parse error: ", "Check that the file contains valid JSON"},
        {"ASARRAY", "nope", "ARRAY []", "DATA block 'nope' not found", std::nullopt},
    };
    for (const Case& c : cases) {
        // Reports pile up over the rows, so each row checks that exactly one was added and then
        // looks at the last.
        const std::size_t before = reports().size();
        EXPECT_EQ(ask(c.name, {S(c.arg)}), c.result) << c.arg;
        const auto all = reports();
        ASSERT_EQ(all.size(), before + 1) << c.arg;
        EXPECT_EQ(all.back().keyword, std::optional<std::string>(c.name));
        // The start of the message is fixed, including the path or block name as the program wrote
        // it. What follows may differ.
        EXPECT_EQ(all.back().message.substr(0, c.message_start.size()), c.message_start) << c.arg;
        EXPECT_FALSE(all.back().message.empty());
        EXPECT_EQ(all.back().hint, c.hint) << c.arg;
    }
}

TEST_F(FileBuiltins, DataBlocksAsArrays) {
    BasicFileHandles& handles = interpreter->file_handles();
    handles.define_data_block("LEVELS", {S("meadow"), I(2), F(3.5)});
    ASSERT_TRUE(handles.open_data(4, "LEVELS").ok());
    // One value is read first, so the expected array proves that ASARRAY takes the whole block and
    // not the part the handle has left.
    ASSERT_TRUE(handles.read_value(4).ok());
    EXPECT_EQ(ask("ASARRAY", {S("levels")}), "ARRAY [meadow, 2, 3.5]");
    // The block and the handle reading it stay as they were.
    EXPECT_EQ(ask("ASARRAY", {S("Levels")}), "ARRAY [meadow, 2, 3.5]");
    // The handle still stands after its one read, although the block was turned into an array
    // twice.
    EXPECT_EQ(handles.loc(4), 1);
    EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace velto::core::testing
