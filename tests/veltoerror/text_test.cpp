// Unicode trimming and line splitting, which the error texts and the preprocessor share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltoerror/text.hpp"

namespace velto::error {
namespace {

TEST(TrimWhiteSpace, UnicodeSpacesGoOtherCharactersStay) {
    struct Case {
        std::string text, trimmed;
    };
    for (const Case& c : {
             Case{" \t\r\n x y \v\f", "x y"},
             Case{"\xC2\xA0\xE3\x80\x80word\xE2\x80\xA8\xC2\x85",
                  "word"},                                   // NBSP, U+3000, U+2028, NEL
             Case{"\xEF\xBB\xBFword ", "\xEF\xBB\xBFword"},  // a BOM is no space
             Case{"word\xE2\x80\x8B", "word\xE2\x80\x8B"},   // nor a zero-width space
             Case{" x\xA0", "x\xA0"},                        // a stray continuation byte is text
             Case{" \xE3\x80", "\xE3\x80"},                  // so is a cut-off sequence
             Case{"\xE2\x80\x80\xE2\x80\x8A", ""},           // U+2000 and U+200A: the whole range
         })
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << ::testing::PrintToString(c.text);
}

TEST(SplitLines, TerminatorsAndTheLastLine) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(split_lines(""), Lines{});
    EXPECT_EQ(split_lines("\n"), Lines{""});
    EXPECT_EQ(split_lines("a\r\nb\n\nc"), (Lines{"a", "b", "", "c"}));
    EXPECT_EQ(split_lines("a\rb\r"), (Lines{"a\rb\r"}));  // a lone CR ends no line
}

TEST(RemoveEvery, OnePassFromTheLeft) {
    EXPECT_EQ(remove_every("lib.bas.bas", ".bas"), "lib");
    EXPECT_EQ(remove_every("a.b.basas", ".bas"), "a.bas");
    EXPECT_EQ(remove_every("abc", ""), "abc");
}

}  // namespace
}  // namespace velto::error
