// Unpacking player builds: what hostile archives try (climbing names, absolute names, drives,
// links out, writing through links, devices, setuid bits) lands nowhere outside the destination.
#include "veltopackager/extract/extract.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "packager_test_support.hpp"
#include "veltopackager/extract/entry_path.hpp"

namespace velto::packager {
namespace {

using testing::file;
using testing::folder;
using testing::hardlink;
using testing::make_archive;
using testing::read_file;
using testing::special;
using testing::symlink;
using testing::TempFolder;
using testing::tree_of;
using testing::write_file;
namespace fs = std::filesystem;

TEST(EntryPath, JudgesNames) {
    struct Case {
        std::string name;
        bool backslash;
        std::optional<std::string> place;
    };
    // Names are resolved by text alone: empty parts and "." drop out, and ".." takes back the part
    // before it. In "a/../../x" the depth goes 1, 0, -1, so it leaves. "" and "./" are refused
    // because no name is left. Where backslashes count as separators, they are held to the same
    // rules; otherwise they are ordinary characters. The length 3 is given because the zero byte
    // would otherwise end the string.
    const std::vector<Case> cases = {
        {"a/b.txt", true, "a/b.txt"},
        {"./a//b.txt", true, "a/b.txt"},
        {"a/../b.txt", true, "b.txt"},
        {"a\\b.txt", true, "a/b.txt"},
        {"a\\b.txt", false, "a\\b.txt"},
        {"../x", true, std::nullopt},
        {"a/../../x", true, std::nullopt},
        {"a\\..\\..\\x", true, std::nullopt},
        {"/etc/x", true, std::nullopt},
        {"\\x", true, std::nullopt},
        {"C:/x", true, std::nullopt},
        {"c:x", true, std::nullopt},
        {"", true, std::nullopt},
        {"./", true, std::nullopt},
        {std::string("a\0b", 3), true, std::nullopt},
    };
    for (const Case& c : cases) {
        // The last argument allows ".." within a name as long as the result stays inside.
        auto place = enclosed_entry_path(c.name, c.backslash, true);
        EXPECT_EQ(place ? std::optional(place->string()) : std::nullopt, c.place) << c.name;
    }
    // Tar entries may not use ".." at all.
    EXPECT_FALSE(enclosed_entry_path("a/../b", false, false).has_value());
}

// A target is read from the folder that holds the link: from lib, "../bin/x" goes up to the top
// and down again, while "../../etc/passwd" climbs one level too far. The top itself is allowed.
// This judges the text only and cannot see that part of the target may be a link itself.
TEST(EntryPath, LinkTargets) {
    EXPECT_TRUE(link_target_is_enclosed("lib/libx.so", "libx.so.1"));
    EXPECT_TRUE(link_target_is_enclosed("lib/libx.so", "../bin/x"));
    EXPECT_TRUE(link_target_is_enclosed("top", "."));
    EXPECT_FALSE(link_target_is_enclosed("top", ".."));
    EXPECT_FALSE(link_target_is_enclosed("lib/x", "../../etc/passwd"));
    EXPECT_FALSE(link_target_is_enclosed("x", "/etc/passwd"));
    EXPECT_FALSE(link_target_is_enclosed("x", ""));
}

class Extraction : public ::testing::Test {
  protected:
    // Must stay the first member, as the two paths below are built from it.
    TempFolder temp;
    // A sibling of outside, so "../outside" in an entry would reach that folder from here. It is
    // not created in advance; extraction has to do that.
    fs::path destination = temp / "package";
    fs::path outside = temp / "outside";  // where hostile entries aim

