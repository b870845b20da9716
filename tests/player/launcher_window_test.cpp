// The launcher window as a user meets it under a virtual display: started without arguments the
// player opens one fixed-size window; closing it ends the player and starts nothing; Launch
// (pressed through the test hook VELTOPLAYER_LAUNCHER_SCRIPT) closes it and starts the child
// player with the chosen game and window options; a packaging job runs against a local builds
// server; each tab's pixels show the artwork and the tab's rows as a small reference records.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../veltogfx/display_required.hpp"
#include "../veltopackager/packaging_fixture.hpp"
#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "x_window.hpp"

namespace {

namespace fs = std::filesystem;
using velto::packager::testing::write_file;
using velto::testing::Picture;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::read_whole;
using velto::testing::Rgb;
using velto::testing::StartedProcess;
using velto::testing::XConnection;
using velto::testing::XWindowId;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024;
constexpr int kHeight = 340;
// Readiness bound only: a test whose window never shows fails at it instead of hanging.
constexpr auto kPatience = std::chrono::seconds(30);

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // 4 bytes per pixel
    [[nodiscard]] const unsigned char* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

std::optional<Image> load_png(const fs::path& path) {
    Image image;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (pixels == nullptr) return std::nullopt;
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height * 4);
    stbi_image_free(pixels);
    return image;
}

const Image& artwork() {
    static const Image image =
        load_png(fs::path(VELTO_LAUNCHER_ART_DIR) / "header.png").value_or(Image{});
    return image;
}

// Opaque pixels of the artwork where no widget of either tab is drawn: the emblem's tile and its
// white triangle, and the sky above and beside it.
constexpr std::pair<int, int> kArtworkSpots[] = {
    {805, 85}, {880, 150}, {1015, 5}, {760, 20}, {940, 215}};

bool shows_artwork(const Picture& picture) {
    if (picture.width != kWidth || picture.height != kHeight) return false;
    for (const auto& [x, y] : kArtworkSpots) {
        const unsigned char* want = artwork().at(x, y);
        if (picture.at(x, y) != Rgb{want[0], want[1], want[2]}) return false;
    }
    return true;
}

// The launcher as a user starts it: no argument, a home and temporary folder of its own.
class LauncherWindow : public velto::packager::testing::PackagingTest {
  protected:
    void SetUp() override {
        VELTO_REQUIRE_DISPLAY();
        PackagingTest::SetUp();
        fs::create_directories(root / "tmp");
    }

    StartedProcess start(const std::string& script, ProcessOptions options = {}) {
        options.env.insert(options.env.end(), {{"HOME", home.string()},
                                               {"XDG_CONFIG_HOME", (home / ".config").string()},
                                               {"XDG_CACHE_HOME", (home / ".cache").string()},
                                               {"TMPDIR", (root / "tmp").string()},
                                               {"VELTOPLAYER_BUILDS_URL", server.url()},
                                               {"VELTOPLAYER_LAUNCHER_SCRIPT", script}});
        if (!options.working_directory) options.working_directory = work;
        options.display = true;
        options.limit = std::chrono::seconds(60);
        return velto::testing::start_process(VELTOPLAYER_BIN, {}, options);
    }

    // The process's one window once it shows; absent when none appears.
    std::optional<XWindowId> window_of(const StartedProcess& process) {
        const std::optional<XWindowId> window =
            velto::testing::wait_for_window(x, process.pid, kPatience);
        if (!window) ADD_FAILURE() << "no launcher window";
        if (window) EXPECT_EQ(x.windows_of(process.pid).size(), 1u);
        return window;
    }

    // The window's pixels once `ready` holds for them (other tests' windows may cover it for a
    // moment); the last picture taken when it never does.
    template <typename Ready>
    Picture picture_when(XWindowId window, Ready ready) {
        return velto::testing::capture_when(x, window, ready, kPatience);
    }

