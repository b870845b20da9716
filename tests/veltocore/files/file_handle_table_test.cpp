/*
 * Drives the handle table through its public calls, with files held in memory instead of on disk.
 * The fixture opens a DATA, an input and an output handle, and each of its tests starts from that
 * fresh state. Calls that may touch storage take the file access as an argument; reading, writing
 * lines and asking for positions work on the table alone. Output lines therefore collect in the
 * table and reach the files at close. The last tests cover line splitting, typed values and use by
 * several threads.
 */
#include "veltocore/files/file_handle_table.hpp"

#include "veltocore/value/value.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace velto::core {
namespace {

using Table = FileHandleTable<std::string>;

// Files in memory; paths listed in `unwritable` refuse writes.
class MemoryFiles final : public FileAccess {
  public:
    // Tests read and change this map directly, without the mutex, so they may do so only while no
    // other thread uses the object.
    std::map<std::string, std::string> files;
    std::set<std::string> unwritable;

    // The error text must come through open_file unchanged; the refusal test compares it in full.
    Result<std::string> read_text(std::string_view path) override {
        std::lock_guard lock(mutex_);
        auto found = files.find(std::string(path));
        if (found == files.end()) return Error{"Cannot read '" + std::string(path) + "': gone"};
        return found->second;
    }
    // The refusal comes before the map is touched, so a refused path keeps what it held.
    Status write_text(std::string_view path, std::string_view text) override {
        std::lock_guard lock(mutex_);
        if (unwritable.contains(std::string(path))) return Error{"disk full"};
        files[std::string(path)] = std::string(text);
        return ok_status();
    }
    bool exists(std::string_view path) override {
        std::lock_guard lock(mutex_);
        return files.contains(std::string(path));
    }
    Result<std::string> read_base64(std::string_view) override { return Error{"unused"}; }
    Result<Bytes> read_bytes(std::string_view) override { return Error{"unused"}; }

