// A drawing game with the sound device open runs to its end in a real window (the virtual
// display), and the player ends cleanly: the window and its GL objects outlive the audio engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../veltogfx/display_required.hpp"
#include "player_process.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::run_process;

TEST(WindowRun, ADrawingGameWithSoundEndsCleanly) {
    VELTO_REQUIRE_DISPLAY();
    const fs::path game =
        fs::path(::testing::TempDir()) / ("window_game_" + std::to_string(getpid()));
    fs::create_directories(game);
    std::ofstream(game / "main.bas") << "SCREEN 320, 200\n"
                                        "CLS 1\n"
                                        "CIRCLE (100, 100), 30, 4\n"
                                        "LINE (10, 10)-(60, 40), 14, BF\n"
                                        "BEEP\n"
                                        "DELAY 200\n";
    ProcessOptions options;
    options.display = true;
    options.env = {{"VELTO_ENGINES", ""}, {"SDL_AUDIODRIVER", "dummy"}};
    const ProcessRun run = run_process(VELTOPLAYER_BIN, {"--no-splash", game.string()}, options);
    fs::remove_all(game);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("[gpu-init] Window inner_size: "), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Assertion"), std::string::npos) << run.err;
}

}  // namespace
