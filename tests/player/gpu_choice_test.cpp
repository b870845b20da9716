// The GPU back end a windowed run draws with. On a machine whose Vulkan loader finds no driver,
// `--gpu vulkan` stops at the adapter with the reason, and the default run on the same machine
// draws with OpenGL as if Vulkan were not asked about at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "window_game.hpp"

namespace {

namespace fs = std::filesystem;

class GpuChoice : public velto::testing::WindowGameTest {};

TEST_F(GpuChoice, WithoutAVulkanDriverVulkanFindsNoAdapterAndTheDefaultRunDraws) {
    const fs::path game = sandbox.root() / "games" / "screen";
    fs::create_directories(game);
    std::ofstream(game / "main.bas") << "SCREEN 320, 200, 2, 2, \"Choice\"\nCLS 1\nDELAY 200\n";
    // A driver list that names no driver: the loader is there, a Vulkan device is not.
    const fs::path no_drivers = sandbox.root() / "no_drivers.json";
    std::ofstream(no_drivers) << "";
    struct Case {
        std::vector<std::string> arguments;
        bool draws;
    };
    const Case cases[] = {{{"--gpu", "vulkan"}, false}, {{}, true}, {{"--gpu", "gl"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "the default run" : c.arguments[1]);
        velto::testing::ProcessOptions options;
        options.display = true;
        options.limit = std::chrono::seconds(60);
        options.arguments = c.arguments;
        options.env.emplace_back("VK_ICD_FILENAMES", no_drivers.string());
        const velto::testing::ProcessRun run = sandbox.play(game, options);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0) << run.err;
        const bool adapter_failed =
            run.err.find(
                "Failed to find a suitable GPU adapter: the Vulkan loader finds no "
                "driver here that can present in windows") != std::string::npos;
        EXPECT_EQ(adapter_failed, !c.draws) << run.err;
        EXPECT_EQ(run.err.find("[gpu-init] Selected: ") != std::string::npos, c.draws) << run.err;
        if (c.draws) EXPECT_NE(run.err.find(" (Gl, "), std::string::npos) << run.err;
    }
}

}  // namespace
