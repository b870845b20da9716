// The player-builds manifest: its two JSON forms, the strictness of the reader, digests, and the
// addresses made from it.
#include "veltopackager/manifest.hpp"

#include <gtest/gtest.h>

namespace velto::packager {
namespace {

// Unknown keys are skipped at both levels, whatever they hold: "extra" has a nested array and
// "future" a number.
TEST(Manifest, DecodesTheObjectForm) {
    auto manifest = decode_manifest(R"({
        "version": "1.26.1", "channel": "stable", "date": "2026-01-02",
        "base_url": "https://builds.test/v1.26.1", "extra": [1, {"x": null}],
        "platforms": {
            "windows-x64": {"zip": "win.zip", "installer": "setup.exe", "future": 3,
                            "zip.sha256": "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789"},
            "macos-universal": {"zip": "mac.zip", "dmg": "mac.dmg"},
            "linux-x64": {"tar.gz": "linux.tar.gz", "deb": null},
            "linux-x64": {"tar.gz": "second.tar.gz"}
        }})");
    // ASSERT ends the test here on a failed decode, before the lines below reach into a manifest
    // that is not there.
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_EQ(manifest->version, "1.26.1");
    EXPECT_EQ(manifest->channel, "stable");
    const PlatformFiles* windows = manifest->platform_files("windows-x64");
    ASSERT_NE(windows, nullptr);
    const auto zip = build_file(*windows, BuildKind::Zip);
    ASSERT_TRUE(zip.has_value());
    EXPECT_EQ(zip->path, "win.zip");
    // Digests are kept in small letters.
    EXPECT_EQ(zip->sha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    // A kind the platform does not list comes back empty, which is no error.
    EXPECT_FALSE(build_file(*windows, BuildKind::TarGz).has_value());
    EXPECT_EQ(windows->installer, "setup.exe");
    const PlatformFiles* mac = manifest->platform_files("macos-universal");
    EXPECT_EQ(build_file(*mac, BuildKind::Zip)->path, "mac.zip");
    EXPECT_EQ(build_file(*mac, BuildKind::Dmg)->path, "mac.dmg");
    EXPECT_FALSE(build_file(*mac, BuildKind::Zip)->sha256.has_value());
    // A platform key given twice keeps its last value.
    EXPECT_EQ(manifest->platform_files("linux-x64")->tar_gz, "second.tar.gz");
    // An unknown platform gives a null pointer, so callers must check before they read from it.
    EXPECT_EQ(manifest->platform_files("freebsd"), nullptr);
}

// The array form goes by position: the fourth item is the base address and the optional fifth
// holds the platforms, so 4 or 5 items are accepted.
TEST(Manifest, DecodesTheArrayFormWithDefaults) {
    auto four = decode_manifest(R"(["1.0", "beta", "", "https://b.test"])");
    ASSERT_TRUE(four.ok()) << four.error();
    EXPECT_EQ(four->base_url, "https://b.test");
    EXPECT_TRUE(four->platforms.empty());
    auto five = decode_manifest(R"(["1.0", "", "", "https://b.test", {"linux-x64": {}}])");
    ASSERT_TRUE(five.ok()) << five.error();
    // A platform listed with an empty object still counts as present, unlike one that is not
    // listed.
    EXPECT_NE(five->platform_files("linux-x64"), nullptr);
    // Without platforms the manifest is still read.
    auto bare = decode_manifest(R"({"version": "2", "base_url": "https://b.test"})");
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_TRUE(bare->platforms.empty());
}

TEST(Manifest, RefusesWhatIsNotAManifest) {
    // Each pair is an input and a piece of the error it must cause. Null is not the same as
    // absent: "channel" and "platforms" may be left out but not be null. A repeated field is
    // refused, though a repeated platform key is not. The digest of 63 "a" and one "g" has the
    // right length of 64, so the check on the digits has to catch it. Text after the value is
    // reported by line, counted from 1. The 100 nested arrays must fail on type, since the first
    // item is not a string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"base_url": "u"})", "missing field `version`"},
        {R"({"version": "1"})", "missing field `base_url`"},
        {R"({"version": "1", "version": "2", "base_url": "u"})", "duplicate field `version`"},
        {R"({"version": null, "base_url": "u"})", "invalid type: null, expected a string"},
        {R"({"version": 1, "base_url": "u"})", "invalid type: integer `1`, expected a string"},
        {R"({"version": "1", "base_url": "u", "channel": null})", "invalid type: null"},
        {R"({"version": "1", "base_url": "u", "platforms": null})", "invalid type: null"},
        {R"({"version": "1", "base_url": "u", "platforms": {"w": "zip"}})", "invalid type"},
        {R"({"version": "1", "base_url": "u", "platforms": {"w": {"zip": "a", "zip": "b"}}})",
         "duplicate field `zip`"},
        {R"({"version": "1", "base_url": "u", "platforms": {"w": {"zip": 7}}})", "invalid type"},
        {R"({"version": "1", "base_url": "u", "platforms": {"w": {"zip.sha256": "abc"}}})",
         "expected 64 hexadecimal digits for `zip.sha256`"},
        {R"({"version": "1", "base_url": "u", "platforms": {"w": {"tar.gz.sha256": ")" +
             std::string(63, 'a') + "g\"}}}",
         "expected 64 hexadecimal digits for `tar.gz.sha256`"},
        {R"(["1", "", ""])", "invalid length 3"},
        {R"(["1", "", "", "u", {}, 6])", "invalid length"},
        {R"(["1", null, "", "u"])", "invalid type: null"},
        {R"({"version": "1", "base_url": "u"} x)", "at line 1"},
        {R"({"version": "1", "base_url": "u"})"
         "\n{}",
         "at line 2"},
        {R"("just text")", "invalid type"},
        {"", "at line 1"},
        {std::string(100, '[') + std::string(100, ']'), "invalid type"},
    };
    for (const auto& [json, fault] : cases) {
        auto manifest = decode_manifest(json);
        // An input that is accepted ends the whole test, as there is no error to look into; a
        // wrong message lets the other cases run on.
        ASSERT_FALSE(manifest.ok()) << json;
        // Looks for the piece anywhere in the message, so the wording around it may change freely.
        EXPECT_NE(manifest.error().find(fault), std::string::npos)
            << json << ": " << manifest.error();
    }
    // White space after the value is fine.
    EXPECT_TRUE(decode_manifest("{\"version\": \"1\", \"base_url\": \"u\"}\n\t ").ok());
}

TEST(Manifest, Addresses) {
    EXPECT_EQ(manifest_location("https://b.test", std::string("1.26.1")),
              "https://b.test/veltoplayer-versions/1.26.1/manifest.json");
    // Without a version the folder "latest" takes its place in the address.
    EXPECT_EQ(manifest_location("https://b.test", std::nullopt),
              "https://b.test/veltoplayer-versions/latest/manifest.json");
    VeltoPlayerManifest manifest;
    manifest.base_url = "https://b.test/files/";
    // Joined as text: a base ending in "/" gives a double "/".
    EXPECT_EQ(build_file_address(manifest, BuildFile{"win.zip", std::nullopt}),
              "https://b.test/files//win.zip");
}

TEST(Manifest, VersionsNeverMoveAFolderOrAnAddress) {
    // Letters, digits, ".", "-", "+" and "_" pass, and so does the word "latest".
    for (std::string_view good : {"1.26.1", "latest", "2.0.0-rc.1+build_7", "A"})
        EXPECT_TRUE(is_valid_version(good)) << good;
    // The version becomes a folder in an address, so whatever could change the path is refused:
    // separators, a colon, and "?" or "#", which would end the path. "." and ".." consist of
    // allowed characters and still have to fail, as does the empty string. The last entry is a
    // letter outside ASCII.
    for (std::string_view bad :
         {"", ".", "..", "../x", "1/2", "1\\2", "c:", "1 2", "1?x", "v#1", "\xC3\xA9"})
        EXPECT_FALSE(is_valid_version(bad)) << bad;
}

}  // namespace
}  // namespace velto::packager
