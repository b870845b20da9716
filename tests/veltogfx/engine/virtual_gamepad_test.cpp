// The on-screen gamepad: hit areas, slides, the joystick and the drag, mode switches, disabled
// and image buttons, its key events, and the base image it draws.
#include <gtest/gtest.h>

#include <cmath>

#include "veltogfx/engine/virtual_gamepad.hpp"

namespace velto::gfx {
namespace {

// The 800 x 600 layout: m = 600.
constexpr float kAX = 720, kAY = 444, kARadius = 0.065f * 600;
constexpr float kBX = 656, kBY = 546;
constexpr float kStartX = 400, kStartY = 444;
constexpr float kJoyX = 144, kJoyY = 444;

PadKeyEvent down(std::string key) {
    return {std::move(key), true};
}
PadKeyEvent up(std::string key) {
    return {std::move(key), false};
}

struct Rgba8 {
    std::uint32_t rgb;
    std::uint8_t alpha;
    bool operator==(const Rgba8&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba8& pixel) {
    return out << std::hex << pixel.rgb << std::dec << " @" << int(pixel.alpha);
}

Rgba8 pixel_at(const PadImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
    return {std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2], p[3]};
}

class VirtualGamepadTest : public ::testing::Test {
  protected:
    VirtualGamepadTest() {
        pad.show(800, 600);
        for (const PadButton& button : kPadButtons)
            pad.map_button(std::string(button.name), "K_" + std::string(button.name));
    }
    // Where a pointer touched, as the names of the buttons it pressed.
    std::vector<PadKeyEvent> keys() { return pad.take_key_events(); }

