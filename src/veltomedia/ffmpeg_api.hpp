// FFmpeg's entry points, opened from the system libraries the first time a medium is decoded.
// The FFmpeg libraries pull in about seventy more shared libraries; loading them at start-up
// cost every run, also those that never play a video, a large share of the player's start.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "veltobase/result.hpp"

namespace velto::media {

// The FFmpeg libraries, in load order: (name, major version from the headers built against).
#define VELTO_FFMPEG_LIBRARIES(X)              \
    X(avutil, LIBAVUTIL_VERSION_MAJOR)         \
    X(swresample, LIBSWRESAMPLE_VERSION_MAJOR) \
    X(swscale, LIBSWSCALE_VERSION_MAJOR)       \
    X(avcodec, LIBAVCODEC_VERSION_MAJOR)       \
    X(avformat, LIBAVFORMAT_VERSION_MAJOR)

// Every function the media code calls, with the library that exports it.
#define VELTO_FFMPEG_FUNCTIONS(X)             \
    X(avutil, av_strerror)                    \
    X(avutil, av_log_set_callback)            \
    X(avutil, av_log_format_line2)            \
    X(avutil, av_malloc)                      \
    X(avutil, av_free)                        \
    X(avutil, av_freep)                       \
    X(avutil, av_strdup)                      \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_channel_layout_default)      \
    X(avutil, av_channel_layout_copy)         \
    X(avutil, av_channel_layout_uninit)       \
    X(avutil, av_get_bytes_per_sample)        \
    X(avformat, avio_alloc_context)           \
    X(avformat, avio_context_free)            \
    X(avformat, avformat_alloc_context)       \
    X(avformat, avformat_open_input)          \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_close_input)         \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_read_frame)                \
    X(avformat, avformat_seek_file)           \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_send_packet)           \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_flush_buffers)         \
    X(swscale, sws_getContext)                \
    X(swscale, sws_getCachedContext)          \
    X(swscale, sws_scale)                     \
    X(swscale, sws_freeContext)               \
    X(swresample, swr_alloc_set_opts2)        \
    X(swresample, swr_init)                   \
    X(swresample, swr_free)                   \
    X(swresample, swr_convert_frame)          \
    X(swresample, swr_config_frame)

struct FfmpegApi {
#define VELTO_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    VELTO_FFMPEG_FUNCTIONS(VELTO_FFMPEG_MEMBER)
#undef VELTO_FFMPEG_MEMBER
};

// Loads the libraries once per process (later calls return the first outcome). The error names
// the library or function that failed, in the dynamic loader's words.
[[nodiscard]] Result<const FfmpegApi*> load_ffmpeg();

// Sends FFmpeg's log through the player's (media_log.hpp); done once as the libraries load.
void route_ffmpeg_log(const FfmpegApi& api);

// The loaded functions. Only valid after load_ffmpeg succeeded: every FFmpeg object the media
// code holds was made through them, so code that owns one may call this.
[[nodiscard]] const FfmpegApi& ffmpeg();

}  // namespace velto::media
