// The libraries that only some runs need are opened when a game first needs them, not when the
// player starts: a game that prints and waits has mapped none of them, nor what they pull in.
// Each is still there when it is used: the engine's, the fonts' and the packager's own tests go
// through the same loading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "play_sandbox.hpp"
#include "running_game_maps.hpp"

namespace {

TEST(FirstUseLibraries, AGameThatPrintsHasMappedNoneOfThem) {
    velto::testing::Sandbox sandbox;
    const velto::testing::RunningMaps running =
        velto::testing::maps_once_ready(sandbox, sandbox.root() / "game", "PRINT \"hello\"\n");
    ASSERT_TRUE(running.ready) << "the game never got ready: " << running.run.err;
    ASSERT_TRUE(velto::testing::maps_library(running.maps, "veltoplayer"))
        << "not the player's maps";
    const std::vector<std::string> files = {
        "libSDL2_image",   "libtiff.so",      // the image decoder's
        "libfreetype.so",  "libwoff2dec.so",  // the fonts'
        "libbrotlidec.so",                    // through FreeType and libwoff2
        "libarchive.so",   "libxml2.so",      // the packager's
        "libvulkan.so",                       // the Vulkan device's loader
        "libcrypto.so",    "libssl.so",       // hashes, carts' cipher, TLS
        "libpng16.so",                        // PNG files written
    };
    for (const std::string& file : files)
        EXPECT_FALSE(velto::testing::maps_library(running.maps, file)) << file;
    // The engine module (opened beside the program of a terminal run, for its sound) brings
    // these in with SDL2 and the launcher; a run on the null engines never opens it.
    if (!velto::testing::kOnNullEngines) return;
    for (const std::string& file :
         {"libveltoplayer_engines.so", "libSDL2-2.0", "libzstd.so", "libstb.so"})
        EXPECT_FALSE(velto::testing::maps_library(running.maps, file)) << file;
}

}  // namespace

// Nothing opens them at launch, so a broken one only ends the runs that need it, with the
// loader's reason: here a libcrypto that is no library, which a cart needs to be read.
TEST(FirstUseLibraries, OneThatCannotBeOpenedEndsOnlyTheRunsThatNeedIt) {
    velto::testing::Sandbox sandbox;
    const std::filesystem::path libraries = sandbox.root() / "libraries";
    std::filesystem::create_directories(libraries);
    std::ofstream(libraries / "libcrypto.so.3") << "not a library";
    velto::testing::ProcessOptions options;
    options.env = {{"LD_LIBRARY_PATH", libraries.string()}};
    struct Case {
        std::filesystem::path game;
        int exit_code;
    };
    const Case cases[] = {
        {velto::testing::kGames / "print_lines", 0},
        {sandbox.pack("print_lines", "print_lines.veltocart"), 1},
    };
    const std::string error = "Error: VeltoPlayer cannot open libcrypto.so.3: " +
                              (libraries / "libcrypto.so.3").string() + ": ";
    for (const Case& c : cases) {
        const velto::testing::ProcessRun run = sandbox.play(c.game, options);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.game << "\n" << run.err;
        EXPECT_EQ(run.err.find(error) != std::string::npos, c.exit_code == 1) << run.err;
    }
    EXPECT_TRUE(sandbox.temp_is_empty()) << "the cart's folder is left behind";
}