    // With the folder in place, an entry that got out would succeed in writing and be seen,
    // instead of failing for want of a folder.
    void SetUp() override { fs::create_directories(outside); }
};

TEST_F(Extraction, ZipSkipsNamesThatLeaveAndHoistsASingleFolder) {
    const fs::path zip = temp / "archives/win.zip";
    const std::string absolute = (outside / "absolute.txt").string();
    // After VeltoPlayer, the two ".." of climb.txt lead to the parent of the destination and from
    // there into outside. The others try the same with backslashes, a full path and a drive
    // letter.
    make_archive("zip", zip,
                 {
                     folder("VeltoPlayer/"),
                     file("VeltoPlayer/veltoplayer.exe", "exe"),
                     file("VeltoPlayer/lib\\SDL2.dll", "dll"),
                     file("VeltoPlayer/../../outside/climb.txt", "x"),
                     file("..\\outside\\back.txt", "x"),
                     file(absolute, "x"),
                     file("C:/drive.txt", "x"),
                     symlink("VeltoPlayer/link", "/etc/passwd"),
                 });
    // Names that lead out are skipped one by one and do not fail the extraction.
    ASSERT_TRUE(extract_zip(zip, destination).ok());
    EXPECT_TRUE(tree_of(outside).empty());
    EXPECT_EQ(tree_of(destination),
              (std::set<std::string>{"VeltoPlayer", "VeltoPlayer/lib", "VeltoPlayer/lib/SDL2.dll",
                                     "VeltoPlayer/link", "VeltoPlayer/veltoplayer.exe"}));
    // A link entry becomes a plain file holding its target's name.
    EXPECT_FALSE(fs::is_symlink(destination / "VeltoPlayer/link"));
    EXPECT_EQ(read_file(destination / "VeltoPlayer/link"), "/etc/passwd");

    // The contents of the only folder move up one level and the folder itself goes away.
    ASSERT_TRUE(hoist_single_directory(destination).ok());
    EXPECT_EQ(tree_of(destination),
              (std::set<std::string>{"lib", "lib/SDL2.dll", "link", "veltoplayer.exe"}));
    EXPECT_EQ(read_file(destination / "veltoplayer.exe"), "exe");
}

TEST_F(Extraction, ZipKeepingLinksKeepsModesAndLinksInside) {
    const fs::path zip = temp / "archives/mac.zip";
    // The two links form the usual layout of a macOS framework, where one link leads through
    // another. The name with "App/../App" stays inside after resolving and is kept.
    make_archive("zip", zip,
                 {
                     file("App/Contents/MacOS/player", "exe", 04755),
                     file("App/Contents/Frameworks/X.framework/Versions/A/X", "lib", 0644),
                     symlink("App/Contents/Frameworks/X.framework/Versions/Current", "A"),
                     symlink("App/Contents/Frameworks/X.framework/X", "Versions/Current/X"),
                     file("App/../App/Contents/again.txt", "in"),
                     file("..\\outside\\back.txt", "x"),
                     file((outside / "absolute.txt").string(), "x"),
                 });
    ASSERT_TRUE(extract_zip_keeping_links(zip, destination).ok());
    EXPECT_TRUE(tree_of(outside).empty());
    const fs::path framework = destination / "App/Contents/Frameworks/X.framework";
    EXPECT_EQ(fs::read_symlink(framework / "Versions/Current"), "A");
    EXPECT_EQ(fs::read_symlink(framework / "X"), "Versions/Current/X");
    // Follows X to Versions/Current/X and Current to A, so it reads Versions/A/X and proves that
    // the chain works.
    EXPECT_EQ(read_file(framework / "X"), "lib");
    EXPECT_EQ(read_file(destination / "App/Contents/again.txt"), "in");
    struct stat info {};
    ASSERT_EQ(::stat((destination / "App/Contents/MacOS/player").c_str(), &info), 0);
    // The mask 07777 takes in the setuid, setgid and sticky bits as well, so 04755 would show if
    // it had been kept.
    EXPECT_EQ(info.st_mode & 07777, 0755u);  // the setuid bit is gone
}

TEST_F(Extraction, ZipKeepingLinksRefusesLinksLeadingOut) {
    struct Case {
        std::vector<testing::ArchiveEntry> entries;
        std::string error;
        std::string refused;  // the link that must not exist afterwards
    };
    // In the third case "../x/.." looks harmless as text: from lib up to the top, into x and back.
    // But x is a link to the top itself, so the last ".." goes above it. The check has to take
    // account of links already made.
    const std::vector<Case> cases = {
        {{symlink("lib/abs", "/etc")}, "zip: link 'lib/abs' leads outside the archive", "lib/abs"},
        {{symlink("lib/up", "../../outside")},
         "zip: link 'lib/up' leads outside the archive",
         "lib/up"},
        {{symlink("x", "."), symlink("lib/up", "../x/..")},
         "zip: link 'lib/up' leads outside the archive",
         "lib/up"},
    };
    for (const Case& c : cases) {
        TempFolder scratch;
        const fs::path zip = scratch / "hostile.zip";
        std::vector<testing::ArchiveEntry> entries{file("lib/keep", "k")};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        make_archive("zip", zip, entries);
        // A link that leads out fails the whole extraction, unlike a file name that leads out,
        // which is skipped.
        auto result = extract_zip_keeping_links(zip, scratch / "out");
        ASSERT_FALSE(result.ok()) << c.error;
        EXPECT_EQ(result.error(), c.error);
        // symlink_status looks at the link itself. A plain exists would follow it and report a
        // dangling link as absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "out" / c.refused))) << c.refused;
        EXPECT_TRUE(tree_of(outside).empty());
    }
}

TEST_F(Extraction, HoistLeavesAnythingButOneFolderAlone) {
    write_file(destination / "a/x", "1");
    write_file(destination / "b", "2");
    ASSERT_TRUE(hoist_single_directory(destination).ok());
    EXPECT_EQ(tree_of(destination), (std::set<std::string>{"a", "a/x", "b"}));

    // A single link to a folder is not hoisted.
    TempFolder other;
    write_file(other / "real/x", "1");
    const fs::path linked = temp / "linked";
    fs::create_directories(linked);
    // Hoisting through this link would move files out of a folder that lies elsewhere.
    fs::create_directory_symlink(other / "real", linked / "only");
    ASSERT_TRUE(hoist_single_directory(linked).ok());
    EXPECT_EQ(tree_of(linked), (std::set<std::string>{"only"}));
}

TEST_F(Extraction, ZipFailures) {
    // Starts with the signature of a zip entry but has no directory of entries, so the file opens
    // and then fails as a zip. The prefix of the error tells that apart from a file that cannot be
    // opened, which is reported as "io: ".
    write_file(temp / "broken.zip", "PK\x03\x04 not really a zip");
    auto broken = extract_zip(temp / "broken.zip", destination);
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error().starts_with("zip: ")) << broken.error();
    auto missing = extract_zip(temp / "missing.zip", destination);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().starts_with("io: ")) << missing.error();
}

