/*
 * Drives the string builtins by name through call() and compares each result with a text that
 * holds both the kind and the displayed value, so INTEGER 3 and FLOAT 3 count as different. Most
 * tests are tables of rows handed to check_cases. Results that such a text cannot pin down, such
 * as the pieces of a split or a NUL character, are compared directly. Rows share no state, so
 * their order does not matter. The long inputs in the MATCH and REGEX tests guard against run time
 * that explodes with the text length.
 */
#include <string>

#include "builtin_test_support.hpp"

namespace velto::core::testing {
namespace {

// The expected text is the kind name, one space and the displayed value. An empty string is
// therefore "STRING " with the trailing space, and two spaces as a result show up as three after
// the word.
struct Case {
    std::string_view name;
    std::vector<Value> args;
    std::string expected;
};

// Uses EXPECT, so one failing row does not hide the rows after it. The joined arguments serve the
// failure message alone.
void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string args;
        for (const Value& a : c.args) args += shown(a) + "; ";
        EXPECT_EQ(shown(call(c.name, c.args)), c.expected) << c.name << "(" << args << ")";
    }
}

// LEN and INSTR work in bytes: the é in "héllo" takes two, so LEN gives 6 and the first "l" is at
// position 4. LEFT$, RIGHT$ and MID$ count characters from 1, so MID$ from 2 for 2 gives "él".
// Numbers are measured by their displayed text, which makes LEN of 2.5 equal 3.
TEST(StringBuiltins, BytesForLenAndInstrCharactersForTheRest) {
    // In the long rows ten ASCII letters come first, so é is character 11 but fills bytes 11 and
    // 12. An implementation that skips ASCII in blocks must still land on the right character
    // after it. ASC gives the code point of the first character, not its first byte, and 0 for
    // empty text.
    check_cases({
        {"LEN", {S("h\xC3\xA9llo")}, "INTEGER 6"},
        {"LEN", {I(12345)}, "INTEGER 5"},
        {"LEN", {F(2.5)}, "INTEGER 3"},
        {"LEFT$", {S("h\xC3\xA9llo"), I(2)}, "STRING h\xC3\xA9"},
        {"RIGHT$", {S("h\xC3\xA9llo"), I(4)}, "STRING \xC3\xA9llo"},
        {"MID$", {S("h\xC3\xA9llo"), I(2), I(2)}, "STRING \xC3\xA9l"},
        // Runs of ASCII longer than a word around and before a two-byte character.
        {"MID$", {S("abcdefghij\xC3\xA9klmnopqrs"), I(11), I(3)}, "STRING \xC3\xA9kl"},
        {"MID$", {S("abcdefghij\xC3\xA9klmnopqrs"), I(9), I(4)}, "STRING ij\xC3\xA9k"},
        {"MID$",
         {S("\xC3\xA9"
            "abcdefghijklm"),
          I(10), I(3)},
         "STRING ijk"},
        {"LEFT$", {S("abcdefghij\xC3\xA9klmnopqrs"), I(12)}, "STRING abcdefghij\xC3\xA9k"},
        {"RIGHT$", {S("abcdefghij\xC3\xA9klmnopqrs"), I(10)}, "STRING \xC3\xA9klmnopqrs"},
        {"INSTR", {S("h\xC3\xA9llo"), S("l")}, "INTEGER 4"},
        {"ASC", {S("\xC3\xA9")}, "INTEGER 233"},
        {"ASC", {S("\xF0\x9F\x98\x80!")}, "INTEGER 128512"},
        {"ASC", {S("")}, "INTEGER 0"},
    });
}

// A start below 1 is raised to 1 without shortening the count, so MID$ from 0 for 2 gives "HE" and
// not "H". The smallest 64-bit integer as start catches code that subtracts 1 before clipping,
// which would overflow. Fractions are cut off: 2.9 and 2.9 act as 2 and 2, giving "EL". INSTR
// reports 0 for not found and 1 for an empty search text.
TEST(StringBuiltins, CountsOutOfRangeAreClipped) {
    check_cases({
        {"MID$", {S("HELLO"), I(0), I(2)}, "STRING HE"},
        {"MID$", {S("HELLO"), I(4), I(100)}, "STRING LO"},
        {"MID$", {S("HELLO"), I(9), I(2)}, "STRING "},
        {"MID$", {S("HELLO"), I(2), I(-1)}, "STRING "},
        {"MID$", {S("HELLO"), I(std::numeric_limits<std::int64_t>::min()), I(1)}, "STRING H"},
        {"MID$", {S("HELLO"), F(2.9), F(2.9)}, "STRING EL"},
        {"RIGHT$", {S("HELLO"), I(10)}, "STRING HELLO"},
        {"RIGHT$", {S("HELLO"), I(-1)}, "STRING "},
        {"LEFT$", {S("HELLO"), I(-3)}, "STRING "},
        {"LEFT$", {S("HELLO"), I(99)}, "STRING HELLO"},
        {"INSTR", {S("ABC"), S("")}, "INTEGER 1"},
        {"INSTR", {S("ABC"), S("c")}, "INTEGER 0"},
        {"INSTR", {S("ABCBC"), S("BC")}, "INTEGER 2"},
        {"SPACE$", {I(3)}, "STRING    "},
        {"SPACE$", {I(-2)}, "STRING "},
    });
}

