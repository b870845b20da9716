// The exit confirmation drawn by the engine: its picture on the software renderer at the two
// screen sizes games use, the keys, clicks and pointer that answer it, and its fallbacks.
#include <gtest/gtest.h>

#include "dialog_fixture.hpp"

namespace velto::gfx::test {
namespace {

class ExitDialogTest : public DialogTest {};

TEST_F(ExitDialogTest, At640x480ThePanelPictureTitleAndButtonsAreWhereTheLayoutSays) {
    open(640, 480);
    Rgba yes_before{}, no_before{}, yes_hovered{}, no_hovered{};
    on_pass = [&](int pass) {
        if (pass == 1) {
            EXPECT_EQ(shown_pixel(10, 10), kBlack);
            EXPECT_EQ(shown_pixel(104, 144), kPanelOutline);
            EXPECT_EQ(shown_pixel(535, 335), kPanelOutline);
            EXPECT_EQ(shown_pixel(110, 150), kPanel);
            EXPECT_EQ(shown_pixel(103, 150), kBlack);
            // The picture's transparent corner shows the panel, its middle the drawing.
            EXPECT_EQ(shown_pixel(129, 169), kPanel);
            EXPECT_NE(shown_pixel(200, 240), kPanel);
            // The title "Ready to go?" is 228 pixels wide at (296, 168).
            EXPECT_GT(count(kWhite, 296, 168, 228, 28), 100);
            EXPECT_EQ(count(kWhite, 296 + 228, 168, 10, 28), 0);
            // "No" starts highlighted; the labels are centred in their buttons.
            yes_before = shown_pixel(300, 275);
            no_before = shown_pixel(414, 275);
            EXPECT_GT(count(kWhite, 299 + 30, 274 + 8, 36, 22), 20);
            move(320, 290);
        }
        if (pass == 2) {
            yes_hovered = shown_pixel(300, 275);
            no_hovered = shown_pixel(414, 275);
            move(10, 10);  // away from both: the highlight stays
        }
        if (pass == 3) {
            EXPECT_EQ(shown_pixel(300, 275), kAccept);
            click(300, 275);
        }
    };
    EXPECT_TRUE(engine->confirm_exit_dialog());
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(yes_before, kButton);
    EXPECT_EQ(no_before, kDecline);
    EXPECT_EQ(yes_hovered, kAccept);
    EXPECT_EQ(no_hovered, kButton);
    expect_nothing_left();
}

TEST_F(ExitDialogTest, At320x200EverythingIsAtHalfScale) {
    open(320, 200);
    on_pass = [&](int) {
        EXPECT_EQ(shown_pixel(70, 60), kPanelOutline);
        EXPECT_EQ(shown_pixel(249, 139), kPanelOutline);
        EXPECT_EQ(shown_pixel(69, 60), kBlack);
        EXPECT_EQ(shown_pixel(152, 115), kButton);   // "Yes" at (151, 114), 40 x 16
        EXPECT_EQ(shown_pixel(199, 115), kDecline);  // "No" at (198, 114)
        EXPECT_EQ(shown_pixel(191, 115), kPanel);    // the gap between them
        EXPECT_GT(count(kWhite, 150, 70, 90, 12), 40);
        key("N");
    };
    EXPECT_FALSE(engine->confirm_exit_dialog());
    EXPECT_EQ(passes, 1);
}

TEST_F(ExitDialogTest, KeysAndClicksThatAnswer) {
    struct Case {
        std::string name;
        std::vector<WindowInputEvent> input;
        bool exit;
    };
    const std::vector<Case> cases{
        {"Space answers the selected No", {input::KeyDown{"Space"}}, false},
        {"Tab then Space answers Yes", {input::KeyDown{"Tab"}, input::KeyDown{"Space"}}, true},
        {"Left and Right toggle",
         {input::KeyDown{"Left"}, input::KeyDown{"Right"}, input::KeyDown{"Enter"}},
         false},
        {"lower-case y does nothing", {input::KeyDown{"y"}, input::KeyDown{"Y"}}, true},
        {"Escape stays", {input::KeyDown{"Escape"}}, false},
        {"closing the window exits", {input::CloseRequested{}}, true},
        {"a right click on Yes does nothing",
         {input::MouseDown{2, 300, 280}, input::MouseDown{0, 420, 280}},
         false},
        {"a click beside the buttons does nothing",
         {input::MouseDown{0, 10, 10}, input::MouseDown{0, 300, 280}},
         true},
        {"the pointer over Yes selects it",
         {input::MouseMove{300, 280}, input::KeyDown{"KpEnter"}},
         true},
        {"the first decision counts", {input::KeyDown{"N"}, input::KeyDown{"Y"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(640, 480);
        passes = 0;
        // Drawn once before the input arrives, as a user sees the dialog before answering.
        on_pass = [&](int pass) {
            if (pass == 1)
                for (const WindowInputEvent& event : c.input) push(event);
        };
        EXPECT_EQ(engine->confirm_exit_dialog(), c.exit);
        EXPECT_EQ(passes, 1);
    }
}

// A renderer whose own yes/no question answers yes, to see when the dialog asks it.
class AnsweringRenderer final : public RecordingRenderer {
  public:
    bool confirm_dialog(std::string_view title, std::string_view message) override {
        asked.push_back(std::string(title) + " / " + std::string(message));
        return true;
    }
    std::vector<std::string> asked;
};

TEST(ExitDialogFallbackTest, WithoutAWindowASizeOrItsFontTheRendererIsAsked) {
    const DefaultFont ega;
    const FontFace* font = ega.face;
    const DialogClock clock = no_pass_clock();
    AnsweringRenderer renderer;
    // No window yet.
    EXPECT_TRUE(run_exit_dialog({renderer, font, sdl_decode_image, 640, 480, clock}));
    ASSERT_TRUE(renderer.create_window(640, 480, 1, 1, "t", false));
    EXPECT_TRUE(run_exit_dialog({renderer, font, sdl_decode_image, 0, 480, clock}));
    EXPECT_TRUE(run_exit_dialog({renderer, font, sdl_decode_image, 640, 0, clock}));
    // No font, or no decoder for the picture: what was made is released.
    (void)renderer.take_calls();
    EXPECT_TRUE(run_exit_dialog({renderer, nullptr, sdl_decode_image, 640, 480, clock}));
    EXPECT_TRUE(run_exit_dialog({renderer, font, nullptr, 640, 480, clock}));
    ASSERT_EQ(renderer.asked.size(), 5u);
    EXPECT_EQ(renderer.asked.front(), "Ready to go? / Are you sure you want to exit?");
    for (const std::string& call : renderer.calls())
        EXPECT_NE(call.rfind("clear_rt", 0), 0u) << call;

    // The GPU renderer's own answer is no, so the game goes on.
    SoftwareRenderer plain;
    EXPECT_FALSE(run_exit_dialog({plain, font, sdl_decode_image, 0, 0, clock}));
}

TEST_F(ExitDialogTest, TheEngineWithoutFontsFallsBack) {
    auto owned = std::make_unique<SoftwareRenderer>();
    GfxEngine bare(std::move(owned), sdl_decode_image);
    ASSERT_TRUE(bare.handle_command(window_command(640, 480, 1, 1)).reply);
    EXPECT_FALSE(bare.confirm_exit_dialog());
    EXPECT_FALSE(bare.show_login_dialog());
}

}  // namespace
}  // namespace velto::gfx::test