    // Waits until the standard output holds `text`.
    static bool wait_for_output(const StartedProcess& process, std::string_view text) {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            if (read_whole(process.out).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    XConnection x;
};

// The processes whose parent is `parent`, with their command lines. A child caught between its
// fork and its exec (the parent's command line, or none while the exec swaps it) is not counted
// yet.
std::vector<std::vector<std::string>> children_of(pid_t parent) {
    std::vector<std::vector<std::string>> found;
    const std::string parent_cmdline =
        read_whole(fs::path("/proc") / std::to_string(parent) / "cmdline");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string stat = read_whole(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // After the name: " <state> <parent> ..."
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        if (!(fields >> state >> ppid) || ppid != parent) continue;
        std::vector<std::string> args;
        const std::string cmdline = read_whole(entry.path() / "cmdline");
        if (cmdline.empty() || cmdline == parent_cmdline) continue;
        for (std::size_t start = 0; start < cmdline.size();) {
            const std::size_t end = cmdline.find('\0', start);
            args.push_back(cmdline.substr(start, end - start));
            start = end == std::string::npos ? cmdline.size() : end + 1;
        }
        found.push_back(std::move(args));
    }
    return found;
}

TEST_F(LauncherWindow, OneFixedSizeWindowThatClosesWithoutStartingAnything) {
    const StartedProcess launcher = start("");
    const std::optional<XWindowId> window = window_of(launcher);
    ASSERT_TRUE(window);
    EXPECT_EQ(x.title(*window), "VeltoPlayer");
    const Picture picture = picture_when(*window, shows_artwork);
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    EXPECT_TRUE(shows_artwork(picture));
    // Not resizable: the smallest and largest size are both the artwork's.
    const auto hints = x.size_hints(*window);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->min_width, kWidth);
    EXPECT_EQ(hints->min_height, kHeight);
    EXPECT_EQ(hints->max_width, kWidth);
    EXPECT_EQ(hints->max_height, kHeight);
    EXPECT_EQ(x.icon_size(*window), (std::pair<long, long>{1024, 1024}));
    EXPECT_TRUE(children_of(launcher.pid).empty());

    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(launcher);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST_F(LauncherWindow, LaunchClosesTheWindowAndRunsTheGameInAChildPlayer) {
    // The game waits a moment in its own window, so the child can be looked at while it runs.
    write_file(work / "games/asking/main.bas", "DELAY 1500\n");
    struct Case {
        std::string script;
        std::vector<std::string> options;  // after the game path
        std::string window;                // the size the child's window got
    };
    const Case cases[] = {
        {"size 3\n", {"--window-size", "1280x720"}, "1280x720"},
        {"size 5\nfullscreen on\n", {"--fullscreen"}, "1280x1024"},
        {"", {"--window-size", "640x480"}, "640x480"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A relative drop: the child gets the path made absolute.
        StartedProcess launcher = start("drop games/asking\n" + c.script + "click Launch\n");
        std::vector<std::vector<std::string>> children;
        const auto deadline = Clock::now() + kPatience;
        while (children.empty() && Clock::now() < deadline) {
            children = children_of(launcher.pid);
            if (children.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(children.size(), 1u) << read_whole(launcher.err);
        // The launcher's window has closed before the child started.
        EXPECT_TRUE(x.windows_of(launcher.pid).empty());
        std::vector<std::string> expected{fs::canonical(VELTOPLAYER_BIN).string(),
                                          (work / "games/asking").string()};
        expected.insert(expected.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(children.front(), expected);

        const ProcessRun run = velto::testing::wait_process(launcher);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        // The child's renderer reports its start on the launcher's own standard output, with
        // the size its window got.
        if (velto::testing::kOnNullEngines)
            EXPECT_EQ(run.out, "");
        else
            EXPECT_NE(
                run.out.find("[gpu-init] Window inner_size: " + c.window + ", scale_factor: 1\n"),
                std::string::npos)
                << run.out;
    }
}

TEST_F(LauncherWindow, APackagingJobRunsToCompleteAndRemindsOfMacosSigning) {
    const StartedProcess launcher = start(
        "tab package\n"
        "drop game.veltocart\n"
        "targets windows,macos\n"
        "output " +
        (work / "dist").string() +
        "\n"
        "click Package\n"
        "await-idle\n"
        "print\n");
    const std::optional<XWindowId> window = window_of(launcher);
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_for_output(launcher, "[launcher] title: "));
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(launcher);
    EXPECT_EQ(run.exit_code, 0);
    const std::string dist = (work / "dist").string();
    EXPECT_EQ(run.out,
              "[launcher] title: Packaging complete\n"
              "[launcher] log: \xC2\xBB Packaging for windows\n"
              "[launcher] log: \xC2\xBB Downloading " +
                  server.url() +
                  "/builds/win.zip\n"
                  "[launcher] log: \xC2\xBB Extracting VeltoPlayer (Windows)\n"
                  "[launcher] log: \xE2\x9C\x93 windows package ready\n"
                  "[launcher] log: \xC2\xBB Packaging for macos\n"
                  "[launcher] log: \xC2\xBB Downloading " +
                  server.url() +
                  "/builds/mac.zip\n"
                  "[launcher] log: \xC2\xBB Extracting VeltoPlayer.app from zip\n"
                  "[launcher] log: warning: Bundle is UNSIGNED. macOS will refuse to launch it "
                  "as-is. On a Mac, run: codesign --force --sign - --deep " +
                  dist +
                  "/Star Patrol.app (or sign with rcodesign on any platform \u2014 see Star "
                  "Patrol-macos-README.txt next to the .app)\n"
                  "[launcher] log: \xE2\x9C\x93 macos package ready\n"
                  "[launcher] output: windows: " +
                  dist +
                  "/star-patrol-windows\n"
                  "[launcher] output: macos: " +
                  dist +
                  "/Star Patrol.app\n"
                  // This host has no codesign: the reminder says what the packager did.
                  "[launcher] reminder: Bundle is unsigned\n"
                  "[launcher] reminder: macos: " +
                  dist + "/Star Patrol.app\n");
    EXPECT_TRUE(fs::exists(work / "dist/star-patrol-windows/veltoplayer.exe"));
    EXPECT_TRUE(fs::exists(work / "dist/Star Patrol.app/Contents/MacOS/veltoplayer"));
}

// Pixels of a region of the window against a committed picture of it; a channel may differ a
// little (rasterisers round differently) on a few pixels.
struct Region {
    int x, y, width, height;
};

std::string compare_with_reference(const Picture& picture, const Region& region,
                                   const fs::path& reference) {
    const std::optional<Image> want = load_png(reference);
    std::string problem;
    if (!want) {
        problem = "no reference picture " + reference.string();
    } else if (want->width != region.width || want->height != region.height) {
        problem = "reference picture of another size";
    } else {
        int off = 0;
        for (int y = 0; y < region.height; ++y) {
            for (int x = 0; x < region.width; ++x) {
                const Rgb got = picture.at(region.x + x, region.y + y);
                const unsigned char* px = want->at(x, y);
                if (std::abs(got.r - px[0]) > 24 || std::abs(got.g - px[1]) > 24 ||
                    std::abs(got.b - px[2]) > 24)
                    ++off;
            }
        }
        if (off > region.width * region.height / 100)
            problem = std::to_string(off) + " pixels differ from " + reference.string();
    }
    if (problem.empty()) return problem;
    // What the window showed, to look at or to take as the new reference.
    std::vector<unsigned char> rgb;
    for (int y = 0; y < region.height; ++y) {
        for (int x = 0; x < region.width; ++x) {
            const Rgb got = picture.at(region.x + x, region.y + y);
            rgb.insert(rgb.end(), {got.r, got.g, got.b});
        }
    }
    const fs::path shown = fs::path(::testing::TempDir()) / reference.filename();
    stbi_write_png(shown.c_str(), region.width, region.height, 3, rgb.data(), region.width * 3);
    return problem + "; the window showed " + shown.string();
}

TEST_F(LauncherWindow, EachTabShowsTheArtworkAndItsRows) {
    struct Case {
        std::string script;
        Region rows;  // the tab row down to the button row, left of the fields (whose texts vary)
        std::string reference;
    };
    const Case cases[] = {
        {"", {24, 30, 100, 128}, "play_tab.png"},
        {"tab package\n", {24, 30, 100, 288}, "package_tab.png"},
    };
    const fs::path references = fs::path(VELTO_TEST_DATA_DIR) / "launcher";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const StartedProcess launcher = start(c.script);
        const std::optional<XWindowId> window = window_of(launcher);
        ASSERT_TRUE(window);
        const Picture picture = picture_when(*window, [&](const Picture& shown) {
            return shows_artwork(shown) &&
                   compare_with_reference(shown, c.rows, references / c.reference).empty();
        });
        EXPECT_TRUE(shows_artwork(picture));
        EXPECT_EQ(compare_with_reference(picture, c.rows, references / c.reference), "");
        x.request_close(*window);
        EXPECT_EQ(velto::testing::wait_process(launcher).exit_code, 0);
    }
}

}  // namespace

namespace {

// A game that ends before its window opens did not start: the launcher opens again with the
// same game and its player's last line on standard error (in red on the Play tab), instead of
// vanishing. A source file picked as the game launches its folder.
TEST_F(LauncherWindow, AGameThatCannotStartBringsTheLauncherBackWithItsReason) {
    write_file(work / "games/broken/main.bas", "PRINT (1\n");  // a syntax error
    StartedProcess launcher = start("drop games/broken/main.bas\nclick Launch\n");
    // The first window closes for the launch; the second is the launcher come back.
    std::optional<XWindowId> again;
    const auto deadline = Clock::now() + kPatience;
    bool closed_once = false;
    while (!again && Clock::now() < deadline) {
        const std::vector<XWindowId> windows = x.windows_of(launcher.pid);
        if (windows.empty()) closed_once = true;
        if (closed_once && !windows.empty()) again = windows.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(again) << read_whole(launcher.err);
    const auto red_text = [](const Picture& picture) {
        int red = 0;
        for (const Rgb& pixel : picture.pixels)
            red += pixel.r > 200 && pixel.g < 60 && pixel.b < 60;
        return red > 40;
    };
    const Picture picture = picture_when(*again, red_text);
    EXPECT_TRUE(red_text(picture)) << "no reason shown";
    x.request_close(*again);
    const ProcessRun run = velto::testing::wait_process(launcher);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    // The child ran the folder (not the file) and its report passed through.
    EXPECT_NE(run.err.find("Velto-tan here!"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("is not a directory"), std::string::npos) << run.err;
}

}  // namespace
