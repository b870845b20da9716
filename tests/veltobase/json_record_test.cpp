/*
 * Reads JSON into two local types and checks both the values and the exact fault texts. Each
 * describe function names a type's fields and says what absence means: required, optional or
 * defaulted. The reader finds these functions through the json::For argument, so they must stay in
 * the namespace of the types they describe. The order of fields in a description is also their
 * position in the array form and the order in which missing fields are reported, so reordering
 * them changes results.
 */
#include "veltobase/json_record.hpp"

#include <gtest/gtest.h>

namespace velto::json_record_testing {

enum class Wave { Sine, Square, Noise };
// Names pair with the enumerators by position, so both lists must change together.
constexpr std::string_view kWaveNames[] = {"sine", "square", "noise"};
// The type name given here appears in faults, as in "expected enum Wave".
json::Names describe_json_enum(json::For<Wave>) {
    return {"Wave", kWaveNames};
}

struct Point {
    double x = 0;
    std::optional<double> y;
    // Differs from the described default of 69 on purpose of contrast: an absent note that read as
    // 0 would show that the description was not applied.
    std::uint8_t note = 0;
};
// By position, [2, 3] sets x and y and leaves note at 69. A null is accepted for the optional y,
// but not for the defaulted note.
auto describe_json(json::For<Point>) {
    return json::record("Point", json::required("x", &Point::x), json::optional("y", &Point::y),
                        json::defaulted("note", &Point::note, 69));
}

struct Shape {
    std::string name;
    Wave wave = Wave::Sine;
    std::vector<Point> points;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
    // Starts as zeros, while the description says 4 and 4, so the tests can tell which one filled
    // it.
    std::array<std::uint32_t, 2> size{};
    std::map<std::string, Point> named;
    std::optional<std::uint64_t> index;
    std::optional<bool> flag;
    std::optional<std::vector<double>> levels;
};
auto describe_json(json::For<Shape>) {
    using json::defaulted, json::optional, json::required;
    // These nine fields are the "9 elements" of the array-form fault. The integer_name option sets
    // the type name in faults about index, which say usize where the elements of loop say u32.
    return json::record("Shape", required("name", &Shape::name), required("wave", &Shape::wave),
                        defaulted("points", &Shape::points, std::vector<Point>{}),
                        optional("loop", &Shape::loop),
                        defaulted("size", &Shape::size, std::array<std::uint32_t, 2>{4, 4}),
                        defaulted("named", &Shape::named, std::map<std::string, Point>{}),
                        optional("index", &Shape::index, {.integer_name = "usize"}),
                        optional("flag", &Shape::flag), optional("levels", &Shape::levels));
}

TEST(JsonRecord, ReadsObjectsPositionalArraysAndEveryValueKind) {
    // The input mixes the accepted forms: an enumerator as a one-member map, points as objects and
    // as arrays, and an unknown member "comment" whose nested value is skipped.
    const auto shape = json::read<Shape>(R"({
        "name": "lead", "wave": {"square": null}, "comment": {"any": [1, {"thing": null}]},
        "points": [{"x": 1.5, "y": null}, [2, 3], [4, null, 60], {"x": -1, "note": 255}],
        "loop": [10, 20], "size": [3, 2], "named": {"a": {"x": 1}, "b": {"x": 2}, "a": {"x": 3}},
        "index": 7, "flag": false, "levels": [0, 0.25, 1e3]
    })");
    ASSERT_TRUE(shape.ok()) << shape.error();
    EXPECT_EQ(shape->name, "lead");
    EXPECT_EQ(shape->wave, Wave::Square);
    // Fatal, because the lines below index the vector.
    ASSERT_EQ(shape->points.size(), 4u);
    EXPECT_EQ(shape->points[0].x, 1.5);
    // The input has an explicit null here, which reads the same as an absent optional.
    EXPECT_FALSE(shape->points[0].y.has_value());
    EXPECT_EQ(shape->points[0].note, 69);  // absent: its default
    EXPECT_EQ(shape->points[1].y, 3.0);
    EXPECT_EQ(shape->points[1].note, 69);  // trailing defaulted field left out
    // The null before it fills y's position, so 60 still lands on note.
    EXPECT_EQ(shape->points[2].note, 60);
    EXPECT_EQ(shape->points[3].x, -1.0);
    EXPECT_EQ(shape->points[3].note, 255);
    EXPECT_EQ(shape->loop, (std::pair<std::uint32_t, std::uint32_t>{10, 20}));
    EXPECT_EQ(shape->size, (std::array<std::uint32_t, 2>{3, 2}));
    // The key "a" occurs twice but gives one entry. Map keys may repeat, whereas a repeated record
    // field is a fault.
    ASSERT_EQ(shape->named.size(), 2u);
    EXPECT_EQ(shape->named.at("a").x, 3.0);  // the later member of a repeated map key
    EXPECT_EQ(shape->index, 7u);
    // Compares the optional itself, so an absent flag would fail here and not pass as false.
    EXPECT_EQ(shape->flag, false);
    // 1e3 is accepted because the target is a double; the fault table shows 1e2 refused for an
    // integer field.
    EXPECT_EQ(shape->levels, (std::vector<double>{0, 0.25, 1000}));

