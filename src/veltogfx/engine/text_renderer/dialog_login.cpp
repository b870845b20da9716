// The login dialog: "Login" with the fields "Username:" and "Password:" and the buttons "Login"
// and "Cancel". The typed texts are handed to the caller and wiped here; nothing is logged.
#include <variant>

#include "veltobase/utf8.hpp"
#include "veltogfx/engine/text_renderer/dialog_draw.hpp"
#include "veltogfx/engine/text_renderer/dialogs.hpp"

namespace velto::gfx {

namespace {

std::optional<LoginDialogImages> make_images(const FontFace& font, DialogTextures& textures,
                                             float scale) {
    const float body = login_text_size(scale);
    const auto title = textures.text(font, "Login", login_title_size(scale), kDialogWhite);
    const auto username = textures.text(font, "Username:", body, kDialogLabelColour);
    const auto password = textures.text(font, "Password:", body, kDialogLabelColour);
    const auto login = textures.text(font, "Login", body, kDialogWhite);
    const auto cancel = textures.text(font, "Cancel", body, kDialogWhite);
    if (!title || !username || !password || !login || !cancel) return std::nullopt;
    return LoginDialogImages{*title, *username, *password, *login, *cancel};
}

// What the user has typed so far. Both texts are wiped when it goes.
struct Entries {
    Entries() {
        // Room enough that typing does not move the secret, leaving copies behind.
        username.reserve(256);
        password.reserve(256);
    }
    ~Entries() {
        wipe(username);
        wipe(password);
    }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;

    std::string& focused() { return password_focused ? password : username; }

    std::string username;
    std::string password;
    bool password_focused = false;
};

// Removes the last whole character, overwriting its bytes.
void erase_last_character(std::string& text) {
    if (text.empty()) return;
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    for (std::size_t i = cut; i < text.size(); ++i) text[i] = 0;
    text.resize(cut);
}

enum class Pass : std::uint8_t { open, submit, cancel };

Pass handle_input(const WindowInputEvent& event, const LoginDialogLayout& layout, Entries& entries,
                  LoginTarget& hover) {
    const auto submit = [&] { return entries.username.empty() ? Pass::open : Pass::submit; };
    if (std::holds_alternative<input::CloseRequested>(event)) return Pass::cancel;
    if (const auto* key = std::get_if<input::KeyDown>(&event)) {
        switch (login_dialog_key_action(key->key)) {
            case LoginKey::toggle_focus:
                entries.password_focused = !entries.password_focused;
                return Pass::open;
            case LoginKey::submit:
                return submit();
            case LoginKey::cancel:
                return Pass::cancel;
            case LoginKey::backspace:
                erase_last_character(entries.focused());
                return Pass::open;
            case LoginKey::none:
                return Pass::open;
        }
    }
    if (const auto* typed = std::get_if<input::TextInput>(&event)) {
        entries.focused() += typed->text;
        return Pass::open;
    }
    if (const auto* move = std::get_if<input::MouseMove>(&event)) {
        hover = login_dialog_hover(layout, move->x, move->y);
        return Pass::open;
    }
    if (const auto* press = std::get_if<input::MouseDown>(&event); press && press->button == 0) {
        switch (login_dialog_click(layout, press->x, press->y)) {
            case LoginTarget::username_field:
                entries.password_focused = false;
                return Pass::open;
            case LoginTarget::password_field:
                entries.password_focused = true;
                return Pass::open;
            case LoginTarget::login:
                return submit();
            case LoginTarget::cancel:
                return Pass::cancel;
            case LoginTarget::none:
                return Pass::open;
        }
    }
    return Pass::open;
}

// The field's text as shown: the user name itself, the password as one "*" per character; "_"
// after it while the field has the focus and the cursor is on.
void shown_texts(const Entries& entries, bool cursor_on, std::string& username,
                 std::string& password) {
    wipe(username);
    username += entries.username;
    if (!entries.password_focused && cursor_on) username += '_';
    password.assign(count_chars(entries.password), '*');
    if (entries.password_focused && cursor_on) password += '_';
}

}  // namespace

std::optional<LoginCredentials> run_login_dialog(const DialogContext& context) {
    Renderer& renderer = context.renderer;
    if (context.width == 0 || context.height == 0 || !renderer.has_window() ||
        context.font == nullptr)
        return std::nullopt;
    const FontFace& font = *context.font;
    const float scale = dialog_scale(context.width, context.height);
    const float body = login_text_size(scale);

    DialogTextures textures(renderer);
    const std::optional<LoginDialogImages> images = make_images(font, textures, scale);
    if (!images) return std::nullopt;
    const auto target = textures.render_target(context.width, context.height);
    if (!target) return std::nullopt;

    // Laid out from the labels as the font draws them, so that no field covers its label.
    const LoginDialogLayout layout =
        login_dialog_layout(context.width, context.height,
                            static_cast<std::int32_t>(std::max(images->username_label.width,
                                                               images->password_label.width)));
    Entries entries;
    std::string shown_username;
    shown_username.reserve(260);
    std::string shown_password;
    LoginTarget hover = LoginTarget::none;
    bool cursor_on = true;
    DialogClock::TimePoint blink = context.clock.now();
    std::optional<LoginCredentials> result;
    renderer.enable_text_input();
    for (bool open = true; open;) {
        if (const auto now = context.clock.now(); now - blink >= kCursorBlink) {
            cursor_on = !cursor_on;
            blink = now;
        }
        for (const WindowInputEvent& event : renderer.take_window_events()) {
            const Pass pass = handle_input(event, layout, entries, hover);
            if (pass == Pass::submit) result = LoginCredentials{entries.username, entries.password};
            if (pass != Pass::open) {
                open = false;
                break;
            }
        }
        if (!open) break;

        shown_texts(entries, cursor_on, shown_username, shown_password);
        const auto username = textures.text(font, shown_username, body, kDialogWhite, true);
        const auto password = textures.text(font, shown_password, body, kDialogWhite, true);
        wipe(shown_username);
        bool drawn = false;
        if (username && password) {
            const LoginDialogView view{*username, *password, entries.password_focused, hover};
            drawn = renderer
                        .draw_to_texture(target->handle,
                                         [&](Canvas& canvas) {
                                             draw_login_dialog(canvas, layout, *images, view);
                                         })
                        .ok();
        }
        if (username) textures.release(*username);
        if (password) textures.release(*password);
        if (!drawn) break;
        renderer.queue_clear(0, 0, 0, 255);
        (void)renderer.queue_draw_texture(target->handle, std::nullopt,
                                          DestRect{0, 0, context.width, context.height});
        renderer.present();
        context.clock.sleep(kDialogPass);
    }
    renderer.disable_text_input();
    return result;
}

}  // namespace velto::gfx
