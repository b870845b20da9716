// package_all in this process: hosts of other platforms, progress, the order of platforms and
// what a failure leaves, icons.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <algorithm>

#include "packaging_fixture.hpp"

namespace velto::packager {
namespace {

using testing::PackagingTest;
using testing::read_file;
using testing::RecordingReporter;
using testing::tree_of;
using testing::write_file;
namespace fs = std::filesystem;

using Pipeline = PackagingTest;

// Runs package_all in this process against the fixture's loopback builds server, and judges each
// run by its report, the lines the RecordingReporter kept, the files below work/dist and the
// server's request log. SetUp gives each test fresh folders, archives, manifests and a cart.
// Within one test, later runs share the same cache, output folder and request log, so the order of
// the calls matters. The host's platform is only a field set by host(), so a run for a Windows
// host still writes to this machine's file system.
TEST_F(Pipeline, AWindowsHostCopiesItsOwnPlayerAndSkipsMacos) {
    // These go to the folder that host() names as executable_dir. The tree checked further down
    // lists the exe and both DLLs but not notes.txt, so a host copy does not take everything it
    // finds.
    for (const char* name : {"veltoplayer.exe", "SDL2.dll", "avcodec-61.dll", "notes.txt"})
        write_file(root / "host-player" / name, std::string("host ") + name);
    auto reporter = std::make_shared<RecordingReporter>();
    const auto opts = options({Platform::Windows, Platform::Macos, Platform::Linux}, reporter);
    auto report = package_all(opts, host(Platform::Windows));
    ASSERT_TRUE(report.ok()) << report.error();

    ASSERT_EQ(report->built.size(), 2u);
    EXPECT_EQ(report->built[0].platform, Platform::Windows);
    EXPECT_EQ(report->built[0].path, work / "dist/star-patrol-windows");
    EXPECT_EQ(report->built[1].platform, Platform::Linux);
    ASSERT_EQ(report->skipped.size(), 1u);
    EXPECT_EQ(report->skipped[0].platform, Platform::Macos);
    const std::string reason =
        "packaging macOS bundles requires a Unix host. macOS frameworks contain symlinks "
        "(SDL2.framework/Versions/Current \u2192 A) that codesign and dyld both depend on, and "
        "Windows can't create them without Developer Mode / admin. Package macOS bundles from "
        "Linux or macOS instead.";
    EXPECT_EQ(report->skipped[0].reason, reason);
    // Windows has no download step because its player comes from the host folder. For macOS the
    // skip is reported only after the download and the extraction, and the run then goes on to
    // Linux.
    EXPECT_EQ(reporter->without_progress(),
              (std::vector<std::string>{
                  "step: Packaging for windows", "step: Copying host VeltoPlayer binary",
                  "done: windows package ready", "step: Packaging for macos",
                  "step: Downloading " + server.url() + "/builds/mac.zip",
                  "step: Extracting VeltoPlayer.app from zip", "warn: skipped macos: " + reason,
                  "step: Packaging for linux",
                  "step: Downloading " + server.url() + "/builds/linux.tar.gz",
                  "step: Extracting VeltoPlayer (Linux)", "done: linux package ready"}));
    const fs::path windows = work / "dist/star-patrol-windows";
    EXPECT_EQ(tree_of(windows),
              (std::set<std::string>{"README.txt", "SDL2.dll", "Star Patrol.cmd", "avcodec-61.dll",
                                     "game.veltocart", "veltoplayer.exe"}));
    // The text tells the source: the loop above wrote "host " plus the file name, while the exe
    // inside win.zip holds "EXE".
    EXPECT_EQ(read_file(windows / "veltoplayer.exe"), "host veltoplayer.exe");
    // The macOS build is downloaded all the same, and the bundle keeps its empty folders.
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{"/veltoplayer-versions/latest/manifest.json",
                                        "/builds/mac.zip", "/builds/linux.tar.gz"}));
    // The cache folder is named "macos", although the manifest's key for this build is
    // "macos-universal".
    EXPECT_EQ(read_file(cache_file(version, "macos", "veltoplayer.zip")),
              read_file(served / "builds/mac.zip"));
    // The skipped bundle leaves nothing behind.
    EXPECT_FALSE(fs::exists(work / "dist/Star Patrol.app"));
    EXPECT_FALSE(fs::exists(work / "dist/Star Patrol-macos-README.txt"));

