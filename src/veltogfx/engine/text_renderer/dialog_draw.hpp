// How the two modal dialogs look: their colours and one drawing routine each, on the canvas of
// the dialog's render target.
#pragma once

#include <cstdint>

#include "veltogfx/engine/text_renderer/dialog_layout.hpp"
#include "veltogfx/engine/text_renderer/dialog_resources.hpp"
#include "veltogfx/renderer/canvas.hpp"

namespace velto::gfx {

struct DialogColour {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

namespace dialog_colour {
inline constexpr DialogColour kBackground{0, 0, 0};
inline constexpr DialogColour kPanel{40, 40, 50};
inline constexpr DialogColour kPanelOutline{100, 100, 120};
inline constexpr DialogColour kField{30, 30, 40};
inline constexpr DialogColour kFocusedOutline{100, 140, 200};
inline constexpr DialogColour kFieldOutline{80, 80, 100};
inline constexpr DialogColour kAccept{60, 120, 60};   // "Yes", "Login" highlighted
inline constexpr DialogColour kDecline{120, 60, 60};  // "No", "Cancel" highlighted
inline constexpr DialogColour kButton{60, 60, 70};
}  // namespace dialog_colour

struct ExitDialogImages {
    DialogTexture picture;
    DialogTexture title;
    DialogTexture yes;
    DialogTexture no;
};

// selection 0 highlights "Yes", 1 "No".
void draw_exit_dialog(Canvas& canvas, const ExitDialogLayout& layout,
                      const ExitDialogImages& images, std::uint32_t selection);

struct LoginDialogImages {
    DialogTexture title;
    DialogTexture username_label;
    DialogTexture password_label;
    DialogTexture login;
    DialogTexture cancel;
};

struct LoginDialogView {
    DialogTexture username;  // the shown texts of this pass
    DialogTexture password;
    bool password_focused = false;
    LoginTarget hover = LoginTarget::none;
};

void draw_login_dialog(Canvas& canvas, const LoginDialogLayout& layout,
                       const LoginDialogImages& images, const LoginDialogView& view);

}  // namespace velto::gfx
