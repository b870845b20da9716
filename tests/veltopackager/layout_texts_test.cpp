// The names and texts of the packages: game slugs, launcher arguments, launchers, README files,
// the desktop entry template.
#include "veltopackager/platform/layout_texts.hpp"

#include <gtest/gtest.h>

#include "veltopackager/packager.hpp"
#include "veltopackager/platform/jobs.hpp"

namespace velto::packager {
namespace {

TEST(GameSlug, RunsOfOtherCharactersBecomeOneDash) {
    // Letters are lowered, and only ASCII letters and digits are kept. A run at either end leaves
    // no dash: the spaces and the two bytes of the first umlaut form one leading run, which gives
    // "ber-game". A name with nothing left becomes "game". The literal is split after \x9C because
    // the b and e that follow would be read as more hex digits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Space Blaster 2!", "space-blaster-2"},
        {"  \xC3\x9C"
         "ber Game",
         "ber-game"},
        {"???", "game"},
        {"", "game"},
        {"A--B__C", "a-b-c"},
        {"Caf\xC3\xA9 Racer", "caf-racer"},
        {"...9 Lives...", "9-lives"},
        {"ZZ top", "zz-top"},
    };
    for (const auto& [name, slug] : cases) EXPECT_EQ(game_slug(name), slug) << name;
}

// Options that are off add neither text nor a space, so unset ones leave no gap between the
// others.
TEST(LauncherArguments, SetOptionsInTheirOrder) {
    EXPECT_EQ(launcher_arguments({}), "");
    EXPECT_EQ(launcher_arguments({"800x600", true, true, true}),
              "--window-size 800x600 --fullscreen --debug --no-escape-exit");
    EXPECT_EQ(launcher_arguments({std::nullopt, true, false, true}),
              "--fullscreen --no-escape-exit");
    EXPECT_EQ(launcher_arguments({std::nullopt, false, true, false}), "--debug");
}

TEST(LayoutTexts, WindowsLauncherAndReadme) {
    // The line ending is put after each line, the last one included.
    EXPECT_EQ(join_lines(windows_launcher("--fullscreen --debug", "my-game.veltocart"), "\r\n"),
              "@echo off\r\ncd /d \"%~dp0\"\r\n"
              "start \"\" \"veltoplayer.exe\" --fullscreen --debug \"my-game.veltocart\"\r\n");
    // Empty arguments must not leave a double space before the cart's name.
    EXPECT_EQ(windows_launcher("", "g.veltocart").back(),
              "start \"\" \"veltoplayer.exe\" \"g.veltocart\"");
    const TextLines readme = windows_readme("J\xC3\xB6g", "J\xC3\xB6g.cmd", "", "g.veltocart");
    EXPECT_EQ(readme[1], "====");  // four bytes for three letters
    EXPECT_EQ(readme[5], "Double-click \"J\xC3\xB6g.cmd\" to launch the game.");
    EXPECT_EQ(readme.back(), "Arguments: \"g.veltocart\"");
}

TEST(LayoutTexts, LinuxScriptAndReadmeCarryTheArguments) {
    // The arguments stand outside the quotes so that the shell splits them into words, while both
    // paths are quoted and go through $DIR.
    EXPECT_EQ(unix_launch_script("--fullscreen --no-escape-exit", "g.veltocart")[2],
              "\"$DIR/veltoplayer\" --fullscreen --no-escape-exit \"$DIR/g.veltocart\"");
    EXPECT_EQ(unix_launch_script("", "g.veltocart")[2],
              "\"$DIR/veltoplayer\" \"$DIR/g.veltocart\"");
    const TextLines readme = linux_readme("Game", "--fullscreen", "g.veltocart");
    // The README's command names the cart without $DIR, which exists only inside the script.
    EXPECT_EQ(readme[15], "./veltoplayer --fullscreen \"g.veltocart\"");
    // The Icon key stays in the entry without an icon, just with no value, so the line positions
    // do not change; with an icon it holds a placeholder.
    EXPECT_EQ(linux_desktop_entry("Game", false)[5], "Icon=");
    EXPECT_EQ(linux_desktop_entry("Game", true)[5], "Icon=@ICON@");
    // A backslash is the one character of a name that the entry's value rules change.
    EXPECT_EQ(linux_desktop_entry("A\\B", false)[3], "Name=A\\\\B");
}

// Trailing slashes and a final "." are passed over, so "dir/sub/" gives "sub" and "dir/." gives
// "dir"; the standard filename() would give an empty name and "." there. A path that ends in ".."
// or has no name at all gives no value.
TEST(CartFileName, TheFinalNameOfThePath) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"games/my-game.veltocart", "my-game.veltocart"},
        {"/abs/g.veltocart", "g.veltocart"},
        {"g.veltocart", "g.veltocart"},
        {"dir/sub/", "sub"},
        {"dir/.", "dir"},
        {"/", std::nullopt},
        {"dir/..", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(cart_file_name(path), name) << path;
}

}  // namespace
}  // namespace velto::packager
