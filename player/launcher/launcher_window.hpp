// The launcher window: title "VeltoPlayer", an inner size of 1024 x 340 that cannot change, the
// program's icon. It runs on the calling (main) thread until the user closes it or presses
// Launch, and draws only when something happened: on input, on a packaging worker's repaint
// request, and every 120 ms while a job runs. A window that cannot be opened returns at once.
#pragma once

#include "veltocore/launcher/launch_request.hpp"

namespace velto::player {

void run_launcher_window(core::launcher::LaunchSender sender);

}  // namespace velto::player
