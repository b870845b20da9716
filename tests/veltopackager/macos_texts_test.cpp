// The texts of the macOS bundle: launch script, property list, README for each signing state and
// the unsigned warning.
#include "veltopackager/platform/macos_texts.hpp"

#include <gtest/gtest.h>

#include "macos_expected_texts.hpp"

namespace velto::packager {
namespace {

using testing::ReadmeValues;

// Joins the lines into one string, so that a comparison also covers the line breaks, the last one
// included.
std::string text(const TextLines& lines) {
    return join_lines(lines, "\n");
}

TEST(MacosTexts, LaunchScriptRunsThePlayerOnTheCartInResources) {
    // With no player options there must be a single space between the player and the cart, not the
    // two that an empty option could leave.
    EXPECT_EQ(text(macos_launch_script("", "game.veltocart")),
              "#!/bin/bash\n"
              "DIR=\"$(cd \"$(dirname \"$0\")\" && pwd)\"\n"
              "\"$DIR/veltoplayer\" \"$DIR/../Resources/game.veltocart\"\n");
    // Index 2 is the command, after the shebang and the DIR line. The options stay outside quotes
    // so that bash splits them into words, while both paths are quoted and survive spaces in a
    // folder name.
    EXPECT_EQ(
        macos_launch_script("--window-size 800x600 --debug", "g.veltocart")[2],
        "\"$DIR/veltoplayer\" --window-size 800x600 --debug \"$DIR/../Resources/g.veltocart\"");
}

TEST(MacosTexts, PropertyListWithTheNameEscaped) {
    EXPECT_EQ(text(macos_info_plist("Salt & Pepper <2>", "com.veltobasic.salt-pepper-2")),
              testing::info_plist("Salt &amp; Pepper &lt;2&gt;", "com.veltobasic.salt-pepper-2"));
    // Each "&" is escaped once, and the "&" of an inserted "&lt;" is not escaped again. Quotes
    // stay as they are, which XML allows in element text.
    EXPECT_EQ(xml_escaped("a&&b \"c\" 'd' <e>"), "a&amp;&amp;b \"c\" 'd' &lt;e&gt;");
}

TEST(MacosTexts, ReadmeForEachSigningState) {
    const SignStatus identity{SignStatus::Kind::Identity,
                              "Developer ID Application: Ann Example (AB12CD34EF)"};
    const SignStatus ad_hoc{SignStatus::Kind::AdHoc, {}};
    const SignStatus none{SignStatus::Kind::Unsigned, {}};
    // The status is a reference, so it must be bound to one of the named objects above; a
    // temporary written into the table would be gone before the loop reads it.
    struct Case {
        std::string name;
        std::string underline;  // the name's bytes and eight more
        const SignStatus& status;
        std::string expected;
    };
    // The two addresses must match those given to MacosReadme in the loop below.
    auto values = [](std::string name, std::string underline) {
        ReadmeValues v;
        v.name = name;
        v.underline = underline;
        v.app = name + ".app";
        v.apple_notarization_url = "https://notary.test/guide";
        v.rcodesign_docs_url = "https://rcodesign.test/docs";
        return v;
    };
    // The title adds " (macOS)", 8 bytes, to the name: "Gameplay" gives 8 + 8 = 16. The second
    // name shows three letters but takes 4 bytes in UTF-8, so its underline is 12 long, not 11.
    const std::vector<Case> cases = {
        {"Gameplay", std::string(16, '='), none,
         unsigned_readme(values("Gameplay", std::string(16, '=')))},
        {"J\xC3\xB6g", std::string(12, '='), ad_hoc,
         ad_hoc_readme(values("J\xC3\xB6g", std::string(12, '=')))},
        {"Star Patrol", std::string(19, '='), identity,
         identity_readme(values("Star Patrol", std::string(19, '=')), identity.identity)},
        // Braces in the name are the name's own, not places to fill.
        {"{app}", std::string(13, '='), ad_hoc,
         ad_hoc_readme(values("{app}", std::string(13, '=')))},
    };
    for (const Case& c : cases) {
        const std::string app = c.name + ".app";
        const MacosReadme readme{c.name, app, c.status, "https://notary.test/guide",
                                 "https://rcodesign.test/docs"};
        EXPECT_EQ(text(macos_readme(readme)), c.expected) << c.name;
    }
}

TEST(MacosTexts, UnsignedWarningNamesTheReadmeThatIsWritten) {
    EXPECT_EQ(unsigned_bundle_warning("/out/My Game.app", "My Game-macos-README.txt"),
              "Bundle is UNSIGNED. macOS will refuse to launch it as-is. On a Mac, run: codesign "
              "--force --sign - --deep /out/My Game.app (or sign with rcodesign on any platform "
              "\xE2\x80\x94 see My Game-macos-README.txt next to the .app)");
    // "/" and ":" each become "-", so the name stays a single file name and does not point into a
    // folder.
    EXPECT_EQ(macos_readme_file_name("A/B:C"), "A-B-C-macos-README.txt");
}

}  // namespace
}  // namespace velto::packager
