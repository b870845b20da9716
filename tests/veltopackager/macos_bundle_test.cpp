// The macOS job on every kind of host: the player placed from a zip or a disk image, codesign and
// hdiutil run with their exact arguments (fake tools first on the search path record them),
// signing states with their README, icons, and builds whose links would lead out of the bundle.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "macos_expected_texts.hpp"
#include "packaging_fixture.hpp"

namespace velto::packager {
namespace {

using testing::ad_hoc_readme;
using testing::ArchiveEntry;
using testing::file;
using testing::folder;
using testing::identity_readme;
using testing::make_archive;
using testing::PackagingTest;
using testing::read_file;
using testing::ReadmeValues;
using testing::RecordingReporter;
using testing::tree_of;
using testing::unsigned_readme;
using testing::write_file;
namespace fs = std::filesystem;

// Writes the entries as a folder tree, the way a mounted disk image shows them.
void write_entries(const fs::path& root, const std::vector<ArchiveEntry>& entries) {
    // Entries are written in list order, and a file or link makes its own parent folders, so the
    // list need not name each folder first.
    for (const ArchiveEntry& entry : entries) {
        const fs::path path = root / entry.name;
        if (entry.type == "dir") {
            fs::create_directories(path);
        } else if (entry.type == "symlink") {
            fs::create_directories(path.parent_path());
            // The target is stored as given without being looked up, so a link may point out of
            // the tree or at nothing, as some cases need.
            fs::create_symlink(entry.target, path);
        } else {
            write_file(path, entry.data);
            // A negative mode means the entry asks for none, and the file keeps the permissions it
            // was created with.
            if (entry.mode >= 0) fs::permissions(path, static_cast<fs::perms>(entry.mode));
        }
    }
}

// Quotes a path for the shell scripts below; it holds for paths without a single quote of their
// own.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Drives the macOS job with scripts in place of codesign and hdiutil. The scripts log their calls
// to one file, in the order they happen, and the tests read that log back to compare arguments and
// sequence. The image folder stands for the content of the disk image.
class MacosBundle : public PackagingTest {
  public:
    fs::path tools = root / "tools";
    fs::path tool_log = root / "tools.log";
    fs::path image = root / "image";  // what the fake hdiutil attaches
    fs::path bundle = work / "dist/Star Patrol.app";
    fs::path readme = work / "dist/Star Patrol-macos-README.txt";
    std::string identity = "Developer ID Application: Ann Example (AB12CD34EF)";

    // The base comes first because its folders are filled here. No tool exists yet: a test that
    // makes none runs as a Mac without codesign. The served disk image is plain text, which is
    // enough because the fake hdiutil copies the image folder and does not read the file.
    void SetUp() override {
        PackagingTest::SetUp();
        fs::create_directories(tools);
        write_entries(image, player_app_entries());
        write_file(served / "builds/mac.dmg", "a disk image");
    }

    // A script that appends its name and arguments, each in brackets, as one line to the log,
    // then runs the body.
    void fake_tool(const std::string& name, const std::string& body) {
        const fs::path script = tools / name;
        // The log line is written before the body runs, so a call that then fails is recorded too.
        // Brackets keep an argument with spaces recognisable as one: a call reads like "codesign
        // [--force] [--sign] [-]".
        write_file(script, "#!/bin/sh\n{ printf '%s' " + name +
                               "; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; } "
                               ">> " +
                               quoted(tool_log) + "\n" + body + "\n");
        // Without the execute permission the script could not be started as a tool.
        fs::permissions(script, fs::perms::owner_all);
    }

    // The exit code applies to --verify alone; signing succeeds in any case, so a missing
    // signature cannot come from the tool refusing it.
    void fake_codesign(int verify_exit = 0) {
        fake_tool("codesign",
                  "[ \"$1\" = --verify ] && exit " + std::to_string(verify_exit) + "\nexit 0");
    }

    // Attaching finds the folder after -mountpoint and copies the image there with its links kept;
    // a failing attach copies nothing. Detaching empties the mount point but leaves the folder
    // itself, as unmounting does, so the code under test has to remove it. A failing detach exits
    // before that and leaves the files in place.
    void fake_hdiutil(int attach_exit = 0, int detach_exit = 0) {
        fake_tool(
            "hdiutil",
            "if [ \"$1\" = attach ]; then\n"
            "  while [ $# -gt 0 ]; do [ \"$1\" = -mountpoint ] && mp=\"$2\"; shift; done\n"
            "  [ " +
                std::to_string(attach_exit) + " = 0 ] || exit " + std::to_string(attach_exit) +
                "\n"
                "  cp -a " +
                quoted(image) +
                "/. \"$mp\"/\n"
                "else\n"
                "  [ " +
                std::to_string(detach_exit) + " = 0 ] || exit " + std::to_string(detach_exit) +
                "\n"
                "  find \"$2\" -mindepth 1 -delete\n"
                "fi");
    }