TEST_F(Extraction, TarKeepsModesAndLinksInsideAndNothingElse) {
    const fs::path tar = temp / "archives/linux.tar.gz";
    // Symlink targets count from the link's own folder ("../veltoplayer" in bin), while hard link
    // targets count from the top of the archive ("lib/..." for the entry "hard"). The order
    // matters for "out": the link comes first and "out/through" then tries to write through it.
    make_archive("tar.gz", tar,
                 {
                     folder("./"),
                     file("./veltoplayer", "elf", 04755),
                     file("lib/libSDL2-2.0.so.0", "so", 0644),
                     symlink("lib/libSDL2.so", "libSDL2-2.0.so.0"),
                     symlink("bin/player", "../veltoplayer"),
                     hardlink("hard", "lib/libSDL2-2.0.so.0"),
                     file("../outside/climb", "x"),
                     file((outside / "absolute").string(), "x"),
                     symlink("out", "../outside"),
                     symlink("etc", "/etc"),
                     file("out/through", "x"),
                     hardlink("hard-out", "../outside/victim"),
                     special("fifo", "fifo"),
                     special("device", "chr"),
                 });
    // Has to exist before the extraction, since a hard link can only be made to a file that is
    // there. Its text would also reveal a write through such a link.
    write_file(outside / "victim", "keep");
    // Entries that lead out and special files are left out without failing the rest.
    ASSERT_TRUE(extract_tar_gz(tar, destination).ok());
    EXPECT_EQ(tree_of(outside), (std::set<std::string>{"victim"}));
    EXPECT_EQ(read_file(outside / "victim"), "keep");
    // The refused link "out" left its name free: the later entry made a real folder there.
    EXPECT_EQ(tree_of(destination),
              (std::set<std::string>{"bin", "bin/player", "hard", "lib", "lib/libSDL2-2.0.so.0",
                                     "lib/libSDL2.so", "out", "out/through", "veltoplayer"}));
    EXPECT_FALSE(fs::is_symlink(destination / "out"));
    struct stat info {};
    ASSERT_EQ(::stat((destination / "veltoplayer").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);  // the setuid bit is gone
    // The files carry the time stated in the archive, not the time of unpacking.
    EXPECT_EQ(info.st_mtime, 1700000000);
    EXPECT_EQ(fs::read_symlink(destination / "lib/libSDL2.so"), "libSDL2-2.0.so.0");
    EXPECT_EQ(read_file(destination / "bin/player"), "elf");
    EXPECT_EQ(read_file(destination / "hard"), "so");
}

TEST_F(Extraction, TarNeverWritesThroughALinkItMade) {
    // The link itself stays inside; a later entry that goes through it must not be written.
    const fs::path tar = temp / "archives/through.tar.gz";
    // The folder and the link are both acceptable, so only the third entry can cause the failure.
    make_archive("tar.gz", tar,
                 {
                     folder("sub"),
                     symlink("inner", "sub"),
                     file("inner/file", "x"),
                 });
    auto result = extract_tar_gz(tar, destination);
    // Checked before the result, so a write through the link is reported even if the call claims
    // success.
    EXPECT_FALSE(fs::exists(destination / "sub/file"));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().starts_with("io: Cannot extract through symlink "))
        << result.error();
}