  private:
    // Held for the whole body of read_text, write_text and exists. Those must not call one
    // another, since a std::mutex cannot be locked twice by the same thread.
    std::mutex mutex_;
};

// #1 DATA on NUMS (two values), #2 INPUT on in.txt (two lines), #3 OUTPUT on out.txt.
class HandleTableTest : public ::testing::Test {
  protected:
    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow. The block has to be defined before open_data, which refuses an unknown name.
    HandleTableTest() {
        files_.files["in.txt"] = "first\r\nsecond\n";
        table_.define_data_block("Nums", {"10", "20"});
        EXPECT_TRUE(table_.open_data(1, "NUMS").ok());
        EXPECT_TRUE(table_.open_file(2, FileHandleMode::Input, "in.txt", files_).ok());
        EXPECT_TRUE(table_.open_file(3, FileHandleMode::Output, "out.txt", files_).ok());
    }
    MemoryFiles files_;
    Table table_;
};

// Success gives "<ok>", so a call that should have been refused fails the comparison with a
// readable text, and error() is not asked of a successful status.
std::string error_of(const Status& status) {
    return status.ok() ? "<ok>" : status.error();
}
// The same for calls that return a value; the value itself is dropped.
template <typename T>
std::string error_of(const Result<T>& result) {
    return result.ok() ? "<ok>" : result.error();
}

// The cases are stored as functions returning text, which lets calls with different result types
// share one list. They run in order on one table, so a refusal that changed the table could spoil
// the cases after it.
TEST_F(HandleTableTest, EveryRefusalHasItsText) {
    const std::pair<std::function<std::string()>, std::string> cases[] = {
        {[&] { return error_of(table_.open_file(1, FileHandleMode::Input, "in.txt", files_)); },
         "Handle #1 already in use"},
        {[&] { return error_of(table_.open_data(2, "NUMS")); }, "Handle #2 already in use"},
        {[&] { return error_of(table_.open_data(9, "Nope")); }, "DATA block 'Nope' not found"},
        {[&] { return error_of(table_.open_file(9, FileHandleMode::Input, "no.txt", files_)); },
         "Cannot read 'no.txt': gone"},
        {[&] { return error_of(table_.open_file(0, FileHandleMode::Output, "z", files_)); },
         "Handle #0 is not a valid file handle (use 1 to 255)"},
        {[&] { return error_of(table_.open_data(0, "NUMS")); },
         "Handle #0 is not a valid file handle (use 1 to 255)"},
        {[&] { return error_of(table_.read_value(2)); }, "Use read_line for file handles"},
        {[&] { return error_of(table_.read_value(200)); }, "Handle #200 not open"},
        {[&] { return error_of(table_.read_line(1)); }, "Use read_value for DATA blocks"},
        {[&] { return error_of(table_.read_line(3)); }, "Handle #3 not open for input"},
        {[&] { return error_of(table_.read_line(7)); }, "Handle #7 not open"},
        {[&] { return error_of(table_.write(1, "x")); }, "Cannot write to DATA block handle #1"},
        {[&] { return error_of(table_.write(2, "x")); }, "Handle #2 not open for output"},
        {[&] { return error_of(table_.write(255, "x")); }, "Handle #255 not open"},
    };
    for (const auto& [act, expected] : cases) EXPECT_EQ(act(), expected);
    // A refused open leaves the number free.
    EXPECT_FALSE(table_.is_open(9));
}

// loc counts the values already read and lof the values in the block, so eof turns true when they
// meet, here at 2. The refused third read must not move loc any further.
TEST_F(HandleTableTest, DataHandlesReadInOrderThenRefuse) {
    EXPECT_EQ(table_.lof(1), 2);
    EXPECT_EQ(*table_.read_value(1), "10");
    EXPECT_EQ(table_.loc(1), 1);
    EXPECT_FALSE(table_.eof(1));
    EXPECT_EQ(*table_.read_value(1), "20");
    EXPECT_TRUE(table_.eof(1));
    EXPECT_EQ(table_.read_value(1).error(), "Read past end of DATA");
    EXPECT_EQ(table_.loc(1), 2);
}

// Running out of lines is no error, unlike running out of DATA: the result is ok but holds an
// empty optional. That is why a line needs two dereferences, one for the result and one for the
// optional. The read at the end leaves loc at 2.
TEST_F(HandleTableTest, InputHandlesGiveLinesThenNoLine) {
    EXPECT_EQ(table_.lof(2), 2);
    EXPECT_EQ(**table_.read_line(2), "first");  // the "\r" of "\r\n" is dropped
    EXPECT_EQ(**table_.read_line(2), "second");
    EXPECT_TRUE(table_.eof(2));
    auto end = table_.read_line(2);
    ASSERT_TRUE(end.ok());
    EXPECT_FALSE(end->has_value());
    EXPECT_EQ(table_.loc(2), 2);
}

TEST_F(HandleTableTest, KindsAndNumbersThatAreNotOpen) {
    EXPECT_TRUE(table_.is_data_handle(1));
    EXPECT_FALSE(table_.is_file_handle(1));
    EXPECT_TRUE(table_.is_file_handle(2));
    EXPECT_TRUE(table_.is_file_handle(3));
    EXPECT_FALSE(table_.is_data_handle(3));
    // 0 is outside the valid range, 4 is valid but not open, and 255 is the highest valid number.
    // All three answer alike: eof is true, so a loop that reads until eof ends at once, and -1
    // cannot be mistaken for a count.
    for (std::uint8_t closed : {0, 4, 255}) {
        EXPECT_FALSE(table_.is_open(closed));
        EXPECT_FALSE(table_.is_data_handle(closed));
        EXPECT_FALSE(table_.is_file_handle(closed));
        EXPECT_TRUE(table_.eof(closed));
        EXPECT_EQ(table_.loc(closed), -1);
        EXPECT_EQ(table_.lof(closed), -1);
    }
}

TEST_F(HandleTableTest, OutputIsWrittenAtCloseJoinedWithLineFeeds) {
    ASSERT_TRUE(table_.write(3, "one").ok());
    ASSERT_TRUE(table_.write(3, "").ok());
    ASSERT_TRUE(table_.write(3, "three").ok());
    // Three lines are written by now, yet nothing has reached storage.
    EXPECT_FALSE(files_.exists("out.txt"));
    EXPECT_TRUE(table_.close(3, files_));
    // Line feeds go between lines and not after the last one, so the empty second line shows as
    // two feeds in a row.
    EXPECT_EQ(files_.files["out.txt"], "one\n\nthree");
    // The first close has already freed the number, so false here means there was nothing to
    // close.
    EXPECT_FALSE(table_.close(3, files_));
    EXPECT_FALSE(table_.is_open(3));
    // Closing input and DATA handles writes nothing.
    files_.files.erase("in.txt");
    // With in.txt erased beforehand, a stray write at close would bring it back and be noticed.
    EXPECT_TRUE(table_.close(2, files_));
    EXPECT_TRUE(table_.close(1, files_));
    EXPECT_FALSE(files_.exists("in.txt"));
}

TEST_F(HandleTableTest, OutputWithNoLinesWritesAnEmptyFile) {
    EXPECT_TRUE(table_.close(3, files_));
    // at() throws when the entry is missing, which tells an empty file from no file; operator[]
    // would create the entry and hide the difference.
    EXPECT_EQ(files_.files.at("out.txt"), "");
}

// Append loads the old lines at open, so lof is 2 before the first write. The final line feed of
// "a\nb\n" adds no third line, and closing joins a, b and c afresh. A file that does not exist yet
// counts as having no lines instead of being refused.
TEST_F(HandleTableTest, AppendKeepsTheExistingLines) {
    files_.files["log.txt"] = "a\nb\n";
    ASSERT_TRUE(table_.open_file(4, FileHandleMode::Append, "log.txt", files_).ok());
    ASSERT_TRUE(table_.open_file(5, FileHandleMode::Append, "new.txt", files_).ok());
    EXPECT_EQ(table_.lof(4), 2);
    EXPECT_EQ(table_.read_line(4).error(), "Handle #4 not open for input");
    ASSERT_TRUE(table_.write(4, "c").ok());
    ASSERT_TRUE(table_.write(5, "c").ok());
    table_.close(4, files_);
    table_.close(5, files_);
    EXPECT_EQ(files_.files["log.txt"], "a\nb\nc");
    EXPECT_EQ(files_.files["new.txt"], "c");
}

TEST_F(HandleTableTest, FailedSaveOnlyWarns) {
    files_.unwritable.insert("out.txt");
    ASSERT_TRUE(table_.write(3, "lost").ok());
    ::testing::internal::CaptureStderr();
    // close still returns true and frees the number; the failed save shows only on stderr.
    EXPECT_TRUE(table_.close(3, files_));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Failed to save file 'out.txt': disk full\n");
    EXPECT_FALSE(table_.is_open(3));
}

TEST_F(HandleTableTest, CloseAllWritesEveryUnclosedOutput) {
    ASSERT_TRUE(table_.open_file(9, FileHandleMode::Append, "b.txt", files_).ok());
    ASSERT_TRUE(table_.write(3, "kept").ok());
    ASSERT_TRUE(table_.write(9, "also").ok());
    table_.close_all(files_);
    EXPECT_EQ(files_.files["out.txt"], "kept");
    EXPECT_EQ(files_.files["b.txt"], "also");
    // Handles 1 and 2 have nothing to save but must be closed as well.
    for (std::uint8_t n : {1, 2, 3, 9}) EXPECT_FALSE(table_.is_open(n));
}

TEST_F(HandleTableTest, RestoreRewindsDataHandlesOnly) {
    table_.define_data_block("other", {"x"});
    ASSERT_TRUE(table_.open_data(4, "OTHER").ok());
    (void)table_.read_value(1);
    (void)table_.read_value(4);
    (void)table_.read_line(2);

    // Handles 1 and 4 have each read one value. Restoring by number sends only handle 4 back to 0.
    table_.restore(4);
    EXPECT_EQ(table_.loc(4), 0);
    EXPECT_EQ(table_.loc(1), 1);
    table_.restore(2);  // a file handle: untouched
    table_.restore(99);
    EXPECT_EQ(table_.loc(2), 1);

    (void)table_.read_value(4);
    // Without a number, every DATA handle goes back to its start, while the input handle stays
    // after its first line.
    table_.restore(std::nullopt);
    EXPECT_EQ(table_.loc(1), 0);
    EXPECT_EQ(table_.loc(4), 0);
    EXPECT_EQ(table_.loc(2), 1);
}

TEST_F(HandleTableTest, BlockNamesIgnoreCaseAndRedefinitionReplaces) {
    // Needs full case folding: "ß" becomes "ss", one letter against two, so comparing letter by
    // letter would not match "STRASSE".
    table_.define_data_block("straße", {"s"});
    ASSERT_TRUE(table_.open_data(4, "STRASSE").ok());
    EXPECT_EQ(*table_.read_value(4), "s");
    EXPECT_EQ(table_.data_block_values("nums"), (std::vector<std::string>{"10", "20"}));
    EXPECT_EQ(table_.data_block_values("missing"), std::nullopt);

    (void)table_.read_value(1);
    table_.define_data_block("NUMS", {"7", "8", "9"});
    // The open handle keeps its position and reads the new values.
    EXPECT_EQ(table_.lof(1), 3);
    // One value was read before the block was replaced, so the position is 1 and the second new
    // value comes next.
    EXPECT_EQ(*table_.read_value(1), "8");
}

// A line feed ends a line, so "\n" is one empty line and "a\nb\n" is two lines. One "\r" right
// before the feed is dropped: "a\r\r\n" keeps the other, and a "\r" elsewhere is plain text.
// Joining does not restore the ending, so "a\nb\n" split and joined gives "a\nb".
TEST(FileLines, SplitAndJoin) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\r\r\n", {"a\r"}},
        {"a\rb", {"a\rb"}},
    };
    for (const auto& [text, lines] : cases) {
        EXPECT_EQ(split_file_lines(text), lines) << ::testing::PrintToString(text);
    }
    EXPECT_EQ(join_file_lines({}), "");
    EXPECT_EQ(join_file_lines({"a", "", "b"}), "a\n\nb");
}

