// The video bus: the interpreter's side of the video channel, shared by every context.
// A stand-in until the video statements land (waiting for the video service): it holds the
// channel and the file access the statements will use.
#pragma once

#include <memory>

#include "veltocore/channels/video_channel.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core {

using VideoChannelHandle = std::shared_ptr<VideoMessageChannel>;

class VideoBus {
  public:
    VideoBus(VideoChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}

  private:
    VideoChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
};

}  // namespace velto::core
