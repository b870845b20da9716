// The dialogs' geometry at the sizes the player uses (and where the panel limits and the scale's
// clamps take over), and what keys, clicks and the pointer mean.
#include "veltogfx/engine/text_renderer/dialog_layout.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace velto::gfx {
namespace {

TEST(DialogLayoutTest, ScaleIsClampedAndTruncatesScaledAmounts) {
    EXPECT_FLOAT_EQ(dialog_scale(640, 480), 1.2f);
    EXPECT_FLOAT_EQ(dialog_scale(320, 200), 0.5f);
    EXPECT_FLOAT_EQ(dialog_scale(100, 100), 0.5f);
    EXPECT_FLOAT_EQ(dialog_scale(3840, 2160), 1.5f);
    EXPECT_EQ(scaled(32, 1.2f), 38);
    EXPECT_EQ(scaled(1e30f, 1.5f), 2147483647);
    EXPECT_EQ(scaled(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0);
}

TEST(DialogLayoutTest, ExitConfirmation) {
    struct Case {
        std::uint32_t width, height, title;
        DialogRect panel, picture;
        DialogPoint title_at;
        DialogRect yes, no;
    };
    const Case cases[] = {
        {640,
         480,
         228,
         {104, 144, 432, 192},
         {128, 168, 144, 144},
         {296, 168},
         {299, 274, 96, 38},
         {413, 274, 96, 38}},
        // Scale 0.5; the 96-pixel title is wider than its 90-pixel column, so it starts there.
        {320,
         200,
         96,
         {70, 60, 180, 80},
         {80, 70, 60, 60},
         {150, 70},
         {151, 114, 40, 16},
         {198, 114, 40, 16}},
        // A narrow screen: the panel is held to 0.8 of the width and the column shrinks with it.
        {300,
         480,
         100,
         {30, 187, 240, 106},
         {45, 202, 76, 76},
         {145, 202},
         {136, 254, 60, 24},
         {207, 254, 60, 24}},
        // The scale stops at 1.5.
        {1920,
         1080,
         300,
         {690, 420, 540, 240},
         {720, 450, 180, 180},
         {930, 450},
         {934, 582, 120, 48},
         {1076, 582, 120, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ExitDialogLayout layout = exit_dialog_layout(c.width, c.height, c.title);
        EXPECT_EQ(layout.panel, c.panel);
        EXPECT_EQ(layout.picture, c.picture);
        EXPECT_EQ(layout.title, c.title_at);
        EXPECT_EQ(layout.yes, c.yes);
        EXPECT_EQ(layout.no, c.no);
    }
}

TEST(DialogLayoutTest, Login) {
    struct Case {
        std::uint32_t width, height;
        DialogRect panel, username, password;
        std::int32_t label_x, username_label_y, password_label_y, inset;
        DialogRect login, cancel;
    };
    const Case cases[] = {
        {640,
         480,
         {116, 119, 408, 241},
         {260, 190, 240, 33},
         {260, 237, 240, 33},
         140,
         198,
         245,
         4,
         {215, 298, 96, 38},
         {329, 298, 96, 38}},
        {320,
         200,
         {75, 49, 170, 102},
         {135, 79, 100, 14},
         {135, 99, 100, 14},
         85,
         82,
         102,
         2,
         {116, 125, 40, 16},
         {163, 125, 40, 16}},
        // Below 200 pixels the panel is held to 0.7 of the height; the rows keep their places.
        {320,
         100,
         {75, 15, 170, 70},
         {135, 45, 100, 14},
         {135, 65, 100, 14},
         85,
         48,
         68,
         2,
         {116, 91, 40, 16},
         {163, 91, 40, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const LoginDialogLayout layout = login_dialog_layout(c.width, c.height);
        EXPECT_EQ(layout.panel, c.panel);
        EXPECT_EQ(layout.username_field, c.username);
        EXPECT_EQ(layout.password_field, c.password);
        EXPECT_EQ(layout.label_x, c.label_x);
        EXPECT_EQ(layout.username_label_y, c.username_label_y);
        EXPECT_EQ(layout.password_label_y, c.password_label_y);
        EXPECT_EQ(layout.field_inset, c.inset);
        EXPECT_EQ(layout.login, c.login);
        EXPECT_EQ(layout.cancel, c.cancel);
        EXPECT_EQ(layout.title_centre_x, c.panel.x + c.panel.width / 2);
    }
}

// The labels as the default font draws them ("Username:" is 148 pixels wide at the body size
// at 640 x 480) decide where the fields start: right of the label with a gap, and the
// fields narrow rather than leave the panel when the screen is small.
TEST(DialogLayoutTest, LoginFieldsStartClearOfTheirMeasuredLabels) {
    struct Case {
        std::uint32_t width, height;
        std::int32_t label;
    };
    for (const Case& c :
         {Case{640, 480, 148}, Case{320, 200, 72}, Case{200, 150, 72}, Case{1280, 960, 189}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const LoginDialogLayout layout = login_dialog_layout(c.width, c.height, c.label);
        for (const DialogRect& field : {layout.username_field, layout.password_field}) {
            EXPECT_GT(field.x, layout.label_x + c.label) << "the field covers its label";
            EXPECT_LE(field.x + field.width, layout.panel.x + layout.panel.width);
            EXPECT_GT(field.width, 0);
        }
        EXPECT_LE(layout.panel.width, static_cast<std::int32_t>(0.85f * float(c.width)) + 1);
    }
    // A label narrower than the column changes nothing.
    EXPECT_EQ(login_dialog_layout(640, 480, 20).username_field,
              login_dialog_layout(640, 480).username_field);
}

TEST(DialogLayoutTest, ExitKeys) {
    struct Case {
        std::string_view key;
        std::uint32_t selection;
        ExitChoice choice;
    };
    const Case cases[] = {
        {"Y", 1, ExitChoice::yes},       {"y", 1, ExitChoice::none},
        {"N", 0, ExitChoice::no},        {"n", 0, ExitChoice::none},
        {"Escape", 0, ExitChoice::no},   {"Tab", 0, ExitChoice::toggle},
        {"Left", 1, ExitChoice::toggle}, {"Right", 0, ExitChoice::toggle},
        {"Space", 1, ExitChoice::no},    {"Space", 0, ExitChoice::yes},
        {"Enter", 0, ExitChoice::yes},   {"Return", 1, ExitChoice::no},
        {"KpEnter", 0, ExitChoice::yes}, {"A", 0, ExitChoice::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exit_dialog_key_action(c.key, c.selection), c.choice)
            << c.key << " with selection " << c.selection;
}

TEST(DialogLayoutTest, LoginKeys) {
    EXPECT_EQ(login_dialog_key_action("Tab"), LoginKey::toggle_focus);
    for (std::string_view enter : {"Enter", "Return", "KpEnter"})
        EXPECT_EQ(login_dialog_key_action(enter), LoginKey::submit) << enter;
    EXPECT_EQ(login_dialog_key_action("Escape"), LoginKey::cancel);
    EXPECT_EQ(login_dialog_key_action("Backspace"), LoginKey::backspace);
    EXPECT_EQ(login_dialog_key_action("a"), LoginKey::none);
}

// Buttons and fields are half-open rectangles: the first pixel past the edge is outside.
TEST(DialogLayoutTest, HitTestsAreHalfOpen) {
    const ExitDialogLayout exit = exit_dialog_layout(640, 480, 228);
    EXPECT_EQ(exit_dialog_click(exit, 299, 274), ExitChoice::yes);
    EXPECT_EQ(exit_dialog_click(exit, 394, 311), ExitChoice::yes);
    EXPECT_EQ(exit_dialog_click(exit, 395, 274), ExitChoice::none);  // the gap
    EXPECT_EQ(exit_dialog_click(exit, 413, 311), ExitChoice::no);
    EXPECT_EQ(exit_dialog_click(exit, 413, 312), ExitChoice::none);
    EXPECT_EQ(exit_dialog_hover(exit, 500, 280), ExitChoice::no);
    EXPECT_EQ(exit_dialog_hover(exit, 10, 10), ExitChoice::none);

    const LoginDialogLayout login = login_dialog_layout(640, 480);
    EXPECT_EQ(login_dialog_click(login, 260, 190), LoginTarget::username_field);
    EXPECT_EQ(login_dialog_click(login, 499, 222), LoginTarget::username_field);
    EXPECT_EQ(login_dialog_click(login, 500, 200), LoginTarget::none);
    EXPECT_EQ(login_dialog_click(login, 300, 237), LoginTarget::password_field);
    EXPECT_EQ(login_dialog_click(login, 215, 298), LoginTarget::login);
    EXPECT_EQ(login_dialog_click(login, 424, 335), LoginTarget::cancel);
    EXPECT_EQ(login_dialog_click(login, 425, 335), LoginTarget::none);
    // Hovering knows only the buttons.
    EXPECT_EQ(login_dialog_hover(login, 300, 200), LoginTarget::none);
    EXPECT_EQ(login_dialog_hover(login, 330, 300), LoginTarget::cancel);
}

}  // namespace
}  // namespace velto::gfx