// 55296 is 0xD800, a surrogate, and 0x110000 is one past the last code point, so CHR$ gives empty
// text for both. 4294967361 is 2^32 + 65 and gives "A", since the code wraps to 32 bits. STRING$
// differs for a bad code: it repeats a space, as it does for an empty text. HEX$ and OCT$ show
// negatives as 64-bit two's complement, so -1 gives sixteen F digits.
TEST(StringBuiltins, CharacterCodes) {
    check_cases({
        {"CHR$", {I(65)}, "STRING A"},
        {"CHR$", {I(233)}, "STRING \xC3\xA9"},
        {"CHR$", {I(0x1F600)}, "STRING \xF0\x9F\x98\x80"},
        {"CHR$", {I(-1)}, "STRING "},
        {"CHR$", {I(55296)}, "STRING "},
        {"CHR$", {I(0x110000)}, "STRING "},
        {"CHR$", {I(4294967361)}, "STRING A"},
        {"STRING$", {I(3), S("xy")}, "STRING xxx"},
        {"STRING$", {I(3), S("")}, "STRING    "},
        {"STRING$", {I(2), I(66)}, "STRING BB"},
        {"STRING$", {I(2), I(-5)}, "STRING   "},
        {"STRING$", {I(2), F(67.9)}, "STRING CC"},
        {"STRING$", {I(2), S("\xC3\xA9t\xC3\xA9")}, "STRING \xC3\xA9\xC3\xA9"},
        {"STRING$", {I(-1), S("x")}, "STRING "},
        {"HEX$", {I(255)}, "STRING FF"},
        {"HEX$", {I(0)}, "STRING 0"},
        {"HEX$", {I(-1)}, "STRING FFFFFFFFFFFFFFFF"},
        {"HEX$", {F(2.9)}, "STRING 2"},
        {"HEX$", {S("ten")}, "STRING 0"},
        {"OCT$", {I(8)}, "STRING 10"},
        {"OCT$", {I(-1)}, "STRING 1777777777777777777777"},
    });
    // Checked apart from the table because a plain literal ends at its first zero byte. The
    // explicit length 1 tells a one-character NUL string from an empty one.
    const Value nul = call("CHR$", {I(0)});
    EXPECT_EQ(nul.as_text(), std::string_view("\0", 1));
}

TEST(StringBuiltins, TrimAndCaseUseTheUnicodeTables) {
    // Mixes ASCII white space with U+00A0 in front and U+3000 at the end, so a trim that knows
    // ASCII alone leaves something behind. The space between a and b must survive.
    const std::string padded = "\t\xC2\xA0 a b\r\n\xE3\x80\x80";
    // Case mapping can change the length: ß becomes SS. The literal is split before "e" because a
    // hex escape takes in all hex digits that follow, and "e" is one.
    check_cases({
        {"TRIM$", {S(padded)}, "STRING a b"},
        {"LTRIM$", {S(padded)}, "STRING a b\r\n\xE3\x80\x80"},
        {"RTRIM$", {S(padded)}, "STRING \t\xC2\xA0 a b"},
        {"TRIM$", {S(" \t\n ")}, "STRING "},
        {"LTRIM$", {S("  ")}, "STRING "},
        {"RTRIM$", {S("  ")}, "STRING "},
        {"TRIM$",
         {S("\xE2\x80\x8B"
            "x")},
         "STRING \xE2\x80\x8B"
         "x"},  // U+200B is no white space
        {"UCASE$",
         {S("stra\xC3\x9F"
            "e")},
         "STRING STRASSE"},
        {"UCASE$", {I(12)}, "STRING 12"},
        {"UCASE$", {S("\xC3\xA9t\xC3\xA9")}, "STRING \xC3\x89T\xC3\x89"},
        {"LCASE$", {S("\xC3\x89T\xC3\x89 ABC")}, "STRING \xC3\xA9t\xC3\xA9 abc"},
        {"LCASE$", {S("\xC4\xB0")}, "STRING i\xCC\x87"},  // full mapping: I with dot above
    });
}

