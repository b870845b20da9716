// Where the two modal dialogs put their panel, picture, texts, fields and buttons for a screen
// size, and what a key, a click or the pointer means in each. Pure functions of the screen size,
// so that the dialogs' geometry and input rules are tested without a window.
#pragma once

#include <cstdint>
#include <string_view>

namespace velto::gfx {

// A half-open rectangle: x <= px < x + width, y <= py < y + height.
struct DialogRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    [[nodiscard]] bool contains(std::int32_t px, std::int32_t py) const;
    bool operator==(const DialogRect&) const = default;
};

struct DialogPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const DialogPoint&) const = default;
};

// min(width, height) / 400, clamped to 0.5 ... 1.5.
[[nodiscard]] float dialog_scale(std::uint32_t width, std::uint32_t height);
// k x scale truncated to i32, saturating; NaN gives 0.
[[nodiscard]] std::int32_t scaled(float k, float scale);

struct ExitDialogLayout {
    float scale = 0;
    std::int32_t margin = 0;
    DialogRect panel;
    DialogRect picture;  // ps x ps
    std::int32_t text_left = 0;
    std::int32_t text_width = 0;
    DialogPoint title;
    DialogRect yes;
    DialogRect no;
};

// `title_width` is the width of the rendered title image.
[[nodiscard]] ExitDialogLayout exit_dialog_layout(std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t title_width);

struct LoginDialogLayout {
    float scale = 0;
    std::int32_t margin = 0;
    DialogRect panel;
    std::int32_t title_centre_x = 0;
    std::int32_t title_y = 0;
    std::int32_t label_x = 0;
    std::int32_t field_inset = 0;
    DialogRect username_field;
    DialogRect password_field;
    std::int32_t username_label_y = 0;
    std::int32_t password_label_y = 0;
    DialogRect login;
    DialogRect cancel;
};

// `label_width`: the wider of the two labels as drawn; the fields start clear of it (the label
// column is at least 80 s wide) and narrow when the panel reaches its limit.
[[nodiscard]] LoginDialogLayout login_dialog_layout(std::uint32_t width, std::uint32_t height,
                                                    std::int32_t label_width = 0);

// Text sizes (not truncated).
[[nodiscard]] float exit_title_size(float scale);
[[nodiscard]] float exit_button_size(float scale);
[[nodiscard]] float login_title_size(float scale);
[[nodiscard]] float login_text_size(float scale);

enum class ExitChoice : std::uint8_t { none, yes, no, toggle };

// `selection` 0 is "Yes", 1 is "No". Key names are case-sensitive: only "Y" answers yes.
[[nodiscard]] ExitChoice exit_dialog_key_action(std::string_view key, std::uint32_t selection);
// Only yes, no or none.
[[nodiscard]] ExitChoice exit_dialog_click(const ExitDialogLayout& layout, std::int32_t x,
                                           std::int32_t y);
// Only yes, no or none: the button under the pointer.
[[nodiscard]] ExitChoice exit_dialog_hover(const ExitDialogLayout& layout, std::int32_t x,
                                           std::int32_t y);

enum class LoginKey : std::uint8_t { none, submit, cancel, toggle_focus, backspace };
enum class LoginTarget : std::uint8_t { none, username_field, password_field, login, cancel };

[[nodiscard]] LoginKey login_dialog_key_action(std::string_view key);
[[nodiscard]] LoginTarget login_dialog_click(const LoginDialogLayout& layout, std::int32_t x,
                                             std::int32_t y);
// Only login, cancel or none.
[[nodiscard]] LoginTarget login_dialog_hover(const LoginDialogLayout& layout, std::int32_t x,
                                             std::int32_t y);

}  // namespace velto::gfx
