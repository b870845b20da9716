// Array cells and object members are read in place when the indices are side-effect-free
// numbers, and stored into without taking handles. Each case runs twice: with a plain index (the
// in-place path) and with the index behind a function call (the ordinary path); both must give
// the same value and the same errors.
#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

struct AccessCase {
    std::string setup;
    std::string expression;  // `@` stands for the index expression; K holds 1
    std::string typed;       // R afterwards
};

std::string with_index(std::string text, std::string_view index) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
        text.replace(at, 1, index);
    return text;
}

class ElementAccess : public SourceTest, public ::testing::WithParamInterface<AccessCase> {
  protected:
    // R's type and value and the errors reported, reading with the given index expression.
    std::pair<std::string, std::vector<std::string>> outcome(std::string_view index) {
        const AccessCase& c = GetParam();
        run("FUNCTION ID(N)\n  RETURN N\nEND FUNCTION\nK = 1\n" + c.setup +
            "\nR = " + with_index(c.expression, index) + "\n");
        return {typed("R"), messages()};
    }
};

TEST_P(ElementAccess, InPlaceReadsGiveWhatTheOrdinaryPathGives) {
    const auto in_place = outcome("K");
    EXPECT_EQ(in_place.first, GetParam().typed);
    interpreter.reset();
    sink = std::make_shared<RecordingSystemSink>();
    EXPECT_EQ(outcome("ID(K)"), in_place);
}

