// `veltoplayer package` end to end: a builds server on the loopback interface, config and cache
// in a temporary home, and every text, file and exit code as the user meets them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "macos_expected_texts.hpp"
#include "packaging_fixture.hpp"
#include "veltocache/content_key.hpp"
#include "veltopackager/command/package_command.hpp"
#include "veltopackager/platform/layout_texts.hpp"

namespace velto::packager {
namespace {

using testing::PackagingTest;
using testing::read_file;
using testing::tree_of;
using testing::write_file;
namespace fs = std::filesystem;

// Taken from the command itself, so the tests below check where the usage text appears and not how
// it is worded. As a std::string it can be joined to the error texts with +.
const std::string kUsage(package_usage_text());

// Expected README for a game called "Star Patrol", whose underline of 11 signs fits that name
// only. The arguments go in as they are, so the caller supplies the quotes round the cart name.
// Lines end in CRLF, as Windows text files do.
std::string windows_readme(const std::string& arguments) {
    return "Star Patrol\r\n===========\r\n\r\nTO PLAY\r\n-------\r\n"
           "Double-click \"Star Patrol.cmd\" to launch the game.\r\n\r\n"
           "DISTRIBUTION\r\n------------\r\nLauncher: veltoplayer.exe\r\nArguments: " +
           arguments + "\r\n";
}

using PackageCommand = PackagingTest;

// With no name, platform or output folder given, the name comes from the cart, the platform is
// Windows and the output goes to the current folder. "Star Patrol" becomes "star-patrol" in the
// folder name but keeps its form in the .cmd file name.
TEST_F(PackageCommand, ACartAloneMakesAWindowsPackageNamedFromTheCart) {
    const auto run = package({"game.veltocart"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string address = server.url() + "/builds/win.zip";
    // The escapes are the UTF-8 bytes of the marks » and ✓. A hex escape runs on over any hex
    // digits that follow, so the blank after each mark also ends the escape. Keep that in mind
    // when changing the text behind it.
    EXPECT_EQ(run.out,
              "Using game name \"Star Patrol\" from veltocart manifest.\n"
              "\xC2\xBB Packaging for windows\n"
              "\xC2\xBB Downloading " +
                  address +
                  "\n"
                  "\xC2\xBB Extracting VeltoPlayer (Windows)\n"
                  "\xE2\x9C\x93 windows package ready\n"
                  "\n"
                  "windows: ./star-patrol-windows\n");
    EXPECT_EQ(run.err, "");

    // On this Linux host the Windows player is downloaded, not copied from the running player,
    // and its single top-level folder is hoisted.
    const fs::path package = work / "star-patrol-windows";
    // The complete tree is compared, folders included, so a stray or missing file fails the test
    // as surely as a wrong one.
    EXPECT_EQ(tree_of(work),
              (std::set<std::string>{
                  "game.veltocart", "star-patrol-windows", "star-patrol-windows/README.txt",
                  "star-patrol-windows/SDL2.dll", "star-patrol-windows/Star Patrol.cmd",
                  "star-patrol-windows/game.veltocart", "star-patrol-windows/veltoplayer.exe"}));
    EXPECT_EQ(read_file(package / "veltoplayer.exe"), "EXE");
    EXPECT_EQ(read_file(package / "game.veltocart"), read_file(work / "game.veltocart"));
    // The script first changes to its own folder, drive included, because the player and the cart
    // are named without a path. The empty quotes after start are the window title; without them
    // start would take the quoted player name as the title.
    EXPECT_EQ(
        read_file(package / "Star Patrol.cmd"),
        "@echo off\r\ncd /d \"%~dp0\"\r\nstart \"\" \"veltoplayer.exe\" \"game.veltocart\"\r\n");
    EXPECT_EQ(read_file(package / "README.txt"), windows_readme("\"game.veltocart\""));

    // Nothing else was written: the cache holds the download, nothing lies outside.
    EXPECT_TRUE(tree_of(outside).empty());
    // The cache path is built from version, platform and file name. A leftover part file would
    // show up here as an extra entry.
    EXPECT_EQ(
        tree_of(home),
        (std::set<std::string>{".cache", ".cache/veltoplayer", ".cache/veltoplayer/player-cache",
                               ".cache/veltoplayer/player-cache/1.26.1",
                               ".cache/veltoplayer/player-cache/1.26.1/windows",
                               ".cache/veltoplayer/player-cache/1.26.1/windows/veltoplayer.zip"}));
    EXPECT_EQ(read_file(cache_file("1.26.1", "windows", "veltoplayer.zip")),
              read_file(served / "builds/win.zip"));
    // The manifest has to come first because it states the address of the build. Exactly two
    // requests also rules out a repeated download.
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{"/veltoplayer-versions/latest/manifest.json",
                                        "/builds/win.zip"}));
}

TEST_F(PackageCommand, LinuxPackageFileByFile) {
    // An absolute output folder is printed in the summary just as it was given; nothing is
    // shortened to a relative path.
    const fs::path dist = work / "dist";
    // These bytes are no PNG image, so the test also requires that the Linux package copies the
    // icon without looking into it.
    write_file(work / "icon.png", "any bytes at all");
    const auto run = package({"game.veltocart", "Star Patrol", "-p", "linux", "-o", dist.string(),
                              "-i", "icon.png", "--fullscreen", "--no-escape-exit"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The game name was passed as an argument, so the line about reading it from the cart's
    // manifest is absent.
    EXPECT_EQ(run.out,
              "\xC2\xBB Packaging for linux\n"
              "\xC2\xBB Downloading " +
                  server.url() +
                  "/builds/linux.tar.gz\n"
                  "\xC2\xBB Extracting VeltoPlayer (Linux)\n"
                  "\xE2\x9C\x93 linux package ready\n"
                  "\n"
                  "linux: " +
                  (dist / "star-patrol-linux").string() + "\n");
    const fs::path package = dist / "star-patrol-linux";
    EXPECT_EQ(
        tree_of(package),
        (std::set<std::string>{"README.txt", "game.veltocart", "icon.png", "lib",
                               "lib/libSDL2-2.0.so.0", "lib/libSDL2.so", "install-desktop-entry.sh",
                               "star-patrol.desktop", "star-patrol.sh", "veltoplayer"}));
    // The script finds its own folder through $0, so it can be started from any working directory.
    // The quotes round each path keep a folder name with blanks in one piece.
    EXPECT_EQ(read_file(package / "star-patrol.sh"),
              "#!/bin/bash\n"
              "DIR=\"$(cd \"$(dirname \"$0\")\" && pwd)\"\n"
              "\"$DIR/veltoplayer\" --fullscreen --no-escape-exit \"$DIR/game.veltocart\"\n");
    // The entry ships as a template for its install script (tested on its own).
    EXPECT_EQ(read_file(package / "star-patrol.desktop"),
              "# Run install-desktop-entry.sh to add this game to your applications menu.\n"
              "[Desktop Entry]\nType=Application\nName=Star Patrol\n"
              "Exec=@EXEC@\nIcon=@ICON@\nTerminal=false\nCategories=Game;\n");
    // The package list comes from the constant, so it can change without an edit here. The command
    // shown uses relative paths and therefore works from within the package folder, unlike the
    // launch script, which works from anywhere.
    EXPECT_EQ(read_file(package / "README.txt"),
              "Star Patrol\n===========\n\nREQUIREMENTS\n------------\n"
              "VeltoPlayer uses these system libraries, which are not bundled. On Debian 12\n"
              "install them with:\n\n"
              "sudo apt-get install " +
                  std::string(kLinuxRuntimePackages) +
                  "\n\n"
                  "Other distributions have the same libraries under their own package names.\n\n"
                  "TO PLAY\n-------\nRun the provided .sh launcher, or from a terminal:\n"
                  "./veltoplayer --fullscreen --no-escape-exit \"game.veltocart\"\n\n"
                  "DISTRIBUTION\n------------\n"
                  "To add the game to your applications menu, run ./install-desktop-entry.sh once "
                  "from\n"
                  "this folder (and again after moving the folder). It writes the game's desktop "
                  "entry,\n"
                  "with this folder's paths, into ~/.local/share/applications.\n");
    EXPECT_EQ(read_file(package / "icon.png"), "any bytes at all");
    EXPECT_EQ(read_file(package / "veltoplayer"), "ELF");
    struct stat info {};
    // stat has to succeed before info is read, hence the ASSERT. The mask 0777 strips the file
    // type bits from st_mode and leaves the permissions, which must be 0755 for the script and the
    // player alike.
    ASSERT_EQ(::stat((package / "star-patrol.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((package / "veltoplayer").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_TRUE(tree_of(outside).empty());
    // The launch script runs the player on the cart, options first.
    write_file(package / "veltoplayer", "#!/bin/sh\nprintf '%s|' \"$@\"\n");
    fs::permissions(package / "veltoplayer", fs::perms::owner_all);
    const auto launched = testing::run_process((package / "star-patrol.sh").string(), {});
    EXPECT_EQ(launched.out,
              "--fullscreen|--no-escape-exit|" + (package / "game.veltocart").string() + "|");
}

TEST_F(PackageCommand, MacosBundleOnThisLinuxHostFileByFile) {
    // The ampersand makes this name useful: it stays in the bundle and README file names, has to
    // be escaped in the XML of Info.plist, and drops out of the bundle identifier, which ends in
    // "salt-pepper".
    make_cart("salt.veltocart", "Salt & Pepper");
    write_file(work / "icon.png", "any bytes at all");
    // One documentation address comes from the settings file and the other from the environment,
    // so the README comparison below covers both sources in a single run.
    write_file(home / ".config/veltoplayer/settings.json",
               R"({"rcodesign_docs_url": "https://rcodesign.test/docs"})");
    const auto run = package({"salt.veltocart", "-p", "mac", "-o", "dist", "-i", "icon.png",
                              "--fullscreen", "--apple-signing-identity", "Developer ID (X)"},
                             {{"VELTOPLAYER_APPLE_NOTARIZATION_URL", "https://notary.test/guide"}});
    // The skipped icon and the missing signature are warnings on stderr. Neither may change the
    // exit code, since a bundle was still made.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "Using game name \"Salt & Pepper\" from veltocart manifest.\n"
              "\xC2\xBB Packaging for macos\n"
              "\xC2\xBB Downloading " +
                  server.url() +
                  "/builds/mac.zip\n"
                  "\xC2\xBB Extracting VeltoPlayer.app from zip\n"
                  "\xE2\x9C\x93 macos package ready\n"
                  "\n"
                  "macos: dist/Salt & Pepper.app\n");
    // The identity cannot be used without codesign: the bundle stays unsigned.
    EXPECT_EQ(run.err,
              "warning: icon skipped: .icns generation requires a macOS host\n"
              "warning: Bundle is UNSIGNED. macOS will refuse to launch it as-is. On a Mac, run: "
              "codesign --force --sign - --deep dist/Salt & Pepper.app (or sign with rcodesign on "
              "any platform \u2014 see Salt & Pepper-macos-README.txt next to the .app)\n");

    const fs::path bundle = work / "dist/Salt & Pepper.app";
    // The fixture's list names the usual cart, so that entry is swapped for the cart used here.
    // The rest of the bundle does not depend on the cart's file name.
    std::set<std::string> tree = player_bundle_tree();
    tree.erase("Contents/Resources/game.veltocart");
    tree.insert("Contents/Resources/salt.veltocart");
    EXPECT_EQ(tree_of(bundle), tree);
    // The README lies beside the bundle and not in it. The bundle's paths are listed again with
    // the bundle folder in front, so the comparison covers everything in dist.
    std::set<std::string> dist{"Salt & Pepper-macos-README.txt", "Salt & Pepper.app"};
    for (const std::string& path : tree) dist.insert("Salt & Pepper.app/" + path);
    EXPECT_EQ(tree_of(work / "dist"), dist);
    EXPECT_EQ(read_file(bundle / "Contents/MacOS/veltoplayer"), "MACHO");
    EXPECT_EQ(read_file(bundle / "Contents/Resources/salt.veltocart"),
              read_file(work / "salt.veltocart"));
    const fs::path sdl = bundle / "Contents/Frameworks/SDL2.framework";
    // Extraction has to keep the framework's links as links with their relative targets.
    // read_symlink throws for a regular file, so a link unpacked as a copy fails here.
    EXPECT_EQ(fs::read_symlink(sdl / "Versions/Current"), "A");
    EXPECT_EQ(fs::read_symlink(sdl / "SDL2"), "Versions/Current/SDL2");
    EXPECT_EQ(fs::read_symlink(sdl / "Resources"), "Versions/Current/Resources");
    // Reading through the links shows that they resolve: SDL2 leads to Versions/Current/SDL2, and
    // Current leads to A, where the file lies.
    EXPECT_EQ(read_file(sdl / "SDL2"), "SDL2");
    EXPECT_EQ(read_file(sdl / "Resources/Info.plist"), "SDL2 plist");
    EXPECT_EQ(fs::read_symlink(bundle / "Contents/Frameworks/libavcodec.dylib"),
              "libavcodec.61.dylib");
    // The list covers the player, the generated script and the framework's binary, so the mode is
    // checked for unpacked files as well as for a written one.
    for (const char* executable : {"Contents/MacOS/veltoplayer", "Contents/MacOS/launch.sh",
                                   "Contents/Frameworks/SDL2.framework/Versions/A/SDL2"}) {
        struct stat info {};
        ASSERT_EQ(::stat((bundle / executable).c_str(), &info), 0) << executable;
        EXPECT_EQ(info.st_mode & 0777, 0755u) << executable;
    }
    // The cart is not beside the script as on Linux, so its path goes up from MacOS and down into
    // Resources.
    EXPECT_EQ(read_file(bundle / "Contents/MacOS/launch.sh"),
              "#!/bin/bash\n"
              "DIR=\"$(cd \"$(dirname \"$0\")\" && pwd)\"\n"
              "\"$DIR/veltoplayer\" --fullscreen \"$DIR/../Resources/salt.veltocart\"\n");
    // The display name is passed in its escaped form, "Salt &amp; Pepper", since that is how it
    // must stand in the XML text.
    EXPECT_EQ(read_file(bundle / "Contents/Info.plist"),
              testing::info_plist("Salt &amp; Pepper", "com.veltobasic.salt-pepper"));
    // The last two values are the addresses set above: the notarization guide from the
    // environment, then the rcodesign documentation from the settings file.
    testing::ReadmeValues values{"Salt & Pepper", std::string(21, '='), "Salt & Pepper.app",
                                 "https://notary.test/guide", "https://rcodesign.test/docs"};
    EXPECT_EQ(read_file(work / "dist/Salt & Pepper-macos-README.txt"),
              testing::unsigned_readme(values));
    EXPECT_TRUE(tree_of(outside).empty());

    // The launch script runs the player beside it on the cart in Resources.
    write_file(bundle / "Contents/MacOS/veltoplayer", "#!/bin/sh\nprintf '%s|' \"$@\"\n");
    // pwd resolves the script's folder only and the rest is appended as text, so the argument the
    // player receives still contains "/../".
    const auto launched = testing::run_process((bundle / "Contents/MacOS/launch.sh").string(), {});
    EXPECT_EQ(launched.out, "--fullscreen|" + (bundle / "Contents/MacOS").string() +
                                "/../Resources/salt.veltocart|");
}

TEST_F(PackageCommand, AllPlatformsInOrder) {
    // --all fixes the order windows, macos, linux. The tests below rely on it for the progress
    // lines and again for the summary.
    const auto run = package({"game.veltocart", "Star Patrol", "--all", "-o", "out"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // On this host only the macOS package gives a warning. Comparing the whole of stderr makes
    // sure the other two add nothing.
    EXPECT_EQ(run.err,
              "warning: Bundle is UNSIGNED. macOS will refuse to launch it as-is. On a Mac, run: "
              "codesign --force --sign - --deep out/Star Patrol.app (or sign with rcodesign on "
              "any platform \u2014 see Star Patrol-macos-README.txt next to the .app)\n");
    // The summary lists every package after the last one is ready, separated from the progress
    // lines by an empty line.
    EXPECT_TRUE(
        run.out.ends_with("\xE2\x9C\x93 linux package ready\n\n"
                          "windows: out/star-patrol-windows\n"
                          "macos: out/Star Patrol.app\n"
                          "linux: out/star-patrol-linux\n"))
        << run.out;
    // Searching for the two lines as one text proves that they are adjacent: a platform is
    // finished before the next one starts.
    EXPECT_NE(run.out.find("\xE2\x9C\x93 windows package ready\n\xC2\xBB Packaging for macos\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\xE2\x9C\x93 macos package ready\n\xC2\xBB Packaging for linux\n"),
              std::string::npos)
        << run.out;
}

TEST_F(PackageCommand, CacheIsReusedAndBrokenDownloadsAreNeverTakenForBuilds) {
    // The steps below share this one cache file and build on each other, so their order matters:
    // each starts from the state the previous one left.
    const fs::path cached = cache_file("1.26.1", "windows", "veltoplayer.zip");
    ASSERT_EQ(package({"game.veltocart"}).exit_code, 0);
    const auto again = package({"game.veltocart"});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_NE(again.out.find("\xC2\xBB Using cached " + cached.string() + "\n"), std::string::npos)
        << again.out;
    // The first run makes two requests, manifest and build, and the second makes one, 2 + 1 = 3.
    // The manifest is fetched on every run because "latest" may point to another version by then.
    EXPECT_EQ(server.requests().size(), 3u);  // the second run fetched the manifest only

    // An empty cache file is downloaded again.
    write_file(cached, "");
    // An empty file counts as no cache at all, even though the manifest states no digest that
    // could expose it.
    const auto refetched = package({"game.veltocart"});
    ASSERT_EQ(refetched.exit_code, 0) << refetched.err;
    EXPECT_NE(refetched.out.find("\xC2\xBB Downloading "), std::string::npos);
    EXPECT_EQ(read_file(cached), read_file(served / "builds/win.zip"));

    // A cut download fails and leaves neither a cache file nor its part file.
    fs::remove(cached);
    // The route breaks off while sending the real zip. The manifest entry has no digest, so the
    // failure has to come from the transfer itself and not from a checksum.
    server.route("/builds/cut.zip", R"({"kind": "truncated", "file": "builds/win.zip"})");
    publish("latest", manifest(version, R"({"windows-x64": {"zip": "builds/cut.zip"}})"));
    const auto cut = package({"game.veltocart"});
    EXPECT_EQ(cut.exit_code, 1);
    // Only the beginning is compared; the reason that follows the colon is left open.
    EXPECT_TRUE(
        cut.err.starts_with("error: http: request to " + server.url() + "/builds/cut.zip failed: "))
        << cut.err;
    // The folder itself may remain, but a file left in it could be taken for a build by the next
    // run.
    EXPECT_EQ(tree_of(cached.parent_path()), std::set<std::string>{});

    // A part file left by an earlier run that was cut off is written over, then renamed.
    publish("latest", manifest(version, R"({"windows-x64": {"zip": "builds/win.zip"}})"));
    // The leftover must be overwritten from its start. If the new bytes were appended, the
    // comparison with the served zip below would fail.
    write_file(cached.string() + ".part", "left from a run that was killed");
    const auto after_kill = package({"game.veltocart"});
    ASSERT_EQ(after_kill.exit_code, 0) << after_kill.err;
    EXPECT_EQ(tree_of(cached.parent_path()), std::set<std::string>{"veltoplayer.zip"});
    EXPECT_EQ(read_file(cached), read_file(served / "builds/win.zip"));
    // Without this removal the next run would find a filled cache and never ask for the streamed
    // build.
    fs::remove(cached);

    // A download without a stated length is kept whole.
    server.route("/builds/stream.zip", R"({"kind": "no-length", "file": "builds/win.zip"})");
    publish("latest", manifest(version, R"({"windows-x64": {"zip": "builds/stream.zip"}})"));
    const auto streamed = package({"game.veltocart"});
    ASSERT_EQ(streamed.exit_code, 0) << streamed.err;
    EXPECT_EQ(read_file(cached), read_file(served / "builds/win.zip"));
}

TEST_F(PackageCommand, DigestsInTheManifestAreChecked) {
    // The digest is computed from the file the server really sends, so the entry stays right when
    // the fixture's zip changes.
    const std::string good =
        "\"zip.sha256\": \"" + cache::content_key(read_file(served / "builds/win.zip")) + "\"";
    // Sixty-four hex digits have the form of a SHA-256 digest, so the entry is refused because it
    // does not match and not because it is malformed.
    const std::string bad = "\"zip.sha256\": \"" + std::string(64, 'a') + "\"";
    publish("latest",
            manifest(version, "{\"windows-x64\": {\"zip\": \"builds/win.zip\", " + bad + "}}"));
    const auto refused = package({"game.veltocart"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "error: checksum mismatch for " + server.url() + "/builds/win.zip\n");
    // The digest is checked before the download may count as cached, otherwise the next run would
    // find the refused file.
    EXPECT_FALSE(fs::exists(cache_file("1.26.1", "windows", "veltoplayer.zip")));

    publish("latest",
            manifest(version, "{\"windows-x64\": {\"zip\": \"builds/win.zip\", " + good + "}}"));
    // This run fills the cache with a matching file, which the next step then overwrites.
    ASSERT_EQ(package({"game.veltocart"}).exit_code, 0);
    // A cached file that does not match is fetched again, once.
    const fs::path cached = cache_file("1.26.1", "windows", "veltoplayer.zip");
    write_file(cached, "tampered");
    const auto tampered = package({"game.veltocart"});
    EXPECT_EQ(tampered.exit_code, 0) << tampered.err;
    // A bad cache file can be replaced, so it costs a warning and the run still ends with 0. A bad
    // download, as above, ends the run with 1.
    EXPECT_EQ(tampered.err,
              "warning: checksum mismatch for " + cached.string() + "; downloading it again\n");
    EXPECT_EQ(read_file(cached), read_file(served / "builds/win.zip"));
    // When the server's build is wrong as well, the run fails with that and keeps nothing.
    write_file(cached, "tampered");
    publish("latest",
            manifest(version, "{\"windows-x64\": {\"zip\": \"builds/win.zip\", " + bad + "}}"));
    const auto both = package({"game.veltocart"});
    EXPECT_EQ(both.exit_code, 1);
    // Both texts appear in this order: the cached file is given up first, then the fresh download
    // fails its check. The error comes once, so there is no second attempt.
    EXPECT_EQ(both.err, "warning: checksum mismatch for " + cached.string() +
                            "; downloading it again\n"
                            "error: checksum mismatch for " +
                            server.url() + "/builds/win.zip\n");
    // The old cache file must be gone too, though it was the replacement that failed.
    EXPECT_FALSE(fs::exists(cached));
}

TEST_F(PackageCommand, PinnedVersionsAndTheManifestsOwnVersion) {
    // This manifest is published under its own version next to "latest", so a run that ignored the
    // option would ask for the wrong path.
    publish("1.25.0", manifest("1.25.0", standard_platforms()));
    const auto pinned = package({"game.veltocart", "--veltoplayer-version", "1.25.0"});
    ASSERT_EQ(pinned.exit_code, 0) << pinned.err;
    // The requested version takes the place of "latest" in the manifest's address, and the
    // manifest is the first thing fetched.
    EXPECT_EQ(server.requests().front(), "/veltoplayer-versions/1.25.0/manifest.json");
    EXPECT_TRUE(fs::exists(cache_file("1.25.0", "windows", "veltoplayer.zip")));
    // The cache is filed under the version the manifest states, not the one asked for.
    publish("latest", manifest("1.27.0-beta", standard_platforms()));
    // "latest" is asked for, but the folder is called 1.27.0-beta. The stated version becomes part
    // of a path, which is why a manifest stating ".." is refused in the failure cases below.
    ASSERT_EQ(package({"game.veltocart"}).exit_code, 0);
    EXPECT_TRUE(fs::exists(cache_file("1.27.0-beta", "windows", "veltoplayer.zip")));
}

TEST_F(PackageCommand, FailureTexts) {
    // Each row has its own prefix, used for the manifest's address and for the output folder, so
    // rows sharing one server and one work folder do not disturb each other.
    struct Case {
        std::string prefix;  // the builds address below the server's root
        std::function<void(PackagingTest&, const std::string&)> setup;
        std::vector<std::string> args;
        std::string err;  // "..." at the end: the text begins so
    };
    // The lambda is called only later, in the loop, when these parameters are gone. It therefore
    // captures them by value.
    auto published = [](std::string platforms, std::string manifest_version = "1.26.1") {
        return [=](PackagingTest& t, const std::string& prefix) {
            // The prefix applies to the manifest's place only. Build addresses stay at the
            // server's root, as the text expected for row "d" shows.
            t.publish("latest", t.manifest(manifest_version, platforms), prefix);
        };
    };
    // The path begins with a slash because it is put straight behind the prefix: "/" + "a" +
    // "/veltoplayer-versions/..." forms the route.
    auto routed = [](std::string path, std::string answer) {
        return [=](PackagingTest& t, const std::string& prefix) {
            t.server.route("/" + prefix + path, answer);
        };
    };
    const std::string url = server.url();
    // Status 599 has no standard phrase and gets a placeholder. Row "f" has an entry for the
    // platform but no zip in it, and reads the same as row "e" with no entry at all. Row "j" sets
    // up nothing, so its 404 is the server's own answer for an unknown path, while row "a" is told
    // to send one.
    const std::vector<Case> cases = {
        {"a",
         routed("/veltoplayer-versions/latest/manifest.json", R"({"kind": "status", "code": 404})"),
         {},
         "error: failed to fetch manifest at " + url +
             "/a/veltoplayer-versions/latest/manifest.json: HTTP 404 Not Found\n"},
        {"b",
         routed("/veltoplayer-versions/latest/manifest.json", R"({"kind": "status", "code": 403})"),
         {},
         "error: failed to fetch manifest at " + url +
             "/b/veltoplayer-versions/latest/manifest.json: HTTP 403 Forbidden\n"},
        {"c",
         routed("/veltoplayer-versions/latest/manifest.json", R"({"kind": "status", "code": 599})"),
         {},
         "error: failed to fetch manifest at " + url +
             "/c/veltoplayer-versions/latest/manifest.json: HTTP 599 <unknown status code>\n"},
        {"d",
         published(R"({"windows-x64": {"zip": "builds/broken.zip"}})"),
         {},
         "error: failed to download " + url + "/builds/broken.zip: HTTP 404 Not Found\n"},
        {"e", published("{}"), {}, "error: manifest missing windows-x64 zip\n"},
        {"f",
         published(R"({"windows-x64": {"installer": "x.exe"}})"),
         {},
         "error: manifest missing windows-x64 zip\n"},
        {"g",
         published(R"({"windows-x64": {"zip": "builds/win.zip"}})"),
         {"-p", "linux"},
         "error: manifest missing linux-x64 tar.gz\n"},
        {"h",
         [](PackagingTest& t, const std::string& prefix) {
             // In this text the number is character 13 and the closing brace character 14. The
             // error names column 14, where the number has ended.
             write_file(t.served / prefix / "veltoplayer-versions/latest/manifest.json",
                        "{\"version\": 1}");
         },
         {},
         "error: http: error decoding response body: invalid type: integer `1`, expected a string "
         "at line 1 column 14\n"},
        {"i",
         published("{}", ".."),
         {},
         "error: manifest at " + url +
             "/i/veltoplayer-versions/latest/manifest.json states an invalid version '..'\n"},
        {"j",
         [](PackagingTest&, const std::string&) {},
         {},
         "error: failed to fetch manifest at " + url +
             "/j/veltoplayer-versions/latest/manifest.json: HTTP 404 Not Found\n"},
    };
    for (const Case& c : cases) {
        c.setup(*this, c.prefix);
        // The game name is given so that no row depends on the cart's manifest. A row's own
        // arguments come after these; row "g" uses that to ask for linux.
        std::vector<std::string> args{"game.veltocart", "Star Patrol", "-o", "out-" + c.prefix};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The environment is set per run, which points the same command at the row's prefix.
        const auto run = package(args, {{"VELTOPLAYER_BUILDS_URL", url + "/" + c.prefix}});
        EXPECT_EQ(run.exit_code, 1) << c.prefix;
        EXPECT_EQ(run.err, c.err) << c.prefix;
    }
    // A manifest that cannot be had touches no package folder.
    for (std::string prefix : {"a", "b", "c", "h", "i", "j"})
        EXPECT_EQ(tree_of(work / ("out-" + prefix)), std::set<std::string>{}) << prefix;
}

TEST_F(PackageCommand, UnreachableOrInsecureServers) {
    // Plain http to the loopback address is accepted, so the run gets as far as connecting. Port 1
    // is expected to have no listener, which makes the request itself fail.
    const auto closed = package({"game.veltocart", "-o", "out"},
                                {{"VELTOPLAYER_BUILDS_URL", "http://127.0.0.1:1"}});
    EXPECT_EQ(closed.exit_code, 1);
    EXPECT_TRUE(closed.err.starts_with(
        "error: http: request to http://127.0.0.1:1/veltoplayer-versions/latest/manifest.json "
        "failed: "))
        << closed.err;
    EXPECT_FALSE(fs::exists(work / "out/star-patrol-windows"));

    // The address from the settings file, when the variable is not set.
    write_file(home / ".config/veltoplayer/settings.json",
               R"({"player_builds_base_url": "http://builds.test"})");
    // The variable is present but empty, and that counts as not set. Otherwise the empty text
    // would hide the address from the settings file.
    const auto insecure = package({"game.veltocart"}, {{"VELTOPLAYER_BUILDS_URL", ""}});
    EXPECT_EQ(insecure.exit_code, 1);
    // The refusal names the complete manifest address and is worded differently from a failed
    // request: the scheme is judged before anything is sent.
    EXPECT_EQ(insecure.err,
              "error: refusing insecure address "
              "http://builds.test/veltoplayer-versions/latest/manifest.json: use https\n");
    // An empty array is valid JSON but not an object, so this tests the check of the type, not of
    // the syntax. The error names the settings file by its full path.
    write_file(home / ".config/veltoplayer/settings.json", "[]");
    const auto broken = package({"game.veltocart"}, {{"VELTOPLAYER_BUILDS_URL", ""}});
    EXPECT_EQ(broken.exit_code, 1);
    EXPECT_EQ(broken.err, "error: json: " + (home / ".config/veltoplayer/settings.json").string() +
                              ": expected a JSON object\n");
}

TEST_F(PackageCommand, UsageTextsAndExitCodes) {
    // A name of blanks is treated like a missing one, so both carts end in the same message.
    make_cart("blank.veltocart", "   ");
    make_cart("nameless.veltocart", std::nullopt);
    write_file(work / "garbage.veltocart", "not a cart");
    // The seven blanks set the second line under the text that follows "error: ", which is seven
    // characters long.
    const std::string no_name_tail = "\n       pass the name as the second positional argument.\n";
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string out;
        std::string err;
    };
    // Exit code 2 stands for a command line that cannot be used, including a game name that cannot
    // be found, and 1 for a failure after that. Help ends with 0 but goes to stderr, so stdout
    // stays empty. A missing name gets the two-line hint in place of the usage text. The row for
    // the missing cart passes a name, otherwise the search for one would fail first.
    const std::vector<Case> cases = {
        {{}, 2, "", "error: expected arguments: <veltocart> [game-name]\n" + kUsage},
        {{"--help"}, 0, "", kUsage},
        {{"game.veltocart", "-h", "--bogus"}, 0, "", kUsage},
        {{"game.veltocart", "--bogus", "--help"},
         2,
         "",
         "error: unknown option '--bogus'\n" + kUsage},
        {{"game.veltocart", "-p", "windows,"},
         2,
         "",
         "error: --platform: unknown platform ''\n" + kUsage},
        {{"game.veltocart", "--output"}, 2, "", "error: --output requires a path\n" + kUsage},
        {{"game.veltocart", "--apple-signing-identity"},
         2,
         "",
         "error: --apple-signing-identity requires a value\n" + kUsage},
        {{"game.veltocart", "a", "b"},
         2,
         "",
         "error: expected arguments: <veltocart> [game-name]\n" + kUsage},
        {{"game.veltocart", "--window-size", "800x600;x"},
         2,
         "",
         "error: --window-size: invalid value '800x600;x' (expected WxH, e.g. 1280x720)\n" +
             kUsage},
        {{"."}, 2, "", "error: game name not provided and could not be read from ." + no_name_tail},
        {{"blank.veltocart"},
         2,
         "",
         "error: game name not provided and could not be read from blank.veltocart" + no_name_tail},
        {{"nameless.veltocart"},
         2,
         "",
         "error: game name not provided and could not be read from nameless.veltocart" +
             no_name_tail},
        {{"garbage.veltocart"},
         2,
         "",
         "error: game name not provided and could not be read from garbage.veltocart" +
             no_name_tail},
        {{"missing.veltocart", "Name"}, 1, "", "error: veltocart not found: missing.veltocart\n"},
        {{"game.veltocart", "Bad\nName"},
         1,
         "",
         "error: game name 'Bad\nName' is not safe in a launcher script; choose another name\n"},
    };
    for (const Case& c : cases) {
        const auto run = package(c.args);
        // front() on an empty vector is undefined, so the row without arguments needs its own
        // label.
        const std::string shown = c.args.empty() ? "<none>" : c.args.front() + " ...";
        EXPECT_EQ(run.exit_code, c.exit_code) << shown;
        EXPECT_EQ(run.out, c.out) << shown;
        EXPECT_EQ(run.err, c.err) << shown;
    }
    // The list covers all rows together: each of them has to end before the manifest is asked for.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PackageCommand, UnsafeCartNamesAreRefusedBeforeAnyFolderIsMade) {
    // Inside double quotes these characters can still end the quotes, start an expansion or be
    // changed by a shell or by cmd.exe. The runs use the default platform, Windows, and yet names
    // with $( ) or backquotes are refused, so the rule is not limited to what cmd.exe would
    // expand.
    for (std::string name : {"a\"b", "a$(touch x)", "a`id`", "100%", "wow!", "a^b", "a&b", "a|b",
                             "a<b", "a>b", "a\\b", "tab\there"}) {
        const std::string file = name + ".veltocart";
        // A copy of a good cart is used, so the file name is the one thing that can be refused.
        fs::copy_file(work / "game.veltocart", work / file);
        const auto run = package({file, "Game", "-o", "fresh"});
        EXPECT_EQ(run.exit_code, 1) << name;
        EXPECT_EQ(run.err, "error: veltocart file name '" + file +
                               "' is not safe in a launcher script; rename the file\n");
        // Even the output folder must be missing, which shows that the name is judged before
        // anything is created.
        EXPECT_FALSE(fs::exists(work / "fresh")) << name;
        fs::remove(work / file);
    }
    // Blanks and parentheses are fine inside the launchers' quotes.
    fs::copy_file(work / "game.veltocart", work / "My Game (v2).veltocart");
    // The game is called "Game", so the folder is game-linux, while the cart keeps its own file
    // name with blanks and parentheses inside it.
    const auto fine = package({"My Game (v2).veltocart", "Game", "-p", "linux"});
    ASSERT_EQ(fine.exit_code, 0) << fine.err;
    EXPECT_TRUE(fs::exists(work / "game-linux/My Game (v2).veltocart"));
}

}  // namespace
}  // namespace velto::packager
