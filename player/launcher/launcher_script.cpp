/*
 * Drives the launcher window from a text of steps, one per line, taken from an environment
 * variable. The constructor queues the steps, before_frame runs at most one per frame, and the
 * window's buttons ask take_click whether the script presses them. A pending click holds back the
 * steps behind it until a button with that label takes it. Results go to standard output as tagged
 * lines.
 */
#include "launcher/launcher_script.hpp"

#include <cstdio>
#include <cstdlib>

#include "veltocore/launcher/progress_view.hpp"

namespace velto::player {

namespace launcher = core::launcher;

namespace {

constexpr const char* kScriptVariable = "VELTOPLAYER_LAUNCHER_SCRIPT";

void print_line(std::string_view what, std::string_view text) {
    std::string line = "[launcher] ";
    line.append(what).append(": ").append(text).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed line by line, so a program reading through a pipe sees each line at once, not when
    // the buffer fills.
    std::fflush(stdout);
}

void print_state(const launcher::LauncherApp& app) {
    const bool running = app.status->running();
    const launcher::StatusCopy copy = launcher::copy_status(*app.status);
    print_line("title", app.show_progress ? launcher::progress_title(running, copy.error) : "");
    for (const std::string& line : copy.log) print_line("log", line);
    for (const std::string& line : copy.outputs) print_line("output", line);
    if (copy.error) print_line("error", *copy.error);
    if (app.show_reminder) {
        print_line("reminder", launcher::reminder_text(app.reminder_signing).heading);
        for (const std::string& line : launcher::macos_lines(app.reminder_lines))
            print_line("reminder", line);
    }
}

}  // namespace

std::optional<LauncherScript> LauncherScript::from_environment() {
    const char* text = std::getenv(kScriptVariable);
    if (text == nullptr || *text == '\0') return std::nullopt;
    LauncherScript script(text);
    // A script drives the first window only: the launcher that opens again after a launch
    // that failed is left to the user (or the test) to look at.
    ::unsetenv(kScriptVariable);
    return script;
}

LauncherScript::LauncherScript(std::string_view text) {
    while (!text.empty()) {
        // Without a newline, find gives npos and the minimum turns it into the rest of the text.
        // For "tab play\n\nprint" the steps are "tab play" and "print": the blank line is dropped.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string step(text.substr(0, end));
        if (!step.empty()) steps_.push_back(std::move(step));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// Still true after the last step has left the queue if its click has not been taken.
bool LauncherScript::busy() const {
    return !steps_.empty() || click_.has_value();
}

bool LauncherScript::take_click(std::string_view label) {
    // A label that does not match leaves the click pending for another button; a match clears it,
    // so one step presses one button once.
    if (!click_ || *click_ != label) return false;
    click_.reset();
    return true;
}

void LauncherScript::before_frame(launcher::LauncherApp& app,
                                  const std::function<void(const std::string&)>& drop) {
    // One step a frame, so that each change is drawn before the next step looks at the window.
    if (click_ || steps_.empty()) return;
    // A copy, since pop_front destroys the queued string while verb and value are still to be
    // used.
    const std::string step = steps_.front();
    const std::size_t space = step.find(' ');
    const std::string verb = step.substr(0, space);
    // Only the first space separates, so "output /tmp/my game" keeps "/tmp/my game" as its value.
    const std::string value = space == std::string::npos ? "" : step.substr(space + 1);
    // Returning before pop_front leaves the step at the front, to be tried again next frame until
    // the work has ended.
    if (verb == "await-idle" && app.status->running()) return;
    steps_.pop_front();
    if (verb == "tab") {
        app.tab = value == "package" ? launcher::LauncherTab::Package : launcher::LauncherTab::Play;
    } else if (verb == "drop") {
        drop(value);
    } else if (verb == "size") {
        app.window_size_index = std::strtoul(value.c_str(), nullptr, 10);
    } else if (verb == "fullscreen") {
        app.fullscreen = value == "on";
    } else if (verb == "targets") {
        // Each target is set from this one step, so those not named are switched off: "targets
        // windows,linux" gives true, false, true.
        app.target_windows = value.find("windows") != std::string::npos;
        app.target_macos = value.find("macos") != std::string::npos;
        app.target_linux = value.find("linux") != std::string::npos;
    } else if (verb == "name") {
        app.game_name = value;
    } else if (verb == "output") {
        app.output_dir = value;
    } else if (verb == "signing") {
        app.signing_identity = value;
    } else if (verb == "click") {
        click_ = value;
    } else if (verb == "print") {
        print_state(app);
    } else if (verb != "await-idle") {
        print_line("unknown step", step);
    }
}

}  // namespace velto::player
