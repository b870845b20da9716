// One failing statement is one report: the explanation once, its reason once, and one
// "Program exited" line, whatever else the statement tries after its first error. Played as a
// user at a terminal does, and on the null engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessRun;
using velto::testing::Sandbox;

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(ErrorReports, AFailingStatementIsReportedOnceWithItsReasonOnce) {
    struct Case {
        const char* program;
        const char* reason;  // appears exactly once
    };
    const std::vector<Case> cases = {
        // The file access already names the file; the statement does not name it again.
        {"LOADPNG \"hero.png\", \"hero\"\n", "Cannot read 'hero.png': "},
        {"LOADFONT \"nofont.ttf\", \"f\"\n", "Cannot read 'nofont.ttf': "},
        // STEP is no function here: the range's own error, not a second one about the value.
        {"LINE (0, 0)-STEP(20, 0), 1\n", "STEP"},
    };
    Sandbox sandbox;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const fs::path game = sandbox.root() / "games" / ("once" + std::to_string(index++));
        fs::create_directories(game);
        std::ofstream(game / "main.bas") << c.program << "PRINT \"not reached\"\n";
        const ProcessRun run = sandbox.play(game);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out.find("not reached"), std::string::npos);
        EXPECT_EQ(count_of(run.err, "Velto-tan here!"), 1u) << run.err;
        EXPECT_EQ(count_of(run.err, c.reason), 1u) << run.err;
        EXPECT_EQ(count_of(run.err, "[veltoplayer] Program exited with code 1\n"), 1u) << run.err;
    }
}

}  // namespace
