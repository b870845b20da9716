// The login dialog drawn by the engine: its picture at the two screen sizes games use, typing,
// focus, the cursor's blink, the password's stars, the buttons, and that the credentials reach
// the caller and nothing else.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialog_fixture.hpp"

namespace velto::gfx::test {
namespace {

class LoginDialogTest : public DialogTest {};

TEST_F(LoginDialogTest, At640x480TheFieldsLabelsAndButtonsAreWhereTheLayoutSays) {
    open(640, 480);
    on_pass = [&](int pass) {
        if (pass == 1) {
            EXPECT_EQ(shown_pixel(10, 10), kBlack);
            EXPECT_EQ(shown_pixel(88, 119), kPanelOutline);
            EXPECT_EQ(shown_pixel(551, 359), kPanelOutline);
            EXPECT_EQ(shown_pixel(94, 125), kPanel);
            // The user-name field has the focus. The fields start clear of the labels, which
            // are 148 pixels wide as the font draws them at 16.8, with a gap of 4.
            EXPECT_EQ(shown_pixel(290, 190), kFocused);
            EXPECT_EQ(shown_pixel(529, 222), kFocused);
            EXPECT_EQ(shown_pixel(290, 237), kUnfocused);
            EXPECT_EQ(shown_pixel(525, 200), kField);
            EXPECT_EQ(shown_pixel(289, 200), kPanel);
            // Labels at x = 112, y = 198 and 245, in their grey, whole: nothing covers them.
            EXPECT_GT(count(kLabel, 112, 198, 148, 25), 50);
            EXPECT_GT(count(kLabel, 112, 245, 148, 25), 50);
            EXPECT_GT(count(kLabel, 112 + 128, 198, 20, 25), 4) << "the label's last cell";
            // The title is centred on the panel: "Login" at 21.6 is 105 pixels wide.
            EXPECT_GT(count(kWhite, 268, 143, 105, 32), 50);
            EXPECT_EQ(shown_pixel(216, 299), kButton);
            EXPECT_EQ(shown_pixel(330, 299), kButton);
            move(216, 299);
        }
        if (pass == 2) {
            EXPECT_EQ(shown_pixel(216, 299), kAccept);
            EXPECT_EQ(shown_pixel(330, 299), kButton);
            move(330, 299);
        }
        if (pass == 3) {
            EXPECT_EQ(shown_pixel(216, 299), kButton);
            EXPECT_EQ(shown_pixel(330, 299), kDecline);
            click(300, 250);  // the password field takes the focus
        }
        if (pass == 4) {
            EXPECT_EQ(shown_pixel(290, 190), kUnfocused);
            EXPECT_EQ(shown_pixel(290, 237), kFocused);
            click(330, 299);
        }
    };
    EXPECT_FALSE(engine->show_login_dialog());
    EXPECT_EQ(passes, 4);
    expect_nothing_left();
}

TEST_F(LoginDialogTest, At320x200EverythingIsAtHalfScale) {
    open(320, 200);
    on_pass = [&](int) {
        EXPECT_EQ(shown_pixel(58, 49), kPanelOutline);
        EXPECT_EQ(shown_pixel(57, 49), kBlack);
        EXPECT_EQ(shown_pixel(152, 79), kFocused);
        EXPECT_EQ(shown_pixel(251, 92), kFocused);
        EXPECT_EQ(shown_pixel(152, 99), kUnfocused);
        EXPECT_EQ(shown_pixel(117, 126), kButton);  // "Login" at (116, 125), 40 x 16
        EXPECT_EQ(shown_pixel(164, 126), kButton);  // "Cancel" at (163, 125)
        EXPECT_EQ(shown_pixel(158, 126), kPanel);   // between them
        EXPECT_GT(count(kLabel, 68, 82, 72, 12), 20);
        key("Escape");
    };
    EXPECT_FALSE(engine->show_login_dialog());
    EXPECT_EQ(passes, 1);
}

TEST_F(LoginDialogTest, EnterNeedsAUserNameAndThenGivesBothTexts) {
    open(640, 480);
    on_pass = [&](int pass) {
        if (pass == 1) key("Enter");  // nothing yet
        if (pass == 2) {
            type("ali");
            type("ce");
            key("Return");
        }
    };
    const std::optional<LoginCredentials> login = engine->show_login_dialog();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->username, "alice");
    EXPECT_EQ(login->password, "");
    EXPECT_EQ(passes, 2);
    // Text input is on for the whole dialog.
    const std::vector<std::string>& calls = renderer->calls();
    const auto on = std::find(calls.begin(), calls.end(), "enable_text_input()");
    const auto last_present = std::find(calls.rbegin(), calls.rend(), "present()");
    const auto off = std::find(calls.begin(), calls.end(), "disable_text_input()");
    ASSERT_NE(on, calls.end());
    ASSERT_NE(off, calls.end());
    ASSERT_NE(last_present, calls.rend());
    EXPECT_LT(on - calls.begin(), calls.rend() - last_present);
    EXPECT_GE(off - calls.begin(), calls.rend() - last_present);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "enable_text_input()"), 1);
    expect_nothing_left();
}

