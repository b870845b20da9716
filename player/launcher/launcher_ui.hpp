// The launcher's frame as Dear ImGui draws it: the background artwork, the header and tab rows,
// and the Play or Package tab with the progress window and the signing reminder. The rules behind
// the widgets live in veltocore/launcher; this file only lays them out.
#pragma once

#include "launcher/launcher_fonts.hpp"
#include "launcher/launcher_script.hpp"
#include "veltocore/launcher/file_dialogs.hpp"
#include "veltocore/launcher/launcher_app.hpp"
#include "veltocore/launcher/packaging_job.hpp"

namespace velto::player {

struct LauncherUi {
    core::launcher::FileDialogs& dialogs;
    core::launcher::RepaintRequest repaint;
    core::launcher::PackagingRunner run_packaging;
    core::launcher::WorkerStarter start_worker;
    LauncherFonts fonts;
    LauncherScript* script = nullptr;  // the test hook, when one is given
};

// One frame between ImGui::NewFrame and ImGui::Render: the full-window panel and its content.
void launcher_ui(core::launcher::LauncherApp& app, LauncherUi& ui);

}  // namespace velto::player
