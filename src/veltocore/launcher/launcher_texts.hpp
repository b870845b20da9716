// The launcher window's fixed texts, in one place: labels, hints, placeholders, titles and the
// macOS signing reminder. UTF-8.
#pragma once

#include <string_view>

namespace velto::core::launcher::texts {

// Header and tabs
inline constexpr std::string_view kTitle = "VeltoPlayer";
inline constexpr std::string_view kBadge = "stable";
// The symbols are spelled as UTF-8 bytes, so the text doesn't depend on the source encoding the
// compiler assumes. A hex escape takes in every hex digit that follows it, so a letter from a to f
// right after one would be swallowed; here a space ends it.
inline constexpr std::string_view kPlayTab = "\xE2\x96\xB6  Play";            // ▶
inline constexpr std::string_view kPackageTab = "\xF0\x9F\x93\xA6  Package";  // 📦

// Play tab
inline constexpr std::string_view kGameLabel = "Game:";
inline constexpr std::string_view kNoGame = "(drop a game here, or browse\xE2\x80\xA6)";
// A source file picked here is kept as the game path; relaunch_arguments swaps it for its folder
// only when the child is started.
inline constexpr std::string_view kFileButton = "File\xE2\x80\xA6";
inline constexpr std::string_view kFolderButton = "Folder\xE2\x80\xA6";
inline constexpr std::string_view kWindowSizeLabel = "Window size:";
// When this is on, a launch request carries no window size, but a packaging job still carries the
// size along with the flag.
inline constexpr std::string_view kFullscreen = "Fullscreen";
inline constexpr std::string_view kLaunchButton = "Launch";

// Package tab
inline constexpr std::string_view kCartLabel = "VeltoCart:";
inline constexpr std::string_view kNoCart = "(drop a .veltocart here, or browse\xE2\x80\xA6)";
inline constexpr std::string_view kBrowseButton = "Browse\xE2\x80\xA6";
inline constexpr std::string_view kGameNameLabel = "Game name:";
// choose_cart fills the name only while the field is empty, so a typed name is not overwritten.
inline constexpr std::string_view kGameNameHint = "Auto-filled from veltocart manifest";
inline constexpr std::string_view kOutputLabel = "Output dir:";
inline constexpr std::string_view kChooseButton = "Choose\xE2\x80\xA6";
inline constexpr std::string_view kIconLabel = "Icon (PNG):";
inline constexpr std::string_view kNoIcon = "(optional)";
// Once the icon is empty again, the next cart chosen may supply its own.
inline constexpr std::string_view kClearIconButton = "\xE2\x9C\x95";  // ✕
inline constexpr std::string_view kPlatformsLabel = "Platforms:";
inline constexpr std::string_view kWindows = "Windows";
inline constexpr std::string_view kMacos = "macOS";
inline constexpr std::string_view kLinux = "Linux";
inline constexpr std::string_view kOptionsLabel = "Options:";
inline constexpr std::string_view kUseHostBinary =
    "Use host binary for native platform (skip CDN download)";
inline constexpr std::string_view kSigningLabel = "macOS signing:";
// A field of nothing but spaces counts as blank too: make_packaging_job trims it, and
// packaging_options then sets no signing options.
inline constexpr std::string_view kSigningHint =
    "Developer ID Application: Name (TEAMID) \xE2\x80\x94 leave blank for ad-hoc";
// Adjacent literals are joined with nothing between them, so each part but the last must keep its
// trailing space; otherwise this would read "fordistribution-ready".
inline constexpr std::string_view kSigningNote =
    "Blank \xE2\x86\x92 ad-hoc sign (launches locally only). Provide a Developer ID for "
    "distribution-ready signing. See the generated -macos-README.txt for notarization steps.";
inline constexpr std::string_view kPackageButton = "Package";
inline constexpr std::string_view kPackaging = "Packaging\xE2\x80\xA6";

// Progress window
inline constexpr std::string_view kPackagingComplete = "Packaging complete";
// The status has no success flag: once running is cleared, a stored error is what tells a failed
// job from a completed one.
inline constexpr std::string_view kPackagingFailed = "Packaging failed";
inline constexpr std::string_view kWorking = "Working\xE2\x80\xA6";
inline constexpr std::string_view kHideButton = "Hide";
inline constexpr std::string_view kCloseButton = "Close";
inline constexpr std::string_view kOutputMark = "\xE2\x9C\x93 ";  // ✓
inline constexpr std::string_view kErrorMark = "\xE2\x9C\x97 ";   // ✗
// Set by package_job itself. can_package already demands a cart, so this shows up only when a job
// is started without that check.
inline constexpr std::string_view kNoCartError = "no veltocart selected";
// start_packaging appends the system's reason directly, which is why the text ends in a colon and
// a space.
inline constexpr std::string_view kWorkerStartError = "could not start the packaging worker: ";
inline constexpr std::string_view kWorkerStoppedError = "the packaging worker stopped unexpectedly";

// macOS signing reminder
inline constexpr std::string_view kReminderTitle = "macOS code-signing reminder";
// Three groups of reminder texts start here, for a bundle signed with an identity, one signed ad
// hoc and one not signed at all.
inline constexpr std::string_view kSignedHeading = "Bundle signed for distribution";
inline constexpr std::string_view kSignedWith = "Signed with: ";
// Apple's notary service requires both of these, so they matter for the step that the advice below
// asks for.
inline constexpr std::string_view kSignedRuntime = "Hardened Runtime + secure timestamp applied.";
inline constexpr std::string_view kSignedAdvice =
    "The bundle is signed but NOT yet notarized. Without notarization, Gatekeeper will block "
    "downloads from other machines. Submit it to Apple's notary service and staple the result "
    "before shipping.";
inline constexpr std::string_view kAdHocHeading = "Bundle ad-hoc signed";
inline constexpr std::string_view kAdHocBody =
    "The macOS bundle was ad-hoc signed so it can launch on this Mac. It is NOT redistributable "
    "as-is \xE2\x80\x94 Gatekeeper will reject any download by another user.";
// The escapes around the field name are curly quotes. The m after \x9C is no hex digit, so the
// escape ends where it should.
inline constexpr std::string_view kAdHocAdvice =
    "To distribute, run with a Developer ID in the \xE2\x80\x9CmacOS signing\xE2\x80\x9D field, "
    "or sign the bundle manually with codesign / rcodesign. Apple still requires you to notarize "
    "before shipping.";
inline constexpr std::string_view kUnsignedHeading = "Bundle is unsigned";
inline constexpr std::string_view kUnsignedBody =
    "The macOS bundle could not be signed here: codesign runs only on a Mac. As it is, the "
    "bundle will not open on another Mac.";
// codesign is a macOS tool while rcodesign also runs on other systems, hence the two ways offered.
inline constexpr std::string_view kUnsignedAdvice =
    "To distribute, sign it on a Mac with codesign (or anywhere with rcodesign), then notarize "
    "it before shipping.";
// The order matters: ditto makes the archive that notarytool uploads, and stapler can attach a
// ticket only after notarization has succeeded.
inline constexpr std::string_view kReminderSteps =
    "The full step-by-step (ditto \xE2\x86\x92 notarytool \xE2\x86\x92 stapler) is in the "
    "generated -macos-README.txt next to the .app.";
inline constexpr std::string_view kMacosLinePrefix = "macos:";
inline constexpr std::string_view kGotItButton = "Got it";

}  // namespace velto::core::launcher::texts
