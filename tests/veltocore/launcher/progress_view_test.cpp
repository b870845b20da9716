// When the macOS signing reminder opens, which text it shows and which lines it lists.
#include "veltocore/launcher/progress_view.hpp"

#include <gtest/gtest.h>

namespace velto::core::launcher {
namespace {

TEST(ProgressTitle, RunningThenCompleteOrFailed) {
    EXPECT_EQ(progress_title(true, std::nullopt), "Packaging\xE2\x80\xA6");
    // Running wins over an error: the failure shows in the title only once the job has stopped.
    EXPECT_EQ(progress_title(true, "late error"), "Packaging\xE2\x80\xA6");
    EXPECT_EQ(progress_title(false, std::nullopt), "Packaging complete");
    EXPECT_EQ(progress_title(false, "io: nope"), "Packaging failed");
}

// The first row meets all four conditions: a job was running, it no longer runs, macOS was among
// its targets and there is no error. Each other row breaks exactly one of them, so a failing row
// points to the condition at fault.
TEST(ReminderTrigger, OpensOnceWhenAJobWithMacosEndsWithoutError) {
    const std::vector<std::string> outputs{"windows: /out/g-windows", "macos: /out/G.app",
                                           "linux: /out/g-linux"};
    struct Case {
        const char* what;
        bool was_running;
        bool running;
        bool had_macos;
        std::optional<std::string> error;
        bool opens;
    };
    const Case cases[] = {
        {"macOS job ended", true, false, true, std::nullopt, true},
        {"still running", true, true, true, std::nullopt, false},
        {"nothing ran", false, false, true, std::nullopt, false},
        {"job failed", true, false, true, "http: 404", false},
        {"no macOS in the job", true, false, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        LauncherApp app;
        app.was_running = c.was_running;
        app.last_run_had_macos = c.had_macos;
        // The braces fill the status copy in the order log, outputs, error.
        update_reminder(app, c.running, {{}, outputs, c.error});
        EXPECT_EQ(app.show_reminder, c.opens) << c.what;
        // The reminder takes over all output lines, those of Windows and Linux included; picking
        // out the macOS ones is left to macos_lines. When it stays closed the list must be empty.
        EXPECT_EQ(app.reminder_lines, c.opens ? outputs : std::vector<std::string>{}) << c.what;
        // The value has to be stored on every call, even when nothing opens, because the next call
        // compares against it.
        EXPECT_EQ(app.was_running, c.running) << c.what;
    }
}

TEST(ReminderTrigger, AJobThatEndedWhileAwayOpensItOnTheNextPackageFrame) {
    LauncherApp app;
    app.last_run_had_macos = true;
    // This frame saw the job running, which is what lets a later frame recognise its end.
    update_reminder(app, true, {});
    // Frames of the Play tab do not look; the first Package frame after the end does.
    update_reminder(app, false, {{}, {}, std::nullopt});
    EXPECT_TRUE(app.show_reminder);
    // It stays open on later frames until the user closes it.
    update_reminder(app, false, {{}, {}, std::nullopt});
    // The last call went from not running to not running. That is no end of a job, so it must
    // neither open the reminder anew nor close it.
    EXPECT_TRUE(app.show_reminder);
    // The job left no outputs, so the reminder opens with an empty list: it is the target that
    // opens it, not a finished macOS package.
    EXPECT_TRUE(app.reminder_lines.empty());
    EXPECT_TRUE(macos_lines(app.reminder_lines).empty()) << "a skipped macOS lists no line";
}

TEST(ReminderText, WhatThePackagerDidChoosesTheText) {
    using packager::BundleSignature;
    // An ad-hoc signature comes with an empty identity, and the text for it names none.
    const ReminderText ad_hoc = reminder_text(MacosSigning{BundleSignature::AdHoc, ""});
    EXPECT_EQ(ad_hoc.heading, "Bundle ad-hoc signed");
    EXPECT_EQ(ad_hoc.body,
              "The macOS bundle was ad-hoc signed so it can launch on this Mac. It is NOT "
              "redistributable as-is \xE2\x80\x94 Gatekeeper will reject any download by another "
              "user.");
    EXPECT_EQ(ad_hoc.advice,
              "To distribute, run with a Developer ID in the \xE2\x80\x9CmacOS "
              "signing\xE2\x80\x9D field, or sign the bundle manually with codesign / rcodesign. "
              "Apple still requires you to notarize before shipping.");

    // The signature chooses the text, and the identity given with it is put into the first line of
    // the body.
    const ReminderText signed_text = reminder_text(
        MacosSigning{BundleSignature::Identity, "Developer ID Application: Jo (AB12CD34EF)"});
    EXPECT_EQ(signed_text.heading, "Bundle signed for distribution");
    EXPECT_EQ(signed_text.body,
              "Signed with: Developer ID Application: Jo (AB12CD34EF)\n"
              "Hardened Runtime + secure timestamp applied.");
    EXPECT_EQ(signed_text.advice,
              "The bundle is signed but NOT yet notarized. Without notarization, Gatekeeper will "
              "block downloads from other machines. Submit it to Apple's notary service and "
              "staple the result before shipping.");

    // A host without codesign leaves the bundle unsigned, whatever identity was typed in; so
    // does a job whose macOS package was skipped.
    for (const std::optional<MacosSigning>& unsigned_bundle :
         {std::optional<MacosSigning>(MacosSigning{BundleSignature::Unsigned, ""}),
          std::optional<MacosSigning>()}) {
        // An empty optional means that the report holds no macOS bundle. It has to give the same
        // three texts as a bundle marked Unsigned.
        const ReminderText text = reminder_text(unsigned_bundle);
        EXPECT_EQ(text.heading, "Bundle is unsigned");
        EXPECT_EQ(text.body,
                  "The macOS bundle could not be signed here: codesign runs only on a Mac. As it "
                  "is, the bundle will not open on another Mac.");
        EXPECT_EQ(text.advice,
                  "To distribute, sign it on a Mac with codesign (or anywhere with rcodesign), "
                  "then notarize it before shipping.");
    }
}

TEST(ReminderText, OnlyTheMacosPackageLinesAreListed) {
    // A line counts by how it begins, so "xmacos: no" is left out although it contains the word.
    // Several matching lines are kept in their order.
    EXPECT_EQ(macos_lines({"windows: /out/g-windows", "macos: /out/G.app", "linux: /l",
                           "macos: /out/second.app", "xmacos: no"}),
              (std::vector<std::string>{"macos: /out/G.app", "macos: /out/second.app"}));
}

}  // namespace
}  // namespace velto::core::launcher