    // Here loop is null and the other non-required fields are left out.
    const auto defaults = json::read<Shape>(R"({"name": "", "wave": "noise", "loop": null})");
    ASSERT_TRUE(defaults.ok()) << defaults.error();
    EXPECT_EQ(defaults->wave, Wave::Noise);
    EXPECT_TRUE(defaults->points.empty());
    EXPECT_FALSE(defaults->loop.has_value());
    EXPECT_EQ(defaults->size, (std::array<std::uint32_t, 2>{4, 4}));
}

TEST(JsonRecord, SkippedValuesMayNestWithoutLimit) {
    // A reader that recursed once per bracket would need 200000 stack frames. Point has no field
    // "deep", so the value is skipped, not read.
    constexpr std::size_t kDepth = 200000;
    const std::string text =
        R"({"x": 1, "deep": )" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
    const auto point = json::read<Point>(text);
    ASSERT_TRUE(point.ok()) << point.error();
    EXPECT_EQ(point->x, 1.0);
}

// Columns count from 1 and mark the last character read when the fault is found. In {"x": 1, "x":
// 2} the second key ends at column 12. A number ends only once the next character is seen, so 256
// in columns 18 to 20 is reported at 21, while null in 18 to 21 is also reported at 21. Overflow
// is reported at the number's own last character: 1e400 fills columns 7 to 11 and gives 11.
TEST(JsonRecord, FaultsNameTheProblemAndItsPlace) {
    // Some rules to keep: an unknown field may not repeat either, a whole number written as 1e2 is
    // still a floating point value, and a too long array is counted to its end before it is
    // refused. Empty input gives column 0.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"x": 1, "x": 2})", "duplicate field `x` at line 1 column 12"},
        {R"({"x": 1, "z": [], "z": 2})", "duplicate field `z` at line 1 column 21"},
        {R"({"y": 1})", "missing field `x` at line 1 column 8"},
        {R"({"x": null})", "invalid type: null, expected f64 at line 1 column 10"},
        {R"({"x": 1, "note": null})", "invalid type: null, expected u8 at line 1 column 21"},
        {R"({"x": 1, "note": 256})",
         "invalid value: integer `256`, expected u8 at line 1 column 21"},
        {R"({"x": 1, "note": -1})", "invalid value: integer `-1`, expected u8 at line 1 column 20"},
        {R"({"x": 1, "note": 60.5})",
         "invalid type: floating point `60.5`, expected u8 at line 1 column 22"},
        {R"({"x": 1, "note": 1e2})",
         "invalid type: floating point `100.0`, expected u8 at line 1 column 21"},
        {R"({"x": "1"})", "invalid type: string \"1\", expected f64 at line 1 column 9"},
        {R"({"x": 1e400})", "number overflow parsing '1e400' at line 1 column 11"},
        {R"({"x": -1e400})", "number overflow parsing '-1e400' at line 1 column 12"},
        {"[]", "invalid length 0, expected struct Point with 3 elements at line 1 column 2"},
        {"[1, 2, 3, 4]",
         "invalid length 4, expected struct Point with 3 elements at line 1 column 12"},
        {"[1, null, null]", "invalid type: null, expected u8 at line 1 column 14"},
        {"true", "invalid type: boolean `true`, expected struct Point at line 1 column 4"},
        {R"({"x": 1} x)",
         "syntax error while parsing value - invalid literal; expected end of input at line 1 "
         "column 10"},
        {R"({"x": 1)",
         "syntax error while parsing object - unexpected end of input; expected '}' at line 1 "
         "column 7"},
        {"",
         "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
         "literal at line 1 column 0"},
        {"{\n  \"x\": \"a\"\n}", "invalid type: string \"a\", expected f64 at line 2 column 10"},
    };
    for (const auto& [text, message] : cases) {
        const auto point = json::read<Point>(text);
        // Fatal, so that error() is asked only of a failed result.
        ASSERT_FALSE(point.ok()) << text;
        EXPECT_EQ(point.error(), message) << text;
    }
}