// "Whole" means that the entire text must be a number once white space is trimmed, so "12abc"
// gives 0 and not 12. Integer syntax that does not fit 64 bits becomes a float, as the twenty
// nines show, and so does anything with a fraction or an exponent.
TEST(StringBuiltins, ValReadsWholeNumbersOnly) {
    check_cases({
        {"VAL", {S(" 42 ")}, "INTEGER 42"},
        {"VAL", {S("+7")}, "INTEGER 7"},
        {"VAL", {S("-12")}, "INTEGER -12"},
        {"VAL", {S("3.5")}, "FLOAT 3.5"},
        {"VAL", {S("1e3")}, "FLOAT 1000"},
        {"VAL", {S("\xC2\xA0-2.5\t")}, "FLOAT -2.5"},
        {"VAL", {S("Infinity")}, "FLOAT inf"},
        {"VAL", {S("99999999999999999999")}, "FLOAT 100000000000000000000"},
        {"VAL", {S("12abc")}, "INTEGER 0"},
        {"VAL", {S("0x1F")}, "INTEGER 0"},
        {"VAL", {S("1,000")}, "INTEGER 0"},
        {"VAL", {S("-")}, "INTEGER 0"},
        {"VAL", {S("")}, "INTEGER 0"},
        {"VAL", {F(2.5)}, "FLOAT 2.5"},
        {"STR$", {F(2.5)}, "STRING 2.5"},
        {"STR$", {F(3.0)}, "STRING 3"},
        {"STR$", {S("text")}, "STRING text"},
        {"STR$", {A({I(1), S("a")})}, "STRING [1, a]"},
    });
}

TEST(StringBuiltins, ReplaceSplitJoin) {
    // Matches are taken from the left without overlap: in "aaa" the first two letters become "b"
    // and one "a" is left. An empty search text inserts the replacement before each character and
    // at the end, without cutting é in two. Non-text arguments act through their displayed text,
    // so joining 1, 2.5 and "x" with 0 gives "102.50x".
    check_cases({
        {"REPLACE$", {S("aaa"), S("aa"), S("b")}, "STRING ba"},
        {"REPLACE$", {S("abc"), S(""), S("-")}, "STRING -a-b-c-"},
        {"REPLACE$", {S("h\xC3\xA9"), S(""), S("|")}, "STRING |h|\xC3\xA9|"},
        {"REPLACE$", {S(""), S(""), S("x")}, "STRING x"},
        {"REPLACE$", {S("a.b.c"), S("."), S("")}, "STRING abc"},
        {"REPLACE$", {S("abc"), S("x"), S("y")}, "STRING abc"},
        {"REPLACE$", {I(1010), I(1), I(2)}, "STRING 2020"},
        {"JOIN$", {call("SPLIT$", {S("a,b"), S(",")}), S(", ")}, "STRING a, b"},
        {"JOIN$", {A({}), S("-")}, "STRING "},
        {"JOIN$", {I(5), S("-")}, "STRING 5"},
        {"JOIN$", {A({I(1), F(2.5), S("x")}), I(0)}, "STRING 102.50x"},
    });
    struct SplitCase {
        std::string_view text;
        std::string_view delimiter;
        std::vector<std::string_view> pieces;
    };
    // Empty pieces are kept at the start, in the middle and at the end. Empty text gives one empty
    // piece with a real delimiter but no piece with an empty one, which splits into characters. In
    // "a--b---c" the leftmost match wins, so the third dash stays with "c".
    const SplitCase splits[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b", ""}},
        {",a", ",", {"", "a"}},
        {"", ",", {""}},
        {"", "", {}},
        {"h\xC3\xA9llo", "", {"h", "\xC3\xA9", "l", "l", "o"}},
        {"a--b---c", "--", {"a", "b", "-c"}},
        {"abc", "abcd", {"abc"}},
    };
    for (const SplitCase& c : splits) {
        const Value result = call("SPLIT$", {S(c.text), S(c.delimiter)});
        ASSERT_TRUE(result.is_array());
        std::vector<std::string> pieces;
        // Compares piece by piece, since the displayed array would not show where a piece
        // containing a comma ends.
        for (const Value& piece : result.as_array().to_values()) {
            EXPECT_TRUE(piece.is_string());
            pieces.push_back(piece.display());
        }
        EXPECT_EQ(pieces, std::vector<std::string>(c.pieces.begin(), c.pieces.end()))
            << "SPLIT$(\"" << c.text << "\", \"" << c.delimiter << "\")";
    }
}