    // Relies on each logged line ending in a newline: for "a\nb\n" the starts are 0 and 2, and the
    // loop ends at 4, the size, without adding an empty call.
    [[nodiscard]] std::vector<std::string> tool_calls() const {
        std::vector<std::string> calls;
        const std::string log = read_file(tool_log);
        for (std::size_t start = 0; start < log.size();) {
            const std::size_t end = log.find('\n', start);
            calls.push_back(log.substr(start, end - start));
            start = end + 1;
        }
        return calls;
    }

    // A relative folder and an empty element stand before the real one in the search path. The
    // fake tools are reached only if the search gets past both.
    [[nodiscard]] PackagingHost mac_host() const {
        PackagingHost made = host(Platform::Macos);
        made.tool_search_path = "relative/tools::" + tools.string();
        return made;
    }

    // The private folder a call names: the bracketed argument at that place of the call.
    [[nodiscard]] static fs::path argument(const std::string& call, std::size_t index) {
        // Counts from 0 after the tool's name: in "codesign [--verify] [--strict] [--deep] [path]"
        // index 3 is the path. The call must have that many arguments, as a missing one is not
        // detected here.
        std::size_t at = 0;
        for (std::size_t i = 0; i <= index; ++i) at = call.find(" [", at) + 2;
        return call.substr(at, call.find(']', at) - at);
    }

    // The last bracketed argument of a call.
    [[nodiscard]] static fs::path last_argument(const std::string& call) {
        // Searches from the end, so the argument may stand at any position, but it must not
        // contain " [" itself.
        const std::size_t at = call.rfind(" [") + 2;
        return call.substr(at, call.find(']', at) - at);
    }

    // The folder a bundle is built in: beside its place, hidden, made for this run.
    [[nodiscard]] std::string staged_bundle(const fs::path& seen) const {
        // The name ends in six characters that differ from run to run, so it is checked by
        // pattern, as in ".Star Patrol.app.partial-a1B2c3", and then returned for use in the
        // expected call. The checks are EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(seen.parent_path(), bundle.parent_path());
        EXPECT_TRUE(std::regex_match(
            seen.filename().string(),
            std::regex("\\." + bundle.filename().string() + "\\.partial-[A-Za-z0-9]{6}")))
            << seen;
        return seen.string();
    }

