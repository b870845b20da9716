/*
 * Draws one launcher frame with ImGui widgets that read and write LauncherApp directly, so the
 * form's state lives in the app struct and nothing is kept here between frames. launcher_ui covers
 * the viewport with a panel, draws the header and tabs, then hands over to the Play or the Package
 * tab. Buttons go through one helper, so the test hook can press them as the pointer does. The
 * Package tab starts a job with the callbacks in LauncherUi and shows its progress from a copy of
 * app.status taken in each frame it draws. Style, font and ID pushes must be popped on every path,
 * since later widgets share those stacks.
 */
#include "launcher/launcher_ui.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "veltocore/builtins/pseudo_variables.hpp"
#include "veltocore/launcher/launcher_texts.hpp"
#include "veltocore/launcher/progress_view.hpp"
#include "veltocore/launcher/window_presets.hpp"

namespace velto::player {

namespace launcher = core::launcher;
namespace texts = core::launcher::texts;

namespace {

constexpr float kFieldWidth = 500.0f;
constexpr float kLabelColumnWidth = 90.0f;
// ImGui takes these colours as floats from 0 to 1, so 8-bit channels are divided by 255: 220
// becomes about 0.86.
const ImVec4 kLabelColour{220 / 255.0f, 220 / 255.0f, 220 / 255.0f, 1.0f};
const ImVec4 kVersionColour{180 / 255.0f, 180 / 255.0f, 180 / 255.0f, 1.0f};
const ImVec4 kNoteColour{96 / 255.0f, 96 / 255.0f, 96 / 255.0f, 1.0f};
const ImVec4 kOutputColour{120 / 255.0f, 220 / 255.0f, 140 / 255.0f, 1.0f};
const ImVec4 kErrorColour{1.0f, 0.0f, 0.0f, 1.0f};
// Packed, unlike the colours above, because the draw list takes an ImU32.
const ImU32 kBadgeColour = IM_COL32(40, 167, 69, 255);

// ImGui reads labels up to a terminating zero, which a string_view does not promise: a view cut
// from a longer text would show the rest of that text too.
const char* c_str(std::string_view text) {
    // Every text handed to ImGui here is a constant with static storage or a std::string.
    return text.data();
}

// Passes both ends, so the view needs no terminator, and a percent sign in a log line is printed
// as it stands.
void text(std::string_view value) {
    ImGui::TextUnformatted(value.data(), value.data() + value.size());
}

void coloured_text(const ImVec4& colour, std::string_view value) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    text(value);
    ImGui::PopStyleColor();
}

// A wrap position of 0 breaks lines at the right edge of the content area; without the push,
// unformatted text runs on in one line.
void wrapped_text(std::string_view value) {
    ImGui::PushTextWrapPos(0.0f);
    text(value);
    ImGui::PopTextWrapPos();
}

// A button that the test hook can press too; shown disabled unless `enabled`.
bool button(LauncherUi& ui, std::string_view label, bool enabled = true, ImFont* font = nullptr) {
    // The font must be current before the button is drawn, since its size is measured from the
    // label. The same null test guards the pop, which keeps the font stack balanced.
    if (font != nullptr) ImGui::PushFont(font);
    ImGui::BeginDisabled(!enabled);
    bool clicked = ImGui::Button(c_str(label));
    ImGui::EndDisabled();
    if (font != nullptr) ImGui::PopFont();
    // `enabled` is tested first, so a scripted click on a disabled button is not taken and can
    // wait for a later frame. Matching is by label alone: of the two Browse buttons on the Package
    // tab, the cart's is drawn first and takes the click.
    if (enabled && ui.script != nullptr && ui.script->take_click(label)) clicked = true;
    return clicked;
}

// A dialog button: without a dialog program it is disabled and its tooltip says why.
bool dialog_button(LauncherUi& ui, std::string_view label) {
    const bool available = ui.dialogs.available();
    const bool clicked = button(ui, label, available);
    // Refers to the button just drawn. Disabled items report no hover unless the flag allows it,
    // so without the flag the tooltip would never appear.
    if (!available && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", c_str(launcher::kNoDialogsHint));
    return clicked;
}

// A field that shows a text and cannot be edited.
void shown_field(const char* id, const std::string& value) {
    // InputText wants a string it may write to, so it gets a copy made anew each frame. Read-only
    // still lets the user select and copy the text.
    std::string copy = value;
    ImGui::SetNextItemWidth(kFieldWidth);
    ImGui::InputText(id, &copy, ImGuiInputTextFlags_ReadOnly);
}

// Reserves a square in the layout and draws an arc of 4.5 radians in it, leaving a gap of about
// 1.8. The start angle grows by 6 radians a second, nearly one turn, but moves only when a frame
// is drawn.
void spinner(float size) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PathArcTo(centre, size * 0.4f, start, start + 4.5f, 16);
    draw->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
}

// A two-column grid: labels on the left, at least 90 points wide; 8 points between the columns
// and 6 between the rows.
bool begin_form(const char* id) {
    // Padding counts on both sides of a cell: 4 + 4 gives the 8 points between columns, 3 + 3 the
    // 6 between rows.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
    // On false no table was begun, so the style is popped here and the caller must not call
    // end_form.
    if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::PopStyleVar();
        return false;
    }
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, kLabelColumnWidth);
    ImGui::TableSetupColumn("field", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

void end_form() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

// Starts a new row and leaves the cursor in the second column, so whatever is drawn next becomes
// the row's field. The label is lowered to line up with the text inside framed widgets.
void form_label(std::string_view label) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    coloured_text(kLabelColour, label);
    ImGui::TableSetColumnIndex(1);
}

