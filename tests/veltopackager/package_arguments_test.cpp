// Reading the package command's arguments: options, values, positional arguments, usage errors.
#include <gtest/gtest.h>

#include "veltopackager/command/package_command.hpp"
#include "veltopackager/packager.hpp"

namespace velto::packager {
namespace {

using Args = std::vector<std::string>;

// A usage error is recorded as a test failure, not thrown, so the test goes on with default
// arguments and its later expectations may fail too. Pass it no help option: a help request
// matches neither branch and returns the defaults with no failure recorded.
PackageArguments scanned(const Args& args) {
    ScannedPackageArguments result = scan_package_arguments(args);
    if (const auto* error = std::get_if<UsageError>(&result))
        ADD_FAILURE() << "usage error: " << error->message;
    if (const auto* ok = std::get_if<PackageArguments>(&result)) return *ok;
    return {};
}

// The placeholder equals none of the expected messages, so a scan that succeeds or asks for help
// shows up as a readable mismatch.
std::string usage_error(const Args& args) {
    ScannedPackageArguments result = scan_package_arguments(args);
    if (const auto* error = std::get_if<UsageError>(&result)) return error->message;
    return "<no usage error>";
}

TEST(PackageArguments, Platforms) {
    using P = Platform;
    // Platforms keep the order and the repeats of the command line: " Win32 , osx ,darwin" is
    // split at commas, trimmed and lower-cased, and gives Windows, Macos, Macos. A second -p adds
    // to the list, while --all with -p linux still gives the three platforms once each.
    const std::vector<std::pair<Args, std::vector<P>>> cases = {
        {{"g.veltocart"}, {P::Windows}},
        {{"g.veltocart", "-p", "mac,LINUX"}, {P::Macos, P::Linux}},
        {{"g.veltocart", "-p", "windows", "-p", "linux"}, {P::Windows, P::Linux}},
        {{"g.veltocart", "--all", "-p", "linux"}, {P::Windows, P::Macos, P::Linux}},
        {{"g.veltocart", "--platform", " Win32 , osx ,darwin"}, {P::Windows, P::Macos, P::Macos}},
        {{"g.veltocart", "-p", "win64,win,linux,linux"},
         {P::Windows, P::Windows, P::Linux, P::Linux}},
    };
    for (const auto& [args, platforms] : cases) EXPECT_EQ(scanned(args).platforms, platforms);
}

TEST(PackageArguments, ValuesAndFlags) {
    const PackageArguments all =
        scanned({"g.veltocart", "My Game", "-i", "icon.png", "-o", "dist", "--output", "out",
                 "--veltoplayer-version", "1.26.1", "--no-host-binary", "--window-size", "800x600",
                 "--window-size", "1280x720", "--fullscreen", "--debug", "--no-escape-exit"});
    EXPECT_EQ(all.cart, "g.veltocart");
    EXPECT_EQ(all.game_name, "My Game");
    EXPECT_EQ(all.icon, "icon.png");
    EXPECT_EQ(all.output_dir, "out");  // the last one wins
    EXPECT_EQ(all.veltoplayer_version, "1.26.1");
    EXPECT_FALSE(all.use_host_binary);
    EXPECT_EQ(all.launcher.window_size, "1280x720");
    EXPECT_TRUE(all.launcher.fullscreen && all.launcher.debug && all.launcher.no_escape_exit);
    // Without a signing option the field is empty, which differs from holding an empty identity.
    EXPECT_FALSE(all.signing.has_value());

    // The identity is one argument, blanks and parentheses included; the last one wins.
    const PackageArguments signing =
        scanned({"g.veltocart", "--apple-signing-identity", "first", "--apple-signing-identity",
                 "Developer ID Application: Ann Example (AB12CD34EF)"});
    // The dereference below needs a value, so an empty optional has to end the test here.
    ASSERT_TRUE(signing.signing.has_value());
    EXPECT_EQ(signing.signing->identity, "Developer ID Application: Ann Example (AB12CD34EF)");
    EXPECT_EQ(scanned({"g.veltocart", "--apple-signing-identity", "--all"}).signing->identity,
              "--all");

    const PackageArguments plain = scanned({"g.veltocart"});
    EXPECT_EQ(plain.output_dir, ".");
    EXPECT_TRUE(plain.use_host_binary);
    EXPECT_FALSE(plain.game_name.has_value());
    // Default launcher options render as an empty text, so they add no words to a launcher.
    EXPECT_EQ(launcher_arguments(plain.launcher), "");

    // A value is the next argument whatever it looks like; single-dash words are positional.
    EXPECT_EQ(scanned({"g.veltocart", "--icon", "--all"}).icon, "--all");
    // One platform, not three, shows that --all was used up as the icon's path and not scanned a
    // second time as an option.
    EXPECT_EQ(scanned({"g.veltocart", "--icon", "--all"}).platforms.size(), 1u);
    // An unknown word with one dash becomes the game name, while an unknown word with two dashes
    // is a usage error.
    EXPECT_EQ(scanned({"g.veltocart", "-x"}).game_name, "-x");
    EXPECT_EQ(scanned({"-", "name"}).cart, "-");
}

TEST(PackageArguments, UsageErrors) {
    // Messages name the long option even when the short one was typed: -i alone reports --icon. A
    // trailing comma leaves an empty name, reported as '', and "Amiga" is reported in lower case.
    // The text "--output=dist" is not split at the equals sign, so the whole word is the unknown
    // option.
    const std::vector<std::pair<Args, std::string>> cases = {
        {{}, "expected arguments: <veltocart> [game-name]"},
        {{"a", "b", "c"}, "expected arguments: <veltocart> [game-name]"},
        {{"g.veltocart", "--bogus"}, "unknown option '--bogus'"},
        {{"g.veltocart", "--output=dist"}, "unknown option '--output=dist'"},
        {{"g.veltocart", "-p", "windows,"}, "--platform: unknown platform ''"},
        {{"g.veltocart", "-p", "Amiga"}, "--platform: unknown platform 'amiga'"},
        {{"g.veltocart", "-p"}, "--platform requires a value"},
        {{"g.veltocart", "--icon"}, "--icon requires a path"},
        {{"g.veltocart", "-i"}, "--icon requires a path"},
        {{"g.veltocart", "--output"}, "--output requires a path"},
        {{"g.veltocart", "--veltoplayer-version"}, "--veltoplayer-version requires a value"},
        {{"g.veltocart", "--window-size"}, "--window-size requires a value"},
        {{"g.veltocart", "--apple-signing-identity"}, "--apple-signing-identity requires a value"},
        {{"g.veltocart", "--window-size", "800x600; rm -rf ~"},
         "--window-size: invalid value '800x600; rm -rf ~' (expected WxH, e.g. 1280x720)"},
        {{"g.veltocart", "--veltoplayer-version", "../../x"},
         "--veltoplayer-version: invalid value '../../x' (expected a version such as 1.26.1)"},
        // The first fault stops the scan, also before a later --help.
        {{"g.veltocart", "--bogus", "--help"}, "unknown option '--bogus'"},
    };
    for (const auto& [args, message] : cases) EXPECT_EQ(usage_error(args), message);
}

TEST(PackageArguments, UsageEndsWithTheSigningIdentity) {
    // Only the ending is compared, so earlier options can be added or reworded without touching
    // this test.
    EXPECT_TRUE(package_usage_text().ends_with(
        "      --no-escape-exit        Launcher disables Esc-to-exit\n"
        "      --apple-signing-identity <id>  macOS code-signing identity (default: ad-hoc)\n"));
}

TEST(PackageArguments, HelpEndsTheScanWhereItStands) {
    EXPECT_TRUE(
        std::holds_alternative<HelpRequested>(scan_package_arguments({"--help", "--bogus"})));
    // Three positional arguments are one too many, yet -h still wins, so their number may not be
    // judged before the scan has reached the end.
    EXPECT_TRUE(
        std::holds_alternative<HelpRequested>(scan_package_arguments({"a", "b", "c", "-h"})));
}

TEST(PackageArguments, WindowSizes) {
    // Each side is a decimal number from 1 to 4294967295, the largest 32-bit unsigned value.
    // Leading zeros are accepted, so "0800x0600" passes.
    for (std::string_view good : {"1x1", "800x600", "0800x0600", "4294967295x1"})
        EXPECT_TRUE(is_window_size(good)) << good;
    // "0x600" fails as a width of zero, and 4294967296 is one above the limit. The whole text has
    // to match, so a sign, a blank, a capital X, a third side or a trailing newline is refused.
    for (std::string_view bad :
         {"", "x", "800", "800x", "x600", "0x600", "800x0", "800X600", "800x600x2", "-800x600",
          "+800x600", "800 x600", "4294967296x1", "800x600\n"})
        EXPECT_FALSE(is_window_size(bad)) << bad;
}

}  // namespace
}  // namespace velto::packager
