// The platform engines are a module the executable opens from its own folder on first use: a
// copy of the player with the module beside it runs anywhere; without the module (or with a
// file that is no library) a run that needs an engine says which file it could not open and
// why, and ends with code 1, while the runs that need none (the null engines, --validate) go on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/engine_module.hpp"
#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// A link of the file where the file system allows one, else a copy.
void place(const fs::path& from, const fs::path& to) {
    std::error_code linked;
    fs::create_hard_link(from, to, linked);
    if (linked) fs::copy_file(from, to);
}

struct ModuleCase {
    const char* name;
    const char* module;  // "built": the build's module; "text": a file that is no library; "": none
    std::vector<std::string> arguments;
    std::string engines;  // VELTO_ENGINES
    bool display;
    int exit_code;
    std::string out;          // what the run prints on standard output
    std::string loader_says;  // in the error after the module's path, when it fails
};

TEST(EngineModule, ARunOpensItBesideTheExecutableOnlyWhenItNeedsAnEngine) {
    const fs::path built = fs::path(VELTOPLAYER_BIN);
    const bool have_display = std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0';
    std::vector<ModuleCase> cases = {
        {"beside", "built", {"--no-splash"}, "", false, 0, "hello\n", ""},
        {"missing", "", {"--no-splash"}, "", false, 1, "", "cannot open shared object file"},
        {"not a library", "text", {"--no-splash"}, "", false, 1, "", "file too short"},
        {"null engines", "", {}, "null", false, 0, "", ""},
        {"validate", "", {"--validate"}, "", false, 0, "", ""},
    };
    // With a display the module is opened before the run, to ask whether the display answers.
    if (have_display)
        cases.push_back({"missing, display",
                         "",
                         {"--no-splash"},
                         "",
                         true,
                         1,
                         "",
                         "cannot open shared object"});

    Sandbox sandbox;
    const fs::path game = sandbox.root() / "game";
    fs::create_directories(game);
    std::ofstream(game / "main.bas") << "PRINT \"hello\"\n";
    int folder = 0;
    for (const ModuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bin = sandbox.root() / ("bin" + std::to_string(folder++));
        fs::create_directories(bin);
        place(built, bin / "veltoplayer");
        const fs::path module = bin / player::kEngineModuleFile;
        if (std::string(c.module) == "built")
            place(built.parent_path() / module.filename(), module);
        if (std::string(c.module) == "text") std::ofstream(module) << "not a library";

        ProcessOptions options;
        options.display = c.display;
        options.env = {{"VELTO_ENGINES", c.engines},
                       {"SDL_AUDIODRIVER", "dummy"},
                       {"TMPDIR", sandbox.temp().string()}};
        std::vector<std::string> args = c.arguments;
        args.push_back(game.string());
        const ProcessRun run = run_process((bin / "veltoplayer").string(), args, options);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        if (!c.out.empty()) EXPECT_EQ(run.out, c.out);
        const std::string error = "Error: VeltoPlayer cannot open " + module.string() + ": ";
        if (c.loader_says.empty()) {
            EXPECT_EQ(run.err.find(error), std::string::npos) << run.err;
            continue;
        }
        const std::size_t at = run.err.find(error);
        ASSERT_NE(at, std::string::npos) << run.err;
        const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
        EXPECT_NE(line.find(c.loader_says), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace velto::testing
