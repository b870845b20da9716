#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "veltocore/value/value.hpp"

namespace velto::core {
namespace {

// The holder of a text and one reading copy: the shape of `S$ = S$ + X`.
TEST(TextAppend, AppendsOnlyWhileTheTwoValuesAreTheOnlyHolders) {
    Value text = Value::from_text("abc");
    Value copy = text;
    {
        const Value third = text;
        EXPECT_FALSE(text.append_unshared(copy, "d", true));
        EXPECT_EQ(copy.as_text(), "abc");
        EXPECT_EQ(third.as_text(), "abc");
    }
    Value other = Value::from_text("abc");
    EXPECT_FALSE(text.append_unshared(other, "d", true));  // not the same text
    ASSERT_TRUE(text.append_unshared(copy, "d", true));
    EXPECT_EQ(text.as_text(), "abcd");
    EXPECT_TRUE(copy.is_integer_zero());  // the copy was given up
}

TEST(TextAppend, GrowsAndKeepsTheAsciiMark) {
    Value text = Value::from_text("");
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        Value copy = text;
        const std::string piece =
            i == 150 ? "\xC3\xA9" : std::string(1, static_cast<char>('a' + i % 26));
        if (!text.append_unshared(copy, piece, i != 150))
            text = Value::add(copy, Value::from_text(piece));
        expected += piece;
        ASSERT_EQ(text.as_text(), expected);
        ASSERT_EQ(text.text_is_ascii(), i < 150);
    }
}

// `S$ = " " + S$`: the text moves up in its own buffer while it alone holds it; a text shared
// with a copy, or the shared one-character texts, stay as they were.
TEST(TextAppend, PrependsInPlaceOnlyWhereNothingElseHoldsTheText) {
    Value text = Value::from_text("abc");
    std::string expected = "abc";
    for (int i = 0; i < 40; ++i) {
        const Value copy = i % 7 == 0 ? text : Value();
        const std::string before = expected;
        const std::string head =
            i == 20 ? "\xC3\xA9" : std::string(1, static_cast<char>('A' + i % 26));
        ASSERT_TRUE(text.prepend_in_place(head, i != 20));
        expected = head + expected;
        ASSERT_EQ(text.as_text(), expected);
        ASSERT_EQ(text.text_is_ascii(), i < 20);
        if (i % 7 == 0) ASSERT_EQ(copy.as_text(), before);
    }
    Value one = Value::from_char(U'A');
    ASSERT_TRUE(one.prepend_in_place("B", true));
    EXPECT_EQ(one.as_text(), "BA");
    EXPECT_EQ(Value::from_char(U'A').as_text(), "A");
}

// `A$ + B$` off the in-place ways: a new text holding both, marked ASCII only when both are;
// an empty side gives the other's text, and neither operand changes (a later append in place
// to one must leave the joined text as it was).
TEST(TextAppend, JoiningMakesANewTextAndLeavesBothSides) {
    const Value ascii = Value::from_text("ab");
    const Value accented = Value::from_text("\xC3\xA9t\xC3\xA9");
    const Value empty = Value::from_text("");
    struct Case {
        const Value& left;
        const Value& right;
        std::string text;
        bool ascii;
    };
    for (const Case& c :
         {Case{ascii, ascii, "abab", true}, Case{ascii, accented, "ab\xC3\xA9t\xC3\xA9", false},
          Case{accented, ascii,
               "\xC3\xA9t\xC3\xA9"
               "ab",
               false},
          Case{empty, accented, "\xC3\xA9t\xC3\xA9", false}, Case{ascii, empty, "ab", true},
          Case{empty, empty, "", true}}) {
        SCOPED_TRACE(c.text);
        const Value joined = Value::add(c.left, c.right);
        ASSERT_TRUE(joined.is_string());
        EXPECT_EQ(joined.as_text(), c.text);
        EXPECT_EQ(joined.text_is_ascii(), c.ascii);
        Value grown = c.left;
        ASSERT_TRUE(grown.append_in_place("!", true));
        EXPECT_EQ(joined.as_text(), c.text);
    }
    EXPECT_EQ(ascii.as_text(), "ab");
    EXPECT_EQ(accented.as_text(), "\xC3\xA9t\xC3\xA9");
}

TEST(TextAppend, OneCharacterTextsAreSharedNotChanged) {
    Value a = Value::from_char(U'A');
    Value copy = a;
    EXPECT_FALSE(a.append_unshared(copy, "B", true));
    EXPECT_EQ(Value::from_char(U'A').as_text(), "A");
    EXPECT_EQ(Value::from_char(0xE9).as_text(), "\xC3\xA9");
    EXPECT_FALSE(Value::from_char(0xE9).text_is_ascii());
    EXPECT_EQ(Value::from_char(0).as_text(), std::string(1, '\0'));
}

// `N(I) = N(I) + X` on a cell: the cell's text grows, past its buffer too, while every other
// holder of a text it started from (a copy, the shared texts of no or one character) keeps it.
TEST(TextAppend, InPlaceLeavesEveryOtherHolderAsItWas) {
    for (const char* start : {"", "A", "abc"}) {
        SCOPED_TRACE(start);
        Value text = Value::from_text(start);
        std::string expected = start;
        std::vector<std::pair<Value, std::string>> copies;
        for (int i = 0; i < 200; ++i) {
            if (i % 7 == 0) copies.emplace_back(text, expected);
            const std::string more =
                i == 100 ? "\xC3\xA9" : std::string(1 + i % 3, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(text.append_in_place(more, i != 100));
            expected += more;
            ASSERT_EQ(text.as_text(), expected);
            ASSERT_EQ(text.text_is_ascii(), i < 100);
        }
        for (const auto& [copy, held] : copies) EXPECT_EQ(copy.as_text(), held);
        EXPECT_EQ(Value::from_text("").as_text(), "");
        EXPECT_EQ(Value::from_char(U'A').as_text(), "A");
    }
}

// The tail may be the text's own bytes: held alone with room, alone and full, and shared.
TEST(TextAppend, InPlaceTakesItsOwnTextAsTheTail) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        Value text = Value::from_text("abcdef");
        ASSERT_TRUE(text.append_in_place("g", true));  // (a buffer with room to spare)
        const Value copy = shared ? text : Value();
        std::string expected = "abcdefg";
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(text.append_in_place(text.as_text(), true));
            expected += expected;
            ASSERT_EQ(text.as_text(), expected);
        }
        if (shared) {
            EXPECT_EQ(copy.as_text(), "abcdefg");
        }
    }
}

}  // namespace
}  // namespace velto::core