    VirtualGamepad pad;
};

TEST_F(VirtualGamepadTest, MappedButtonsQueueKeysAndUnmappedOnesOnlyPress) {
    pad.pointer_down(1, kAX, kAY);
    pad.pointer_up(1);
    EXPECT_EQ(keys(), (std::vector{down("K_A"), up("K_A")}));

    pad.reset_mappings();
    pad.pointer_down(1, kAX, kAY);
    EXPECT_TRUE(pad.is_pressed("A"));
    EXPECT_TRUE(keys().empty());
}

TEST_F(VirtualGamepadTest, HitAreaIsOnePointThreeRadiiInTableOrder) {
    struct Case {
        const char* name;
        float x, y;
        std::optional<std::string> key;
    };
    const std::vector<Case> cases = {
        {"inside 1.3 radii", kAX + kARadius * 1.29f, kAY, "K_A"},
        {"just beyond", kAX + kARadius * 1.31f, kAY, std::nullopt},
        {"start's centre", kStartX, kStartY, "K_START"},
        {"d-pad up", 144, 342, "K_UP"},
        {"empty middle", 400, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        pad.pointer_down(7, c.x, c.y);
        pad.pointer_up(7);
        const std::vector<PadKeyEvent> got = keys();
        if (c.key) {
            EXPECT_EQ(got, (std::vector{down(*c.key), up(*c.key)})) << c.name;
        } else {
            EXPECT_TRUE(got.empty()) << c.name;
        }
    }
    // X moved onto A: where their areas overlap, X comes first in the table.
    pad.set_button_position("X", 0.9f, 0.74f);
    pad.pointer_down(7, kAX, kAY);
    EXPECT_EQ(keys(), std::vector{down("K_X")});
}

TEST_F(VirtualGamepadTest, SlidingMovesBetweenButtonsOnlyFromAButton) {
    pad.pointer_down(1, kAX, kAY);
    pad.pointer_move(1, kAX + 2, kAY);  // still on A
    pad.pointer_move(1, kBX, kBY);
    pad.pointer_move(1, 400, 100);  // off every button
    pad.pointer_move(1, kAX, kAY);  // a pointer holding nothing picks nothing up
    EXPECT_EQ(keys(), (std::vector{down("K_A"), up("K_A"), down("K_B"), up("K_B")}));

    pad.pointer_down(2, 400, 100);
    pad.pointer_move(2, kBX, kBY);
    EXPECT_TRUE(keys().empty());
}

TEST_F(VirtualGamepadTest, JoystickTakesTouchesNearItsCentreAndPressesDiagonals) {
    pad.set_dpad_mode(DpadMode::joystick);
    // The d-pad buttons are gone: UP's centre is inside the joystick's reach (86.4) anyway,
    // but just outside it nothing is hit.
    pad.pointer_down(1, kJoyX, kJoyY - 87);
    EXPECT_TRUE(keys().empty());
    pad.pointer_down(2, kJoyX + 60, kJoyY - 60);  // 84.9 from the centre: taken
    EXPECT_EQ(keys(), (std::vector{down("K_UP"), down("K_RIGHT")}));
    pad.pointer_move(2, kJoyX + 60, kJoyY);
    EXPECT_EQ(keys(), std::vector{up("K_UP")});
    // A second touch cannot take the held joystick, but still hits face buttons.
    pad.pointer_down(3, kJoyX, kJoyY);
    pad.pointer_down(4, kAX, kAY);
    EXPECT_EQ(keys(), std::vector{down("K_A")});
    pad.pointer_up(2);
    EXPECT_EQ(keys(), std::vector{up("K_RIGHT")});
}

TEST_F(VirtualGamepadTest, DragStartsOffButtonsAndFollowsItsOrigin) {
    pad.set_dpad_mode(DpadMode::drag);
    pad.pointer_down(1, 300, 200);
    pad.pointer_move(1, 300 + 14, 200);  // 0.024 x 600 = 14.4: not yet
    EXPECT_TRUE(keys().empty());
    pad.pointer_move(1, 300 + 15, 200);
    EXPECT_EQ(keys(), std::vector{down("K_RIGHT")});
    // A second drag touch does nothing while the first holds the drag.
    pad.pointer_down(2, 500, 100);
    pad.pointer_move(2, 500, 300);
    EXPECT_TRUE(keys().empty());
    pad.pointer_up(1);
    EXPECT_EQ(keys(), std::vector{up("K_RIGHT")});
}

TEST(DpadModeText, OnlyExactLowerCaseWordsSelectAMode) {
    const std::vector<std::pair<std::string, DpadMode>> cases = {
        {"joystick", DpadMode::joystick}, {"drag", DpadMode::drag},
        {"JOYSTICK", DpadMode::buttons},  {"Drag", DpadMode::buttons},
        {" drag", DpadMode::buttons},     {"", DpadMode::buttons},
    };
    for (const auto& [text, mode] : cases) EXPECT_EQ(dpad_mode_from_text(text), mode) << text;
}

TEST_F(VirtualGamepadTest, ModeSwitchReleasesDpadJoystickAndDrag) {
    pad.pointer_down(1, 144, 342);  // UP
    pad.pointer_down(2, kAX, kAY);
    (void)keys();
    pad.set_dpad_mode(DpadMode::joystick);
    EXPECT_EQ(keys(), std::vector{up("K_UP")});
    EXPECT_TRUE(pad.is_pressed("A"));

    pad.pointer_down(3, kJoyX - 60, kJoyY);
    (void)keys();
    pad.set_dpad_mode(DpadMode::drag);
    EXPECT_EQ(keys(), std::vector{up("K_LEFT")});

    pad.pointer_down(4, 300, 200);
    pad.pointer_move(4, 300, 100);
    (void)keys();
    pad.set_dpad_mode(DpadMode::drag);  // the same mode changes nothing
    EXPECT_TRUE(keys().empty());
    pad.set_dpad_mode(DpadMode::buttons);
    EXPECT_EQ(keys(), std::vector{up("K_UP")});
}

TEST_F(VirtualGamepadTest, DisabledButtonsReleaseAndAreNeitherHitNorDrawn) {
    pad.pointer_down(1, kAX, kAY);
    (void)keys();
    pad.set_button_enabled("A", false);
    EXPECT_EQ(keys(), std::vector{up("K_A")});
    pad.pointer_up(1);  // its pointer let go of it
    pad.pointer_down(2, kAX, kAY);
    EXPECT_TRUE(keys().empty());
    EXPECT_EQ(pixel_at(*pad.render(), 700, 444).alpha, 0);

    pad.set_button_enabled("A", true);
    EXPECT_FALSE(pad.is_pressed("A"));
    EXPECT_EQ(pixel_at(*pad.render(), 700, 444), (Rgba8{0xAA4444, 255}));
}

TEST_F(VirtualGamepadTest, ResetMappingsWhileHeldReleasesSilently) {
    pad.pointer_down(1, kAX, kAY);
    (void)keys();
    pad.reset_mappings();
    pad.pointer_up(1);
    EXPECT_TRUE(keys().empty());
    EXPECT_FALSE(pad.is_pressed("A"));
}

TEST_F(VirtualGamepadTest, HidingReleasesEverythingAndIgnoresPointers) {
    pad.set_dpad_mode(DpadMode::joystick);
    pad.pointer_down(1, kJoyX + 60, kJoyY);
    pad.pointer_down(2, kAX, kAY);
    (void)keys();
    pad.hide();
    const std::vector<PadKeyEvent> released = keys();
    EXPECT_EQ(released.size(), 2u);
    EXPECT_NE(std::find(released.begin(), released.end(), up("K_A")), released.end());
    EXPECT_NE(std::find(released.begin(), released.end(), up("K_RIGHT")), released.end());
    pad.pointer_down(3, kBX, kBY);
    EXPECT_TRUE(keys().empty());
    EXPECT_FALSE(pad.render());
    EXPECT_TRUE(pad.image_buttons().empty());
}

TEST_F(VirtualGamepadTest, ImageButtonsAreListedAndLeftOutOfTheBaseImage) {
    pad.set_button_image("A", "BTN_A");
    pad.set_button_image("UP", "BTN_UP");
    pad.set_button_image("NOPE", "BTN_NOPE");          // not a pad button: stored, never shown
    pad.pointer_down(1, kAX + kARadius * 1.25f, kAY);  // the hit area stays the table's
    EXPECT_EQ(pad.image_buttons(), (std::vector<PadImageButton>{{"BTN_UP", 144, 342, 84, false},
                                                                {"BTN_A", 720, 444, 78, true}}));
    EXPECT_EQ(pixel_at(*pad.render(), 700, 444).alpha, 0);
    pad.set_dpad_mode(DpadMode::drag);
    EXPECT_EQ(pad.image_buttons(), (std::vector<PadImageButton>{{"BTN_A", 720, 444, 78, true}}));
}

TEST_F(VirtualGamepadTest, ButtonColoursFollowPressAndAlpha) {
    // A point of START's disc away from its ring and glyph.
    const auto start_fill = [&] { return pixel_at(*pad.render(), 415, 444); };
    EXPECT_EQ(start_fill(), (Rgba8{0x555555, 255}));
    pad.pointer_down(1, kStartX, kStartY);
    EXPECT_EQ(start_fill(), (Rgba8{0xA1A1A1, 255}));
    pad.set_alpha(0.0f);
    const Rgba8 faint = start_fill();
    EXPECT_EQ(faint.alpha, 51);
    EXPECT_NEAR(double(faint.rgb & 0xFF), 0xA1, 1.0);
    pad.pointer_up(1);
    EXPECT_EQ(start_fill().alpha, 0);
    pad.set_alpha(7.0f);  // clamped to 1
    EXPECT_EQ(start_fill(), (Rgba8{0x555555, 255}));
}

TEST_F(VirtualGamepadTest, LabelsAreFiveBySevenGlyphsOnTheDisc) {
    const PadImage image = *pad.render();
    // A's glyph: cells of 3.43 pixels, 17 x 24, from (712, 432); its top row is .###.
    EXPECT_EQ(pixel_at(image, 713, 433), (Rgba8{0xAA4444, 255}));
    EXPECT_EQ(pixel_at(image, 716, 433), (Rgba8{0xFFFFFF, 255}));
    // The ring: 3 pixels wide at the disc's edge (radius 39), in the ring colour.
    EXPECT_EQ(pixel_at(image, 720 + 38, 444), (Rgba8{0xCC6666, 255}));
    EXPECT_EQ(pixel_at(image, 720 + 40, 444).alpha, 0);
}

TEST_F(VirtualGamepadTest, JoystickKnobFollowsThePointerInsideItsBase) {
    pad.set_dpad_mode(DpadMode::joystick);
    const PadImage idle = *pad.render();
    // Knob (radius 30) at the centre, over a base of radius 72 at 0.7 of the opacity.
    EXPECT_EQ(pixel_at(idle, 144 + 20, 444), (Rgba8{0x555555, 255}));
    EXPECT_EQ(pixel_at(idle, 144 + 50, 444).alpha, 178);
    EXPECT_EQ(pixel_at(idle, 144 + 73, 444).alpha, 0);
    // Pulled far right, the knob stops at 72 - 30 = 42 from the centre and shows its arrow.
    pad.pointer_down(1, kJoyX + 80, kJoyY);
    pad.pointer_move(1, kJoyX + 300, kJoyY);
    const PadImage pulled = *pad.render();
    EXPECT_EQ(pixel_at(pulled, 144 + 42 + 20, 444).rgb, 0x555555u);
    EXPECT_EQ(pixel_at(pulled, 144 + 42 - 20, 444).rgb, 0x555555u);
    // The arrow "►": its third row, all set, runs through the knob's centre column.
    EXPECT_EQ(pixel_at(pulled, 144 + 42, 439), (Rgba8{0xFFFFFF, 255}));
    EXPECT_EQ(pixel_at(pulled, 144 + 42, 453), (Rgba8{0x555555, 255}));
}

}  // namespace
}  // namespace velto::gfx