TEST(StringBuiltins, JoinTakesEveryCellOfAGrid) {
    const std::uint64_t sizes[] = {2, 2};
    const ArrayRef grid = ArrayRef::make(Array::make(sizes, I(0)));
    // Indexes count from zero, so {1, 1} is the last cell of the 2 by 2 grid. JOIN$ must run
    // through all four cells instead of joining two rows.
    const std::int64_t last[] = {1, 1};
    grid.set(last, S("z"));
    EXPECT_EQ(call("JOIN$", {Value::from_array(grid), S(",")}).display(), "0,0,0,z");
}

TEST(StringBuiltins, WildcardMatch) {
    struct MatchCase {
        std::string_view text;
        std::string_view pattern;
        bool expected;
    };
    // A pattern must cover the whole text, and "?" takes one character, not one byte. For "abcbd"
    // with "a*b?" the star cannot stop at the first "b", because "?" would take "c" and leave "bd"
    // over. It has to stretch to the second "b".
    const MatchCase cases[] = {
        {"hello.txt", "*.txt", true},
        {"Hello", "h*", false},
        {"abc", "a?c", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"abc", "a**", true},
        {"abc", "?", false},
        {"h\xC3\xA9", "h?", true},
        {"abcbd", "a*b?", true},
        {"abcbdx", "a*bd", false},
        {"aaab", "*a*b", true},
        {"mississippi", "m*iss*p*i", true},
        {"mississippi", "m*iss*x*", false},
        {"a*c", "a*c", true},
        {"abc", "*?*?*?*", true},
        {"ab", "*?*?*?*", false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(call("MATCH", {S(c.text), S(c.pattern)}).as_int(), c.expected ? 1 : 0)
            << "MATCH(\"" << c.text << "\", \"" << c.pattern << "\")";

    // Many runs of "*" on a long text stay fast.
    const std::string long_text(20000, 'a');
    // The text has no "b", so the match must fail. A matcher that retries all earlier stars would
    // go through a huge number of splits first; no time is asserted, so slowness would show as a
    // test that hangs.
    EXPECT_EQ(call("MATCH", {S(long_text), S("*a*a*a*a*a*a*a*a*b")}).as_int(), 0);
}

// A refused pattern gives 0, the same as no match, so a caller cannot tell the two apart. The dot
// takes é as one character.
TEST(StringBuiltins, RegexSearchesAnywhereAndRefusedPatternsGiveZero) {
    check_cases({
        {"REGEX", {S("abc123"), S("[0-9]+")}, "INTEGER 1"},
        {"REGEX", {S("abc"), S("^b")}, "INTEGER 0"},
        {"REGEX", {S("abc"), S("c$")}, "INTEGER 1"},
        {"REGEX", {S("ABC"), S("abc")}, "INTEGER 0"},
        {"REGEX", {S("h\xC3\xA9llo"), S("^h.llo$")}, "INTEGER 1"},
        {"REGEX", {S("abc"), S("(")}, "INTEGER 0"},
        {"REGEX", {S("aa"), S("(a)\\1")}, "INTEGER 0"},  // back-references are refused
        {"REGEX", {I(2024), S("^20")}, "INTEGER 1"},
    });
    // A pattern that backtracking engines take exponential time on.
    const std::string text = std::string(5000, 'a') + "!";
    // The final "!" keeps "$" from matching after the run of "a", which makes a backtracking
    // engine try the ways to divide the run among the nested repeats.
    EXPECT_EQ(call("REGEX", {S(text), S("^(a+)+$")}).as_int(), 0);
}

TEST(StringBuiltins, SizeLimitsAreErrorsNotCrashes) {
    // The second size is the largest 64-bit integer times two bytes, which no longer fits a signed
    // 64-bit number. The limit check has to hold up against that product as well as against a
    // plain huge count.
    EXPECT_THROW(call("SPACE$", {F(1e15)}), ValueLimitError);
    EXPECT_THROW(call("STRING$", {I(std::numeric_limits<std::int64_t>::max()), S("\xC3\xA9")}),
                 ValueLimitError);
}

}  // namespace
}  // namespace velto::core::testing
