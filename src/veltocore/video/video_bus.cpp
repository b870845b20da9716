/*
 * Sends each video statement as a command over the channel and turns the service's replies and
 * events back into statuses. Loading identifies a file by its content, so data that has loaded
 * once is afterwards named by its key alone. Waiting is a polling loop in which several callers
 * share one event stream: a waiter that receives an event it cannot use parks it in a list guarded
 * by a mutex, and each waiter searches that list before it asks the channel.
 */
#include "veltocore/video/video_bus.hpp"

#include <algorithm>
#include <cctype>

#include "veltocache/base64.hpp"
#include "veltocache/content_key.hpp"

namespace velto::core {
namespace {

// The name a finishing event belongs to and its outcome; nothing for other events.
std::optional<Status> outcome_for(const VideoEvent& event, const std::string& name) {
    // The name must match as well as the kind: a finish or an error of another video gives
    // nothing, and the caller keeps looking.
    if (const auto* finished = std::get_if<video::VideoFinished>(&event.as_variant()))
        if (finished->name == name) return ok_status();
    if (const auto* error = std::get_if<video::VideoError>(&event.as_variant()))
        if (error->name == name) return Status(make_error(error->message));
    return std::nullopt;
}

}  // namespace

// The folder part is cut off before the dot is looked for, so a dot in a folder name is not taken
// for an extension. "clips/Intro.WEBM" gives "webm" and so "video/webm"; "v1.mov/intro" leaves
// "intro", which has no dot, and falls to "video/mp4".
std::string_view video_mime_type(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = file.rfind('.');
    std::string extension;
    // tolower is defined for unsigned char values and EOF, so the cast is needed for bytes above
    // 127 where char is signed.
    if (dot != std::string_view::npos)
        for (char c : file.substr(dot + 1))
            extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "webm") return "video/webm";
    if (extension == "mov") return "video/quicktime";
    if (extension == "avi") return "video/x-msvideo";
    if (extension == "mkv") return "video/x-matroska";
    return "video/mp4";
}

Result<LoadedVideo> VideoBus::load_video(const std::string& name, const std::string& path) {
    Result<std::vector<std::uint8_t>> bytes = files_->read_bytes(path);
    if (!bytes) return make_error("Failed to read video file '" + path + "': " + bytes.error());
    // The key comes from the bytes and not from the path: the same content under two paths shares
    // one key, and a changed file gets a new one.
    std::string key = cache::content_key(std::span<const std::uint8_t>(*bytes));
    video::LoadVideo load{name, std::nullopt, path, key};
    // With a known key the data stays empty, and the command carries the name, path and key.
    if (!asset_cache_.contains(key)) {
        std::string uri = "data:";
        uri += video_mime_type(path);
        uri += ";base64,";
        uri += cache::base64_encode(*bytes);
        load.data = std::move(uri);
    }
    Result<VideoEvent> reply = channel_->send_blocking(std::move(load));
    if (!reply) return std::move(reply).take_error();
    const VideoEvent& event = *reply;
    if (const auto* loaded = std::get_if<video::VideoLoaded>(&event.as_variant())) {
        // The key is remembered after a successful reply and not before, so a failed load sends
        // the data again on the next try.
        asset_cache_.insert(std::move(key));
        return LoadedVideo{loaded->duration_secs, loaded->framerate, loaded->width, loaded->height,
                           loaded->has_audio};
    }
    if (const auto* failed = std::get_if<video::VideoLoadError>(&event.as_variant()))
        return make_error(failed->message);
    if (const auto* failed = std::get_if<video::VideoError>(&event.as_variant()))
        return make_error(failed->message);
    return make_error("Unexpected response to LoadVideo: " + render_event(event));
}

Status VideoBus::play(const std::string& name, std::int32_t layer, bool loop, bool mute,
                      std::int32_t width, std::int32_t height) {
    // The command is filled by position, and its order differs from the parameters here: the size
    // comes before the two flags.
    return channel_->send(video::Play{name, layer, width, height, loop, mute});
}

Status VideoBus::seek(const std::string& name, double seconds) {
    return channel_->send(video::Seek{name, seconds});
}

Status VideoBus::stop(const std::string& name) {
    return channel_->send(video::Stop{name});
}

Status VideoBus::pause(const std::string& name) {
    return channel_->send(video::Pause{name});
}

Status VideoBus::resume(const std::string& name) {
    return channel_->send(video::Resume{name});
}

// Takes the oldest match and removes it, so one event ends one wait. The erase invalidates the
// iterator, which is why the method returns at once.
std::optional<Status> VideoBus::take_pending(const std::string& name) {
    std::lock_guard lock(pending_mutex_);
    for (auto it = pending_events_.begin(); it != pending_events_.end(); ++it) {
        if (std::optional<Status> outcome = outcome_for(*it, name)) {
            pending_events_.erase(it);
            return outcome;
        }
    }
    return std::nullopt;
}

Status VideoBus::wait(const std::string& name, const WaitPause& pause) {
    // Polled rather than blocked on the channel, so that the wait ends when the program stops
    // (a looping, stopped or never-played video sends nothing) and every waiter looks at the
    // pending list between its receives.
    for (;;) {
        // The list comes first because another waiter may already have received this name's event
        // and parked it.
        if (std::optional<Status> outcome = take_pending(name)) return *outcome;
        Result<std::optional<VideoEvent>> next = channel_->try_recv_event();
        if (!next) return std::move(next).take_error();
        if (!*next) {
            if (pause()) return ok_status();
            continue;
        }
        if (std::optional<Status> outcome = outcome_for(**next, name)) return *outcome;
        // The lock covers just the append and ends with this turn of the loop. It must not reach
        // into the next one, where take_pending locks the same mutex, which is not recursive.
        std::lock_guard lock(pending_mutex_);
        pending_events_.push_back(std::move(**next));
    }
}

std::size_t VideoBus::pending_count() const {
    std::lock_guard lock(pending_mutex_);
    return pending_events_.size();
}

}  // namespace velto::core
