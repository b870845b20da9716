// A test hook: VELTOPLAYER_LAUNCHER_SCRIPT holds steps, one a line, that drive the launcher
// window as a user would, so tests under a virtual display need no pointer. Steps:
//   tab play | tab package        switch tabs
//   drop <path>                   a file dropped onto the window (through the window system)
//   size <index>                  choose a window-size preset
//   fullscreen on|off             the Fullscreen checkbox
//   targets <windows,macos,linux> the platform checkboxes
//   name <text> | output <folder> | signing <text>   the Package form's fields
//   click <label>                 press the button with that label once it is drawn enabled
//   await-idle                    wait until no packaging job runs
//   print                         write the progress window's state to standard output:
//                                 "[launcher] title: ", "log: ", "output: ", "error: ",
//                                 "reminder: " lines
// Each step waits for the one before it; once the last has run the window takes real input
// only. Without the variable it never takes any other.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "veltocore/launcher/launcher_app.hpp"

namespace velto::player {

class LauncherScript {
  public:
    // The script of the environment, if any.
    [[nodiscard]] static std::optional<LauncherScript> from_environment();
    explicit LauncherScript(std::string_view text);

    // Runs the steps that can run now, before the frame is drawn. Files to drop are handed out
    // through `drop`.
    void before_frame(core::launcher::LauncherApp& app,
                      const std::function<void(const std::string&)>& drop);
    // True once for the label of a pending click; the button calls it only while enabled.
    [[nodiscard]] bool take_click(std::string_view label);
    // True while steps are left that need frames to pass without input.
    [[nodiscard]] bool busy() const;

  private:
    std::deque<std::string> steps_;
    std::optional<std::string> click_;
};

}  // namespace velto::player
