#include "veltopackager/platform/macos_texts.hpp"

#include <array>
#include <span>
#include <utility>

namespace velto::packager {
namespace {

constexpr std::array<std::string_view, 10> kReadmeHeader{
    "{name} (macOS)",
    "{underline}",
    "",
    "The .app bundle in this directory is `{app}`. macOS requires",
    "every .app bundle to be code-signed before it will launch — even on",
    "the developer's own Mac. veltopackager handles the local-launch case",
    "automatically; distribution requires extra steps documented below.",
    "",
    "CURRENT SIGNATURE STATUS",
    "------------------------",
};

constexpr std::array<std::string_view, 20> kReadmeSignedWithIdentity{
    "Signed with: {identity}",
    "Hardened Runtime: enabled (--options=runtime)",
    "Sealed Resources: yes (--deep)",
    "Secure timestamp: requested (--timestamp)",
    "",
    "The bundle is signed for distribution but NOT yet notarized.",
    "Without notarization, Gatekeeper will block launches on machines",
    "other than yours when downloaded from the internet.",
    "",
    "NOTARIZE FOR DISTRIBUTION",
    "-------------------------",
    "1. Zip the bundle:",
    "ditto -c -k --keepParent \"{app}\" \"{name}.zip\"",
    "2. Submit to Apple's notary service (one-time keychain profile setup",
    "via `xcrun notarytool store-credentials`):",
    "xcrun notarytool submit \"{name}.zip\" \\",
    "--keychain-profile <your-profile> --wait",
    "3. Staple the result back onto the bundle:",
    "xcrun stapler staple \"{app}\"",
    "4. Re-zip the now-stapled bundle and ship that.",
};

constexpr std::array<std::string_view, 21> kReadmeSignedAdHoc{
    "Signed with: ad-hoc (no identity — `codesign --sign -`)",
    "Hardened Runtime: NOT enabled",
    "Sealed Resources: yes",
    "",
    "The bundle launches locally on this machine. It is NOT",
    "redistributable as-is — Gatekeeper will reject any download.",
    "",
    "SIGN FOR DISTRIBUTION",
    "---------------------",
    "Re-run veltopackager with --apple-signing-identity, e.g.:",
    "veltoplayer package <veltocart> {name} -p macos \\",
    "--apple-signing-identity \\",
    "\"Developer ID Application: Your Name (TEAMID)\"",
    "",
    "…or replace the ad-hoc signature manually:",
    "codesign --force --options=runtime --deep --timestamp \\",
    "--sign \"Developer ID Application: Your Name (TEAMID)\" \\",
    "\"{app}\"",
    "",
    "After signing, follow the notarization steps in Apple's docs:",
    "{apple_notarization_url}",
};

constexpr std::array<std::string_view, 24> kReadmeUnsigned{
    "Signed: NO — `codesign` is not available on this host.",
    "",
    "The bundle WILL NOT LAUNCH on macOS until it is signed. You",
    "have two options:",
    "",
    "OPTION 1 — Sign on a Mac",
    "------------------------",
    "Copy the bundle to a Mac and run:",
    "codesign --force --sign - --deep \"{app}\"",
    "(Local launch only; ad-hoc, no Hardened Runtime.)",
    "",
    "For redistribution, sign with a Developer ID:",
    "codesign --force --options=runtime --deep --timestamp \\",
    "--sign \"Developer ID Application: Your Name (TEAMID)\" \\",
    "\"{app}\"",
    "",
    "OPTION 2 — Sign cross-platform with rcodesign",
    "---------------------------------------------",
    "rcodesign signs and notarizes Apple bundles from any OS using",
    "only an App Store Connect API key (no Mac required):",
    "{rcodesign_docs_url}",
    "",
    "Either way, after signing follow Apple's notarization steps:",
    "{apple_notarization_url}",
};

constexpr std::array<std::string_view, 11> kReadmeBackground{
    "",
    "BACKGROUND",
    "----------",
    "veltopackager copies the signed `veltoplayer` binary and its bundled",
    "dylibs out of VeltoPlayer.app and into your game's bundle. Apple's",
    "AMFI (App Mobile File Integrity) requires every .app bundle's",
    "_CodeSignature/ to match the bundle's contents and CFBundleIdentifier",
    "exactly — so the signature inherited from VeltoPlayer.app is no",
    "longer valid for the new bundle and must be replaced. That's why this",
    "step exists, and why even local launches need at least an ad-hoc",
    "signature on Apple Silicon.",
};

using Placeholder = std::pair<std::string_view, std::string_view>;

// The line with every "{key}" of the placeholders replaced by its value; inserted values are
// not searched again.
std::string fill(std::string_view line, std::span<const Placeholder> values) {
    std::string out;
    std::size_t at = 0;
    while (at < line.size()) {
        bool replaced = false;
        if (line[at] == '{') {
            for (const auto& [key, value] : values) {
                if (line.substr(at + 1, key.size()) == key && at + 1 + key.size() < line.size() &&
                    line[at + 1 + key.size()] == '}') {
                    out.append(value);
                    at += key.size() + 2;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(line[at++]);
    }
    return out;
}

void append_filled(TextLines& lines, std::span<const std::string_view> templates,
                   std::span<const Placeholder> values) {
    for (std::string_view line : templates) lines.push_back(fill(line, values));
}

}  // namespace

TextLines macos_launch_script(std::string_view arguments, std::string_view cart) {
    return unix_launch_script(arguments, "../Resources/" + std::string(cart));
}

std::string xml_escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

TextLines macos_info_plist(std::string_view name, std::string_view bundle_id) {
    const std::string escaped = xml_escaped(name);
    const std::array<std::pair<std::string_view, std::string_view>, 8> strings{{
        {"CFBundleName", escaped},
        {"CFBundleDisplayName", escaped},
        {"CFBundleIdentifier", bundle_id},
        {"CFBundleVersion", "1.0"},
        {"CFBundleShortVersionString", "1.0"},
        {"CFBundleExecutable", "launch.sh"},
        {"CFBundleIconFile", "AppIcon"},
        {"CFBundlePackageType", "APPL"},
    }};
    TextLines lines{
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">",
        "<plist version=\"1.0\">",
        "<dict>",
    };
    for (const auto& [key, value] : strings)
        lines.push_back("\t<key>" + std::string(key) + "</key><string>" + std::string(value) +
                        "</string>");
    lines.push_back("\t<key>NSHighResolutionCapable</key><true/>");
    lines.push_back("</dict>");
    lines.push_back("</plist>");
    return lines;
}

TextLines macos_readme(const MacosReadme& readme) {
    // The name's line is underlined with its bytes and the eight of " (macOS)".
    const std::string underline_text = underline(readme.name) + std::string(8, '=');
    const std::array<Placeholder, 6> values{{
        {"name", readme.name},
        {"underline", underline_text},
        {"app", readme.app},
        {"identity", readme.status.identity},
        {"apple_notarization_url", readme.apple_notarization_url},
        {"rcodesign_docs_url", readme.rcodesign_docs_url},
    }};
    TextLines lines;
    append_filled(lines, kReadmeHeader, values);
    switch (readme.status.kind) {
        case SignStatus::Kind::Identity:
            append_filled(lines, kReadmeSignedWithIdentity, values);
            break;
        case SignStatus::Kind::AdHoc:
            append_filled(lines, kReadmeSignedAdHoc, values);
            break;
        case SignStatus::Kind::Unsigned:
            append_filled(lines, kReadmeUnsigned, values);
            break;
    }
    append_filled(lines, kReadmeBackground, values);
    return lines;
}

std::string unsigned_bundle_warning(std::string_view bundle, std::string_view readme_file) {
    return "Bundle is UNSIGNED. macOS will refuse to launch it as-is. On a Mac, run: codesign "
           "--force --sign - --deep " +
           std::string(bundle) + " (or sign with rcodesign on any platform — see " +
           std::string(readme_file) + " next to the .app)";
}

}  // namespace velto::packager
