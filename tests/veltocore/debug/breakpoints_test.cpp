// The location syntax of breakpoints and the table's matching of statement positions.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "veltocore/debug/breakpoints.hpp"

namespace velto::core {
namespace {

// For a rejected text the file and line are not compared, so those rows hold fillers.
struct LocationCase {
    std::string_view text;
    bool accepted;
    std::optional<std::string> file;  // when accepted
    std::uint64_t line;
};

TEST(BreakpointLocationSyntax, AcceptsLineAndFileLineAndRejectsTheRest) {
    // The number may carry one plus sign but no minus, and must fit 64 bits: 18446744073709551615
    // is the largest accepted value and the next one is rejected. Splitting at the last colon
    // keeps the drive letter's colon inside the file name.
    const LocationCase cases[] = {
        {"15", true, std::nullopt, 15},
        {"  12\t", true, std::nullopt, 12},
        {"\u00a012\u3000", true, std::nullopt, 12},  // Unicode white space around it
        {"+12", true, std::nullopt, 12},
        {"0", true, std::nullopt, 0},
        {"18446744073709551615", true, std::nullopt, 18446744073709551615ull},
        {"file.velto:15", true, "file.velto", 15},
        {"a:b:7", true, "a:b", 7},
        {":7", true, "", 7},
        {"C:\\games\\main.velto:12", true, "C:\\games\\main.velto", 12},
        {"dir/Main.velto:+3", true, "dir/Main.velto", 3},
        {"-12", false, std::nullopt, 0},
        {"12a", false, std::nullopt, 0},
        {"x", false, std::nullopt, 0},
        {"", false, std::nullopt, 0},
        {"+", false, std::nullopt, 0},
        {"-", false, std::nullopt, 0},
        {"++1", false, std::nullopt, 0},
        {"1 2", false, std::nullopt, 0},
        {"18446744073709551616", false, std::nullopt, 0},
        {"file.velto:", false, std::nullopt, 0},
        {"main.velto:12:x", false, std::nullopt, 0},  // only the last colon splits
        {"main.velto: 3", false, std::nullopt, 0},    // blanks inside are not trimmed
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const std::optional<BreakpointLocation> parsed = parse_breakpoint_location(c.text);
        // A mismatch must end the test here, because the lines below dereference the parsed value.
        ASSERT_EQ(parsed.has_value(), c.accepted);
        if (!parsed) continue;
        EXPECT_EQ(parsed->line, c.line);
        // No file and an empty file name differ: "15" gives a null pointer, ":7" a pointer to an
        // empty string.
        ASSERT_EQ(parsed->file != nullptr, c.file.has_value());
        if (c.file) {
            EXPECT_EQ(*parsed->file, *c.file);
        }
    }
}

TEST(BreakpointLocationSyntax, DisplayIsFileColonLineOrTheLineAlone) {
    EXPECT_EQ(breakpoint_display(*parse_breakpoint_location("a:b:7")), "a:b:7");
    EXPECT_EQ(breakpoint_display(*parse_breakpoint_location(" +12 ")), "12");
}

// The text must be a valid location, since the optional is dereferenced without a check.
BreakpointLocation at(std::string_view text) {
    return *parse_breakpoint_location(text);
}

TEST(BreakpointTable, HoldsEachLocationOnceAndTellsFileNamesApartByCase) {
    BreakpointTable table;
    EXPECT_TRUE(table.insert(at("main.velto:3")));
    EXPECT_FALSE(table.insert(at("main.velto:3")));
    EXPECT_TRUE(table.insert(at("Main.velto:3")));
    // A line without a file is an entry of its own, not a duplicate of main.velto:3.
    EXPECT_TRUE(table.insert(at("3")));
    ASSERT_EQ(table.list().size(), 3u);
    // The list keeps the order of insertion, so index 1 is the second location accepted; the
    // refused duplicate took no place.
    EXPECT_EQ(breakpoint_display(table.list()[1]), "Main.velto:3");
    EXPECT_TRUE(table.remove(at("main.velto:3")));
    EXPECT_FALSE(table.remove(at("main.velto:3")));
    EXPECT_FALSE(table.remove(at("4")));
    EXPECT_EQ(table.list().size(), 2u);
}

struct MatchCase {
    std::string_view entry;
    std::optional<std::string> statement_file;
    std::uint64_t statement_line;
    bool matches;
};

TEST(BreakpointTable, MatchesByLineAndCaseFoldedBaseName) {
    // Matching is looser than the table's own identity of entries: folders are dropped on both
    // sides and ASCII case is ignored. With no slash in it, "C:\games\main.velto" counts whole as
    // a base name. For ":5" against "dir/" both base names are empty and therefore equal.
    const MatchCase cases[] = {
        {"main.velto:5", "src/MAIN.VELTO", 5, true},
        {"main.velto:5", "main.velto", 6, false},
        {"games/main.velto:5", "other/Main.Velto", 5, true},
        {"C:\\games\\main.velto:5", "main.velto", 5, false},  // a backslash is no separator
        {"C:\\games\\main.velto:5", "C:\\games\\MAIN.velto", 5, true},
        {"main.velto:5", std::nullopt, 5, false},  // a statement without a file
        {"5", std::nullopt, 5, true},
        {"5", "any/where.bas", 5, true},
        {"main.velt:5", "main.velto", 5, false},
        {"main.velto:5", "main.velto/", 5, false},  // the base name after the last slash is empty
        {"\u00c4b.velto:5", "\u00e4b.velto", 5, false},  // only ASCII letters fold
        {":5", "dir/", 5, true},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " against " + c.statement_file.value_or("(none)"));
        BreakpointTable table;
        table.insert(at(c.entry));
        // A null pointer stands for a statement without a file, which an entry with a line alone
        // can still match.
        const std::string* file = c.statement_file ? &*c.statement_file : nullptr;
        EXPECT_EQ(table.matches(file, c.statement_line), c.matches);
    }
}

TEST(BreakpointTable, ManyLinesEachFoundAfterChangesAndOthersNot) {
    BreakpointTable table;
    const std::string file = "main.velto";
    // Lines that share index slots, and a change after every insert.
    for (std::uint64_t line = 1; line <= 300; line += 3) table.insert({nullptr, line * 1024});
    table.insert({std::make_shared<const std::string>("other.velto"), 7});
    table.remove({nullptr, 4 * 1024});
    for (std::uint64_t line = 1; line <= 1000; ++line) {
        // The expected set is worked out apart from the table: 1, 7, 10 and so on up to 298, with
        // 4 left out because it was removed.
        const bool set = line % 3 == 1 && line <= 300 && line != 4;
        ASSERT_EQ(table.matches(&file, line * 1024), set) << line;
    }
    EXPECT_FALSE(table.matches(&file, 7));
    const std::string other = "x/OTHER.velto";
    EXPECT_TRUE(table.matches(&other, 7));
}

// Lines at the edges of the filter's words and beyond its 1024 bits, each alone in the table and
// then all together with one removed again.
TEST(BreakpointTable, EveryLineIsFoundWhateverItsFilterBit) {
    // Several lines leave the same remainder modulo 1024: 0 and 1024, 1 and 4097, 63 and 1087, and
    // 1023, 2047 and the largest value. A table that trusted the remainder alone would report one
    // for the other.
    const std::uint64_t lines[] = {
        0, 1, 63, 64, 127, 1023, 1024, 1087, 2047, 4097, 18446744073709551615ull};
    const std::string file = "main.velto";
    for (const std::uint64_t line : lines) {
        // A fresh table for each line makes any match with another line visible, as nothing else
        // could have caused it.
        BreakpointTable table;
        table.insert({nullptr, line});
        for (const std::uint64_t other : lines)
            EXPECT_EQ(table.matches(&file, other), other == line);
        table.remove({nullptr, line});
        EXPECT_FALSE(table.matches(&file, line)) << line;
    }
    BreakpointTable table;
    for (const std::uint64_t line : lines) table.insert({nullptr, line});
    table.remove({nullptr, 64});
    for (const std::uint64_t line : lines)
        EXPECT_EQ(table.matches(&file, line), line != 64) << line;
}

// Readers on other threads while entries come and go: an entry that stays is never missed, and
// the readers take no lock the writer could race (run it under ThreadSanitizer).
TEST(BreakpointTable, AnEntryThatStaysIsFoundWhileOthersChange) {
    BreakpointTable table;
    const std::string file = "main.velto";
    // The entry goes in before the readers start, so a miss can't come from a reader that was
    // merely early.
    table.insert({nullptr, 70});
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done.load())
                if (!table.matches(&file, 70)) misses.fetch_add(1);
        });
    for (std::uint64_t i = 0; i < 2000; ++i) {
        // The lines run from 6 to 65 and so never touch 70. Each is removed again in the same
        // round, which keeps the table changing.
        table.insert({nullptr, 6 + i % 60});
        // The lines are 70, 1094 and 2118, which all leave 70 modulo 1024 like the watched entry.
        // Their file is x.velto, so they can't satisfy the readers' query for main.velto in its
        // place.
        table.insert({std::make_shared<const std::string>("x.velto"), 70 + 1024 * (i % 3)});
        table.remove({nullptr, 6 + i % 60});
    }
    // The readers loop until this is set, so it must come before the joins. The count is read
    // after them, when no reader can still add to it.
    done.store(true);
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(misses.load(), 0);
}

}  // namespace
}  // namespace velto::core
