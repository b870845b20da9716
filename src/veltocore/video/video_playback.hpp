// One playback of a video: decodes its frames, scales them to the target size in RGBA and sends
// each as a VideoFrame for its layer, paced by the video's frame rate. It obeys the control's
// stop, pause and seek requests and posts VideoFinished (end of a non-looping pass) or
// VideoError (a failure) to its event queue; a stopped playback posts nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "veltocore/video/playback_clock.hpp"
#include "veltocore/video/video_entry.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

struct PlaybackRequest {
    std::int32_t layer = 0;
    std::int32_t width = 0;  // 0 (either): the video's own size
    std::int32_t height = 0;
    bool loop = false;
};

// The frame duration of a frame rate: 33 ms when the rate is 0, negative or NaN.
[[nodiscard]] PlaybackClock::Duration frame_duration(double framerate);

// The thread body of one playback.
void run_video_playback(PlaybackEvents& events, const VideoEntry& entry,
                        gfxproto::GfxMessageChannel& graphics, PlaybackControl& control,
                        const PlaybackRequest& request, PlaybackClock& clock);

}  // namespace velto::core
