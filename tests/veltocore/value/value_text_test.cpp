/*
 * Pins the exact text that display() gives for scalars, records, arrays and objects, and the text
 * of a source position. Short builders wrap plain C++ values, and table rows pair such a value
 * with its literal text, so a change of format shows up as a failed comparison. The rows share no
 * state and can be reordered or extended freely.
 */
#include <gtest/gtest.h>

#include <limits>

#include "veltocore/value/position_text.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core {
namespace {

Value I(std::int64_t v) {
    return Value::from_int(v);
}
Value F(double v) {
    return Value::from_float(v);
}
Value S(std::string_view v) {
    return Value::from_text(v);
}
Value A(std::vector<Value> v) {
    return Value::from_array(ArrayRef::make(Array::from_values(std::move(v))));
}
// Takes the dimensions first, while Array's own braces take the cells first. The count of cells
// need not match the dimensions, which the rows with three and five cells in a 2 by 2 grid rely
// on.
Value Grid(std::vector<std::uint64_t> dims, std::vector<Value> cells) {
    return Value::from_array(ArrayRef::make(Array{std::move(cells), std::move(dims)}));
}

TEST(DisplayForm, Scalars) {
    struct Case {
        Value value;
        std::string_view expected;
    };
    // A whole float loses its point and a negative zero keeps its sign. Large and small magnitudes
    // are written out without an exponent.
    const Case cases[] = {
        {F(3.0), "3"},
        {F(2.5), "2.5"},
        {F(0.1 + 0.2), "0.30000000000000004"},
        {F(1e21), "1000000000000000000000"},
        {F(0.0000001), "0.0000001"},
        {F(-0.0), "-0"},
        {F(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {F(std::numeric_limits<double>::infinity()), "inf"},
        {F(-std::numeric_limits<double>::infinity()), "-inf"},
        {I(-5), "-5"},
        {I(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {S("a \"b\""), "a \"b\""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.display(), c.expected);
    // The double nearest to 1e100 is not exactly that power of ten, so zeros after the 1 show that
    // the shortest digits are padded, not the exact value printed.
    EXPECT_EQ(F(1e100).display(), "1" + std::string(100, '0'));
}

TEST(DisplayForm, Records) {
    struct Case {
        Value value;
        std::string_view expected;
    };
    // One and two dimensions give nested brackets with bare cells. From three dimensions on, the
    // text names the dimensions and the type of the cell, quotes strings, and keeps the point in
    // Float(0.0). Unlike a scalar, a coordinate shows -0.0 as 0.
    const Case cases[] = {
        {Value::from_coordinate(Coordinate{{3, 4.5}}), "(3, 4.5)"},
        {Value::from_coordinate(Coordinate{{-0.0, 1e12}}), "(0, 1000000000000)"},
        {Value::from_coordinate(Coordinate{{9999999999.0, 1e10}}), "(9999999999, 10000000000)"},
        {Value::from_coordinate(Coordinate{{std::numeric_limits<double>::quiet_NaN()}}), "(NaN)"},
        {Value::from_range(*Range::make({1, 2}, {3, 4})), "(1,2)-(3,4)"},
        {Value::from_mutation(Mutation{{{1, 2}, {3, 4}}, std::nullopt, false}),
         "Mutation[(1,2), (3,4)]"},
        {Value::from_mutation(Mutation{}), "Mutation[]"},
        {A({}), "[]"},
        {A({S("a, b")}), "[a, b]"},
        {A({A({I(1), I(2)}), A({I(3)})}), "[[1, 2], [3]]"},
        {Grid({2, 2}, {I(1), I(2), I(3), I(4)}), "[[1, 2], [3, 4]]"},
        // Extra cells past rows x columns are not shown; missing ones are not read.
        {Grid({2, 2}, {I(1), I(2), I(3), I(4), I(5)}), "[[1, 2], [3, 4]]"},
        {Grid({2, 2}, {I(1), I(2), I(3)}), "[[1, 2], [3]]"},
        {Grid({2, 1, 1}, {I(0), F(2.5)}), "Array[2, 1, 1][Integer(0), Float(2.5)]"},
        {Grid({1, 1, 1}, {S("q\"")}), "Array[1, 1, 1][String(\"q\\\"\")]"},
        {Grid({1, 1, 1}, {Value::from_range(*Range::make({1, 2}, {3, 4}))}),
         "Array[1, 1, 1][Range(Range { start: [1, 2], end: [3, 4] })]"},
        {Grid({1, 1, 1}, {Value::from_coordinate(Coordinate{{1, 2}})}),
         "Array[1, 1, 1][Coordinate(Coordinate { components: [1.0, 2.0] })]"},
        {Grid({1, 1, 1}, {Value::from_mutation(Mutation{{{1, 2}}, "M", false})}),
         "Array[1, 1, 1][Mutation(Mutation { coords: [Point2I { x: 1, y: 2 }], name: "
         "Some(\"M\"), registered: false })]"},
        {Grid({1, 1, 1}, {F(0.0)}), "Array[1, 1, 1][Float(0.0)]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.display(), c.expected);
}

TEST(DisplayForm, Objects) {
    Object object = Object::make();
    EXPECT_EQ(Value::from_object(object).display(), "{}");
    object.insert("name", S("Bob"));
    EXPECT_EQ(Value::from_object(object).display(), "{NAME: Bob}");
    // A poisoned object shows as empty although NAME was inserted before.
    object.poison();
    EXPECT_EQ(Value::from_object(object).display(), "{}");
}

TEST(DisplayForm, SourcePositions) {
    const std::string file = "main.velto";
    EXPECT_EQ(source_position_text(&file, 3, 5), "main.velto:3,5");
    EXPECT_EQ(source_position_text(nullptr, 3, 5), "line 3, column 5");
}

}  // namespace
}  // namespace velto::core