    void publish_mac(const std::string& files) {
        publish("latest", manifest(version, "{\"macos-universal\": " + files + "}"));
    }
};

// A folder of its own in the temporary folder, named with the prefix.
void expect_private_temp(const fs::path& folder, const std::string& prefix) {
    // The folder must lie directly in the system's temporary folder; the six characters after the
    // prefix vary and are checked by pattern only.
    EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
    EXPECT_TRUE(std::regex_match(folder.filename().string(), std::regex(prefix + "[A-Za-z0-9]{6}")))
        << folder;
}

TEST_F(MacosBundle, ManifestEntriesAndHostsThatCannotPlaceThePlayer) {
    const std::string dmg_skip =
        "packaging for macOS requires a macOS host (DMG mounting uses hdiutil)";
    struct Case {
        std::string platforms;
        std::string error;    // the failure, or empty
        std::string skip;     // the skip reason, or empty
        std::string request;  // the build file fetched, or empty
    };
    // The first two cases fail on the manifest alone, so no build is requested. The last two get
    // as far as the download: a disk image that arrives but cannot be opened on this host is a
    // skip, while one that cannot be fetched is an error.
    const std::vector<Case> cases = {
        {R"({"linux-x64": {"tar.gz": "builds/linux.tar.gz"}})",
         "manifest missing macos-universal entry", "", ""},
        {R"({"macos-universal": {"installer": "x.pkg"}})",
         "manifest macos-universal entry has neither zip nor dmg", "", ""},
        {R"({"macos-universal": {"dmg": "builds/mac.dmg"}})", "", dmg_skip, "/builds/mac.dmg"},
        {R"({"macos-universal": {"dmg": "builds/missing.dmg"}})",
         "failed to download " + server.url() + "/builds/missing.dmg: HTTP 404 Not Found", "",
         "/builds/missing.dmg"},
    };
    for (const Case& c : cases) {
        publish("latest", manifest(version, c.platforms));
        // Clearing the cache makes each case fetch its build anew, which the request count below
        // depends on.
        fs::remove_all(home / ".cache");
        auto reporter = std::make_shared<RecordingReporter>();
        const std::size_t before = server.requests().size();
        auto report = package_all(options({Platform::Macos}, reporter), host());
        const std::vector<std::string> requests = server.requests();
        // One request is for the manifest and a second for the build file if the case gets that
        // far.
        EXPECT_EQ(requests.size(), before + (c.request.empty() ? 1 : 2)) << c.platforms;
        if (!c.request.empty()) {
            EXPECT_EQ(requests.back(), c.request);
        }
        if (!c.error.empty()) {
            EXPECT_EQ(report.ok() ? "<built>" : report.error(), c.error);
            continue;
        }
        // A skipped platform does not fail the whole run: the report is ok and carries the reason.
        ASSERT_TRUE(report.ok()) << report.error();
        ASSERT_EQ(report->skipped.size(), 1u);
        EXPECT_EQ(report->skipped[0].reason, c.skip);
        EXPECT_EQ(reporter->without_progress(),
                  (std::vector<std::string>{
                      "step: Packaging for macos", "step: Downloading " + server.url() + c.request,
                      "step: Extracting VeltoPlayer from DMG", "warn: skipped macos: " + c.skip}));
        // The downloaded image stays in the cache although the platform was skipped.
        EXPECT_EQ(read_file(cache_file(version, "macos", "veltoplayer.dmg")), "a disk image");
        // A skipped platform leaves no half-made bundle behind.
        EXPECT_FALSE(fs::exists(bundle));
        EXPECT_EQ(tree_of(work / "dist"), std::set<std::string>{});
        EXPECT_FALSE(fs::exists(readme));
    }
    // With both listed the zip is taken.
    publish("latest", manifest(version, R"({"macos-universal": {"dmg": "builds/mac.dmg",
                                                               "zip": "builds/mac.zip"}})"));
    ASSERT_TRUE(package_all(options({Platform::Macos}, nullptr), host()).ok());
    EXPECT_EQ(server.requests().back(), "/builds/mac.zip");
    EXPECT_EQ(tree_of(bundle), player_bundle_tree());
}

TEST_F(MacosBundle, AMacosHostVerifiesThePlayerThenSignsAdHocOrWithTheIdentity) {
    fake_codesign();
    struct Case {
        std::optional<SigningOptions> signing;
        std::string sign_call;  // with <bundle> for the bundle's path
        bool is_signed;
    };
    // The ad hoc signature, with "-" as its identity, is made by codesign too but is reported as
    // not signed; is_signed is true only for the case with an identity. That case also asks for
    // the hardened runtime and a timestamp.
    const std::vector<Case> cases = {
        {std::nullopt, "codesign [--force] [--sign] [-] [--deep] [<bundle>]", false},
        {SigningOptions{identity},
         "codesign [--force] [--options=runtime] [--deep] [--timestamp] [--sign] [" + identity +
             "] [<bundle>]",
         true},
    };
    for (const Case& c : cases) {
        // The log is emptied so that each case sees its own calls. The bundle stays where it is,
        // so the second case also shows that an existing one can be built again.
        fs::remove(tool_log);
        auto reporter = std::make_shared<RecordingReporter>();
        auto opts = options({Platform::Macos}, reporter);
        opts.signing = c.signing;
        auto report = package_all(opts, mac_host());
        ASSERT_TRUE(report.ok()) << report.error();
        ASSERT_EQ(report->built.size(), 1u);
        EXPECT_EQ(report->built[0].path, bundle);
        EXPECT_EQ(report->built[0].is_signed, c.is_signed);
        EXPECT_EQ(tree_of(bundle), player_bundle_tree());

        const std::vector<std::string> calls = tool_calls();
        ASSERT_EQ(calls.size(), 2u);
        const fs::path extracted = argument(calls[0], 3);
        EXPECT_EQ(calls[0], "codesign [--verify] [--strict] [--deep] [" + extracted.string() + "]");
        EXPECT_EQ(extracted.filename(), "VeltoPlayer.app");
        expect_private_temp(extracted.parent_path(), "veltoplayer-macos-zip-");
        // The unpacked player was needed only until it was copied, so its private folder must be
        // gone after the run.
        EXPECT_FALSE(fs::exists(extracted.parent_path()));
        // The bundle is signed where it is built, beside its place, before it moves there.
        EXPECT_EQ(calls[1], std::regex_replace(c.sign_call, std::regex("<bundle>"),
                                               staged_bundle(last_argument(calls[1]))));

        ReadmeValues values{"Star Patrol", std::string(19, '='), "Star Patrol.app"};
        // The README has to match the kind of signature, since it tells the player's user what to
        // expect; the whole text is compared.
        EXPECT_EQ(read_file(readme),
                  c.signing ? identity_readme(values, identity) : ad_hoc_readme(values));
        for (const std::string& line : reporter->lines)
            EXPECT_FALSE(line.starts_with("warn: ")) << line;
    }
}

TEST_F(MacosBundle, APlayerThatFailsVerificationIsNeverSigned) {
    fake_codesign(1);
    auto opts = options({Platform::Macos}, nullptr);
    // An identity is given on purpose: even then the failed check must stop the run before
    // signing.
    opts.signing = SigningOptions{identity};
    auto report = package_all(opts, mac_host());
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), "downloaded player build failed signature verification");
    const std::vector<std::string> calls = tool_calls();
    // A single call means that codesign was asked to verify and was not run again to sign.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with("codesign [--verify] [--strict] [--deep] ")) << calls[0];
    // The private folder is removed on failure as well as on success.
    EXPECT_FALSE(fs::exists(argument(calls[0], 3).parent_path()));
    EXPECT_FALSE(fs::exists(bundle / "Contents/MacOS/veltoplayer"));
    EXPECT_FALSE(fs::exists(readme));
}

