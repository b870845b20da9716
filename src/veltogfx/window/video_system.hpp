// Keeps SDL's video and event systems started while an event loop or a window lives.
#pragma once

namespace velto::gfx::window {

struct VideoSystem {
    VideoSystem() = default;
    VideoSystem(const VideoSystem&) = delete;
    VideoSystem& operator=(const VideoSystem&) = delete;
    ~VideoSystem();
};

}  // namespace velto::gfx::window
