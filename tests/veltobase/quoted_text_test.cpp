// The one quoting function: paths in error lines and the texts of diagnostic forms.
#include <gtest/gtest.h>

#include <string>

#include "veltobase/quoted_text.hpp"

namespace velto {
namespace {

TEST(QuotedText, QuotesEscapesAndControlCharacters) {
    struct Case {
        std::string path, shown;
    };
    for (const Case& c :
         {Case{"games/space", "\"games/space\""}, Case{"say \"hi\"", "\"say \\\"hi\\\"\""},
          Case{"C:\\games", "\"C:\\\\games\""}, Case{"tab\there\nnew", "\"tab\\there\\nnew\""},
          Case{std::string("nul\0bell\a", 9), "\"nul\\0bell\\u{7}\""},
          Case{"caf\xc3\xa9", "\"caf\xc3\xa9\""}}) {
        EXPECT_EQ(quoted_text(c.path), c.shown);
    }
}

TEST(QuotedText, AppendsAfterWhatIsThere) {
    std::string out = "String(";
    append_quoted(out, std::string("a\0", 2));
    EXPECT_EQ(out, "String(\"a\\0\"");
}

}  // namespace
}  // namespace velto