TEST_F(MacosBundle, ADiskImageIsAttachedReadOnlyAndAlwaysDetached) {
    publish_mac(R"({"dmg": "builds/mac.dmg"})");
    fake_codesign();
    const fs::path dmg = cache_file(version, "macos", "veltoplayer.dmg");
    struct Case {
        std::string name;
        // Runs after the image has been rebuilt, so a case may remove or add files in it without
        // affecting the next one.
        std::function<void()> setup;
        int attach_exit = 0;
        int detach_exit = 0;
        std::string error;               // empty: the bundle is built
        std::vector<std::string> calls;  // <mount> for the mount point, <bundle> for the bundle
        std::string warning;             // the last reporter line
    };
    const std::string attach =
        "hdiutil [attach] [-readonly] [-nobrowse] [-mountpoint] [<mount>] [" + dmg.string() + "]";
    const std::string verify = "codesign [--verify] [--strict] [--deep] [<mount>/VeltoPlayer.app]";
    const std::string detach = "hdiutil [detach] [<mount>]";
    const std::string sign = "codesign [--force] [--sign] [-] [--deep] [<bundle>]";
    // The calls show the order: the player is verified on the mounted image, the image is
    // detached, and signing comes last, on the copy. A refused player still leads to a detach,
    // whereas a failed attach does not, as nothing was attached. A failed detach does not fail the
    // build, because the copy has already been made.
    const std::vector<Case> cases = {
        {"copied", [] {}, 0, 0, "", {attach, verify, detach, sign}, "done: macos package ready"},
        {"no executable in the image",
         [this] { fs::remove(image / "VeltoPlayer.app/Contents/MacOS/veltoplayer"); },
         0,
         0,
         "VeltoPlayer.app in the player build has no Contents/MacOS/veltoplayer",
         {attach, verify, detach},
         "step: Extracting VeltoPlayer from DMG"},
        {"link out of the image",
         [this] { fs::create_symlink("/etc", image / "VeltoPlayer.app/Contents/Frameworks/etc"); },
         0,
         0,
         "downloaded player build has a link leading outside VeltoPlayer.app: "
         "Contents/Frameworks/etc",
         {attach, verify, detach},
         "step: Extracting VeltoPlayer from DMG"},
        {"attach fails",
         [] {},
         1,
         0,
         "hdiutil exited with code 1 while attaching " + dmg.string(),
         {attach},
         "step: Extracting VeltoPlayer from DMG"},
        {"detach fails",
         [] {},
         0,
         2,
         "",
         {attach, verify, detach, sign},
         "done: macos package ready"},
    };
    for (const Case& c : cases) {
        // Started from scratch for each case, because the setup of an earlier one may have removed
        // the executable or added a link.
        fs::remove_all(image);
        write_entries(image, player_app_entries());
        c.setup();
        fake_hdiutil(c.attach_exit, c.detach_exit);
        fs::remove(tool_log);
        auto reporter = std::make_shared<RecordingReporter>();
        auto report = package_all(options({Platform::Macos}, reporter), mac_host());
        EXPECT_EQ(report.ok() ? "" : report.error(), c.error) << c.name;

        const std::vector<std::string> calls = tool_calls();
        ASSERT_FALSE(calls.empty()) << c.name;
        // The mount point follows attach, -readonly, -nobrowse and -mountpoint, which puts it at
        // index 4. The attach call is the first in each case, so the name can be read there even
        // when the attach fails.
        const fs::path mount = argument(calls[0], 4);
        expect_private_temp(mount, "veltoplayer-macos-dmg-");
        // A bundle is signed where it is built, beside its place.
        const std::string signed_bundle = calls.back().starts_with("codesign [--force]")
                                              ? staged_bundle(last_argument(calls.back()))
                                              : bundle.string();
        // The folder names are made anew in each run, so the placeholders can be filled in only
        // now, from the calls that were logged.
        std::vector<std::string> expected;
        for (const std::string& call : c.calls)
            expected.push_back(
                std::regex_replace(std::regex_replace(call, std::regex("<mount>"), mount.string()),
                                   std::regex("<bundle>"), signed_bundle));
        EXPECT_EQ(calls, expected) << c.name;
        const auto lines = reporter->without_progress();
        if (c.detach_exit != 0) {
            // The image stays attached, so its mount point is left alone.
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "warn: could not detach the disk image at " + mount.string() +
                                    ": hdiutil exited with code 2"),
                      lines.end());
            // The files must survive: with the image still attached, clearing the mount point
            // would reach into the image itself.
            EXPECT_TRUE(fs::exists(mount / "VeltoPlayer.app/Contents/MacOS/veltoplayer"));
            // The packager leaves this folder behind by design, so the test removes it.
            fs::remove_all(mount);
        } else {
            EXPECT_EQ(lines.back(), c.warning) << c.name;
            EXPECT_FALSE(fs::exists(mount)) << c.name;
        }
        // Failed cases are not checked for a bundle, since the first case has already built one at
        // the same place.
        if (c.error.empty()) {
            EXPECT_EQ(tree_of(bundle), player_bundle_tree()) << c.name;
        }
    }
}

