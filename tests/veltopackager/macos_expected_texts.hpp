// The macOS bundle's property list and README as a user reads them, written out in full (the
// README for each signing state).
#pragma once

#include <string>

namespace velto::packager::testing {

// The name as it stands in the property list, its XML characters escaped.
inline std::string info_plist(const std::string& escaped_name, const std::string& bundle_id) {
    // Both arguments go in exactly as given, so the caller passes the name already escaped. Tabs
    // and the final newline count too, because the test compares the whole text.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "\t<key>CFBundleName</key><string>" +
           escaped_name +
           "</string>\n"
           "\t<key>CFBundleDisplayName</key><string>" +
           escaped_name +
           "</string>\n"
           "\t<key>CFBundleIdentifier</key><string>" +
           bundle_id +
           "</string>\n"
           "\t<key>CFBundleVersion</key><string>1.0</string>\n"
           "\t<key>CFBundleShortVersionString</key><string>1.0</string>\n"
           "\t<key>CFBundleExecutable</key><string>launch.sh</string>\n"
           "\t<key>CFBundleIconFile</key><string>AppIcon</string>\n"
           "\t<key>CFBundlePackageType</key><string>APPL</string>\n"
           "\t<key>NSHighResolutionCapable</key><true/>\n"
           "</dict>\n"
           "</plist>\n";
}

// The parts of a README that vary with the game. Nothing here is derived from anything else: a
// caller that changes the name must also set the underline and the app to match.
struct ReadmeValues {
    std::string name;
    // Printed under the title as it stands, so its length is the caller's to get right.
    std::string underline;
    std::string app;
    std::string apple_notarization_url =
        "https://developer.apple.com/documentation/security/"
        "notarizing-macos-software-before-distribution";
    std::string rcodesign_docs_url = "https://gregoryszorc.com/docs/apple-codesign/stable/";
};

// The top part shared by the three READMEs. It stops just after the rule below the status heading,
// line break included, so the caller's text must begin with the "Signed" line itself.
inline std::string readme_header(const ReadmeValues& v) {
    // The raw string opens with a line break of its own. Together with the "\n" after the
    // underline it makes the blank line before "The .app bundle".
    return v.name + " (macOS)\n" + v.underline + "\n" +
           R"txt(
The .app bundle in this directory is `)txt" +
           v.app + R"txt(`. macOS requires
every .app bundle to be code-signed before it will launch — even on
the developer's own Mac. veltopackager handles the local-launch case
automatically; distribution requires extra steps documented below.

CURRENT SIGNATURE STATUS
------------------------
)txt";
}

// Opens with a line break, so text that ends in "\n" gets one blank line before BACKGROUND.
inline const std::string kReadmeBackground = R"txt(
BACKGROUND
----------
veltopackager copies the signed `veltoplayer` binary and its bundled
dylibs out of VeltoPlayer.app and into your game's bundle. Apple's
AMFI (App Mobile File Integrity) requires every .app bundle's
_CodeSignature/ to match the bundle's contents and CFBundleIdentifier
exactly — so the signature inherited from VeltoPlayer.app is no
longer valid for the new bundle and must be replaced. That's why this
step exists, and why even local launches need at least an ad-hoc
signature on Apple Silicon.
)txt";

inline std::string unsigned_readme(const ReadmeValues& v) {
    // Inside a raw string a backslash at a line end is plain text, not a continuation, so the
    // codesign command stays split over several lines as the reader sees it.
    return readme_header(v) + R"txt(Signed: NO — `codesign` is not available on this host.

The bundle WILL NOT LAUNCH on macOS until it is signed. You
have two options:

OPTION 1 — Sign on a Mac
------------------------
Copy the bundle to a Mac and run:
codesign --force --sign - --deep ")txt" +
           v.app + R"txt("
(Local launch only; ad-hoc, no Hardened Runtime.)

For redistribution, sign with a Developer ID:
codesign --force --options=runtime --deep --timestamp \
--sign "Developer ID Application: Your Name (TEAMID)" \
")txt" + v.app +
           R"txt("

OPTION 2 — Sign cross-platform with rcodesign
---------------------------------------------
rcodesign signs and notarizes Apple bundles from any OS using
only an App Store Connect API key (no Mac required):
)txt" + v.rcodesign_docs_url +
           R"txt(

Either way, after signing follow Apple's notarization steps:
)txt" + v.apple_notarization_url +
           "\n" + kReadmeBackground;
}

// The bare name goes into the package command and the app name into the codesign command. For a
// game named "{app}" the first reads "<veltocart> {app} -p macos", braces untouched.
inline std::string ad_hoc_readme(const ReadmeValues& v) {
    return readme_header(v) + R"txt(Signed with: ad-hoc (no identity — `codesign --sign -`)
Hardened Runtime: NOT enabled
Sealed Resources: yes

The bundle launches locally on this machine. It is NOT
redistributable as-is — Gatekeeper will reject any download.

SIGN FOR DISTRIBUTION
---------------------
Re-run veltopackager with --apple-signing-identity, e.g.:
veltoplayer package <veltocart> )txt" +
           v.name + R"txt( -p macos \
--apple-signing-identity \
"Developer ID Application: Your Name (TEAMID)"

…or replace the ad-hoc signature manually:
codesign --force --options=runtime --deep --timestamp \
--sign "Developer ID Application: Your Name (TEAMID)" \
")txt" + v.app +
           R"txt("

After signing, follow the notarization steps in Apple's docs:
)txt" + v.apple_notarization_url +
           "\n" + kReadmeBackground;
}

// The identity is an argument of its own because ReadmeValues has no field for it. Neither address
// appears in this text, so setting them does not change the result.
inline std::string identity_readme(const ReadmeValues& v, const std::string& identity) {
    // For "Star Patrol" the zip step names "Star Patrol.app" and then "Star Patrol.zip", and the
    // submit step must repeat that zip name. The last raw string already ends in a line break, so
    // no "\n" is added before the background, unlike in the other two READMEs.
    return readme_header(v) + "Signed with: " + identity + R"txt(
Hardened Runtime: enabled (--options=runtime)
Sealed Resources: yes (--deep)
Secure timestamp: requested (--timestamp)

The bundle is signed for distribution but NOT yet notarized.
Without notarization, Gatekeeper will block launches on machines
other than yours when downloaded from the internet.

NOTARIZE FOR DISTRIBUTION
-------------------------
1. Zip the bundle:
ditto -c -k --keepParent ")txt" +
           v.app + R"txt(" ")txt" + v.name + R"txt(.zip"
2. Submit to Apple's notary service (one-time keychain profile setup
via `xcrun notarytool store-credentials`):
xcrun notarytool submit ")txt" +
           v.name + R"txt(.zip" \
--keychain-profile <your-profile> --wait
3. Staple the result back onto the bundle:
xcrun stapler staple ")txt" +
           v.app + R"txt("
4. Re-zip the now-stapled bundle and ship that.
)txt" + kReadmeBackground;
}

}  // namespace velto::packager::testing