    // A Windows host sets no permission bits; the desktop entry holds no path of the packaging
    // machine, whatever machine that is.
    const fs::path linux_package = work / "dist/star-patrol-linux";
    EXPECT_NE(read_file(linux_package / "star-patrol.desktop").find("\nExec=@EXEC@\n"),
              std::string::npos)
        << read_file(linux_package / "star-patrol.desktop");
    // The mask 0111 covers the execute bits of owner, group and others, so a script with mode 0644
    // gives 0 and passes, while 0755 would give 0111.
    for (const char* script : {"star-patrol.sh", "install-desktop-entry.sh"}) {
        struct stat info {};
        ASSERT_EQ(::stat((linux_package / script).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0111, 0u) << script;
    }

    // Without the host's files the Windows build is downloaded there too.
    auto downloading = opts;
    // The copy keeps the cart and the output folder, so this run replaces the Windows package made
    // above and the exe's text changes from "host veltoplayer.exe" to "EXE".
    downloading.use_host_binary = false;
    downloading.platforms = {Platform::Windows};
    ASSERT_TRUE(package_all(downloading, host(Platform::Windows)).ok());
    EXPECT_EQ(read_file(windows / "veltoplayer.exe"), "EXE");
}

TEST_F(Pipeline, ProgressOnlyWhenTheLengthIsKnown) {
    auto reporter = std::make_shared<RecordingReporter>();
    ASSERT_TRUE(package_all(options({Platform::Linux}, reporter), host()).ok());
    const std::vector<int> percents = reporter->percents();
    // Stops the test here on an empty list, since back() below needs at least one element.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    // Repeated values are allowed: 0, 50, 50, 100 counts as sorted.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

    // The version stays the same, so without this the second run could take the archive from the
    // cache, and the missing percentages would say nothing about the unknown length.
    fs::remove_all(home / ".cache");
    server.route("/builds/stream.tar.gz",
                 R"({"kind": "no-length", "file": "builds/linux.tar.gz"})");
    publish("latest", manifest(version, R"({"linux-x64": {"tar.gz": "builds/stream.tar.gz"}})"));
    auto quiet = std::make_shared<RecordingReporter>();
    ASSERT_TRUE(package_all(options({Platform::Linux}, quiet), host()).ok());
    EXPECT_TRUE(quiet->percents().empty());
    // Shows that the silent run did fetch and unpack the build, and was not quiet for want of
    // work.
    EXPECT_EQ(read_file(work / "dist/star-patrol-linux/veltoplayer"), "ELF");
}

TEST_F(Pipeline, APlatformListedTwiceIsBuiltTwice) {
    auto reporter = std::make_shared<RecordingReporter>();
    auto report = package_all(options({Platform::Linux, Platform::Linux}, reporter), host());
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->built.size(), 2u);
    // Both builds go to one folder, so the second takes the place of the first and the report
    // names that path twice.
    EXPECT_EQ(report->built[0].path, report->built[1].path);
    const auto lines = reporter->without_progress();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "done: linux package ready"), 2);
    // The second build finds the archive that the first one left in the cache.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "step: Using cached " +
                            cache_file(version, "linux", "veltoplayer.tar.gz").string()),
              lines.end());
}

TEST_F(Pipeline, AFailureEndsTheRunAndKeepsWhatWasFinished) {
    // Only "latest" is replaced, and it lacks Linux, so the list below succeeds, fails and then
    // has one more Windows entry that must not be reached.
    publish("latest", manifest(version, R"({"windows-x64": {"zip": "builds/win.zip"}})"));
    auto reporter = std::make_shared<RecordingReporter>();
    auto report = package_all(
        options({Platform::Windows, Platform::Linux, Platform::Windows}, reporter), host());
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), "manifest missing linux-x64 tar.gz");
    EXPECT_TRUE(fs::exists(work / "dist/star-patrol-windows/veltoplayer.exe"));
    const auto lines = reporter->without_progress();
    // A count of 2 would mean that the run went on to the third entry after the failure.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "done: windows package ready"), 1);
    // The failure comes back only as the result's error; the reporter gets neither a "warn" nor a
    // "done" line for it.
    EXPECT_EQ(lines.back(), "step: Packaging for linux");
}

TEST_F(Pipeline, WithoutAReporterTheResultIsTheSame) {
    auto reporter = std::make_shared<RecordingReporter>();
    auto reported_options = options({Platform::Windows, Platform::Macos}, reporter);
    // Nothing fills the host-player folder in this test, so the Windows player has to come from
    // the server.
    reported_options.use_host_binary = false;
    auto silent_options = reported_options;
    silent_options.reporter = nullptr;
    auto reported = package_all(reported_options, host(Platform::Windows));
    auto silent = package_all(silent_options, host(Platform::Windows));
    // Both runs write to the same output folder, which is why their paths can be compared directly
    // below.
    ASSERT_TRUE(reported.ok() && silent.ok());
    ASSERT_EQ(silent->built.size(), 1u);
    EXPECT_EQ(silent->built[0].path, reported->built[0].path);
    EXPECT_EQ(silent->skipped[0].reason, reported->skipped[0].reason);
}

