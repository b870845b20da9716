// The virtual gamepad's base image, drawn on the CPU: discs, rings and 5 x 7 glyphs blended
// over transparent black; and the list of buttons drawn with images instead.
#include <algorithm>
#include <cmath>

#include "veltogfx/engine/truncation.hpp"
#include "veltogfx/engine/virtual_gamepad.hpp"

namespace velto::gfx {
namespace {

// One shape on a 5 x 7 grid, top row first: the row 0x0E has bits 3, 2 and 1 set, which fills the
// three middle columns.
struct Glyph {
    std::string_view label;
    std::array<std::uint8_t, 7> rows;  // bit 4 is the leftmost column
};

// "START" is drawn as the letter S.
constexpr std::array<Glyph, 9> kGlyphs{{
    {"A", {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x00}},
    {"B", {0x1E, 0x11, 0x1E, 0x11, 0x11, 0x1E, 0x00}},
    {"X", {0x11, 0x0A, 0x04, 0x0A, 0x11, 0x00, 0x00}},
    {"Y", {0x11, 0x0A, 0x04, 0x04, 0x04, 0x00, 0x00}},
    {"START", {0x0E, 0x10, 0x0C, 0x02, 0x1C, 0x00, 0x00}},
    {"\u25B2", {0x04, 0x0E, 0x1F, 0x0E, 0x0E, 0x04, 0x00}},
    {"\u25BC", {0x00, 0x04, 0x0E, 0x0E, 0x1F, 0x0E, 0x04}},
    {"\u25C4", {0x04, 0x0C, 0x1F, 0x1F, 0x0C, 0x04, 0x00}},
    {"\u25BA", {0x04, 0x06, 0x1F, 0x1F, 0x06, 0x04, 0x00}},
}};

constexpr std::uint32_t kJoystickBase = 0x333333, kJoystickBaseRing = 0x666666;
constexpr std::uint32_t kKnob = 0x555555, kKnobRing = 0x888888;

// Cuts the fraction rather than rounding it: 0.5 gives 127.5, so 127. The clamp comes first, so
// the narrowing to a byte cannot wrap.
std::uint8_t opacity(float fraction) {
    return std::uint8_t(truncate_i32(std::clamp(fraction * 255.0f, 0.0f, 255.0f)));
}

// Pressed buttons are drawn lighter.
std::uint32_t lighter(std::uint32_t color) {
    std::uint32_t out = 0;
    // Each channel rises by 76.5 and stops at 255, so no carry spills into its neighbour: 0x33
    // (51) becomes 127, and 0xCC (204) becomes 255.
    for (int shift = 0; shift <= 16; shift += 8) {
        const float channel = std::min(float((color >> shift) & 0xFF) + 76.5f, 255.0f);
        out |= std::uint32_t(channel) << shift;
    }
    return out;
}

// Every shape reaches the pixels through blend(), which does the clipping, so callers may pass
// centres near or beyond the edges. It keeps a reference, so the image must outlive it.
class Painter {
  public:
    Painter(PadImage& image) : image_(image) {}

    // Source-over blending on straight alpha. The weighted colour is divided by the resulting
    // opacity because the image is not premultiplied: half-opaque red over an empty pixel stays
    // full red and only its alpha is halved. Without the division it would darken.
    void blend(std::int64_t x, std::int64_t y, std::uint32_t color, std::uint8_t alpha) {
        if (x < 0 || y < 0 || x >= std::int64_t{image_.width} || y >= std::int64_t{image_.height})
            return;
        std::uint8_t* pixel = image_.pixels.data() + (std::size_t(y) * image_.width + x) * 4;
        const float s = float(alpha) / 255.0f;
        const float d = float(pixel[3]) / 255.0f;
        const float out = s + d * (1.0f - s);
        // A fully transparent colour on an empty pixel leaves an opacity of zero, which must not
        // reach the division below.
        if (!(out > 0.0f)) return;
        const std::array<float, 3> source{float((color >> 16) & 0xFF), float((color >> 8) & 0xFF),
                                          float(color & 0xFF)};
        for (int c = 0; c < 3; ++c) {
            const float mixed = (float(pixel[c]) * d * (1.0f - s) + source[c] * s) / out;
            pixel[c] = std::uint8_t(truncate_i32(std::clamp(mixed, 0.0f, 255.0f)));
        }
        pixel[3] = std::uint8_t(truncate_i32(std::clamp(out * 255.0f, 0.0f, 255.0f)));
    }

