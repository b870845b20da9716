// The one message of the launcher's Play tab: the chosen game and window options, handed over an
// in-process channel to the start-up, which reads it after the launcher window has closed and
// starts the player again with it as the child's command line.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "veltocore/start/player_options.hpp"

namespace velto::core::launcher {

// The start-up knows the same record as its PlayChoice: game path, a window size that is present
// exactly when fullscreen is off, and the fullscreen flag.
using LaunchRequest = PlayChoice;

namespace detail {
struct LaunchQueue;
}

// The launcher's end of the channel. Sending never blocks; a request sent after the receiving
// end is gone is dropped.
class LaunchSender {
  public:
    LaunchSender() = default;
    explicit LaunchSender(std::shared_ptr<detail::LaunchQueue> queue) : queue_(std::move(queue)) {}
    // False when the request was dropped.
    bool send(LaunchRequest request) const;
    // The launch that was tried last and failed before its game's window opened, with the last
    // line its player wrote on standard error; the launcher shows it when it opens again.
    [[nodiscard]] std::optional<std::pair<LaunchRequest, std::string>> previous_failure() const;
    void set_previous_failure(LaunchRequest request, std::string error_line) const;

  private:
    std::shared_ptr<detail::LaunchQueue> queue_;
};

// The start-up's end. Dropping it makes later sends fail.
class LaunchReceiver {
  public:
    explicit LaunchReceiver(std::shared_ptr<detail::LaunchQueue> queue)
        : queue_(std::move(queue)) {}
    ~LaunchReceiver();
    LaunchReceiver(const LaunchReceiver&) = delete;
    LaunchReceiver& operator=(const LaunchReceiver&) = delete;
    LaunchReceiver(LaunchReceiver&&) = default;
    LaunchReceiver& operator=(LaunchReceiver&&) = default;

    // The oldest pending request, without waiting.
    [[nodiscard]] std::optional<LaunchRequest> try_take();

  private:
    std::shared_ptr<detail::LaunchQueue> queue_;
};

struct LaunchChannel {
    LaunchSender sender;
    LaunchReceiver receiver;
};

// An unbounded channel of requests.
[[nodiscard]] LaunchChannel make_launch_channel();

// The child player's arguments for a request, after the program itself: the game path made
// absolute (so a path such as "--dap" or "package" is never read as an option; a `.velto` or
// `.bas` source file becomes its folder, which is what the player runs), then
// "--window-size" and "WxH" when a size is present, then "--fullscreen" when set.
[[nodiscard]] std::vector<std::string> relaunch_arguments(const LaunchRequest& request);

// The launcher window as the start-up runs it: shown on the calling (main) thread until it
// closes, with the sending end of the channel. A window that cannot be shown returns at once.
using LauncherWindow = std::function<void(LaunchSender)>;

}  // namespace velto::core::launcher
