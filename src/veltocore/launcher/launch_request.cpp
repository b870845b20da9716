/*
 * Carries launch requests from the launcher window to the start-up through a queue that both ends
 * share, and turns a taken request into command-line arguments. One mutex guards the pending
 * requests, the receiver's liveness flag and the last failure, so the two ends may work on
 * different threads. The failure is kept apart from the requests and outlives the receiver while a
 * sender still holds the queue.
 */
#include "veltocore/launcher/launch_request.hpp"

#include <cctype>

#include <deque>
#include <filesystem>
#include <mutex>

#include "veltocore/launcher/window_presets.hpp"

namespace velto::core::launcher {

namespace detail {
struct LaunchQueue {
    std::mutex mutex;
    std::deque<LaunchRequest> pending;
    bool receiver_alive = true;
    std::optional<std::pair<LaunchRequest, std::string>> failure;
};
}  // namespace detail

std::optional<std::pair<LaunchRequest, std::string>> LaunchSender::previous_failure() const {
    if (!queue_) return std::nullopt;
    std::lock_guard lock(queue_->mutex);
    return queue_->failure;
}

void LaunchSender::set_previous_failure(LaunchRequest request, std::string error_line) const {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->failure.emplace(std::move(request), std::move(error_line));
}

bool LaunchSender::send(LaunchRequest request) const {
    if (!queue_) return false;
    std::lock_guard lock(queue_->mutex);
    // Checked under the same lock as the push, so no request can land after the receiver's
    // destructor has emptied the queue.
    if (!queue_->receiver_alive) return false;
    queue_->pending.push_back(std::move(request));
    return true;
}

LaunchReceiver::~LaunchReceiver() {
    // A moved-from receiver holds no queue, and its end must not close the channel that its
    // successor still reads.
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->receiver_alive = false;
    queue_->pending.clear();
}

std::optional<LaunchRequest> LaunchReceiver::try_take() {
    std::lock_guard lock(queue_->mutex);
    if (queue_->pending.empty()) return std::nullopt;
    LaunchRequest request = std::move(queue_->pending.front());
    queue_->pending.pop_front();
    return request;
}

LaunchChannel make_launch_channel() {
    auto queue = std::make_shared<detail::LaunchQueue>();
    return {LaunchSender(queue), LaunchReceiver(queue)};
}

std::vector<std::string> relaunch_arguments(const LaunchRequest& request) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path game = request.path;
    // A game's source file (picked with File…) stands for its folder: the player runs folders
    // and carts, and finds main.velto or main.bas there itself.
    std::string extension = game.extension().string();
    // The cast to unsigned char is required: tolower is undefined for the negative values a plain
    // char can hold.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only an existing file gives way to its folder: demo/main.velto becomes demo, while a folder
    // named demo.velto stays as it is. A bare main.bas has an empty parent, hence ".".
    if ((extension == ".velto" || extension == ".bas") && fs::is_regular_file(game, ec))
        game = game.parent_path().empty() ? fs::path(".") : game.parent_path();
    ec.clear();
    const fs::path absolute = fs::absolute(game, ec);
    std::vector<std::string> args{ec ? game.string() : absolute.lexically_normal().string()};
    if (request.window_size) {
        args.push_back("--window-size");
        args.push_back(window_size_text(request.window_size->first, request.window_size->second));
    }
    if (request.fullscreen) args.push_back("--fullscreen");
    return args;
}

}  // namespace velto::core::launcher