// Both tabs draw this row over the same two app fields, so a size chosen on one shows on the
// other. `combo_id` only scopes the widget IDs.
void window_size_row(launcher::LauncherApp& app, const char* combo_id) {
    form_label(texts::kWindowSizeLabel);
    ImGui::PushID(combo_id);
    ImGui::SetNextItemWidth(160.0f);
    if (ImGui::BeginCombo("##preset",
                          c_str(launcher::window_preset(app.window_size_index).label))) {
        for (std::size_t i = 0; i < launcher::kWindowPresets.size(); ++i) {
            if (ImGui::Selectable(c_str(launcher::kWindowPresets[i].label),
                                  i == app.window_size_index))
                app.window_size_index = i;
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine(0.0f, 12.0f);
    ImGui::Checkbox(c_str(texts::kFullscreen), &app.fullscreen);
    ImGui::PopID();
}

void header_row(const LauncherUi& ui) {
    const float top = ImGui::GetCursorPosY();
    const float row = ui.fonts.heading->FontSize;
    // Centres a smaller font on the heading's height: with a heading of 24 points and a badge of
    // 12, the badge starts (24 - 12) / 2 = 6 points lower.
    auto place = [&](ImFont* font) { ImGui::SetCursorPosY(top + (row - font->FontSize) * 0.5f); };
    ImGui::PushFont(ui.fonts.heading);
    place(ui.fonts.heading);
    coloured_text(ImVec4(1, 1, 1, 1), texts::kTitle);
    ImGui::PopFont();

    ImGui::SameLine();
    ImGui::PushFont(ui.fonts.version);
    place(ui.fonts.version);
    coloured_text(kVersionColour, "v" + std::string(core::kPlayerVersion));
    ImGui::PopFont();

    ImGui::SameLine();
    ImGui::PushFont(ui.fonts.badge);
    place(ui.fonts.badge);
    const ImVec2 size = ImGui::CalcTextSize(c_str(texts::kBadge));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 pad(4.0f, 1.0f);
    // Drawn before the text because the draw list paints in order and would otherwise cover it. A
    // text of 40 x 12 gets a box of 48 x 14, and the cursor then moves in by the left padding.
    ImGui::GetWindowDrawList()->AddRectFilled(
        ImVec2(at.x, at.y - pad.y), ImVec2(at.x + size.x + pad.x * 2, at.y + size.y + pad.y),
        kBadgeColour, 3.0f);
    ImGui::SetCursorScreenPos(ImVec2(at.x + pad.x, at.y));
    coloured_text(ImVec4(1, 1, 1, 1), texts::kBadge);
    ImGui::PopFont();
    ImGui::SetCursorPosY(top + row);
}

void tab_row(launcher::LauncherApp& app) {
    auto tab = [&](std::string_view label, launcher::LauncherTab value) {
        // Without an explicit size a Selectable fills the rest of the line, leaving no room for
        // the second tab.
        const ImVec2 size = ImGui::CalcTextSize(c_str(label));
        if (ImGui::Selectable(c_str(label), app.tab == value, 0, size)) app.tab = value;
    };
    tab(texts::kPlayTab, launcher::LauncherTab::Play);
    ImGui::SameLine();
    tab(texts::kPackageTab, launcher::LauncherTab::Package);
}

void play_tab(launcher::LauncherApp& app, LauncherUi& ui) {
    if (begin_form("play_form")) {
        form_label(texts::kGameLabel);
        shown_field("##game", launcher::game_display_text(app.game_path));
        ImGui::SameLine();
        if (dialog_button(ui, texts::kFileButton)) {
            // Both dialogs write the same path, so the later pick replaces the earlier one; an
            // empty result leaves it alone.
            if (auto picked = ui.dialogs.show(launcher::game_file_dialog())) app.game_path = picked;
        }
        ImGui::SameLine();
        if (dialog_button(ui, texts::kFolderButton)) {
            if (auto picked = ui.dialogs.show(launcher::game_folder_dialog()))
                app.game_path = picked;
        }
        window_size_row(app, "window_size");
        end_form();
    }
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    if (button(ui, texts::kLaunchButton, app.game_path.has_value(), ui.fonts.large))
        launcher::press_launch(app);
    // The last launch ended before its game's window opened: what its player said.
    if (app.launch_error) {
        ImGui::SameLine();
        ImGui::PushTextWrapPos(0.0f);
        // The message goes through "%s" so that percent signs in it are not read as a format.
        ImGui::TextColored(kErrorColour, "The game did not start: %s", app.launch_error->c_str());
        ImGui::PopTextWrapPos();
    }
}

void pick_cart(launcher::LauncherApp& app, LauncherUi& ui) {
    if (auto picked = ui.dialogs.show(launcher::cart_dialog()))
        launcher::choose_cart(app, *picked, launcher::read_cart_metadata(*picked));
}

void package_form(launcher::LauncherApp& app, LauncherUi& ui) {
    if (!begin_form("package_form")) return;
    form_label(texts::kCartLabel);
    // Widget IDs come from labels, and the cart and icon rows share the Browse label; the pushed
    // ID keeps the two buttons apart.
    ImGui::PushID("cart");
    shown_field("##cart", launcher::cart_display_text(app.cart));
    ImGui::SameLine();
    if (dialog_button(ui, texts::kBrowseButton)) pick_cart(app, ui);
    ImGui::PopID();

    form_label(texts::kGameNameLabel);
    ImGui::SetNextItemWidth(kFieldWidth);
    ImGui::InputTextWithHint("##game_name", c_str(texts::kGameNameHint), &app.game_name);

    form_label(texts::kOutputLabel);
    std::string output = launcher::path_display_text(app.output_dir);
    ImGui::SetNextItemWidth(kFieldWidth);
    // True only in a frame where the text was edited, so an untouched folder is not rewritten from
    // its display text.
    if (ImGui::InputText("##output", &output)) app.output_dir = output;
    ImGui::SameLine();
    if (dialog_button(ui, texts::kChooseButton)) {
        if (auto picked = ui.dialogs.show(launcher::output_dialog())) app.output_dir = *picked;
    }

    form_label(texts::kIconLabel);
    ImGui::PushID("icon");
    shown_field("##icon", launcher::icon_display_text(app.icon));
    ImGui::SameLine();
    if (dialog_button(ui, texts::kBrowseButton)) {
        if (auto picked = ui.dialogs.show(launcher::icon_dialog())) app.icon = picked;
    }
    // Tested after the Browse button, so the clear button appears in the same frame as a newly
    // picked icon.
    if (app.icon) {
        ImGui::SameLine();
        if (button(ui, texts::kClearIconButton)) app.icon.reset();
    }
    ImGui::PopID();

    form_label(texts::kPlatformsLabel);
    ImGui::Checkbox(c_str(texts::kWindows), &app.target_windows);
    ImGui::SameLine();
    ImGui::Checkbox(c_str(texts::kMacos), &app.target_macos);
    ImGui::SameLine();
    ImGui::Checkbox(c_str(texts::kLinux), &app.target_linux);

    window_size_row(app, "pkg_window_size");

    form_label(texts::kOptionsLabel);
    ImGui::Checkbox(c_str(texts::kUseHostBinary), &app.use_host_binary);

    // Unticking macOS hides the row but does not clear the identity, which is back when the box is
    // ticked again.
    if (app.target_macos) {
        form_label(texts::kSigningLabel);
        ImGui::BeginGroup();
        ImGui::SetNextItemWidth(kFieldWidth);
        ImGui::InputTextWithHint("##signing", c_str(texts::kSigningHint), &app.signing_identity);
        ImGui::PushFont(ui.fonts.small);
        ImGui::PushStyleColor(ImGuiCol_Text, kNoteColour);
        wrapped_text(texts::kSigningNote);
        ImGui::PopStyleColor();
        ImGui::PopFont();
        ImGui::EndGroup();
    }
    end_form();
}

// True when a click started a job.
bool package_row(launcher::LauncherApp& app, LauncherUi& ui, bool running) {
    const bool clicked =
        button(ui, texts::kPackageButton, launcher::can_package(app, running), ui.fonts.large);
    if (clicked) launcher::start_packaging(app, ui.repaint, ui.run_packaging, ui.start_worker);
    // `running` still holds the value from before the click, so a job started just now gets its
    // spinner from the next frame.
    if (running) {
        ImGui::SameLine(0.0f, 12.0f);
        spinner(ImGui::GetFontSize());
        ImGui::SameLine();
        text(texts::kPackaging);
    }
    return clicked;
}

void progress_window(launcher::LauncherApp& app, LauncherUi& ui, bool running,
                     const launcher::StatusCopy& status) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The pivot (0.5, 0) puts the window's top centre 8 points below the viewport's top. The
    // position is set every frame, so the window cannot be dragged away.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + 8),
                            ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    // Applied only on first use, so a width the user sets later is kept; a height of 0 fits the
    // content.
    ImGui::SetNextWindowSize(ImVec2(640.0f, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(480.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    // The title changes as the job goes on; the part after "###" keeps it one window.
    const std::string title =
        std::string(launcher::progress_title(running, status.error)) + "###progress";
    bool open = true;
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse)) {
        if (running) {
            spinner(ImGui::GetFontSize());
            ImGui::SameLine();
            text(texts::kWorking);
            ImGui::Dummy(ImVec2(0.0f, 4.0f));
        }
        ImGui::BeginChild("progress_log", ImVec2(0.0f, 180.0f));
        // Read before this frame's lines are added, so it tells whether the user was at the end of
        // the log. Scrolled to 300 of 300, the view follows new lines; at 120 of 300 it stays put.
        const bool at_bottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::PushFont(ui.fonts.mono);
        for (const std::string& line : status.log) text(line);
        ImGui::PopFont();
        for (const std::string& line : status.outputs)
            coloured_text(kOutputColour, std::string(texts::kOutputMark) + line);
        if (status.error)
            coloured_text(kErrorColour, std::string(texts::kErrorMark) + *status.error);
        ImGui::PopTextWrapPos();
        if (at_bottom) ImGui::SetScrollHereY(1.0f);
        ImGui::EndChild();
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        // Either label only hides the window; nothing here stops the job.
        if (button(ui, running ? texts::kHideButton : texts::kCloseButton))
            app.show_progress = false;
    }
    // Must be called even when Begin returned false, unlike the end calls for tables and combos.
    ImGui::End();
    if (!open) app.show_progress = false;
}

void reminder_window(launcher::LauncherApp& app, LauncherUi& ui) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    bool open = true;
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin(c_str(texts::kReminderTitle), &open, kFlags)) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
        // The window sizes itself to its content, so the text needs a fixed wrap width of 560
        // points; wrapping at the window's own edge would make each depend on the other.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 560.0f);
        const launcher::ReminderText reminder = launcher::reminder_text(app.reminder_signing);
        ImGui::PushFont(ui.fonts.strong);
        text(reminder.heading);
        ImGui::PopFont();
        text(reminder.body);
        text(reminder.advice);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f));
        ImGui::Separator();
        ImGui::PopStyleVar();
        ImGui::PushFont(ui.fonts.small);
        coloured_text(kNoteColour, texts::kReminderSteps);
        ImGui::PopFont();
        if (!app.reminder_lines.empty()) {
            ImGui::Dummy(ImVec2(0.0f, 4.0f));
            ImGui::PushFont(ui.fonts.mono);
            for (const std::string& line : launcher::macos_lines(app.reminder_lines)) text(line);
            ImGui::PopFont();
        }
        ImGui::PopTextWrapPos();
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        if (button(ui, texts::kGotItButton)) app.show_reminder = false;
        ImGui::PopStyleVar();
    }
    ImGui::End();
    if (!open) app.show_reminder = false;
}

