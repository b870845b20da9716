#include "veltogfx/engine/text_renderer/dialog_layout.hpp"

#include <algorithm>
#include <cmath>

namespace velto::gfx {

namespace {

std::int32_t truncated(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// A screen edge as the signed amount the layouts compute with.
std::int32_t edge(std::uint32_t pixels) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(pixels, 2147483647));
}

bool is_enter(std::string_view key) {
    return key == "Enter" || key == "Return" || key == "KpEnter";
}

}  // namespace

bool DialogRect::contains(std::int32_t px, std::int32_t py) const {
    return std::int64_t{x} <= px && px < std::int64_t{x} + width && std::int64_t{y} <= py &&
           py < std::int64_t{y} + height;
}

float dialog_scale(std::uint32_t width, std::uint32_t height) {
    const float scale = static_cast<float>(std::min(width, height)) / 400.0f;
    return std::clamp(scale, 0.5f, 1.5f);
}

std::int32_t scaled(float k, float scale) {
    return truncated(k * scale);
}

ExitDialogLayout exit_dialog_layout(std::uint32_t width, std::uint32_t height,
                                    std::uint32_t title_width) {
    ExitDialogLayout out;
    const float s = dialog_scale(width, height);
    const std::int32_t W = edge(width);
    const std::int32_t H = edge(height);
    const std::int32_t p = scaled(20, s);
    const std::int32_t q = scaled(120, s);
    const std::int32_t t = scaled(180, s);
    std::int32_t c = q + 2 * p;
    std::int32_t dw = t + p + c;
    const std::int32_t limit = truncated(0.8f * static_cast<float>(W));
    if (dw > limit) {
        c = truncated(static_cast<float>(c) *
                      (static_cast<float>(limit) / static_cast<float>(t + p + c)));
        dw = limit;
    }
    const std::int32_t g = scaled(15, s);
    const std::int32_t bh = scaled(32, s);
    const std::int32_t bw = scaled(80, s);
    const std::int32_t dh = std::min(c, truncated(0.6f * static_cast<float>(H)));
    const std::int32_t x0 = (W - dw) / 2;
    const std::int32_t y0 = (H - dh) / 2;
    const std::int32_t ps = std::min(q, dh - 2 * p);
    const std::int32_t tw = dw - 3 * p - ps;
    const std::int32_t tl = x0 + 2 * p + ps;
    const float m = static_cast<float>(title_width);
    const std::int32_t shown_title = truncated(std::min(static_cast<float>(tw) / m, 1.0f) * m);

    out.scale = s;
    out.margin = p;
    out.panel = {x0, y0, dw, dh};
    out.picture = {x0 + p, y0 + (dh - ps) / 2, ps, ps};
    out.text_left = tl;
    out.text_width = tw;
    out.title = {tl + (tw - shown_title) / 2, y0 + p};
    out.yes = {tl + std::max(tw - (g + 2 * bw), 0) / 2, y0 + dh - p - bh, bw, bh};
    out.no = {out.yes.x + bw + g, out.yes.y, bw, bh};
    return out;
}

LoginDialogLayout login_dialog_layout(std::uint32_t width, std::uint32_t height,
                                      std::int32_t label_width) {
    LoginDialogLayout out;
    const float s = dialog_scale(width, height);
    const std::int32_t W = edge(width);
    const std::int32_t H = edge(height);
    const std::int32_t p = scaled(20, s);
    const std::int32_t fw = scaled(200, s);
    const std::int32_t fh = scaled(28, s);
    const std::int32_t lw = scaled(80, s);
    const std::int32_t bh = scaled(32, s);
    const std::int32_t bg = scaled(15, s);
    const std::int32_t v = scaled(12, s);
    const std::int32_t e = scaled(4, s);
    const std::int32_t dh =
        std::min(bh + 2 * p + 3 * fh + 4 * v, truncated(0.7f * static_cast<float>(H)));
    // The labels' column: as wide as the wider label and a small gap, 80 s at the least.
    const std::int32_t column = std::max(lw, std::max(label_width, 0) + e);
    const std::int32_t dw = std::min(column + fw + 3 * p, truncated(0.85f * static_cast<float>(W)));
    const std::int32_t x0 = (W - dw) / 2;
    const std::int32_t y0 = (H - dh) / 2;
    const std::int32_t field_x = x0 + 2 * p + column;
    const std::int32_t field_w = std::max(0, std::min(fw, dw - 3 * p - column));
    const std::int32_t u = y0 + p + v + fh;
    const std::int32_t w = u + v + fh;
    const std::int32_t label_offset = (fh - scaled(14, s)) / 2;

    out.scale = s;
    out.margin = p;
    out.panel = {x0, y0, dw, dh};
    out.title_centre_x = x0 + dw / 2;
    out.title_y = y0 + p;
    out.label_x = x0 + p;
    out.field_inset = e;
    out.username_field = {field_x, u, field_w, fh};
    out.password_field = {field_x, w, field_w, fh};
    out.username_label_y = u + label_offset;
    out.password_label_y = w + label_offset;
    out.login = {x0 + (dw - (bg + 2 * lw)) / 2, w + fh + 2 * v, lw, bh};
    out.cancel = {out.login.x + lw + bg, out.login.y, lw, bh};
    return out;
}

float exit_title_size(float scale) {
    return std::max(16.0f * scale, 8.0f);
}
float exit_button_size(float scale) {
    return std::max(14.0f * scale, 8.0f);
}
float login_title_size(float scale) {
    return std::max(18.0f * scale, 10.0f);
}
float login_text_size(float scale) {
    return std::max(14.0f * scale, 8.0f);
}

ExitChoice exit_dialog_key_action(std::string_view key, std::uint32_t selection) {
    if (key == "Y") return ExitChoice::yes;
    if (key == "N" || key == "Escape") return ExitChoice::no;
    if (key == "Tab" || key == "Left" || key == "Right") return ExitChoice::toggle;
    if (key == "Space" || is_enter(key)) return selection == 0 ? ExitChoice::yes : ExitChoice::no;
    return ExitChoice::none;
}

ExitChoice exit_dialog_click(const ExitDialogLayout& layout, std::int32_t x, std::int32_t y) {
    if (layout.yes.contains(x, y)) return ExitChoice::yes;
    if (layout.no.contains(x, y)) return ExitChoice::no;
    return ExitChoice::none;
}

ExitChoice exit_dialog_hover(const ExitDialogLayout& layout, std::int32_t x, std::int32_t y) {
    return exit_dialog_click(layout, x, y);
}

LoginKey login_dialog_key_action(std::string_view key) {
    if (key == "Tab") return LoginKey::toggle_focus;
    if (is_enter(key)) return LoginKey::submit;
    if (key == "Escape") return LoginKey::cancel;
    if (key == "Backspace") return LoginKey::backspace;
    return LoginKey::none;
}

LoginTarget login_dialog_click(const LoginDialogLayout& layout, std::int32_t x, std::int32_t y) {
    if (layout.username_field.contains(x, y)) return LoginTarget::username_field;
    if (layout.password_field.contains(x, y)) return LoginTarget::password_field;
    return login_dialog_hover(layout, x, y);
}

LoginTarget login_dialog_hover(const LoginDialogLayout& layout, std::int32_t x, std::int32_t y) {
    if (layout.login.contains(x, y)) return LoginTarget::login;
    if (layout.cancel.contains(x, y)) return LoginTarget::cancel;
    return LoginTarget::none;
}

}  // namespace velto::gfx
