/*
 * Draws the exit and login dialogs onto a Canvas from ready layouts and ready text textures. Both
 * start with panel(), which clears the whole canvas, so everything else must follow it. The canvas
 * keeps one current colour, so use() comes before each shape; button() and field() set their own.
 * Nothing is kept between calls: selection, hover and focus come in with each one.
 */
#include "veltogfx/engine/text_renderer/dialog_draw.hpp"

namespace velto::gfx {

namespace {

void use(Canvas& canvas, DialogColour colour) {
    canvas.set_color(colour.red, colour.green, colour.blue, colour.alpha);
}

void image_at(Canvas& canvas, const DialogTexture& image, std::int32_t x, std::int32_t y) {
    canvas.draw_texture(image.handle, std::nullopt, DestRect{x, y, image.width, image.height});
}

// A negative size becomes 0; a plain cast would turn -1 into 4294967295 pixels.
std::uint32_t extent(std::int32_t value) {
    return value > 0 ? static_cast<std::uint32_t>(value) : 0;
}

void fill(Canvas& canvas, const DialogRect& rect) {
    canvas.fill_rect(rect.x, rect.y, extent(rect.width), extent(rect.height));
}

void outline(Canvas& canvas, const DialogRect& rect) {
    canvas.rect(rect.x, rect.y, extent(rect.width), extent(rect.height));
}

void panel(Canvas& canvas, const DialogRect& rect) {
    use(canvas, dialog_colour::kBackground);
    canvas.clear();
    use(canvas, dialog_colour::kPanel);
    fill(canvas, rect);
    // The outline comes after the fill, which would otherwise cover it.
    use(canvas, dialog_colour::kPanelOutline);
    outline(canvas, rect);
}

// The button in its colour with its label centred.
void button(Canvas& canvas, const DialogRect& rect, const DialogTexture& label,
            DialogColour colour) {
    use(canvas, colour);
    fill(canvas, rect);
    // The label's size is made signed before subtracting: a 120 wide label on a 100 wide button
    // starts at -10 and overhangs both sides evenly, where unsigned arithmetic would wrap.
    image_at(canvas, label, rect.x + (rect.width - static_cast<std::int32_t>(label.width)) / 2,
             rect.y + (rect.height - static_cast<std::int32_t>(label.height)) / 2);
}

// The field and its text, inset from the left and centred in height; a one-pixel text is the
// stand-in of an empty one and is not drawn.
void field(Canvas& canvas, const DialogRect& rect, const DialogTexture& text, bool focused,
           std::int32_t inset) {
    use(canvas, dialog_colour::kField);
    fill(canvas, rect);
    use(canvas, focused ? dialog_colour::kFocusedOutline : dialog_colour::kFieldOutline);
    outline(canvas, rect);
    if (text.width > 1)
        image_at(canvas, text, rect.x + inset,
                 rect.y + (rect.height - static_cast<std::int32_t>(text.height)) / 2);
}

}  // namespace

void draw_exit_dialog(Canvas& canvas, const ExitDialogLayout& layout,
                      const ExitDialogImages& images, std::uint32_t selection) {
    panel(canvas, layout.panel);
    // Unlike the texts, which keep their own size, the picture is drawn at the layout's size.
    canvas.draw_texture(images.picture.handle, std::nullopt,
                        DestRect{layout.picture.x, layout.picture.y, extent(layout.picture.width),
                                 extent(layout.picture.height)});
    image_at(canvas, images.title, layout.title.x, layout.title.y);
    // A selection other than 0 or 1 leaves both buttons in the plain colour.
    button(canvas, layout.yes, images.yes,
           selection == 0 ? dialog_colour::kAccept : dialog_colour::kButton);
    button(canvas, layout.no, images.no,
           selection == 1 ? dialog_colour::kDecline : dialog_colour::kButton);
}

void draw_login_dialog(Canvas& canvas, const LoginDialogLayout& layout,
                       const LoginDialogImages& images, const LoginDialogView& view) {
    panel(canvas, layout.panel);
    image_at(canvas, images.title,
             layout.title_centre_x - static_cast<std::int32_t>(images.title.width / 2),
             layout.title_y);
    image_at(canvas, images.username_label, layout.label_x, layout.username_label_y);
    // One flag drives both fields, so exactly one of them has the focused outline.
    field(canvas, layout.username_field, view.username, !view.password_focused, layout.field_inset);
    image_at(canvas, images.password_label, layout.label_x, layout.password_label_y);
    field(canvas, layout.password_field, view.password, view.password_focused, layout.field_inset);
    // The view holds a single hover target, so at most one button is highlighted.
    button(canvas, layout.login, images.login,
           view.hover == LoginTarget::login ? dialog_colour::kAccept : dialog_colour::kButton);
    button(canvas, layout.cancel, images.cancel,
           view.hover == LoginTarget::cancel ? dialog_colour::kDecline : dialog_colour::kButton);
}

}  // namespace velto::gfx