TEST_F(MacosBundle, IconsAndAMacWithoutCodesign) {
    // 8 by 8 pixels of four bytes, 256 in all, make a small valid PNG source.
    const std::vector<std::uint8_t> pixels(8 * 8 * 4, 0x80);
    ASSERT_NE(stbi_write_png((work / "icon.png").c_str(), 8, 8, 4, pixels.data(), 8 * 4), 0);
    auto reporter = std::make_shared<RecordingReporter>();
    auto opts = options({Platform::Macos}, reporter);
    opts.icon = work / "icon.png";
    // The command names the bundle's final path, not the hidden folder it was built in, so it can
    // be run as printed.
    const std::string unsigned_warning =
        "warn: Bundle is UNSIGNED. macOS will refuse to launch it as-is. On a Mac, run: codesign "
        "--force --sign - --deep " +
        bundle.string() +
        " (or sign with rcodesign on any platform \xE2\x80\x94 see Star Patrol-macos-README.txt "
        "next to the .app)";

    // A macOS host makes the icon; without codesign on its search path the bundle stays unsigned.
    auto report = package_all(opts, mac_host());
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_FALSE(report->built[0].is_signed);
    const std::string icns = read_file(bundle / "Contents/Resources/AppIcon.icns");
    ASSERT_GE(icns.size(), 8u);
    EXPECT_EQ(icns.substr(0, 4), "icns");
    // Bytes 4 to 7 hold the total length, high byte first, and must equal the file's size. Each
    // char goes through uint8_t first, because a signed char of 0x80 or more would otherwise
    // extend its sign into the higher bytes.
    EXPECT_EQ((std::uint32_t(std::uint8_t(icns[4])) << 24) | (std::uint8_t(icns[5]) << 16) |
                  (std::uint8_t(icns[6]) << 8) | std::uint8_t(icns[7]),
              icns.size());
    auto lines = reporter->without_progress();
    // The count of one shows that making the icon on a macOS host adds no warning beside the one
    // about the missing signature.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("warn: "); }),
              1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), unsigned_warning), lines.end());
    EXPECT_EQ(read_file(readme),
              unsigned_readme({"Star Patrol", std::string(19, '='), "Star Patrol.app"}));

    // Elsewhere the icon is left out with a warning; an icon that does not exist says nothing.
    reporter->lines.clear();
    ASSERT_TRUE(package_all(opts, host()).ok());
    // The run before this one put an icon in the same bundle. Its absence now shows that the old
    // bundle is replaced as a whole, not merged with the new one.
    EXPECT_FALSE(fs::exists(bundle / "Contents/Resources/AppIcon.icns"));
    lines = reporter->without_progress();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "warn: icon skipped: .icns generation requires a macOS host"),
              lines.end());
    reporter->lines.clear();
    opts.icon = work / "missing.png";
    ASSERT_TRUE(package_all(opts, host()).ok());
    lines = reporter->without_progress();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("warn: "); }),
              1);
}

