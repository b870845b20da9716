/*
 * Checks the conversion of values to JSON text and back, first each direction alone, then as a
 * round trip, and last through SERIALIZE$ and DESERIALIZE$. The writer has an answer for values
 * JSON cannot express, such as null for NaN, while the reader takes strict JSON and reports errors
 * with line and column. Both sides share one nesting limit of 127 levels, so a change to one must
 * be matched in the other. Some kinds change on the way, such as a whole float that returns as an
 * integer.
 */
#include "veltocore/builtins/value_json.hpp"

#include <cmath>
#include <limits>

#include "builtin_test_support.hpp"
#include "veltocore/builtins/json_reader.hpp"

namespace velto::core::testing {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Takes the list by value so that the members can be moved out of it into the object.
Value object_of(std::vector<std::pair<std::string, Value>> members) {
    Object object = Object::make();
    for (auto& [name, member] : members) object.insert(name, std::move(member));
    return Value::from_object(std::move(object));
}

// nested(2, "x") gives "[[x]]"; with no inner text the innermost array is empty.
std::string nested(std::size_t levels, std::string_view inner = "") {
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

TEST(ValueToJson, ScalarsAndTexts) {
    struct Case {
        Value value;
        std::string_view json;
    };
    const Case cases[] = {
        {S("a\\b"), "\"a\\\\b\""},
        {S("q\"\n\r\t"), "\"q\\\"\\n\\r\\t\""},
        {S("\xC3\xA9"), "\"\xC3\xA9\""},
        {S(std::string_view("\0\x01\x1F\x7F", 4)), "\"\\u0000\\u0001\\u001f\x7F\""},
        {S("bad \xFF byte \xE2\x82"), "\"bad \xEF\xBF\xBD byte \xEF\xBF\xBD\""},
        {I(3), "3"},
        {I(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {F(2.0), "2"},
        {F(0.1), "0.1"},
        {F(-0.0), "-0"},
        {F(1e21), "1000000000000000000000"},
        {F(1.5e-7), "0.00000015"},
        {F(kNaN), "null"},
        {F(kInf), "1e308"},
        {F(-kInf), "-1e308"},
        {Value::from_range(*Range::make({1}, {5})), "null"},
        {Value::from_mutation(Mutation{{{1, 2}}, std::nullopt, false}), "null"},
        {C({3, 4.5}), "[3,4.5]"},
        {C({kNaN, kInf}), "[null,1e308]"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_to_json(c.value), c.json) << shown(c.value);
}

// Names are written in lower case whatever their case in the object. "straße" comes out as
// "strasse" because upper-casing turns ß into SS, and lower-casing does not restore it.
TEST(ValueToJson, ArraysAndObjects) {
    EXPECT_EQ(value_to_json(A({I(1), I(2), I(3)})), "[1,2,3]");
    EXPECT_EQ(value_to_json(A({})), "[]");
    EXPECT_EQ(value_to_json(A({A({I(1)}), A({})})), "[[1],[]]");
    EXPECT_EQ(value_to_json(object_of({})), "{}");
    EXPECT_EQ(value_to_json(object_of({{"NAME", S("Bo")}})), "{\"name\":\"Bo\"}");
    EXPECT_EQ(value_to_json(object_of({{"stra\xC3\x9F"
                                        "e",
                                        I(1)}})),
              "{\"strasse\":1}");

    // Either member order is accepted, so this test does not tie the object to one.
    const std::string two = value_to_json(object_of({{"X", I(1)}, {"NAME", S("Bo")}}));
    EXPECT_TRUE(two == "{\"x\":1,\"name\":\"Bo\"}" || two == "{\"name\":\"Bo\",\"x\":1}") << two;

    const Value object = object_of({{"X", F(1.5)}});
    // Finds the member whatever the case of the name asked for and writes name and value without
    // braces. A missing member gives no text instead of null.
    EXPECT_EQ(format_json_member(object.as_object(), "x"), "\"x\":1.5");
    EXPECT_EQ(format_json_member(object.as_object(), "Y"), std::nullopt);
}

TEST(ValueToJson, GridsBecomeNestedRows) {
    const std::uint64_t sizes[] = {2, 3};
    const ArrayRef grid = ArrayRef::make(Array::make(sizes, I(0)));
    // Zero-based row 1, column 2, so the 7 ends the second row.
    const std::int64_t cell[] = {1, 2};
    grid.set(cell, I(7));
    EXPECT_EQ(value_to_json(Value::from_array(grid)), "[[0,0,0],[0,0,7]]");

    const std::uint64_t cube_sizes[] = {2, 1, 2};
    const Value cube = Value::from_array(ArrayRef::make(Array::make(cube_sizes, S("c"))));
    EXPECT_EQ(value_to_json(cube), "[[[\"c\",\"c\"]],[[\"c\",\"c\"]]]");

    // A grid shortened by POP keeps what is left.
    (void)grid.pop();
    // Five of the six cells remain. Rows are still cut at three cells, which leaves two for the
    // last row.
    EXPECT_EQ(value_to_json(Value::from_array(grid)), "[[0,0,0],[0,0]]");
}

TEST(ValueToJson, SelfContainingAndTooDeepStructuresAreCutWithNull) {
    const Value a = A({I(1)});
    // Copies of an array value share storage, so this push makes the array contain itself. The
    // writer puts null where it meets the array again.
    a.as_array().push(a);
    EXPECT_EQ(value_to_json(a), "[1,null]");

    const Value o = object_of({});
    o.as_object().insert("SELF", o);
    EXPECT_EQ(value_to_json(o), "{\"self\":null}");
    // Reference counts cannot free a cycle: break both by hand.
    (void)a.as_array().pop();
    o.as_object().insert("SELF", I(0));

    // The same storage twice side by side is no cycle.
    const Value shared = A({I(2)});
    // Cycle detection must look at the containers still open around the current one. Remembering
    // all containers seen so far would turn the second [2] into null.
    EXPECT_EQ(value_to_json(A({shared, shared})), "[[2],[2]]");

    // Whatever is written reads back: nesting stops below the reader's limit.
    Value deep = I(0);
    // Wraps 0 in 200 arrays. The writer opens 127 of them and puts null in place of the 128th, so
    // the 0 is not reached.
    for (int i = 0; i < 200; ++i) deep = A({deep});
    const std::string json = value_to_json(deep);
    EXPECT_EQ(json, nested(127, "null"));
    EXPECT_TRUE(json_to_value_of_string(json).ok());
}

TEST(JsonToValue, NodesAndNumberClasses) {
    struct Case {
        std::string_view json;
        std::string expected;
    };
    // A number without fraction or exponent is an integer if it fits 64 signed bits:
    // 9223372036854775807 does, one more becomes a float. "5.0" and "1e2" are floats despite their
    // whole values, and "-0" loses its sign. Repeating the same name keeps the last value, but for
    // "b" and "B", which fold to one name, the value of "b" stays.
    const Case cases[] = {
        {"null", "INTEGER 0"},
        {"true", "INTEGER 1"},
        {"false", "INTEGER 0"},
        {"9223372036854775807", "INTEGER 9223372036854775807"},
        {"9223372036854775808", "FLOAT 9223372036854776000"},
        {"18446744073709551615", "FLOAT 18446744073709552000"},
        {"-9223372036854775808", "INTEGER -9223372036854775808"},
        {"-9223372036854775809", "FLOAT -9223372036854776000"},
        {"1e2", "FLOAT 100"},
        {"5.0", "FLOAT 5"},
        {"-0", "INTEGER 0"},
        {"\"a\\u00e9\\n\"", "STRING a\xC3\xA9\n"},
        {"\"\\ud83d\\ude00\"", "STRING \xF0\x9F\x98\x80"},
        {" \t\r\n[1, 2.5, \"x\", null, true, [3]] ", "ARRAY [1, 2.5, x, 0, 1, [3]]"},
        {"{\"b\":1,\"B\":2}", "OBJECT {B: 1}"},
        {"{\"a\":1,\"a\":2}", "OBJECT {A: 2}"},
        {"{\"stra\xC3\x9F"
         "e\":1}",
         "OBJECT {STRASSE: 1}"},
    };
    for (const Case& c : cases) {
        const Result<Value> value = json_to_value_of_string(c.json);
        ASSERT_TRUE(value.ok()) << c.json << ": " << value.error();
        EXPECT_EQ(shown(*value), c.expected) << c.json;
    }
}

TEST(JsonToValue, OnlyStrictJsonIsRead) {
    // Besides syntax errors this covers a raw control character and an invalid UTF-8 byte inside a
    // string. 1e400 is too large for a double and must be refused, not turned into infinity.
    const std::string_view refused[] = {
        "",        "   ",   "[1,]",   "{\"a\":1,}", "'a'",       "NaN",      "Infinity",
        "[1] [2]", "1 x",   "/*c*/1", "[1]//c",     "\"a\x01\"", "\"\xFF\"", "1e400",
        "-1e400",  "{a:1}", "01",     "[",          "\"\\x\"",   "tru",
    };
    for (std::string_view json : refused) {
        const Result<Value> value = json_to_value_of_string(json);
        // The message is built only when the expectation fails, which is when a value exists to be
        // shown.
        EXPECT_FALSE(value.ok()) << json << " gave " << shown(*value);
    }
}

TEST(JsonToValue, NestingLimitAndErrorPositions) {
    const Result<Value> deepest = json_to_value_of_string(nested(127));
    ASSERT_TRUE(deepest.ok()) << deepest.error();
    Value v = *deepest;
    int levels = 0;
    // Steps inward while an array holds exactly one element. The innermost of the 127 arrays is
    // empty, so the walk ends after 126 steps.
    while (v.is_array() && v.as_array().len() == 1) {
        v = v.as_array().to_values()[0];
        ++levels;
    }
    EXPECT_EQ(levels, 126);

    const Result<Value> too_deep = json_to_value_of_string("\n" + nested(128));
    ASSERT_FALSE(too_deep.ok());
    EXPECT_EQ(too_deep.error(),
              "parse error at line 2, column 128: arrays and objects nested 128 levels deep are "
              "not allowed");

    // Objects count towards the same limit as arrays.
    std::string objects;
    for (int i = 0; i < 128; ++i) objects += "{\"k\":";
    EXPECT_FALSE(json_to_value_of_string(objects + "1" + std::string(128, '}')).ok());

    // On the second line the comma after 2 is at column 13. The error points at the bracket in
    // column 14, where a value was expected.
    const Result<Value> bad = json_to_value_of_string("{\n  \"a\": [1, 2,]\n}");
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().starts_with("parse error at line 2, column 14: ")) << bad.error();

    const Result<Value> overflow = json_to_value_of_string("[1,\n1e400]");
    ASSERT_FALSE(overflow.ok());
    EXPECT_TRUE(overflow.error().starts_with("parse error at line 2, column ")) << overflow.error();
    // The message must quote the number that did not fit; the exact column is left open.
    EXPECT_NE(overflow.error().find("1e400"), std::string::npos) << overflow.error();
}

TEST(JsonRoundTrip, NestedValuesComeBackWithTheDocumentedChanges) {
    const Value inner = object_of({{"NAME", S("Bo \"the\" \xC3\xA9\n")}, {"HP", I(-12)}});
    // Covers the writer's special cases together: quotes and a line break in a text, a control
    // character, empty containers, a whole float and a coordinate. The CTRL text is given with
    // length 3 and split before "b", which would otherwise be read as part of the hex escape.
    const Value original = object_of({
        {"LEVELS", A({I(1), F(2.5), A({S("x"), A({})}), inner})},
        {"SCORE", F(0.1)},
        {"WHOLE", F(3.0)},
        {"POS", C({1.5, -2})},
        {"CTRL", S(std::string_view("a\x02"
                                    "b",
                                    3))},
        {"EMPTY", object_of({})},
    });
    const Result<Value> back = json_to_value_of_string(value_to_json(original));
    ASSERT_TRUE(back.ok()) << back.error();

    // A whole float comes back as an Integer and a coordinate as an array.
    const Value expected = object_of({
        {"LEVELS", A({I(1), F(2.5), A({S("x"), A({})}), inner})},
        {"SCORE", F(0.1)},
        {"WHOLE", I(3)},
        {"POS", A({F(1.5), I(-2)})},
        {"CTRL", S(std::string_view("a\x02"
                                    "b",
                                    3))},
        {"EMPTY", object_of({})},
    });
    EXPECT_TRUE(Value::equals(*back, expected)) << back->display();
    // The kinds are asserted separately, so the test does not rely on equals telling 3 from 3.0.
    EXPECT_EQ(back->as_object().get("WHOLE")->kind(), ValueKind::Integer);
    EXPECT_EQ(back->as_object().get("SCORE")->kind(), ValueKind::Float);

    const std::uint64_t sizes[] = {2, 2};
    const Value grid = Value::from_array(ArrayRef::make(Array::make(sizes, I(4))));
    const Result<Value> rows = json_to_value_of_string(value_to_json(grid));
    ASSERT_TRUE(rows.ok());
    // JSON has no grids, so the rows come back as arrays inside an array.
    EXPECT_EQ(rows->display(), "[[4, 4], [4, 4]]");
}

TEST(SerializeBuiltins, DeserializeFallsBackToTheText) {
    struct Case {
        Value argument;
        std::string expected;
    };
    // A text is trimmed first, including U+00A0, and then parsed. If parsing fails the trimmed
    // text is the result, so " [1,] " gives "[1,]" and no error; nesting that is too deep falls
    // back the same way. Arguments that are not text come back unchanged.
    const Case cases[] = {
        {S("   "), "STRING "},           {S("hello"), "STRING hello"},
        {S(" [1, 2] "), "ARRAY [1, 2]"}, {S("\xC2\xA0{\"a\": 1}\t"), "OBJECT {A: 1}"},
        {S(" [1,] "), "STRING [1,]"},    {S(nested(128)), "STRING " + nested(128)},
        {I(42), "INTEGER 42"},           {F(2.5), "FLOAT 2.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(call("DESERIALIZE$", {c.argument})), c.expected) << shown(c.argument);
    // The value has one backslash, which JSON doubles; the quotes are part of the resulting
    // string.
    EXPECT_EQ(shown(call("SERIALIZE$", {S("a\\b")})), "STRING \"a\\\\b\"");
    EXPECT_EQ(shown(call("SERIALIZE$", {F(2.0)})), "STRING 2");
}

}  // namespace
}  // namespace velto::core::testing
