// The video bus: the interpreter's side of the video channel, shared by every context. It turns
// each video statement into one VideoCommand for the video service (loading waits for the
// service's answer; the rest are sent without waiting) and reads the service's events back for
// WAITVIDEO. It never decodes anything itself.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "veltobase/result.hpp"
#include "veltocache/asset_cache.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core {

using VideoChannelHandle = std::shared_ptr<VideoMessageChannel>;

struct LoadedVideo {
    double duration_secs = 0;
    double framerate = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool has_audio = false;
};

// The MIME type a path's extension names ("video/mp4" for any other).
[[nodiscard]] std::string_view video_mime_type(std::string_view path);

class VideoBus {
  public:
    VideoBus(VideoChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}

    // Reads the file through the game's file access (so a refused path never reaches the
    // service) and sends its data only the first time a content loads.
    Result<LoadedVideo> load_video(const std::string& name, const std::string& path);
    Status play(const std::string& name, std::int32_t layer, bool loop, bool mute,
                std::int32_t width, std::int32_t height);
    Status seek(const std::string& name, double seconds);
    Status stop(const std::string& name);
    Status pause(const std::string& name);
    Status resume(const std::string& name);

    // Waits for the name's VideoFinished (success) or VideoError (its message). `pause` sleeps a
    // moment and answers true when the wait must end because the program stops; the wait then
    // succeeds. Events of other names are kept for their own waits, which see them between
    // their polls.
    using WaitPause = std::function<bool()>;
    Status wait(const std::string& name, const WaitPause& pause);

    [[nodiscard]] std::size_t pending_count() const;

  private:
    // The name's finishing event from the pending list, if one is there.
    std::optional<Status> take_pending(const std::string& name);

    VideoChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
    cache::AssetCache asset_cache_;
    mutable std::mutex pending_mutex_;
    std::deque<VideoEvent> pending_events_;
};

}  // namespace velto::core