TEST_F(LoginDialogTest, FocusBackspaceAndTheLoginButton) {
    open(640, 480);
    on_pass = [&](int pass) {
        if (pass != 1) return;
        type("bé");
        key("Backspace");  // the whole "é"
        type("ob");
        key("Tab");
        type("s3cr€t");
        key("Backspace");
        key("Backspace");  // the euro sign's three bytes at once
        key("Tab");
        type("!");
        click(300, 250);
        type("x");
        click(220, 300);
    };
    const std::optional<LoginCredentials> login = engine->show_login_dialog();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->username, "bob!");
    EXPECT_EQ(login->password, "s3crx");
}

TEST_F(LoginDialogTest, CancelEscapeAndClosingGiveNothing) {
    const std::vector<std::pair<std::string, WindowInputEvent>> cases{
        {"Escape", input::KeyDown{"Escape"}},
        {"Cancel", input::MouseDown{0, 330, 300}},
        {"close", input::CloseRequested{}},
    };
    for (const auto& [name, event] : cases) {
        SCOPED_TRACE(name);
        open(640, 480);
        passes = 0;
        on_pass = [&](int pass) {
            if (pass != 1) return;
            type("alice");
            key("Tab");
            type("secret");
            push(event);
        };
        EXPECT_FALSE(engine->show_login_dialog());
        EXPECT_EQ(passes, 1);
    }
}

// The password shows one star per character, whatever its number of bytes, then the cursor.
TEST_F(LoginDialogTest, ThePasswordShowsOneStarPerCharacter) {
    open(640, 480);
    // Glyphs of the body text are about 17 pixels wide; the field's text starts 4 pixels in:
    // "***_" ends near 294 + 64, where "*******_" (one star per byte) would reach 294 + 128.
    std::int32_t stars_end = -1;
    std::int32_t plain_end = -1;
    on_pass = [&](int pass) {
        if (pass == 1) {
            key("Tab");
            type("é😀a");  // 2 + 4 + 1 bytes
        }
        if (pass == 2) {
            stars_end = rightmost(kWhite, 290, 237, 240, 33);
            EXPECT_EQ(count(kWhite, 294 + 80, 237, 150, 33), 0);
            key("Tab");
            type("é😀a");
        }
        if (pass == 3) {
            plain_end = rightmost(kWhite, 290, 190, 240, 33);
            key("Enter");
        }
    };
    const std::optional<LoginCredentials> login = engine->show_login_dialog();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->password, "é😀a");
    EXPECT_GT(stars_end, 294 + 48);
    EXPECT_LT(stars_end, 294 + 72);
    EXPECT_GT(plain_end, 290);
}

// The cursor "_" blinks every 500 ms of the dialog's clock.
TEST_F(LoginDialogTest, TheCursorBlinks) {
    open(640, 480);
    std::vector<int> cursor_pixels;
    on_pass = [&](int pass) {
        cursor_pixels.push_back(count(kWhite, 291, 191, 238, 31));  // the empty user-name field
        if (pass == 70) key("Escape");
    };
    EXPECT_FALSE(engine->show_login_dialog());
    ASSERT_EQ(cursor_pixels.size(), 70u);
    // Passes are 16 ms apart: the cursor shows for passes 1 to 32 (0 to 496 ms), flips at the
    // first pass at least 500 ms on (512 ms) and again 500 ms after that (1024 ms, pass 65).
    EXPECT_GT(cursor_pixels[0], 0);
    EXPECT_GT(cursor_pixels[31], 0);
    EXPECT_EQ(cursor_pixels[32], 0);
    EXPECT_EQ(cursor_pixels[63], 0);
    EXPECT_GT(cursor_pixels[64], 0);
}

TEST_F(LoginDialogTest, NothingOfTheCredentialsIsLoggedOrKeptInTheRendererCalls) {
    open(640, 480);
    ::testing::internal::CaptureStderr();
    on_pass = [&](int pass) {
        if (pass != 1) return;
        type("Zaphod");
        key("Tab");
        type("Beeblebrox");
        key("Enter");
    };
    const std::optional<LoginCredentials> login = engine->show_login_dialog();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->password, "Beeblebrox");
    for (const std::string_view secret : {"Zaphod", "Beeblebrox"}) {
        EXPECT_EQ(err.find(secret), std::string::npos) << err;
        for (const std::string& call : renderer->calls())
            EXPECT_EQ(call.find(secret), std::string::npos) << call;
    }
}

TEST(LoginDialogFallbackTest, WithoutAWindowASizeOrTheFontItGivesNothing) {
    const DefaultFont ega;
    const FontFace* font = ega.face;
    const DialogClock clock = no_pass_clock();
    SoftwareRenderer renderer;
    EXPECT_FALSE(run_login_dialog({renderer, font, nullptr, 640, 480, clock}));
    ASSERT_TRUE(renderer.create_window(640, 480, 1, 1, "t", false));
    EXPECT_FALSE(run_login_dialog({renderer, font, nullptr, 0, 480, clock}));
    EXPECT_FALSE(run_login_dialog({renderer, font, nullptr, 640, 0, clock}));
    EXPECT_FALSE(run_login_dialog({renderer, nullptr, nullptr, 640, 480, clock}));
    for (const std::string& call : renderer.calls())
        EXPECT_EQ(call.find("text_input"), std::string::npos) << call;
}

}  // namespace
}  // namespace velto::gfx::test