TEST_F(Extraction, TarLinksChainedOutAreRemoved) {
    // Each link reads as inside on its own; together "x/.." leaves the destination.
    const fs::path tar = temp / "archives/chain.tar.gz";
    // Read as text, "x/.." comes back to the top. On disk x is the destination itself, so ".." is
    // its parent. "keep" points to x and nothing more, so it may stay.
    make_archive("tar.gz", tar,
                 {
                     symlink("x", "."),
                     symlink("up", "x/.."),
                     symlink("keep", "x"),
                 });
    // Here the offending link is taken away and the extraction succeeds, whereas the zip
    // extraction that keeps links ends with an error.
    ASSERT_TRUE(extract_tar_gz(tar, destination).ok());
    EXPECT_EQ(tree_of(destination), (std::set<std::string>{"keep", "x"}));
}

TEST_F(Extraction, DamagedTarIsAnIoError) {
    const fs::path tar = temp / "archives/good.tar.gz";
    make_archive("tar.gz", tar, {file("veltoplayer", std::string(100000, 'a'))});
    std::string bytes = read_file(tar);
    // Half of the bytes leave a valid gzip beginning whose stream breaks off, so the damage shows
    // up only while reading. The noise below fails at the start.
    write_file(temp / "cut.tar.gz", bytes.substr(0, bytes.size() / 2));
    auto cut = extract_tar_gz(temp / "cut.tar.gz", destination);
    ASSERT_FALSE(cut.ok());
    EXPECT_TRUE(cut.error().starts_with("io: ")) << cut.error();
    write_file(temp / "noise.tar.gz", "this is not gzip");
    auto noise = extract_tar_gz(temp / "noise.tar.gz", temp / "other");
    ASSERT_FALSE(noise.ok());
    EXPECT_TRUE(noise.error().starts_with("io: ")) << noise.error();
}

TEST(ExtractLimits, AnArchiveThatWouldUnpackToMoreThanItsBoundIsRefused) {
    using Extract = Status (*)(const fs::path&, const fs::path&, const ExtractLimits&);
    // A call through a pointer cannot use default arguments, so the limits are passed each time.
    struct Format {
        std::string kind;
        Extract extract;
    };
    const std::vector<Format> formats = {
        {"tar.gz", extract_tar_gz}, {"zip", extract_zip}, {"zip", extract_zip_keeping_links}};
    // 200 KB of one letter packs into well under 1 KB: far past 200 times its size.
    const std::string big(200'000, 'a');
    for (const Format& format : formats) {
        TempFolder temp;
        const fs::path archive = temp / ("build." + format.kind);
        make_archive(format.kind, archive, {file("small.txt", "0123456789"), file("big.bin", big)});
        const std::uint64_t by_ratio = fs::file_size(archive) * 200;
        // Guards the second case below. An archive of 1000 bytes or more would allow at least
        // 200000 bytes, and the ratio would then refuse nothing.
        ASSERT_LT(by_ratio, big.size()) << format.kind;

        struct Case {
            ExtractLimits limits;
            std::optional<std::uint64_t> refused_over;  // nothing: the archive unpacks
        };
        // The lower of two bounds applies: a fixed number of bytes, and the archive's size times a
        // ratio. With {1000, 200} the fixed 1000 is lower; with the defaults it is 200 times the
        // archive's size; with a million for both, the 200010 bytes fit.
        for (const Case& c : {Case{{1000, 200}, 1000}, Case{{}, by_ratio},
                              Case{{1'000'000, 1'000'000}, std::nullopt}}) {
            const fs::path out = temp / "out";
            // Clears what the case before left behind, so that big.bin can only come from this
            // call.
            fs::remove_all(out);
            const Status result = format.extract(archive, out, c.limits);
            if (!c.refused_over) {
                ASSERT_TRUE(result.ok()) << result.error();
                EXPECT_EQ(read_file(out / "big.bin"), big);
                continue;
            }
            ASSERT_FALSE(result.ok()) << format.kind;
            // The message names the bound that was exceeded and only the file name of the archive,
            // not its folder.
            EXPECT_EQ(result.error(),
                      "player build 'build." + format.kind + "' unpacks to more than " +
                          std::to_string(*c.refused_over) +
                          " bytes; refusing it (the bounds are the settings max_extract_bytes "
                          "and max_extract_ratio)");
            // The entry that states too much is refused before any of it is written.
            EXPECT_FALSE(fs::exists(out / "big.bin")) << format.kind;
        }
    }
}

}  // namespace
}  // namespace velto::packager