    // Fills one span per row, so each pixel is blended exactly once and a translucent disc stays
    // even.
    void disc(std::int32_t cx, std::int32_t cy, std::int32_t r, std::uint32_t color,
              std::uint8_t alpha) {
        for (std::int64_t dy = -std::int64_t{r}; dy <= r; ++dy) {
            const std::int64_t row = cy + dy;
            if (row < 0 || row >= std::int64_t{image_.height}) continue;
            // Half the chord at this row, from r² - dy²: with r = 5 and dy = 3 the root of 16
            // gives 4, so nine pixels are filled.
            const auto half = std::int64_t(std::sqrt(double((r - dy) * (r + dy))));
            for (std::int64_t x = cx - half; x <= cx + half; ++x) blend(x, row, color, alpha);
        }
    }

    // The band lies inside radius r: with r = 10 and a thickness of 2, squared distances from 64
    // to 100 are painted. Drawn after a disc of the same radius, it blends over the disc's rim
    // instead of widening it.
    void ring(std::int32_t cx, std::int32_t cy, std::int32_t r, std::int32_t thickness,
              std::uint32_t color, std::uint8_t alpha) {
        const std::int64_t outer = std::int64_t{r} * r;
        const std::int64_t inner = std::int64_t{r - thickness} * (r - thickness);
        for (std::int64_t dy = -std::int64_t{r}; dy <= r; ++dy) {
            for (std::int64_t dx = -std::int64_t{r}; dx <= r; ++dx) {
                const std::int64_t d2 = dx * dx + dy * dy;
                if (inner <= d2 && d2 <= outer) blend(cx + dx, cy + dy, color, alpha);
            }
        }
    }

    void glyph(std::int32_t cx, std::int32_t cy, std::string_view label, float m,
               std::uint32_t color, std::uint8_t alpha) {
        const auto found = std::find_if(kGlyphs.begin(), kGlyphs.end(),
                                        [&](const Glyph& g) { return g.label == label; });
        // The joystick relies on this: two labels joined for a diagonal match no entry and draw
        // nothing.
        if (found == kGlyphs.end()) return;
        // The seven rows together take 4% of the smaller side, with at least one pixel per cell.
        // For m = 600 a cell is about 3.43, so blocks are 3 pixels wide and the columns start at
        // 0, 3, 6, 10 and 13. Starts are never closer than a block, so no pixel is blended twice.
        const float cell = std::max(m * 0.04f / 7.0f, 1.0f);
        const std::int32_t block = truncate_i32(cell);
        const std::int32_t left = cx - truncate_i32(5.0f * cell) / 2;
        const std::int32_t top = cy - truncate_i32(7.0f * cell) / 2;
        for (int i = 0; i < 7; ++i) {
            for (int j = 0; j < 5; ++j) {
                if (!(found->rows[i] & (0x10 >> j))) continue;
                const std::int64_t x0 = left + truncate_i32(float(j) * cell);
                const std::int64_t y0 = top + truncate_i32(float(i) * cell);
                for (std::int64_t y = y0; y < y0 + block; ++y) {
                    for (std::int64_t x = x0; x < x0 + block; ++x) blend(x, y, color, alpha);
                }
            }
        }
    }