TEST_F(Pipeline, Icons) {
    auto reporter = std::make_shared<RecordingReporter>();
    auto opts = options({Platform::Windows, Platform::Linux}, reporter);
    // An icon that is not an image: a warning for Windows, a plain copy for Linux.
    write_file(work / "icon.png", "not an image");
    opts.icon = work / "icon.png";
    ASSERT_TRUE(package_all(opts, host()).ok());
    const auto lines = reporter->without_progress();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "warn: could not convert icon to .ico: failed to open icon: unknown image type"),
        lines.end());
    EXPECT_FALSE(fs::exists(work / "dist/star-patrol-windows/icon.ico"));
    EXPECT_EQ(read_file(work / "dist/star-patrol-linux/icon.png"), "not an image");

    // An icon that does not exist: nothing made, no warning, but the desktop entry names it
    // (filled in by the install script).
    reporter->lines.clear();
    opts.icon = work / "missing.png";
    ASSERT_TRUE(package_all(opts, host()).ok());
    for (const std::string& line : reporter->lines)
        EXPECT_FALSE(line.starts_with("warn: ")) << line;
    // The run before put an icon.png in this same folder, so this also shows that the old copy
    // does not survive a new build.
    EXPECT_FALSE(fs::exists(work / "dist/star-patrol-linux/icon.png"));
    EXPECT_NE(
        read_file(work / "dist/star-patrol-linux/star-patrol.desktop").find("\nIcon=@ICON@\n"),
        std::string::npos);

    // A real image becomes icon.ico.
    const std::vector<std::uint8_t> pixels(8 * 8 * 4, 0xC0);
    // Four channels of one byte make a row of 8 * 4 = 32 bytes and an image of 256. stb returns 0
    // when the write fails.
    ASSERT_NE(stbi_write_png((work / "real.png").c_str(), 8, 8, 4, pixels.data(), 8 * 4), 0);
    opts.icon = work / "real.png";
    ASSERT_TRUE(package_all(opts, host()).ok());
    const std::string ico = read_file(work / "dist/star-patrol-windows/icon.ico");
    // An ICO file starts with three little-endian 16-bit fields: 0, type 1 for icons, and the
    // number of images, here 6. The explicit length keeps the zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\6\0", 6));
}

TEST_F(Pipeline, NamesThatOnlyHavePunctuation) {
    auto opts = options({Platform::Windows, Platform::Linux}, nullptr);
    opts.game_name = "?!?";
    ASSERT_TRUE(package_all(opts, host()).ok());
    // The launcher keeps the name as given, while the folder name has no letter or digit to use
    // and falls back to "game".
    EXPECT_TRUE(fs::exists(work / "dist/game-windows/?!?.cmd"));
    EXPECT_TRUE(fs::exists(work / "dist/game-linux/game.sh"));
    // Separators and drive colons in the name stay inside the folder.
    opts.game_name = "../A:B\\C";
    ASSERT_TRUE(package_all(opts, host()).ok());
    // In the file name "/", ":" and "\" each become "-", so "../A:B\C" gives "..-A-B-C". The
    // folder name is in lower case and drops the leading dots and dash, which gives "a-b-c".
    EXPECT_TRUE(fs::exists(work / "dist/a-b-c-windows/..-A-B-C.cmd"));
    EXPECT_NE(read_file(work / "dist/a-b-c-windows/README.txt")
                  .find("Double-click \"..-A-B-C.cmd\" to launch the game."),
              std::string::npos);
}

TEST_F(Pipeline, ChecksBeforeAnythingIsFetched) {
    auto missing = options({Platform::Windows}, nullptr);
    missing.cart = work / "missing.veltocart";
    EXPECT_EQ(package_all(missing, host()).error(),
              "veltocart not found: " + (work / "missing.veltocart").string());
    auto none = options({}, nullptr);
    EXPECT_EQ(package_all(none, host()).error(), "no target platforms specified");
    auto pinned = options({Platform::Windows}, nullptr);
    // The version is part of the manifest's path and of the cache folder's, where "../.." would
    // climb out.
    pinned.veltoplayer_version = "../..";
    EXPECT_EQ(package_all(pinned, host()).error(), "invalid player version '../..'");
    // Stays last, because the log covers all three calls: not even the manifest was asked for.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace velto::packager