TEST_P(ElementAccess, TheSameOnceOtherThreadsMayRun) {
    enable_concurrency();  // cells and members are then read under their locks
    EXPECT_EQ(outcome("K").first, GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ElementAccess,
    ::testing::Values(
        AccessCase{"DIM A(3) AS INTEGER\nA(1) = 7 MOD 4", "A(@) + A(@ + 1)", "INTEGER 3"},
        AccessCase{"DIM A(3) AS INTEGER\nA(1) = 2.5", "A(@) * 2", "FLOAT 5"},
        // Out of range, below or above, reads as 0.
        AccessCase{"DIM A(3) AS FLOAT", "A(@ - 2) + A(@ + 5)", "INTEGER 0"},
        AccessCase{"DIM G(2, 3) AS FLOAT\nG(1, 2) = 6", "G(@, @ + 1) + G(@, @)", "FLOAT 6"},
        AccessCase{"DIM T$(2) AS STRING\nT$(1) = \"ab\"", "T$(@) + T$(@)", "STRING abab"},
        // An object indexed like an array reads the member of the index's text.
        AccessCase{"O = {}\nO(1) = 4", "O(@) + 1", "FLOAT 5"},
        AccessCase{"DIM E(2) AS OBJECT\nE(1) = {hp: 5, name: \"x\"}", "E(@).HP * 2", "FLOAT 10"},
        AccessCase{"DIM E(2) AS OBJECT\nE(1) = {name: \"x\"}", "E(@).name + \"y\"", "STRING xy"},
        AccessCase{"DIM E(2) AS OBJECT", "E(@).MISSING", "INTEGER 0"},
        // A cell that holds no object reports the member access.
        AccessCase{"DIM N(2) AS FLOAT", "N(@).X + 1", "FLOAT 1"},
        // A routine of the name is called, not indexed.
        AccessCase{"DIM F(3) AS FLOAT\nFUNCTION F(X)\n  RETURN X * 10\nEND FUNCTION", "F(@) + 1",
                   "FLOAT 11"},
        // A cell as the whole value, and cells inside compiled arithmetic.
        AccessCase{"DIM A(3) AS FLOAT\nA(1) = 2.5", "A(@)", "FLOAT 2.5"},
        AccessCase{"DIM A(3) AS FLOAT", "A(@ + 5)", "INTEGER 0"},
        AccessCase{"DIM T$(2) AS STRING\nT$(1) = \"ab\"", "T$(@)", "STRING ab"},
        AccessCase{"DIM A(3) AS FLOAT\nA(2) = 16", "SQR(A(@ + 1)) * 2 - A(@)", "FLOAT 8"},
        AccessCase{"DIM A(3) AS INTEGER\nA(1) = 7 MOD 4\nB = 0.5", "A(@) * B + A(@)", "FLOAT 4.5"},
        AccessCase{"DIM A(3) AS FLOAT\nA(1) = 2", "A(@) < A(@ + 1)", "INTEGER 0"},
        // Sums and differences as indices, truncated toward zero on both sides of it: of
        // Floats, of Integers, and of an Integer too large for the double to add exactly; alone
        // (read as the statement's whole value) and in arithmetic.
        AccessCase{"DIM A(4) AS FLOAT\nA(2) = 5\nK = 1.6",
                   "A(@ + 1) * 10 + A(@ + 0.5) + A(2.4 - @)", "FLOAT 55"},
        AccessCase{"DIM A(4) AS FLOAT\nA(2) = 5\nK = 1.6", "A(@ + 0.5)", "FLOAT 5"},
        AccessCase{"DIM A(3) AS FLOAT\nA(0) = 4\nK = -0.5", "A(@ - 0.4) + A(@ - 0.6)", "FLOAT 4"},
        AccessCase{"DIM A(3) AS FLOAT\nA(0) = 4\nK = -0.5", "A(@ - 0.4)", "FLOAT 4"},
        AccessCase{"DIM A(3) AS FLOAT\nA(0) = 4\nK = -0.5", "A(@ - 0.6)", "INTEGER 0"},
        AccessCase{"DIM A(3) AS FLOAT\nA(2) = 3\nK = 7 MOD 6\nJ = 5 MOD 4", "A(@ + J)", "FLOAT 3"},
        AccessCase{"DIM A(3) AS FLOAT\nA(1) = 6\nK = 4503599627370497 MOD 9007199254740000",
                   "A(@ - 4503599627370496)", "FLOAT 6"},
        AccessCase{"DIM A(3) AS FLOAT\nA(1) = 6", "A(@ + NOPE)", "FLOAT 6"},
        // A parameter holding an array hides the global one.
        AccessCase{"DIM A(3) AS FLOAT\nDIM L(3) AS FLOAT\nA(1) = 1\nL(1) = 9\n"
                   "FUNCTION PICK(A, I)\n  RETURN A(I)\nEND FUNCTION",
                   "PICK(L, @) + A(@)", "FLOAT 10"}));

TEST_F(ElementAccess, StoresIntoCellsAndTheirMembers) {
    run("DIM A(3) AS INTEGER\n"
        "DIM E(3) AS OBJECT\n"
        "FOR I = 0 TO 2\n"
        "  A(I) = I * 2\n"
        "  E(I).X = I + 0.5\n"
        "  E(I).X = E(I).X + E(I).X\n"
        "NEXT\n"
        "E(5).X = 1\n"  // out of range: dropped without an error
        "N(0).X = 1\n"  // no array: dropped
        "DIM N(2) AS FLOAT\n"
        "N(0).X = 1\n"  // a cell without an object drops the member
        "R1 = A(0) + A(1) + A(2)\n"
        "R2 = E(0).X + E(1).X + N(0)\n"
        "A(3) = 1\n");  // out of range: reported
    EXPECT_EQ(typed("R1"), "FLOAT 6");
    EXPECT_EQ(typed("R2"), "FLOAT 4");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("3"), std::string::npos) << messages()[0];
}

