// The exit confirmation: "Ready to go?" with a picture and the buttons "Yes" and "No".
#include <variant>

#include "veltogfx/engine/text_renderer/dialog_draw.hpp"
#include "veltogfx/engine/text_renderer/dialogs.hpp"

namespace velto::gfx {

namespace {

constexpr std::string_view kTitle = "Ready to go?";
constexpr std::string_view kFallbackMessage = "Are you sure you want to exit?";

// The picture, the three labels and the render target; none when any of them fails (what was
// made is released with `textures`).
std::optional<ExitDialogImages> make_images(const DialogContext& context, DialogTextures& textures,
                                            float scale) {
    if (context.font == nullptr || context.decoder == nullptr) return std::nullopt;
    Result<DecodedImage> decoded = context.decoder(exit_picture_png());
    if (!decoded) return std::nullopt;
    const auto picture = textures.upload(decoded->width, decoded->height, decoded->pixels);
    if (!picture) return std::nullopt;
    const auto title = textures.text(*context.font, kTitle, exit_title_size(scale), kDialogWhite);
    if (!title) return std::nullopt;
    const float button_size = exit_button_size(scale);
    const auto yes = textures.text(*context.font, "Yes", button_size, kDialogWhite);
    if (!yes) return std::nullopt;
    const auto no = textures.text(*context.font, "No", button_size, kDialogWhite);
    if (!no) return std::nullopt;
    return ExitDialogImages{*picture, *title, *yes, *no};
}

enum class Pass : std::uint8_t { open, exit, stay };

Pass handle_input(const WindowInputEvent& event, const ExitDialogLayout& layout,
                  std::uint32_t& selection) {
    const auto answer = [](ExitChoice choice) {
        return choice == ExitChoice::yes  ? Pass::exit
               : choice == ExitChoice::no ? Pass::stay
                                          : Pass::open;
    };
    if (std::holds_alternative<input::CloseRequested>(event)) return Pass::exit;
    if (const auto* key = std::get_if<input::KeyDown>(&event)) {
        const ExitChoice choice = exit_dialog_key_action(key->key, selection);
        if (choice == ExitChoice::toggle) selection = 1 - selection;
        return answer(choice);
    }
    if (const auto* move = std::get_if<input::MouseMove>(&event)) {
        const ExitChoice over = exit_dialog_hover(layout, move->x, move->y);
        if (over == ExitChoice::yes) selection = 0;
        if (over == ExitChoice::no) selection = 1;
        return Pass::open;
    }
    if (const auto* press = std::get_if<input::MouseDown>(&event); press && press->button == 0)
        return answer(exit_dialog_click(layout, press->x, press->y));
    return Pass::open;
}

}  // namespace

bool run_exit_dialog(const DialogContext& context) {
    Renderer& renderer = context.renderer;
    const auto fallback = [&] { return renderer.confirm_dialog(kTitle, kFallbackMessage); };
    if (context.width == 0 || context.height == 0 || !renderer.has_window()) return fallback();

    const float scale = dialog_scale(context.width, context.height);
    std::optional<bool> result;
    {
        DialogTextures textures(renderer);
        const std::optional<ExitDialogImages> images = make_images(context, textures, scale);
        const auto target =
            images ? textures.render_target(context.width, context.height) : std::nullopt;
        if (target) {
            const ExitDialogLayout layout =
                exit_dialog_layout(context.width, context.height, images->title.width);
            std::uint32_t selection = 1;  // "No"
            while (!result) {
                for (const WindowInputEvent& event : renderer.take_window_events()) {
                    const Pass pass = handle_input(event, layout, selection);
                    if (pass != Pass::open) {
                        result = pass == Pass::exit;
                        break;
                    }
                }
                if (result) break;
                const Status drawn = renderer.draw_to_texture(target->handle, [&](Canvas& canvas) {
                    draw_exit_dialog(canvas, layout, *images, selection);
                });
                if (!drawn.ok()) {
                    result = false;
                    break;
                }
                renderer.queue_clear(0, 0, 0, 255);
                (void)renderer.queue_draw_texture(target->handle, std::nullopt,
                                                  DestRect{0, 0, context.width, context.height});
                renderer.present();
                context.clock.sleep(kDialogPass);
            }
        }
    }
    return result ? *result : fallback();
}

}  // namespace velto::gfx