TEST(JsonRecord, FaultsOfContainersAndEnumerations) {
    // Supplies both required fields, so the member appended to it is the only fault in the text.
    // The last case repeats wave, which is already here.
    const std::string head = R"({"name": "n", "wave": "sine", )";
    const std::pair<std::string, std::string> cases[] = {
        {R"("points": {})", "invalid type: map, expected a sequence"},
        {R"("points": ["a"])", "invalid type: string \"a\", expected struct Point"},
        {R"("loop": [1])", "invalid length 1, expected a tuple of size 2"},
        {R"("loop": [1, 2, 3])", "invalid length 3, expected a tuple of size 2"},
        {R"("loop": [1, -2])", "invalid value: integer `-2`, expected u32"},
        {R"("size": [1])", "invalid length 1, expected an array of length 2"},
        {R"("named": [])", "invalid type: sequence, expected a map"},
        {R"("index": -3)", "invalid value: integer `-3`, expected usize"},
        {R"("flag": 1)", "invalid type: integer `1`, expected a boolean"},
        {R"("levels": [1, null])", "invalid type: null, expected f64"},
        {R"("wave": "sine")", "duplicate field `wave`"},
    };
    for (const auto& [member, message] : cases) {
        const std::string text = head + member + "}";
        const auto shape = json::read<Shape>(text);
        ASSERT_FALSE(shape.ok()) << text;
        // Compares only the text before the column, since the column shifts with the length of
        // head and of each member.
        EXPECT_TRUE(shape.error().starts_with(message + " at line 1 column ")) << text << "\n"
                                                                               << shape.error();
    }
    // The first missing required field, in declaration order.
    EXPECT_EQ(json::read<Shape>("{}").error(), "missing field `name` at line 1 column 2");
    // The required wave is missing at the second position. The message counts all nine fields,
    // although the trailing ones after wave may be left out.
    EXPECT_EQ(json::read<Shape>(R"(["n"])").error(),
              "invalid length 1, expected struct Shape with 9 elements at line 1 column 5");

    // Names are case-sensitive, and the map form needs exactly one member whose value is null. An
    // empty map and a map of two members fail by their length.
    const std::pair<std::string, std::string> waves[] = {
        {R"("Sine")", "unknown variant `Sine`, expected one of `sine`, `square`, `noise`"},
        {R"({"saw": null})", "unknown variant `saw`, expected one of `sine`, `square`, `noise`"},
        {R"({"sine": 1})", "invalid type: integer `1`, expected unit"},
        {R"({"sine": {}})", "invalid type: map, expected unit"},
        {R"({"sine": null, "noise": null})", "invalid length 2, expected a map of one member"},
        {R"({})", "invalid length 0, expected a map of one member"},
        {"5", "invalid type: integer `5`, expected enum Wave"},
    };
    for (const auto& [wave, message] : waves) {
        const std::string text = R"({"name": "n", "wave": )" + wave + "}";
        const auto shape = json::read<Shape>(text);
        ASSERT_FALSE(shape.ok()) << text;
        EXPECT_TRUE(shape.error().starts_with(message + " at line 1 column ")) << text << "\n"
                                                                               << shape.error();
    }
}

}  // namespace velto::json_record_testing
