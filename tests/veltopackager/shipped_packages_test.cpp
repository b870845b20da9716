// Packages that survive failures and work where they land: a run that fails leaves the last good
// package as it was, a builds server cannot hang or flood packaging, an interrupted download
// leaves nothing behind, and the Linux package's desktop entry is installed with the paths of
// wherever the folder was copied to.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "packaging_fixture.hpp"
#include "veltocache/content_key.hpp"
#include "veltopackager/platform/layout_texts.hpp"

namespace velto::packager::testing {
namespace {

// Every entry under the folder with its bytes (or link target) and permission bits.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string content = std::to_string(info.st_mode);
        if (entry.is_symlink())
            content += " -> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            content += " " + read_file(entry.path());
        entries[name] = content;
    }
    return entries;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ShippedPackages : public PackagingTest {};

TEST_F(ShippedPackages, AFailedRunLeavesThePreviousPackageByteForByte) {
    const PackageOptions linux_only = options({Platform::Linux}, nullptr);
    const PackageOptions windows_only = options({Platform::Windows}, nullptr);
    PackageOptions both = linux_only;
    both.platforms = {Platform::Windows, Platform::Linux};
    PackagingHost packaging_host = host();
    packaging_host.platform = Platform::Linux;
    ASSERT_TRUE(package_all(both, packaging_host).ok());
    const fs::path dist = work / "dist";
    const auto linux_before = snapshot(dist / "star-patrol-linux");
    const auto windows_before = snapshot(dist / "star-patrol-windows");
    ASSERT_TRUE(linux_before.contains("veltoplayer"));

    make_archive("tar.gz", served / "builds/empty.tar.gz", {});
    make_archive("tar.gz", served / "builds/no-player.tar.gz", {file("README", "no player here")});
    make_archive("zip", served / "builds/no-player.zip", {file("VeltoPlayer/SDL2.dll", "DLL")});
    make_archive("tar.gz", served / "builds/bomb.tar.gz",
                 {file("veltoplayer", "ELF", 0755), file("letters", std::string(400'000, 'a'))});
    make_archive("zip", served / "builds/bomb.zip",
                 {file("veltoplayer.exe", "EXE"), file("letters", std::string(400'000, 'a'))});
    const std::string bad_digest = "\"tar.gz.sha256\": \"" + std::string(64, 'b') + "\"";
    struct Case {
        std::string platforms;  // the manifest's
        const PackageOptions* options;
        std::string error_start;
    };
    const std::vector<Case> cases = {
        {R"({"linux-x64": {"tar.gz": "builds/linux.tar.gz", )" + bad_digest + "}}", &linux_only,
         "checksum mismatch for " + server.url() + "/builds/linux.tar.gz"},
        {R"({"linux-x64": {"tar.gz": "builds/empty.tar.gz"}})", &linux_only,
         "the linux-x64 player build holds no player executable 'veltoplayer'"},
        {R"({"linux-x64": {"tar.gz": "builds/no-player.tar.gz"}})", &linux_only,
         "the linux-x64 player build holds no player executable 'veltoplayer'"},
        {R"({"windows-x64": {"zip": "builds/no-player.zip"}})", &windows_only,
         "the windows-x64 player build holds no player executable 'veltoplayer.exe'"},
        // 400 KB of one letter pack into less than 2 KB: far more than 200 times the archive.
        {R"({"linux-x64": {"tar.gz": "builds/bomb.tar.gz"}})", &linux_only,
         "player build 'veltoplayer.tar.gz' unpacks to more than "},
        {R"({"windows-x64": {"zip": "builds/bomb.zip"}})", &windows_only,
         "player build 'veltoplayer.zip' unpacks to more than "},
    };
    int run = 0;
    for (const Case& c : cases) {
        // Each case under a version of its own, so that nothing comes from the cache.
        const std::string case_version = "2.0." + std::to_string(run++);
        publish("latest", manifest(case_version, c.platforms));
        const Result<PackageReport> report = package_all(*c.options, packaging_host);
        ASSERT_FALSE(report.ok()) << c.error_start;
        EXPECT_TRUE(report.error().starts_with(c.error_start)) << report.error();
        EXPECT_EQ(snapshot(dist / "star-patrol-linux"), linux_before) << c.error_start;
        EXPECT_EQ(snapshot(dist / "star-patrol-windows"), windows_before) << c.error_start;
        // Nothing of the failed run is left beside the packages.
        EXPECT_EQ(names_in(dist),
                  (std::set<std::string>{"star-patrol-linux", "star-patrol-windows"}))
            << c.error_start;
    }

    // A run that succeeds replaces the package whole: nothing of the old one stays.
    write_file(dist / "star-patrol-linux/left-over.txt", "from before");
    publish("latest", manifest(version, standard_platforms()));
    ASSERT_TRUE(package_all(linux_only, packaging_host).ok());
    EXPECT_FALSE(fs::exists(dist / "star-patrol-linux/left-over.txt"));
    EXPECT_EQ(snapshot(dist / "star-patrol-linux"), linux_before);
    EXPECT_EQ(names_in(dist), (std::set<std::string>{"star-patrol-linux", "star-patrol-windows"}));
}

TEST_F(ShippedPackages, TheExtractionBoundsAreSettings) {
    // A build of 5000 bytes passes the defaults but not a bound of 1000 bytes in all.
    make_archive("tar.gz", served / "builds/linux5k.tar.gz",
                 {file("veltoplayer", std::string(5000, 'x'), 0755)});
    publish("latest", manifest(version, R"({"linux-x64": {"tar.gz": "builds/linux5k.tar.gz"}})"));
    ASSERT_EQ(package({"game.veltocart", "-p", "linux"}).exit_code, 0);
    const auto bounded =
        package({"game.veltocart", "-p", "linux"}, {{"VELTOPLAYER_MAX_EXTRACT_BYTES", "1000"}});
    EXPECT_EQ(bounded.exit_code, 1);
    EXPECT_NE(bounded.err.find("error: player build 'veltoplayer.tar.gz' unpacks to more than "
                               "1000 bytes"),
              std::string::npos)
        << bounded.err;
    const auto malformed =
        package({"game.veltocart", "-p", "linux"}, {{"VELTOPLAYER_MAX_EXTRACT_RATIO", "ten"}});
    EXPECT_EQ(malformed.exit_code, 1);
    EXPECT_EQ(malformed.err,
              "error: VELTOPLAYER_MAX_EXTRACT_RATIO is not a whole number of at least 1: 'ten'\n");
}

TEST_F(ShippedPackages, AServerThatStallsOrFloodsEndsTheRunWithItsReason) {
    PackagingHost packaging_host = host();
    HttpClientOptions quick;
    quick.stall_timeout = std::chrono::seconds(1);
    packaging_host.http = make_http_client(quick);
    const PackageOptions linux_only = options({Platform::Linux}, nullptr);

    // Headers and one byte, then nothing.
    server.route("/builds/stalled.tar.gz", R"({"kind": "stall", "file": "builds/linux.tar.gz"})");
    publish("latest", manifest(version, R"({"linux-x64": {"tar.gz": "builds/stalled.tar.gz"}})"));
    const auto started = std::chrono::steady_clock::now();
    const Result<PackageReport> stalled = package_all(linux_only, packaging_host);
    ASSERT_FALSE(stalled.ok());
    EXPECT_TRUE(stalled.error().starts_with("http: request to " + server.url() +
                                            "/builds/stalled.tar.gz timed out: "))
        << stalled.error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(fs::exists(cache_file(version, "linux", "veltoplayer.tar.gz.part")));

    // A manifest is a small file; a huge answer is not read whole.
    write_file(served / "veltoplayer-versions/latest/manifest.json", std::string(3 << 20, ' '));
    const Result<PackageReport> flooded = package_all(linux_only, packaging_host);
    ASSERT_FALSE(flooded.ok());
    EXPECT_EQ(flooded.error(),
              "manifest at " + server.url() +
                  "/veltoplayer-versions/latest/manifest.json is larger than 1 MiB");
}

TEST_F(ShippedPackages, AnInterruptedDownloadLeavesNoPartFile) {
    server.route("/builds/stalled.tar.gz", R"({"kind": "stall", "file": "builds/linux.tar.gz"})");
    publish("latest", manifest(version, R"({"linux-x64": {"tar.gz": "builds/stalled.tar.gz"}})"));
    const fs::path part = cache_file(version, "linux", "veltoplayer.tar.gz.part");
    ProcessOptions run;
    run.working_directory = work;
    run.env = {{"HOME", home.string()},
               {"XDG_CONFIG_HOME", (home / ".config").string()},
               {"XDG_CACHE_HOME", (home / ".cache").string()},
               {"VELTOPLAYER_BUILDS_URL", server.url()}};
    for (int signal : {SIGINT, SIGTERM}) {
        velto::testing::StartedProcess started = velto::testing::start_process(
            VELTOPLAYER_BIN, {"package", "game.veltocart", "-p", "linux"}, run);
        for (int i = 0; i < 1000 && !fs::exists(part); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(part)) << "the download never started";
        ::kill(started.pid, signal);
        const ProcessRun ended = velto::testing::wait_process(std::move(started));
        EXPECT_EQ(ended.exit_code, 1) << ended.err;
        EXPECT_NE(ended.err.find("interrupted"), std::string::npos) << ended.err;
        EXPECT_LT(ended.elapsed, std::chrono::seconds(10));
        EXPECT_FALSE(fs::exists(part)) << signal;
        for (const std::string& name : names_in(work))
            EXPECT_EQ(name.find("star-patrol"), std::string::npos)
                << name << ": nothing of the package is left";
    }
}

// What the menu runs for an entry, as a desktop environment reads it (glib's reader).
ProcessRun launch_entry(const fs::path& entry) {
    return run_process("/usr/bin/gio", {"launch", entry.string()});
}

TEST_F(ShippedPackages, TheDesktopEntryIsInstalledWithTheFoldersOwnPathsWhereverItLands) {
    PackageOptions linux_only = options({Platform::Linux}, nullptr);
    linux_only.output_dir = work / "my dist";
    linux_only.icon = work / "icon.png";
    write_file(*linux_only.icon, "icon bytes");
    ASSERT_TRUE(package_all(linux_only, host()).ok());
    const fs::path packaged = work / "my dist/star-patrol-linux";
    ASSERT_TRUE(fs::exists(packaged / kDesktopInstallScript));

    struct Case {
        std::string folder;      // where the user puts the package, below the test's root
        std::string exec_value;  // the part of Exec after the root, as the entry holds it
    };
    // Inside the quotes " ` $ \ take a backslash, and every backslash of a value is doubled.
    const std::vector<Case> cases = {
        {"Games/Star Patrol", "/Games/Star Patrol/star-patrol.sh\""},
        {"cost $5", "/cost \\\\$5/star-patrol.sh\""},
        {"say \"hi\"", "/say \\\\\"hi\\\\\"/star-patrol.sh\""},
        {"back\\slash", "/back\\\\\\\\slash/star-patrol.sh\""},
        {"tick`s", "/tick\\\\`s/star-patrol.sh\""},
    };
    const fs::path data_home = root / "data home";
    for (const Case& c : cases) {
        const fs::path landed = root / c.folder;
        fs::create_directories(landed.parent_path());
        fs::copy(packaged, landed, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The player that the launch script starts records what it was given.
        const fs::path marker = root / "launched.txt";
        fs::remove(marker);
        write_file(landed / "veltoplayer",
                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.string() + "'\n");
        fs::permissions(landed / "veltoplayer", fs::perms(0755));

        ProcessOptions install;
        install.env = {{"XDG_DATA_HOME", data_home.string()}};
        const ProcessRun installed =
            run_process((landed / kDesktopInstallScript).string(), {}, install);
        const fs::path entry = data_home / "applications/star-patrol.desktop";
        ASSERT_EQ(installed.exit_code, 0) << c.folder << ": " << installed.err;
        EXPECT_EQ(installed.out, "Added to your applications menu: " + entry.string() + "\n");

        const std::string text = read_file(entry);
        EXPECT_NE(text.find("\nExec=\"" + root.path().string() + c.exec_value + "\n"),
                  std::string::npos)
            << c.folder << ":\n"
            << text;
        const ProcessRun valid = run_process("/usr/bin/desktop-file-validate", {entry.string()});
        EXPECT_EQ(valid.exit_code, 0) << c.folder << ": " << valid.out << valid.err;

        const ProcessRun launched = launch_entry(entry);
        EXPECT_EQ(launched.exit_code, 0) << c.folder << ": " << launched.err;
        // The shell makes the file before it writes the line: wait for the whole line.
        const auto written = [&] {
            if (!fs::exists(marker)) return false;
            const std::string line = read_file(marker);
            return !line.empty() && line.back() == '\n';
        };
        for (int i = 0; i < 500 && !written(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(read_file(marker), (landed / "game.veltocart").string() + "\n") << c.folder;
        std::string icon;
        for (char ch : (landed / "icon.png").string()) {
            if (ch == '\\') icon.push_back('\\');
            icon.push_back(ch);
        }
        EXPECT_NE(text.find("\nIcon=" + icon + "\n"), std::string::npos) << c.folder;
    }

    // A percent sign is written twice in Exec (glib's menu reader cannot start such a path,
    // but the entry itself is as the format asks).
    const fs::path percent = root / "100% done";
    fs::copy(packaged, percent, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ProcessOptions install;
    install.env = {{"XDG_DATA_HOME", data_home.string()}};
    ASSERT_EQ(run_process((percent / kDesktopInstallScript).string(), {}, install).exit_code, 0);
    const fs::path entry = data_home / "applications/star-patrol.desktop";
    EXPECT_NE(read_file(entry).find("\nExec=\"" + root.path().string() +
                                    "/100%% done/star-patrol.sh\"\n"),
              std::string::npos)
        << read_file(entry);
    EXPECT_EQ(run_process("/usr/bin/desktop-file-validate", {entry.string()}).exit_code, 0);

    // A folder whose path holds a line break is refused rather than written into the entry.
    const fs::path broken = root / "two\nlines";
    fs::copy(packaged, broken, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const ProcessRun refused = run_process((broken / kDesktopInstallScript).string(), {}, install);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "The path of this folder holds a control character; move the game to another "
              "folder.\n");
}

// The Debian package of every library the player needs while it runs: those the dynamic loader
// lists and those it opens itself.
std::string package_of(const std::string& library_path) {
    // A merged /usr lists libraries under both names; the package database knows one of them.
    std::vector<std::string> names{library_path};
    if (library_path.starts_with("/usr/"))
        names.push_back(library_path.substr(4));
    else
        names.push_back("/usr" + library_path);
    for (const std::string& name : names) {
        const ProcessRun found = run_process("/usr/bin/dpkg", {"-S", name});
        if (found.exit_code == 0) return found.out.substr(0, found.out.find(':'));
    }
    return "";
}

TEST(LinuxReadme, TheInstallLineCoversEveryLibraryThePlayerUses) {
    const std::string line = "sudo apt-get install " + std::string(kLinuxRuntimePackages);
    const TextLines readme = linux_readme("Game", "", "g.veltocart");
    ASSERT_NE(std::find(readme.begin(), readme.end(), line), readme.end());
    std::set<std::string> listed;
    for (std::size_t start = 0; start < kLinuxRuntimePackages.size();) {
        const std::size_t end =
            std::min(kLinuxRuntimePackages.find(' ', start), kLinuxRuntimePackages.size());
        listed.insert(std::string(kLinuxRuntimePackages.substr(start, end - start)));
        start = end + 1;
    }
    // What the listed packages bring with them.
    std::vector<std::string> depends{"depends",       "--recurse",      "--no-recommends",
                                     "--no-suggests", "--no-conflicts", "--no-breaks",
                                     "--no-replaces", "--no-enhances"};
    depends.insert(depends.end(), listed.begin(), listed.end());
    const ProcessRun closure = run_process("/usr/bin/apt-cache", depends);
    ASSERT_EQ(closure.exit_code, 0) << closure.err;
    std::set<std::string> installed_with = listed;
    std::istringstream lines(closure.out);
    for (std::string item; std::getline(lines, item);) {
        std::string name = item.substr(
            item.find_first_not_of(" |") == std::string::npos ? 0 : item.find_first_not_of(" |"));
        if (const auto colon = name.find(": "); colon != std::string::npos)
            name = name.substr(colon + 2);
        if (!name.empty() && name.front() != '<') installed_with.insert(name);
    }

    // The executable and the engine module beside it, which it opens once a run needs an engine.
    const fs::path player(VELTOPLAYER_BIN);
    int checked = 0;
    for (const fs::path& binary : {player, player.parent_path() / "libveltoplayer_engines.so"}) {
        const ProcessRun linked = run_process("/usr/bin/ldd", {binary.string()});
        ASSERT_EQ(linked.exit_code, 0) << linked.err;
        std::istringstream libraries(linked.out);
        for (std::string item; std::getline(libraries, item);) {
            const auto arrow = item.find("=> /");
            if (arrow == std::string::npos) continue;
            const std::string path = item.substr(arrow + 3, item.find(' ', arrow + 3) - arrow - 3);
            // A sanitizer build links the sanitizers' runtimes, which no shipped player has.
            if (path.find("/libasan.so") != std::string::npos ||
                path.find("/libubsan.so") != std::string::npos ||
                path.find("/libtsan.so") != std::string::npos)
                continue;
            const std::string owner = package_of(path);
            ASSERT_FALSE(owner.empty()) << path;
            EXPECT_TRUE(installed_with.contains(owner)) << path << " comes from " << owner;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
    // Opened while the game runs, not linked: each must come from a package on the line itself.
    for (const char* opened :
         {"libSDL2_mixer-2.0.so.0", "libSDL2_image-2.0.so.0", "libfreetype.so.6",
          "libwoff2dec.so.1.0.2", "libavformat.so.59", "libavcodec.so.59", "libavutil.so.57",
          "libswscale.so.6", "libswresample.so.4", "libcurl.so.4", "libarchive.so.13", "libGL.so.1",
          "libcrypto.so.3", "libssl.so.3"}) {
        const std::string owner = package_of("/usr/lib/x86_64-linux-gnu/" + std::string(opened));
        EXPECT_TRUE(listed.contains(owner)) << opened << " comes from '" << owner << "'";
    }
}

}  // namespace
}  // namespace velto::packager::testing
