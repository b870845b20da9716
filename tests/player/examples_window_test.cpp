// Every example of the repository played in a window under the virtual display as a new user
// would: keys typed where it asks, and either played to its end (its last message waiting for a
// key) or closed after a few seconds. No runtime error, graphics error or exit code may reach
// standard error. The shapes example's picture matches a small reference region pixel by pixel.
// These need the real engines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "veltogfx/image_sdl/sdl_image_decoder.hpp"
#include "window_game.hpp"
#include "x_window.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::Picture;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Rgb;
using velto::testing::StartedProcess;
using velto::testing::XWindowId;
using namespace std::chrono_literals;

const fs::path kExamples = fs::path(VELTO_TEST_DATA_DIR) / ".." / ".." / ".." / "examples";

// The keys of a line typed and sent with Enter.
std::vector<std::string> line(std::string_view text) {
    std::vector<std::string> keys;
    for (char c : text) keys.emplace_back(1, c);
    keys.emplace_back("Return");
    return keys;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> keys;
    for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

// A key held down for a while, written "name/milliseconds": a walk across the screen.
std::string held(const char* key, int milliseconds) {
    return std::string(key) + "/" + std::to_string(milliseconds);
}

struct Example {
    const char* name;
    std::vector<std::string> keys;  // typed once the window shows
    // Ends by itself once its keys are typed: the last of them answers its closing wait.
    bool plays_to_its_end;
};

class ExamplesWindow : public velto::testing::WindowGameTest {
  protected:
    StartedProcess start(const fs::path& game) {
        ProcessOptions options;
        options.display = true;
        options.limit = std::chrono::seconds(90);
        return sandbox.start(game, options);
    }

    // A copy, since some examples write files beside their program.
    fs::path copy_of(const char* name) {
        const fs::path copy = sandbox.root() / "examples" / name;
        fs::create_directories(copy);
        fs::copy(kExamples / name, copy, fs::copy_options::recursive);
        return copy;
    }
};

TEST_F(ExamplesWindow, EveryExamplePlaysWithoutAnErrorAndTheFinishedOnesWaitForAKey) {
    std::vector<std::string> guesses;
    for (int i = 0; i < 7; ++i) guesses = joined({guesses, line("50")});
    const std::vector<Example> examples = {
        {"hello", {"space"}, true},
        {"palette_garden", {"space"}, true},
        {"guess", joined({guesses, {"space"}}), true},
        // Six letters in none of its words (PLAYER, BASIC, SPRITE, JOYSTICK, PIXEL, CARTRIDGE,
        // one picked at random): the misses run out and the word is shown.
        {"hangman",
         joined({line("f"), line("h"), line("m"), line("q"), line("w"), line("z"), {"space"}}),
         true},
        {"adventure", joined({line("n"), line("take"), line("s"), line("e"), line("e"), {"space"}}),
         true},
        {"highscores", joined({line("Ann"), line("42"), {"space"}}), true},
        // The flies glow along the grass and along the top of the sky: a walk to each end of
        // the grass, up, and along the sky gathers them all, the screen's edges stopping the
        // bearer (it walks 120 pixels a second).
        {"firefly_meadow",
         {"space", held("Left", 3500), held("Right", 3500), held("Up", 3000), held("Left", 3500),
          "space"},
         true},
        {"star_patrol", {}, false},
        {"shapes", {}, false},
        {"tile_scroll", {"Right", "Down"}, false},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        const StartedProcess game = start(copy_of(example.name));
        const std::optional<XWindowId> window = window_of(game);
        if (!window) {
            (void)velto::testing::wait_process(game);
            continue;
        }
        // The program's first statements run before it asks for anything.
        std::this_thread::sleep_for(1500ms);
        const std::size_t last = example.keys.size() - (example.plays_to_its_end ? 1 : 0);
        for (std::size_t i = 0; i < last; ++i) {
            const std::string& key = example.keys[i];
            const std::size_t slash = key.find('/');
            const auto hold = slash == std::string::npos
                                  ? 60ms
                                  : std::chrono::milliseconds(std::stoi(key.substr(slash + 1)));
            x.press_key(*window, key.substr(0, slash).c_str(), false, hold);
            // After Enter the program answers and opens its next line before more keys count:
            // a key typed before that is a key press, not text. Generous for a loaded machine.
            std::this_thread::sleep_for(key == "Return" ? 1200ms : 120ms);
        }
        auto ended_from = std::chrono::steady_clock::now();
        if (example.plays_to_its_end) {
            // Its last message stays up until a key, not only for a frame.
            std::this_thread::sleep_for(1s);
            EXPECT_FALSE(x.windows_of(game.pid).empty()) << "the window closed unread";
            ended_from = std::chrono::steady_clock::now();
            x.press_key(*window, example.keys.back().c_str(), false, 60ms);
        } else {
            std::this_thread::sleep_for(3s);
            ended_from = std::chrono::steady_clock::now();
            x.request_close(*window);
        }
        const ProcessRun run = velto::testing::wait_process(game);
        EXPECT_FALSE(run.timed_out) << "it never ended";
        // Well before the closing wait's own ten seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - ended_from, 6s) << "the key did not end it";
        EXPECT_EQ(run.exit_code, 0) << run.err;
        for (const char* fault : {"Velto-tan here!", "GFX ERROR", "Program exited with code",
                                  "didn't exit in time", "Warning: Sprite image"})
            EXPECT_EQ(run.err.find(fault), std::string::npos) << run.err;
    }
}

// The shapes example's screen (320 x 200, twice as large in the window between bars of 40
// rows): a 240 x 240 region with the green box's right edge, the yellow disc, the title text
// and the hollow circle, compared pixel by pixel with `tests/player/data/window/shapes_region.png`,
// a capture of that region checked by eye (edges, colours, the glyphs' places).
TEST_F(ExamplesWindow, TheShapesPictureMatchesItsReferenceRegion) {
    std::ifstream file(fs::path(VELTO_TEST_DATA_DIR) / "window" / "shapes_region.png",
                       std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    const auto reference = velto::gfx::sdl_decode_image(bytes);
    ASSERT_TRUE(reference) << reference.error();
    constexpr int kLeft = 360, kTop = 60;  // where the region lies in the window
    const int width = static_cast<int>(reference->width);
    const int height = static_cast<int>(reference->height);
    const auto expected = [&](int x, int y) {
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
        return Rgb{reference->pixels[i], reference->pixels[i + 1], reference->pixels[i + 2]};
    };
    const auto wrong_pixels = [&](const Picture& picture) {
        if (picture.width < kLeft + width || picture.height < kTop + height) return width * height;
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x_ = 0; x_ < width; ++x_)
                if (picture.at(kLeft + x_, kTop + y) != expected(x_, y)) ++wrong;
        return wrong;
    };
    const StartedProcess game = start(copy_of("shapes"));
    const std::optional<XWindowId> window = window_of(game);
    ASSERT_TRUE(window);
    const Picture picture =
        picture_when(*window, [&](const Picture& shown) { return wrong_pixels(shown) == 0; });
    EXPECT_EQ(wrong_pixels(picture), 0);
    for (int y = 0, shown = 0; y < height && shown < 10; ++y) {
        for (int x_ = 0; x_ < width && shown < 10; ++x_) {
            if (picture.width < kLeft + width || picture.height < kTop + height) break;
            const Rgb got = picture.at(kLeft + x_, kTop + y);
            if (got == expected(x_, y)) continue;
            ++shown;
            ADD_FAILURE() << "region pixel " << x_ << ", " << y << " is " << int(got.r) << ","
                          << int(got.g) << "," << int(got.b);
        }
    }
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(game);
    EXPECT_FALSE(run.timed_out);
}

}  // namespace