TEST_F(ElementAccess, PlainIndexStoresMatchTheGeneralWay) {
    // P and B are stored through the in-place path, Q and D (index behind a call) the general
    // way; the results must agree, truncated float indices and missing arrays included.
    run("FUNCTION ID(X)\n  RETURN X\nEND FUNCTION\n"
        "DIM P(3) AS INTEGER\n"
        "DIM Q(3) AS INTEGER\n"
        "K = 1.7\n"
        "P(K) = 4.5\n"
        "Q(ID(K)) = 4.5\n"
        "P(2.5) = 6\n"
        "Q(ID(2.5)) = 6\n"
        "K$ = \"0\"\n"
        "P(K$) = 9\n"
        "Q(ID(K$)) = 9\n"
        "B(2) = 5\n"
        "D(ID(2)) = 5\n"
        "P(K - 2.5) = 3\n"
        "Q(ID(K - 2.5)) = 3\n"
        "PS$ = STR$(P(0)) + STR$(P(1)) + STR$(P(2))\n"
        "QS$ = STR$(Q(0)) + STR$(Q(1)) + STR$(Q(2))\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(global("PS$"), global("QS$"));
    EXPECT_EQ(typed("B"), typed("D"));
}

// A write through one index into an Object keys the member by the index's display text, as a
// read does: string keys, whole numbers (the same key as their digits) and fractions alike.
struct ObjectKeyCase {
    std::string label;
    std::string program;
    std::string expected;  // R$ afterwards
};

std::ostream& operator<<(std::ostream& out, const ObjectKeyCase& c) {
    return out << c.label;
}

class ObjectKeys : public SourceTest, public ::testing::WithParamInterface<ObjectKeyCase> {};

TEST_P(ObjectKeys, WritesUseTheKeyThatReadsUse) {
    run(GetParam().program);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(global("R$"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ObjectKeys,
    ::testing::Values(
        ObjectKeyCase{"WordCount",
                      "COUNTS = {}\n"
                      "FOR EACH W$ IN SPLIT$(\"the cat saw the dog and the cat\", \" \")\n"
                      "  COUNTS(W$) = COUNTS(W$) + 1\n"
                      "NEXT\n"
                      "R$ = STR$(COUNTS(\"the\")) + STR$(COUNTS(\"CAT\")) + STR$(COUNTS(\"dog\"))"
                      " + STR$(COUNTS(\"0\"))\n",
                      "3210"},
        // A name never assigned becomes an Object keyed by the text.
        ObjectKeyCase{"FreshVariable",
                      "SEEN(\"ab\") = 4\nR$ = STR$(SEEN(\"AB\")) + STR$(SEEN(0))\n", "40"},
        ObjectKeyCase{"WholeNumbers",
                      "O = {}\nO(3) = 5\nO(-2) = 1\n"
                      "R$ = STR$(O(3) + O(\"3\") + O(3.0)) + \" \" + STR$(O(\"-2\"))\n",
                      "15 1"},
        ObjectKeyCase{"FloatIndex",
                      "O = {}\nO(2.5) = 7\nR$ = STR$(O(2.5)) + STR$(O(2)) + STR$(O(\"2.5\"))\n",
                      "707"},
        // The same through a member of the element: E("k").X = 1.
        ObjectKeyCase{"MemberOfAnElement",
                      "E = {}\nE(\"k\").X = 1\nE(\"k\").Y = 2\nR$ = STR$(E(\"K\").X + E(\"k\").Y) "
                      "+ STR$(E(0))\n",
                      "30"}),
    [](const ::testing::TestParamInfo<ObjectKeyCase>& info) { return info.param.label; });

TEST(MemberOrder, MembersKeepTheOrderTheyWereAddedInAtAnySize) {
    for (const int count : {3, 9, 200}) {
        Object object = Object::make();
        std::string expected = "{";
        for (int i = count; i > 0; --i) {
            const std::string key = "K" + std::to_string(i);
            object.insert(key, Value::from_int(i));
            expected += (i == count ? "" : ", ") + key + ": " + std::to_string(i * 2);
        }
        expected += "}";
        // Overwriting keeps each member where it was; every one is found again.
        for (int i = 1; i <= count; ++i) {
            const std::string key = "k" + std::to_string(i);
            object.insert(key, Value::from_int(object.get(key).value_or(Value()).as_int() * 2));
        }
        EXPECT_EQ(object.len(), static_cast<std::size_t>(count));
        EXPECT_FALSE(object.get("K0").has_value());
        EXPECT_EQ(Value::from_object(object).display(), expected) << count;
        EXPECT_EQ(Value::from_object(object).deep_copy().display(), expected) << count;
    }
}

}  // namespace
}  // namespace velto::core::test
