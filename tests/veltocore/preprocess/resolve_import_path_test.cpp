// Where an imported name is looked for, relative to the importing file.
#include <gtest/gtest.h>

#include "veltocore/preprocess/source_file.hpp"

namespace velto::core {
namespace {

TEST(ResolveImportPath, FolderOfTheImporterAndTheDefaultExtension) {
    struct Case {
        const char* importing;
        const char* name;
        const char* expected;
    };
    for (const Case& c : {
             // The dot that begins ".hidden" is no extension, so ".bas" is added, while the one
             // that ends "name." counts as one. An absolute name replaces the importer's folder,
             // and ".." stays in the path unresolved.
             Case{"main.bas", "utils", "utils.bas"},
             Case{"main.bas", "utils.txt", "utils.txt"},
             Case{"main.velto", "lib/util", "lib/util.bas"},
             Case{"lib/util.bas", "x", "lib/x.bas"},
             Case{"lib/util.bas", "../top", "lib/../top.bas"},
             Case{"lib/util.bas", "/abs/y", "/abs/y.bas"},
             Case{"main.bas", ".hidden", ".hidden.bas"},
             Case{"main.bas", "name.", "name."},
             Case{"/", "x", "./x.bas"},
         }) {
        EXPECT_EQ(resolve_import_path(c.importing, c.name), c.expected)
            << c.importing << " + " << c.name;
    }
}

TEST(Utf8Check, RefusesMalformedSequences) {
    // Sequences of one to four bytes, each in its shortest form.
    EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"));
    // In order: two overlong forms, a surrogate, a value above U+10FFFF, a five-byte form, a lone
    // lead byte, a stray continuation byte and a sequence cut short.
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xF8\x88\x80\x80\x80", "\xC3", "a\x80", "\xE2\x80"})
        EXPECT_FALSE(is_valid_utf8(bad)) << testing::PrintToString(std::string(bad));
}

}  // namespace
}  // namespace velto::core
