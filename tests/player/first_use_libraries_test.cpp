// The libraries that only some runs need are opened when a game first needs them, not when the
// player starts: a game that prints and waits has mapped none of them, nor what they pull in.
// Each is still there when it is used: the engine's, the fonts' and the packager's own tests go
// through the same loading.
#include <gtest/gtest.h>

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
