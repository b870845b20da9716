/*
 * Checks how values convert, calculate, compare, share storage and get freed, mostly through
 * tables of cases whose rows give operands or a computed result next to the expected answer.
 * One-letter helpers build the values, and a text made of type name and display form lets a row
 * pin down both the kind and the content of a result. Later tests work on array and object handles
 * instead: copying a value shares its storage, so a write through one handle shows through the
 * other until a deep copy separates them. The last groups cover storage limits, storages that
 * contain themselves and the release of very long chains, where reaching the end of the test is
 * itself part of the result.
 */
#include "veltocore/value/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velto::core {
namespace {

// The two ends of the 64-bit range mark where the kinds part ways: integer arithmetic wraps past
// them, a float converted to an integer stops at them, and integer text beyond them reads as 0.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

Value I(std::int64_t v) {
    return Value::from_int(v);
}
Value F(double v) {
    return Value::from_float(v);
}
Value S(std::string_view v) {
    return Value::from_text(v);
}
Value C(std::vector<double> v) {
    return Value::from_coordinate(Coordinate{std::move(v)});
}
// Every call makes a new storage, so two calls with equal cells give arrays that are equal but not
// shared. To get two handles on one storage, a test copies the value instead.
Value A(std::vector<Value> v) {
    return Value::from_array(ArrayRef::make(Array::from_values(std::move(v))));
}

// The type name is part of the text because the display form alone can't tell INTEGER 6 from FLOAT
// 6. An empty text gives "STRING " with the trailing space, which some expected strings below rely
// on.
std::string kind_and_text(const Value& v) {
    return std::string(v.type_name()) + " " + v.display();
}

// The whole text has to be an optional sign followed by digits, or the result is 0: no prefix is
// salvaged from "12abc", and "12.5" is not cut to 12. A number one past either end of the range
// also gives 0 rather than the nearest limit.
TEST(ValueConversions, IntegerText) {
    struct Case {
        std::string_view text;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"-12", -12},
        {"+7", 7},
        {"0", 0},
        {"12.5", 0},
        {"1e3", 0},
        {" 12", 0},
        {"12 ", 0},
        {"+", 0},
        {"-", 0},
        {"", 0},
        {"0x10", 0},
        {"12abc", 0},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", 0},
        {"-9223372036854775809", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(S(c.text).to_i64(), c.expected) << c.text;
}

// Digits may be missing on one side of the point but not on both, and an exponent needs digits on
// both sides of it. Too large a number becomes an infinity of the same sign and too small a one
// becomes 0, while malformed text also reads as 0.
TEST(ValueConversions, NumberText) {
    struct Case {
        std::string_view text;
        double expected;
    };
    const Case cases[] = {
        {".5", 0.5},     {"5.", 5.0},      {"-2.5e2", -250.0},   {"1E-2", 0.01},  {"+3", 3.0},
        {".", 0.0},      {"e5", 0.0},      {"1e", 0.0},          {" 1", 0.0},     {"1 ", 0.0},
        {"1,5", 0.0},    {"INF", kInf},    {"-Infinity", -kInf}, {"1e400", kInf}, {"-1e400", -kInf},
        {"1e-400", 0.0}, {"infinit", 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(S(c.text).to_f64(), c.expected) << c.text;
    EXPECT_TRUE(std::isnan(S("nAn").to_f64()));
    // Asks the parser directly, because to_f64 turns refused text into a plain 0.0 and so can't
    // show that the text was refused.
    EXPECT_FALSE(parse_number_text("nan(1)").has_value());
}

// The integer and float readings of one value can differ by more than rounding. The coordinate (3,
// 4) reads as 2, its number of components, but as 5.0, its length: the root of 9 + 16. Truth is
// separate again: a range and NaN are true although their integer reading is 0. Floats are cut
// towards zero, so -2.9 gives -2, and 1e300 stops at the largest integer.
TEST(ValueConversions, PerKind) {
    const Value range = Value::from_range(*Range::make({1, 2}, {3, 4}));
    const Value mutation = Value::from_mutation(Mutation{{{1, 2}, {3, 4}}, std::nullopt, false});
    Object object = Object::make();
    object.insert("a", I(1));
    struct Case {
        Value value;
        std::int64_t as_int;
        double as_float;
        bool truthy;
    };
    const Case cases[] = {
        {F(1e300), kMax, 1e300, true},
        {F(-1e300), kMin, -1e300, true},
        {F(kNaN), 0, kNaN, true},
        {F(-0.0), 0, -0.0, false},
        {F(-2.9), -2, -2.9, true},
        {range, 0, 0.0, true},
        {A({I(1), I(2), I(3)}), 3, 3.0, true},
        {A({}), 0, 0.0, false},
        {mutation, 2, 2.0, true},
        {C({3, 4}), 2, 5.0, true},
        {C({}), 0, 0.0, false},
        {Value::from_object(object), 1, 1.0, true},
        {Value::from_object(Object::make()), 0, 0.0, false},
        {S(""), 0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kind_and_text(c.value));
        EXPECT_EQ(c.value.to_i64(), c.as_int);
        // NaN is unequal to itself, so EXPECT_EQ would fail on the right answer.
        if (std::isnan(c.as_float))
            EXPECT_TRUE(std::isnan(c.value.to_f64()));
        else
            EXPECT_EQ(c.value.to_f64(), c.as_float);
        EXPECT_EQ(c.value.is_truthy(), c.truthy);
    }
}

// With a text operand, plus joins ("5" + 2 is "52") while minus reads it as a number (3 as a
// float). Times repeats the text when the other side is a number, with the count cut to a whole
// number and a negative or NaN count giving an empty text; two texts are multiplied as numbers. An
// array counts as its length, so two cells plus 1 is 3. MOD takes the sign of the left side, and
// the smallest integer MOD -1 needs its own care because the plain C++ operation overflows there.
TEST(ValueArithmetic, Results) {
    struct Case {
        const char* what;
        Value result;
        std::string expected;  // type name and display form
    };
    const Case cases[] = {
        {"3 + 3.0", Value::add(I(3), F(3.0)), "FLOAT 6"},
        {"3 + 3", Value::add(I(3), I(3)), "INTEGER 6"},
        {"max + 1 wraps", Value::add(I(kMax), I(1)), "INTEGER -9223372036854775808"},
        {"min - 1 wraps", Value::sub(I(kMin), I(1)), "INTEGER 9223372036854775807"},
        {"min * -1 wraps", Value::mul(I(kMin), I(-1)), "INTEGER -9223372036854775808"},
        {"-min stays", Value::neg(I(kMin)), "INTEGER -9223372036854775808"},
        {"\"5\" - 2", Value::sub(S("5"), I(2)), "FLOAT 3"},
        {"\"5\" + 2", Value::add(S("5"), I(2)), "STRING 52"},
        {"1 + \"A\"", Value::add(I(1), S("A")), "STRING 1A"},
        {"2 * \"ab\"", Value::mul(I(2), S("ab")), "STRING abab"},
        {"\"ab\" * -1", Value::mul(S("ab"), I(-1)), "STRING "},
        {"\"ab\" * 2.9", Value::mul(S("ab"), F(2.9)), "STRING abab"},
        {"\"ab\" * NaN", Value::mul(S("ab"), F(kNaN)), "STRING "},
        {"\"3\" * \"4\"", Value::mul(S("3"), S("4")), "FLOAT 12"},
        {"(1, 2) * 2.0", Value::mul(C({1, 2}), F(2)), "COORDINATE (2, 4)"},
        {"3 * (1, 2)", Value::mul(I(3), C({1, 2})), "COORDINATE (3, 6)"},
        {"(1, 2) + (10, 20, 30)", Value::add(C({1, 2}), C({10, 20, 30})),
         "COORDINATE (11, 22, 30)"},
        {"(1, 2) - (1, 2, 3)", Value::sub(C({1, 2}), C({1, 2, 3})), "COORDINATE (0, 0, -3)"},
        {"-(1, 2)", Value::neg(C({1, 2})), "COORDINATE (-1, -2)"},
        {"-\"4\"", Value::neg(S("4")), "FLOAT -4"},
        {"1 / 4", Value::div(I(1), I(4)), "FLOAT 0.25"},
        {"1 / 0", Value::div(I(1), I(0)), "FLOAT NaN"},
        {"array + 1", Value::add(A({I(1), I(2)}), I(1)), "FLOAT 3"},
        {"7 MOD 0", Value::modulo(I(7), I(0)), "FLOAT NaN"},
        {"7.5 MOD 2", Value::modulo(F(7.5), I(2)), "FLOAT 1.5"},
        {"-7 MOD 2", Value::modulo(I(-7), I(2)), "INTEGER -1"},
        {"-7.5 MOD 2", Value::modulo(F(-7.5), I(2)), "FLOAT -1.5"},
        {"min MOD -1", Value::modulo(I(kMin), I(-1)), "INTEGER 0"},
        {"NOT 0", Value::logical_not(I(0)), "INTEGER 1"},
        {"NOT \"\"", Value::logical_not(S("")), "INTEGER 1"},
        {"NOT 5", Value::logical_not(I(5)), "INTEGER 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(kind_and_text(c.result), c.expected) << c.what;
}

// The sides differ in both name and registered flag, so the result shows that the pairs are joined
// left to right while the rest comes from the left side alone.
TEST(ValueArithmetic, MutationConcatKeepsLeftName) {
    const Value a = Value::from_mutation(Mutation{{{1, 2}}, "A", true});
    const Value b = Value::from_mutation(Mutation{{{3, 4}}, "B", false});
    const Value sum = Value::add(a, b);
    EXPECT_EQ(sum.display(), "Mutation[(1,2), (3,4)]");
    EXPECT_EQ(sum.as_mutation().name, "A");
    EXPECT_TRUE(sum.as_mutation().registered);
}

// The length has to be checked before memory is asked for: 2 bytes times 1e18 is still a valid
// 64-bit size, so looking for overflow alone would let it through.
TEST(ValueArithmetic, HugeRepetitionIsAnErrorNotACrash) {
    EXPECT_THROW((void)Value::mul(S("ab"), F(1e18)), ValueLimitError);
    EXPECT_THROW((void)Value::mul(S("x"), I(kMax)), ValueLimitError);
}

// Equality is stricter than conversion. "abc" converts to 0 yet is not equal to 0, and a range is
// not equal to 0 either, while "3.0" equals 3 because the whole text is a number. A text against
// an array is compared with the array's length.
TEST(ValueComparison, Equality) {
    struct Case {
        const char* what;
        Value left;
        Value right;
        bool equal;
    };
    // Both sides of the "one storage" row are copies of this value, so they reach the same cells;
    // the other array rows build separate storages.
    const Value shared = A({I(1)});
    const Case cases[] = {
        {"3 = 3.0", I(3), F(3.0), true},
        {"NaN = NaN", F(kNaN), F(kNaN), false},
        {"0.0 = -0.0", F(0.0), F(-0.0), true},
        {"\"abc\" = 0", S("abc"), I(0), false},
        {"\"0\" = 0", S("0"), I(0), true},
        {"\"3.0\" = 3", S("3.0"), I(3), true},
        {"\" 3\" = 3", S(" 3"), I(3), false},
        {"\"2\" = two-element array", S("2"), A({I(1), I(2)}), true},
        {"\"a\" = \"A\"", S("a"), S("A"), false},
        {"arrays by cells", A({I(1), S("x")}), A({F(1.0), S("x")}), true},
        {"arrays differ", A({I(1)}), A({I(2)}), false},
        {"one storage", shared, shared, true},
        {"range", Value::from_range(*Range::make({1}, {2})),
         Value::from_range(*Range::make({1}, {2})), true},
        {"coordinate counts", C({1, 2}), C({1, 2, 0}), false},
        {"coordinate NaN", C({kNaN}), C({kNaN}), false},
        {"mutation names", Value::from_mutation(Mutation{{}, "A", false}),
         Value::from_mutation(Mutation{{}, std::nullopt, false}), false},
        {"integer vs range", I(0), Value::from_range(*Range::make({}, {})), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Value::equals(c.left, c.right), c.equal) << c.what;
        // Runs the operands the other way round as well, since mixed kinds could otherwise take a
        // different path depending on which side is the text or the array.
        EXPECT_EQ(Value::equals(c.right, c.left), c.equal) << c.what << " (swapped)";
    }
}

// Ordering does not agree with equality for text that is no number: "abc" compares as 0 against an
// integer, so it is Equal to 0 here though equals says false. Two texts go by unsigned bytes,
// which puts 0xC3 after "z" (0x7A). The big integers must be compared as integers, because both
// round to the same double.
TEST(ValueComparison, Ordering) {
    struct Case {
        const char* what;
        Value left;
        Value right;
        Ordering expected;
    };
    const Case cases[] = {
        {"\"abc\" vs 1", S("abc"), I(1), Ordering::Less},
        {"\"abc\" vs 0", S("abc"), I(0), Ordering::Equal},
        {"\"B\" vs \"a\"", S("B"), S("a"), Ordering::Less},
        {"prefix", S("ab"), S("abc"), Ordering::Less},
        {"utf-8 bytes", S("\xC3\xA9"), S("z"), Ordering::Greater},
        {"NaN", F(kNaN), F(1), Ordering::Unordered},
        {"2 vs 1.5", I(2), F(1.5), Ordering::Greater},
        {"array count", A({I(9), I(9)}), I(3), Ordering::Less},
        {"big integers", I(kMax), I(kMax - 1), Ordering::Greater},
    };
    for (const Case& c : cases) EXPECT_EQ(Value::compare(c.left, c.right), c.expected) << c.what;
}

TEST(ValueSharing, ArraysShareUntilDeepCopied) {
    const Value a = A({I(1), I(2)});
    const Value alias = a;
    const Value copy = a.deep_copy();
    const std::int64_t index[] = {0};
    // The alias is const, yet the write succeeds: constness covers the handle, not the cells it
    // leads to.
    ASSERT_TRUE(alias.as_array().set(index, I(99)));
    EXPECT_EQ(a.display(), "[99, 2]");
    EXPECT_EQ(copy.display(), "[1, 2]");
}

// A value given a cell of the array it alone holds lets the array go only after taking the
// cell (a sanitizer build sees the read of freed memory otherwise).
TEST(ValueSharing, AnArrayGivenItsOwnCellKeepsTheCell) {
    // Runs once with copy assignment and once with move assignment, as both have to take the cell
    // before releasing the storage it lies in.
    for (const bool moved : {false, true}) {
        Value holder = A({S("first text of the array"), I(2)});
        const std::int64_t index[] = {0};
        // The cell where it lies, as the interpreter's stores find it.
        auto* cell = const_cast<Value*>(holder.peek_element_unshared(index));
        ASSERT_NE(cell, nullptr);
        if (moved) {
            holder = std::move(*cell);
        } else {
            holder = *cell;
        }
        EXPECT_EQ(kind_and_text(holder), "STRING first text of the array") << moved;
    }
}

// The fill is a single object, so copying its handle into the cells would make a member added
// through the first cell appear in the second. The insert also shows that get returns a handle to
// the cell's own object, not a detached copy.
TEST(ValueSharing, DimOfObjectsGivesEachCellItsOwnObject) {
    const std::uint64_t dims[] = {2};
    ArrayRef array = ArrayRef::make(Array::make(dims, Value::from_object(Object::make())));
    const std::int64_t first[] = {0};
    const std::int64_t second[] = {1};
    array.get(first)->insert_member("hp", I(5));
    EXPECT_EQ(array.get(second)->display(), "{}");
    EXPECT_EQ(array.get(first)->display(), "{HP: 5}");
}

TEST(ArrayRefOps, AddressingAndQueues) {
    const std::uint64_t dims[] = {2, 3};
    ArrayRef grid = ArrayRef::make(Array::make(dims, I(0)));
    const std::int64_t cell[] = {1, 2};
    ASSERT_TRUE(grid.set(cell, I(7)));
    EXPECT_EQ(grid.to_values()[5].as_int(), 7);  // row-major: 1 * 3 + 2
    // An index is checked against its own dimension, not just the final offset: {0, 3} would give
    // 0 * 3 + 3 = 3, which lies inside the six cells but belongs to row 1.
    const std::int64_t bad[][2] = {{2, 0}, {0, 3}, {-1, 0}};
    for (const auto& index : bad) {
        EXPECT_FALSE(grid.get(index).has_value());
        EXPECT_FALSE(grid.set(index, I(1)));
    }
    const std::int64_t one_index[] = {1};
    EXPECT_FALSE(grid.get(one_index).has_value());

    // A push onto a 2-D array keeps its dimensions; no index reaches the extra cell.
    grid.push(I(42));
    EXPECT_EQ(grid.len(), 7u);
    EXPECT_EQ(grid.dimensions(), (std::vector<std::uint64_t>{2, 3}));

    // On a one-dimensional array the dimension follows the length, unlike the grid above. Dequeue
    // takes from the front and pop from the back, and both return no value once the list is empty.
    ArrayRef list = ArrayRef::make(Array::from_values({I(1), I(2), I(3)}));
    EXPECT_EQ(list.dequeue()->as_int(), 1);
    EXPECT_EQ(list.dimensions(), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(list.pop()->as_int(), 3);
    EXPECT_EQ(list.pop()->as_int(), 2);
    EXPECT_FALSE(list.pop().has_value());
    EXPECT_FALSE(list.dequeue().has_value());
}

TEST(ArrayRefOps, HugeDimensionsAreAnErrorNotACrash) {
    // The product is 2^80, which wraps to 0 in 64 bits, so an unchecked multiplication would
    // quietly make an empty array. The second case has a true product of 0 and must be accepted
    // despite its huge second dimension.
    const std::uint64_t overflow[] = {std::uint64_t{1} << 40, std::uint64_t{1} << 40};
    EXPECT_THROW((void)Array::make(overflow, I(0)), ValueLimitError);
    const std::uint64_t empty[] = {0, std::uint64_t{1} << 62};
    EXPECT_EQ(Array::make(empty, I(0)).data.size(), 0u);
}

// Cells made in bulk from a fill: each reads as the fill, a write changes one cell only, and
// the fill's shared payload stays alive and counted once the array is gone.
void expect_bulk_cells(const Value& fill) {
    const std::uint64_t dims[] = {3, 4};
    {
        ArrayRef array = ArrayRef::make(Array::make(dims, fill));
        const std::vector<Value> cells = array.to_values();
        ASSERT_EQ(cells.size(), 12u);
        for (const Value& cell : cells) EXPECT_EQ(kind_and_text(cell), kind_and_text(fill));
        const std::int64_t at[] = {1, 2};
        ASSERT_TRUE(array.set(at, S("new")));
        // The write at {1, 2} lands at 1 * 4 + 2 = 6, so cells 5 and 7 are its direct neighbours
        // and would show a write that spilled over.
        const std::vector<Value> after = array.to_values();
        EXPECT_EQ(after[6].display(), "new");
        EXPECT_EQ(kind_and_text(after[5]), kind_and_text(fill));
        EXPECT_EQ(kind_and_text(after[7]), kind_and_text(fill));
    }
    EXPECT_EQ(kind_and_text(fill), kind_and_text(fill.clone()));
}

TEST(ArrayMake, BulkCellsOfEveryPlainFill) {
    const Value fills[] = {I(0),      I(-7),
                           F(0.0),    F(2.5),
                           S(""),     S("a text long enough to be a payload of its own"),
                           C({0, 0}), Value::from_mutation(Mutation{{{1, 2}}, "m", false})};
    for (const Value& fill : fills) {
        SCOPED_TRACE(kind_and_text(fill));
        expect_bulk_cells(fill);
    }
    // The same with counts kept by atomics (other threads may run).
    enable_concurrency();
    // These fills were created and counted before the switch, so the counts they already carry
    // have to stay right under the atomic way of counting.
    for (const Value& fill : fills) {
        SCOPED_TRACE(kind_and_text(fill));
        expect_bulk_cells(fill);
    }
}

TEST(ArrayMake, FreeingNestedCellsReleasesEveryLevel) {
    // Arrays in arrays in objects, with texts at the bottom: freeing the top frees all of it
    // and leaves what another handle still holds.
    const Value kept = A({S("kept text that is not a short one"), I(1)});
    Value top = A({});
    {
        Object holder = Object::make();
        holder.insert("inner", A({kept, A({S("gone")})}));
        top = A({Value::from_object(holder), F(1.5), A({})});
    }
    // The object's own handle went away with the block above, so this drops the last hold on the
    // outer array and everything under it except the storage that "kept" still shares.
    top = I(0);
    EXPECT_EQ(kept.display(), "[kept text that is not a short one, 1]");

    // A long chain through objects is freed without one level of recursion per link.
    Value chain = Value::from_object(Object::make());
    for (int i = 0; i < 200000; ++i) {
        Object link = Object::make();
        // The link takes a handle on the chain so far. Once "chain" is reassigned, the older links
        // are held only through "next", so dropping the newest one sets off the release of all
        // 200000.
        link.insert("next", chain);
        link.insert("cells", A({I(i)}));
        chain = Value::from_object(link);
    }
    chain = I(0);
    SUCCEED();
}

TEST(ArrayRefOps, PoisonedStorageReadsEmptyAndDropsWrites) {
    ArrayRef array = ArrayRef::make(Array::from_values({I(1)}));
    array.poison();
    const std::int64_t zero[] = {0};
    EXPECT_EQ(array.len(), 0u);
    EXPECT_FALSE(array.get(zero).has_value());
    EXPECT_FALSE(array.set(zero, I(2)));
    // A poisoned storage is not even equal to itself, so a shortcut that answers true for the same
    // storage must not come before the poison check.
    EXPECT_FALSE(ArrayRef::equals(array, array));
    EXPECT_EQ(Value::from_array(array).display(), "[locked]");
    EXPECT_EQ(array.deep_copy().dimensions(), (std::vector<std::uint64_t>{0}));
    EXPECT_FALSE(Value::from_array(array).is_truthy());
}

// Keys that differ only in case are one member, and the later insert replaces the value. The
// upper-case form of "ß" is "SS", so the key grows by a letter and a letter-for-letter mapping
// would not find it. Building from a ready map has to convert the keys too, as the last check
// shows.
TEST(ObjectOps, KeysAreUpperCasedOnInsertAndLookUp) {
    Object object = Object::make();
    object.insert("name", S("Ann"));
    object.insert("NAME", S("Bob"));
    object.insert("straße", I(1));
    EXPECT_EQ(object.len(), 2u);
    EXPECT_EQ(object.get("Name")->display(), "Bob");
    EXPECT_EQ(object.get("STRASSE")->as_int(), 1);
    EXPECT_FALSE(object.get("other").has_value());

    MemberTable table;
    table.emplace("hp", I(3));
    EXPECT_EQ(Value::from_object(Object::from_map(std::move(table))).display(), "{HP: 3}");
}

TEST(SelfContaining, DisplayCopyAndEqualityTerminate) {
    const Value outer = A({I(1)});
    // The array becomes its own second cell, so a plain walk over the cells would never end.
    // Display stops with [...] when it meets a storage it is already inside.
    outer.as_array().push(outer);
    EXPECT_EQ(outer.display(), "[1, [...]]");

    const Value copy = outer.deep_copy();
    EXPECT_NE(copy.storage_identity(), outer.storage_identity());
    const std::int64_t second[] = {1};
    // The copy contains itself, not the original.
    EXPECT_EQ(copy.as_array().get(second)->storage_identity(), copy.storage_identity());
    // Comparing the second cells leads back to the same pair of arrays, so equality has to notice
    // a pair it is already comparing.
    EXPECT_TRUE(Value::equals(outer, copy));
    EXPECT_TRUE(Value::equals(outer, outer));

    Object object = Object::make();
    object.insert("self", Value::from_object(object));
    EXPECT_EQ(Value::from_object(object).display(), "{SELF: {...}}");
    // Break the cycles so the storages are freed.
    object.insert("self", I(0));
    (void)outer.as_array().pop();
    (void)copy.as_array().pop();
}

// Depth is handled differently by operation: a deep copy of 300 levels throws rather than return a
// partial copy, display cuts the text short with [...], and release has to cope with any depth
// built here.
TEST(SelfContaining, DeepNestingIsBoundedAndFreesWithoutRecursion) {
    Value chain = A({});
    for (int i = 0; i < 300; ++i) chain = A({chain});
    EXPECT_THROW((void)chain.deep_copy(), ValueLimitError);
    EXPECT_NE(chain.display().find("[...]"), std::string::npos);

    Value long_chain = A({});
    for (int i = 0; i < 200000; ++i) long_chain = A({long_chain});
    long_chain = I(0);  // would overflow the stack if released recursively
    SUCCEED();
}

}  // namespace
}  // namespace velto::core
