#include <gtest/gtest.h>

#include <string>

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

TEST(TextAppend, OneCharacterTextsAreSharedNotChanged) {
    Value a = Value::from_char(U'A');
    Value copy = a;
    EXPECT_FALSE(a.append_unshared(copy, "B", true));
    EXPECT_EQ(Value::from_char(U'A').as_text(), "A");
    EXPECT_EQ(Value::from_char(0xE9).as_text(), "\xC3\xA9");
    EXPECT_FALSE(Value::from_char(0xE9).text_is_ascii());
    EXPECT_EQ(Value::from_char(0).as_text(), std::string(1, '\0'));
}

}  // namespace
}  // namespace velto::core
