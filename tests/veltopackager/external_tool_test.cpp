// Finding codesign and hdiutil on the search path and running them with an argument list.
#include "veltopackager/external_tool.hpp"

#include <gtest/gtest.h>

#include "packager_test_support.hpp"

namespace velto::packager {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

TEST(ExternalTool, FoundInTheFirstAbsoluteFolderThatHasItExecutable) {
    TempFolder temp;
    const fs::path a = temp / "a", b = temp / "b", c = temp / "c";
    // The first two folders hold decoys: a file without the execute permission and, in b, a folder
    // that bears the tool's name. Both must be passed over in favour of c.
    write_file(a / "codesign", "not executable");
    fs::create_directories(b / "codesign");  // a folder of that name
    write_file(c / "codesign", "#!/bin/sh\n");
    fs::permissions(c / "codesign", fs::perms::owner_all);
    write_file(temp / "d/codesign", "#!/bin/sh\n");
    fs::permissions(temp / "d/codesign", fs::perms::owner_all);
    const std::string abc = a.string() + ":" + b.string() + ":" + c.string();
    struct Case {
        std::string search_path;
        std::optional<fs::path> found;
    };
    // The second case starts with empty elements, which shells take as the current folder; here
    // they are ignored. The third one puts d first and so shows that the order of the path
    // decides.
    const std::vector<Case> cases = {
        {abc, c / "codesign"},
        {"::" + abc + ":" + (temp / "d").string(), c / "codesign"},
        {(temp / "d").string() + ":" + c.string(), temp / "d/codesign"},
        {a.string() + ":" + b.string(), std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(find_tool("codesign", test.search_path), test.found) << test.search_path;

    // A relative folder is never searched, even when it holds the tool.
    const fs::path before = fs::current_path();
    // From here "c:d" would lead to two executable files, so finding nothing proves that relative
    // folders are ignored.
    fs::current_path(temp.path());
    EXPECT_EQ(find_tool("codesign", "c:d"), std::nullopt);
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(before);
}

TEST(ExternalTool, RunsWithTheArgumentsAsTheyAreAndKeepsStandardOutputClean) {
    TempFolder temp;
    const fs::path tool = temp / "tool";
    // The script writes each argument in brackets to a log, which shows where one ends and the
    // next begins, even for an empty one.
    write_file(tool, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" +
                         (temp / "log").string() + "'; done\necho chatter\nexit 3\n");
    fs::permissions(tool, fs::perms::owner_all);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A shell in between would split the name at its spaces, run the text in $( ) and the
    // backquotes, and drop the empty argument.
    Result<int> status =
        run_tool(tool, {"--sign", "Developer ID Application: A (B)", "$(x) `y`", ""});
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(status.ok()) << status.error();
    // A tool that ran and failed still gives an ok result with its exit status; only a tool that
    // could not be started is an error, as below.
    EXPECT_EQ(*status, 3);
    EXPECT_EQ(read_file(temp / "log"), "[--sign][Developer ID Application: A (B)][$(x) `y`][]");
    // What the tool prints on standard output comes out on standard error instead.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "chatter\n");

    Result<int> missing = run_tool(temp / "missing", {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              "could not run " + (temp / "missing").string() + ": No such file or directory");
}

}  // namespace
}  // namespace velto::packager