void package_tab(launcher::LauncherApp& app, LauncherUi& ui, bool running) {
    package_form(app, ui);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    // Merges the value read at the start of the frame with whether this click started a job; the
    // progress window and the reminder below work from the result.
    running = launcher::running_after_package_row(running, package_row(app, ui, running));
    // Copied once, after the row, so that the progress window and the reminder see the same state
    // even if a worker reports more in the meantime.
    const launcher::StatusCopy status = launcher::copy_status(*app.status);
    if (app.show_progress) progress_window(app, ui, running, status);
    // Comes before the test of show_reminder, so a reminder raised here is drawn in the same
    // frame, and runs even while the progress window is hidden.
    launcher::update_reminder(app, running, status);
    if (app.show_reminder) reminder_window(app, ui);
}

}  // namespace

void launcher_ui(launcher::LauncherApp& app, LauncherUi& ui) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    // Begin reads these three styles, so they are pushed before it and popped right after; left on
    // the stack, they would also strip the padding and borders of the windows opened inside.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    // NoBringToFrontOnFocus matters most: a click on this full-size panel would otherwise raise it
    // over the progress and reminder windows.
    constexpr ImGuiWindowFlags kPanel =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("launcher", nullptr, kPanel);
    ImGui::PopStyleVar(3);
    const ImVec2 panel_min = ImGui::GetWindowPos();
    const ImVec2 panel_size = ImGui::GetWindowSize();
    // Drawn first so that it lies behind the content, and stretched to the whole panel. Without a
    // texture the panel is simply left without artwork.
    if (app.header_texture) {
        ImGui::GetWindowDrawList()->AddImage(
            reinterpret_cast<ImTextureID>(*app.header_texture), panel_min,
            ImVec2(panel_min.x + panel_size.x, panel_min.y + panel_size.y), ImVec2(0, 0),
            ImVec2(1, 1), IM_COL32_WHITE);
    }
    ImGui::SetCursorPos(ImVec2(32.0f, 8.0f));
    // Leaves 32 points at each side and 8 above and below: a panel of 1024 x 340 gets a content
    // area of 960 x 324.
    ImGui::BeginChild("content", ImVec2(panel_size.x - 64.0f, panel_size.y - 16.0f), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
    header_row(ui);
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    tab_row(app);
    const bool running = app.status->running();
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    // tab_row may just have changed the tab, so a click takes effect in this frame. The progress
    // and reminder windows belong to the Package branch: they vanish while Play is shown, and
    // their flags in app are left as they were.
    if (app.tab == launcher::LauncherTab::Play) {
        play_tab(app, ui);
    } else {
        package_tab(app, ui, running);
    }
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace velto::player