TEST(FileHandleTable, InterpreterValuesKeepTheirKind) {
    FileHandleTable<Value> table;
    table.define_data_block("mixed",
                            {Value::from_int(42), Value::from_text("x"), Value::from_float(2.5)});
    ASSERT_TRUE(table.open_data(1, "MIXED").ok());
    // Each call moves on by one value, so these three lines must keep the order of the block.
    EXPECT_TRUE(table.read_value(1)->is_integer());
    EXPECT_TRUE(table.read_value(1)->is_string());
    EXPECT_TRUE(table.read_value(1)->is_float());
}

// Four threads with 250 reads each use up exactly the 1000 values. Were two reads to claim the
// same position, eof would still be false at the end; were a position skipped, a late read would
// fail. The 1000 written lines show in the same way that no write is lost.
TEST(FileHandleTable, ThreadsShareOneTable) {
    MemoryFiles files;
    Table table;
    std::vector<std::string> values(1000, "v");
    table.define_data_block("D", values);
    ASSERT_TRUE(table.open_data(1, "D").ok());
    ASSERT_TRUE(table.open_file(2, FileHandleMode::Output, "o.txt", files).ok());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                EXPECT_TRUE(table.read_value(1).ok());
                EXPECT_TRUE(table.write(2, "line").ok());
                (void)table.eof(1);
            }
        });
    }
    // The threads have to be finished before the checks: a line written after close would be
    // refused, and the file map is read without its lock.
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(table.eof(1));
    table.close(2, files);
    EXPECT_EQ(split_file_lines(files.files["o.txt"]).size(), 1000u);
}

}  // namespace
}  // namespace velto::core