  private:
    PadImage& image_;
};

}  // namespace

// Paints in the order of kPadButtons, with the joystick last and so on top. The image starts fully
// transparent and has the layout's size, which may differ from that of the screen.
std::optional<PadImage> VirtualGamepad::render() const {
    if (!visible_) return std::nullopt;
    PadImage image{layout_width_, layout_height_,
                   std::vector<std::uint8_t>(std::size_t{layout_width_} * layout_height_ * 4, 0)};
    Painter paint(image);
    const float m = smaller_side();
    const std::uint8_t normal = opacity(alpha_);
    // A held button is more opaque by 0.2, up to fully opaque: 0.5 becomes 0.7 and 0.9 becomes 1.
    const std::uint8_t pressed = opacity(std::min(alpha_ + 0.2f, 1.0f));
    const std::int32_t thickness = truncate_i32(std::max(0.005f * m, 1.0f));

    for (const PadButton& button : kPadButtons) {
        // image_buttons() applies the same drawn() test and takes just the buttons skipped here
        // for their image, so a button appears in one of the two outputs, not in both.
        if (!drawn(button) || images_.contains(button.name)) continue;
        const auto [x, y] = button_position(button);
        const std::int32_t cx = truncate_i32(x);
        const std::int32_t cy = truncate_i32(y);
        const std::int32_t r = truncate_i32(button.radius * m);
        const bool down = pressed_.contains(button.name);
        const std::uint8_t alpha = down ? pressed : normal;
        paint.disc(cx, cy, r, down ? lighter(button.fill) : button.fill, alpha);
        paint.ring(cx, cy, r, thickness, button.ring, alpha);
        paint.glyph(cx, cy, button.label, m, button.label_color, alpha);
    }

    if (dpad_mode_ == DpadMode::joystick) {
        // The middle of the d-pad's default places in kPadButtons: UP and DOWN share x = 0.18,
        // LEFT and RIGHT share y = 0.74. positions_ is not consulted here.
        const float centre_x = 0.18f * float(layout_width_);
        const float centre_y = 0.74f * float(layout_height_);
        const std::int32_t cx = truncate_i32(centre_x);
        const std::int32_t cy = truncate_i32(centre_y);
        const std::int32_t base = truncate_i32(0.12f * m);
        const std::int32_t knob = truncate_i32(0.05f * m);
        // Held means that a direction is pressed, not merely that a pointer is down. The knob can
        // therefore follow a pointer while the colours still show the resting state.
        const bool held = joystick_dirs_ != 0;
        const std::uint8_t base_alpha =
            held ? opacity(std::min(alpha_ * 0.8f + 0.1f, 1.0f)) : opacity(alpha_ * 0.7f);
        const std::uint8_t knob_alpha = held ? pressed : normal;
        paint.disc(cx, cy, base, kJoystickBase, base_alpha);
        paint.ring(cx, cy, base, thickness, kJoystickBaseRing, base_alpha);
        std::int32_t kx = cx;
        std::int32_t ky = cy;
        if (joystick_pointer_) {
            float x = knob_[0];
            float y = knob_[1];
            // Keeps the knob's disc within the base: a base of 72 and a knob of 30 leave 42 pixels
            // of travel. A pointer 100 pixels to the right of the centre puts the knob 42 to the
            // right; the angle is kept and only the distance is cut.
            const float reach = float(base - knob);
            if (std::hypot(x - centre_x, y - centre_y) > reach) {
                const float angle = std::atan2(y - centre_y, x - centre_x);
                x = centre_x + reach * std::cos(angle);
                y = centre_y + reach * std::sin(angle);
            }
            kx = truncate_i32(x);
            ky = truncate_i32(y);
        }
        paint.disc(kx, ky, knob, kKnob, knob_alpha);
        paint.ring(kx, ky, knob, thickness, kKnobRing, knob_alpha);
        if (held) {
            // A diagonal makes a label with no glyph, so it shows no arrow.
            std::string label;
            // Bit n stands for kPadButtons[n], so the table's first four entries must keep the
            // order of the direction bits: a mask of 4 is bit 2, LEFT.
            for (std::size_t bit = 0; bit < kDpadButtonCount; ++bit) {
                if (joystick_dirs_ & (1u << bit)) label += kPadButtons[bit].label;
            }
            paint.glyph(kx, ky, label, m, 0xFFFFFF, knob_alpha);
        }
    }
    return image;
}

std::vector<PadImageButton> VirtualGamepad::image_buttons() const {
    std::vector<PadImageButton> buttons;
    if (!visible_) return buttons;
    const float m = smaller_side();
    for (const PadButton& button : kPadButtons) {
        if (!drawn(button)) continue;
        const auto image = images_.find(button.name);
        if (image == images_.end()) continue;
        const auto [x, y] = button_position(button);
        // The side is the button's diameter. The pressed state is only passed on; no lighter
        // colour or higher opacity is worked out here.
        buttons.push_back({image->second, truncate_i32(x), truncate_i32(y),
                           truncate_i32(2.0f * button.radius * m), pressed_.contains(button.name)});
    }
    return buttons;
}

}  // namespace velto::gfx
