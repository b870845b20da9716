// VirtualGamepad: the on-screen pad of nine round buttons (a d-pad, the face buttons Y, X, A, B
// and START) worked with the mouse or by touch. Pressing a button that GAMEPAD MAP mapped
// queues that key's press, releasing it the release, so that a game reads the pad as keys. The
// d-pad is four buttons, a virtual joystick or a drag anywhere on the screen. While shown, the
// pad draws its base image on the CPU each frame and lists the buttons drawn with images, for
// frame composition to put on the overlay layer. Owned by GfxEngine; main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx/engine/gamepad_keys.hpp"

namespace velto::gfx {

// One button of the pad. x and y are fractions of the layout size, the radius a fraction of
// the smaller side; colours are 0xRRGGBB.
struct PadButton {
    std::string_view name;
    std::string_view label;
    float x;
    float y;
    float radius;
    std::uint32_t fill;
    std::uint32_t ring;
    std::uint32_t label_color;
};

// In hit-test and drawing order; the first four are the d-pad, whose names are also the
// directions the joystick and the drag press.
inline constexpr std::array<PadButton, 9> kPadButtons{{
    {"UP", "\u25B2", 0.18f, 0.57f, 0.07f, 0x333333, 0x666666, 0xFFFFFF},
    {"DOWN", "\u25BC", 0.18f, 0.91f, 0.07f, 0x333333, 0x666666, 0xFFFFFF},
    {"LEFT", "\u25C4", 0.10f, 0.74f, 0.07f, 0x333333, 0x666666, 0xFFFFFF},
    {"RIGHT", "\u25BA", 0.26f, 0.74f, 0.07f, 0x333333, 0x666666, 0xFFFFFF},
    {"Y", "Y", 0.82f, 0.57f, 0.065f, 0x4444AA, 0x6666CC, 0xFFFFFF},
    {"X", "X", 0.74f, 0.74f, 0.065f, 0x44AA44, 0x66CC66, 0xFFFFFF},
    {"A", "A", 0.90f, 0.74f, 0.065f, 0xAA4444, 0xCC6666, 0xFFFFFF},
    {"B", "B", 0.82f, 0.91f, 0.065f, 0xAAAA44, 0xCCCC66, 0xFFFFFF},
    {"START", "START", 0.50f, 0.74f, 0.045f, 0x555555, 0x888888, 0xFFFFFF},
}};
inline constexpr std::size_t kDpadButtonCount = 4;

enum class DpadMode : std::uint8_t { buttons = 0, joystick = 1, drag = 2 };

// "joystick" and "drag" exactly; any other text is the four buttons.
[[nodiscard]] DpadMode dpad_mode_from_text(std::string_view text);

// A pointer: the window's touch id, or -1 for the mouse.
using PointerId = std::int64_t;
inline constexpr PointerId kMousePointer = -1;

// The pad's base image: RGBA, rows top to bottom, not premultiplied.
struct PadImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// A button drawn with an image: its centre in screen pixels and the side of its square.
struct PadImageButton {
    std::string image;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t size = 0;
    bool pressed = false;
    bool operator==(const PadImageButton&) const = default;
};

class VirtualGamepad {
  public:
    // --- Commands ---
    // Shows the pad laid out at this size (also when already shown).
    void show(std::uint32_t layout_width, std::uint32_t layout_height);
    // Releases everything held.
    void hide();
    void map_button(std::string button, std::string key) {
        mappings_.insert_or_assign(std::move(button), std::move(key));
    }
    // Held buttons stay held; their releases then queue nothing.
    void reset_mappings() { mappings_.clear(); }
    void set_dpad_mode(DpadMode mode);
    void set_button_image(std::string button, std::string image) {
        images_.insert_or_assign(std::move(button), std::move(image));
    }
    void set_alpha(float alpha);
    void set_button_enabled(std::string_view button, bool enabled);
    void set_button_position(std::string button, float x, float y);

    // --- Pointer input, in logical screen pixels; ignored while hidden ---
    void pointer_down(PointerId id, float x, float y);
    void pointer_move(PointerId id, float x, float y);
    void pointer_up(PointerId id);

    // --- Polling and drawing ---
    // The key changes since the last call, oldest first.
    [[nodiscard]] std::vector<PadKeyEvent> take_key_events();
    // None while hidden.
    [[nodiscard]] std::optional<PadImage> render() const;
    // Empty while hidden.
    [[nodiscard]] std::vector<PadImageButton> image_buttons() const;

    [[nodiscard]] bool visible() const { return visible_; }
    [[nodiscard]] DpadMode dpad_mode() const { return dpad_mode_; }
    [[nodiscard]] bool is_pressed(std::string_view button) const {
        return pressed_.contains(button);
    }
    [[nodiscard]] std::uint32_t layout_width() const { return layout_width_; }
    [[nodiscard]] std::uint32_t layout_height() const { return layout_height_; }

  private:
    // Directions as bits, in the order UP, DOWN, LEFT, RIGHT.
    using Directions = std::uint8_t;

    void press_button(std::string_view name);
    void release_button(std::string_view name);
    [[nodiscard]] float smaller_side() const;
    [[nodiscard]] std::array<float, 2> button_position(const PadButton& button) const;
    [[nodiscard]] bool drawn(const PadButton& button) const;
    [[nodiscard]] const PadButton* hit_test(float x, float y) const;
    void update_directions(Directions& held, float dx, float dy, float dead_zone);
    void update_joystick(float x, float y);
    void release_joystick();
    void release_drag();
    void release_directions(Directions& held);

    std::optional<PointerId> joystick_pointer_;
    std::optional<PointerId> drag_pointer_;
    std::vector<PadKeyEvent> key_events_;
    ButtonMappings mappings_;
    std::set<std::string, std::less<>> pressed_;
    std::map<PointerId, std::string_view> pointers_;  // names of kPadButtons
    Directions joystick_dirs_ = 0;
    Directions drag_dirs_ = 0;
    std::map<std::string, std::string, std::less<>> images_;
    std::set<std::string, std::less<>> disabled_;
    std::map<std::string, std::array<float, 2>, std::less<>> positions_;
    std::uint32_t layout_width_ = 800;
    std::uint32_t layout_height_ = 600;
    std::array<float, 2> knob_{0.0f, 0.0f};
    std::array<float, 2> drag_origin_{0.0f, 0.0f};
    float alpha_ = 1.0f;
    bool visible_ = false;
    DpadMode dpad_mode_ = DpadMode::buttons;
};

}  // namespace velto::gfx
