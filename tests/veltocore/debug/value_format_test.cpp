// The debugger's value texts and its reading of a statement's source line.
#include <gtest/gtest.h>

#include "../files/temp_folder.hpp"
#include "veltocore/debug/source_line.hpp"
#include "veltocore/debug/value_format.hpp"

namespace velto::core {
namespace {

// Cells are Integer 0 and the element count is the product of the dimensions, so {3, 4} gives the
// 12 elements expected below.
Value array_of(std::vector<std::uint64_t> dimensions) {
    return Value::from_array(ArrayRef::make(Array::make(dimensions, Value::from_int(0))));
}

// Strings are put in quotes with their inner quotes and line breaks left raw, and arrays are
// summed up by count and shape without their cells. For coordinates and objects the expected text
// is what display() gives for an equal value, so these rows follow any change to display().
TEST(FormatDebugValue, EachKind) {
    Object object = Object::make();
    object.insert("hp", Value::from_int(3));
    const struct {
        std::string_view name;
        Value value;
        std::string text;  // owned: some are made by display() right here
    } cases[] = {
        {"empty string", Value::from_text(""), "\"\""},
        {"string, nothing escaped", Value::from_text("say \"hi\"\n"), "\"say \"hi\"\n\""},
        {"integer", Value::from_int(-42), "-42"},
        {"float", Value::from_float(2.5), "2.5"},
        {"range", Value::from_range(*Range::make({1, 2}, {3, 4})), "([1, 2]) - ([3, 4])"},
        {"empty range", Value::from_range(*Range::make({}, {})), "([]) - ([])"},
        {"array", array_of({3, 4}), "[Array: 12 elements, shape [3, 4]]"},
        {"mutation", Value::from_mutation(Mutation{{{10, 20}, {30, -40}}, std::nullopt, false}),
         "Mutation[(10, 20), (30, -40)]"},
        {"mutation without points", Value::from_mutation(Mutation{}), "Mutation[]"},
        {"coordinate", Value::from_coordinate(Coordinate::from_xy(1, 2.5)),
         Value::from_coordinate(Coordinate::from_xy(1, 2.5)).display()},
        {"object", Value::from_object(object), Value::from_object(object).display()},
    };
    // The row's name is printed on a failure, since the loop runs all kinds inside one test.
    for (const auto& c : cases) EXPECT_EQ(format_debug_value(c.value), c.text) << c.name;
}

TEST(FormatDebugValue, ThreadIdText) {
    EXPECT_EQ(thread_id_text(3), "ThreadId(3)");
}

// Lines count from 1, and whatever can't be read gives no value instead of an error or an empty
// text.
TEST(ReadSourceLine, LinesOfTheStatementsOwnFile) {
    testing::TempFolder folder;
    const std::string crlf = (folder / "crlf.velto").string();
    // Three lines, the last without a line break. The carriage return belongs to the line end and
    // is dropped, while the tab before it is kept.
    testing::write_file(crlf, "first\r\n  second line\t\r\nlast without end");
    const std::string invalid = (folder / "invalid.velto").string();
    testing::write_file(invalid, "ok\n\xff\xfe\n");
    const std::string empty = (folder / "empty.velto").string();
    testing::write_file(empty, "");
    const struct {
        // No value stands for a position that carries no file at all, unlike a path that doesn't
        // exist.
        std::optional<std::string> file;
        std::size_t line;
        std::optional<std::string> text;
    } cases[] = {
        {crlf, 1, "first"},
        {crlf, 2, "  second line\t"},  // untrimmed
        {crlf, 3, "last without end"},
        {crlf, 4, std::nullopt},
        {crlf, 0, std::nullopt},
        {invalid, 1, std::nullopt},  // a file that is not UTF-8 has no lines
        {empty, 1, std::nullopt},
        {(folder / "missing.velto").string(), 1, std::nullopt},
        {folder.path().string(), 1, std::nullopt},  // a folder
        {std::nullopt, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        ast::SourcePosition position;
        // For the row without a file the pointer keeps its default, which is the case being
        // tested.
        if (c.file) position.file = std::make_shared<const std::string>(*c.file);
        position.line = c.line;
        EXPECT_EQ(read_source_line(position), c.text) << c.file.value_or("(none)") << ":" << c.line;
    }
}

}  // namespace
}  // namespace velto::core
