// Every example of examples/ played headless, in both variants of the suite: on the null engines
// (VELTO_ENGINES=null) each runs to its end without a report or a warning; with no engines at all
// (no display: a terminal run) the text games run to their end on the terminal, and a game that
// needs a screen ends at its SCREEN with the report that names the missing graphics engine, as a
// user without a display sees it, rather than hanging or failing some other way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "play_sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::kOnNullEngines;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Sandbox;

const fs::path kExamples = fs::path(VELTO_TEST_DATA_DIR) / ".." / ".." / ".." / "examples";

struct Example {
    const char* name;
    bool needs_screen;  // ends at SCREEN in a terminal run
    // A fault of the example's own BASIC, fixed on another branch: the case is skipped in that
    // variant until the fix is merged (then the field is emptied).
    const char* own_fault_on_null = nullptr;
    const char* own_fault_in_terminal = nullptr;
};

const Example kExamplesTable[] = {
    {"adventure", false},
    {"firefly_meadow", true},
    {"guess", false},
    {"hangman", false},
    {"hello", false},
    {"highscores", false},
    {"palette_garden", false},
    {"shapes", true},
    {"star_patrol", true},
    {"tile_scroll", true},
};

void PrintTo(const Example& example, std::ostream* out) {
    *out << example.name;
}

class ExampleHeadless : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleHeadless, RunsToItsEnd) {
    const Example& example = GetParam();
    if (const char* fault =
            kOnNullEngines ? example.own_fault_on_null : example.own_fault_in_terminal)
        GTEST_SKIP() << example.name << " " << fault;
    Sandbox sandbox;
    ProcessOptions options;
    options.limit = std::chrono::seconds(90);  // shapes and tile_scroll run for 30 s
    const ProcessRun run = sandbox.play(kExamples / example.name, options);
    EXPECT_FALSE(run.timed_out);
    // A game that cannot open its screen ends in that error, and the process says so.
    const bool ends_at_screen = !kOnNullEngines && example.needs_screen;
    EXPECT_EQ(run.exit_code, ends_at_screen ? 1 : 0) << run.err;
    EXPECT_EQ(run.err.find("Warning: "), std::string::npos) << run.err;
    if (kOnNullEngines || !example.needs_screen) {
        EXPECT_EQ(run.err.find("Velto-tan here!"), std::string::npos) << run.err;
        return;
    }
    // The one report, at the game's SCREEN: there is no engine to open a window.
    EXPECT_NE(run.err.find("Something went wrong in `SCREEN`! Graphics engine not initialized"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.err.ends_with("[veltoplayer] Program exited with code 1\n")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleHeadless, ::testing::ValuesIn(kExamplesTable),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             return std::string(info.param.name);
                         });

// A new example is headless-tested as soon as it is added here.
TEST(ExampleHeadlessTable, NamesEveryExample) {
    std::size_t listed = 0;
    for (const auto& entry : fs::directory_iterator(kExamples)) {
        if (!entry.is_directory()) continue;
        bool found = false;
        for (const Example& example : kExamplesTable)
            found = found || entry.path().filename() == example.name;
        EXPECT_TRUE(found) << entry.path().filename();
        ++listed;
    }
    EXPECT_EQ(listed, std::size(kExamplesTable));
}

}  // namespace