// Two checks work in turn: unpacking refuses links that leave the archive, and a later one refuses
// links that leave the player's bundle. The pair x and up needs links to be really followed: read
// as text, x/../../.. stops at VeltoPlayer.app, but x is Frameworks itself, so the three steps up
// end one level higher, outside the bundle.
TEST_F(MacosBundle, LinksLeadingOutOfThePlayersBundleAreRefused) {
    // Serves as the witness: its content and its being alone in the folder are checked after each
    // case.
    write_file(outside / "victim", "keep");
    const std::string frameworks = "VeltoPlayer.app/Contents/Frameworks/";
    struct Case {
        std::vector<ArchiveEntry> entries;  // added to the player's bundle
        std::string error;
    };
    // The depth decides which check answers. From Contents/Frameworks, three steps up reach the
    // root of the archive and the fourth leaves it, so "../../../../outside" fails while
    // unpacking. "../../../beside" stops at the root, passes that check and is caught by the one
    // for the bundle.
    const std::vector<Case> cases = {
        {{testing::symlink(frameworks + "etc", "/etc")},
         "zip: link '" + frameworks + "etc' leads outside the archive"},
        {{testing::symlink(frameworks + "out", "../../../../outside")},
         "zip: link '" + frameworks + "out' leads outside the archive"},
        // Inside the archive, but beside the player's bundle.
        {{file("beside/secret", "x"), testing::symlink(frameworks + "beside", "../../../beside")},
         "downloaded player build has a link leading outside VeltoPlayer.app: "
         "Contents/Frameworks/beside"},
        // Each link reads as inside; together they climb out of the bundle.
        {{testing::symlink(frameworks + "x", "."),
          testing::symlink(frameworks + "up", "x/../../..")},
         "downloaded player build has a link leading outside VeltoPlayer.app: "
         "Contents/Frameworks/up"},
        // Nothing is written through a link the archive made.
        {{testing::symlink(frameworks + "into", "../../.."),
          file(frameworks + "into/victim", "overwritten")},
         "zip: Cannot extract through symlink "},
    };
    std::size_t index = 0;
    for (const Case& c : cases) {
        std::vector<ArchiveEntry> entries = player_app_entries();
        // The additions come after a complete player, so the added entries are the only reason
        // left to refuse the build. Order matters in the last case, where the link must exist
        // before the file that goes through it.
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        const std::string name = "builds/hostile-" + std::to_string(index++) + ".zip";
        make_archive("zip", served / name, entries);
        publish_mac("{\"zip\": \"" + name + "\"}");
        fs::remove_all(home / ".cache");  // each case downloads its own build
        auto report = package_all(options({Platform::Macos}, nullptr), host());
        ASSERT_FALSE(report.ok()) << name;
        // Compared as a prefix, because the message about extracting through a link goes on with
        // more text.
        EXPECT_TRUE(report.error().starts_with(c.error)) << report.error();
        EXPECT_EQ(tree_of(outside), std::set<std::string>{"victim"});
        EXPECT_EQ(read_file(outside / "victim"), "keep");
        EXPECT_FALSE(fs::exists(readme));
        // Nothing of the refused bundle is left.
        EXPECT_FALSE(fs::exists(fs::symlink_status(bundle)));
        // The bundle is also built in this folder before it moves to its place, so the listing
        // covers leftovers of that stage too.
        EXPECT_EQ(tree_of(work / "dist"), std::set<std::string>{});
    }
}

}  // namespace
}  // namespace velto::packager
