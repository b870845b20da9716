/*
 * Turns FFmpeg's log callbacks into whole lines of the player's log. The callback gathers pieces
 * per thread until a line break arrives, tidies the line with media_log_text and writes it under
 * the tag that MediaLogScope has set for that thread. Since this state is thread-local, lines from
 * parallel decoders do not mix.
 */
#include "veltomedia/media_log.hpp"

#include <cstdarg>

#include "veltobase/log.hpp"
#include "veltomedia/ffmpeg_api.hpp"

namespace velto::media {
namespace {

thread_local std::string_view current_tag = "[veltomedia]";

// A line may come in pieces; the pieces of a thread wait here for its line break.
thread_local std::string pending;
// FFmpeg reads and updates this between calls, so that a continued line gets no second prefix.
thread_local int print_prefix = 1;

void to_player_log(void* context, int level, const char* format, va_list args) {
    // Higher levels are less severe.
    if (level > AV_LOG_WARNING) return;
    char piece[1024];
    ffmpeg().av_log_format_line2(context, level, format, args, piece, sizeof piece, &print_prefix);
    pending += piece;
    if (pending.empty() || pending.back() != '\n') return;
    const std::string text = media_log_text(pending);
    pending.clear();
    if (!text.empty()) log::warning(current_tag, text);
}

}  // namespace

// Only a view is kept, so the tag's characters must outlive the scope.
MediaLogScope::MediaLogScope(std::string_view tag) : previous_(current_tag) {
    current_tag = tag;
}

MediaLogScope::~MediaLogScope() {
    current_tag = previous_;
}

std::string media_log_text(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    if (!line.starts_with('[')) return std::string(line);
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::string(line);
    std::string_view name = line.substr(1, close - 1);
    if (const std::size_t at = name.find(" @ "); at != std::string_view::npos)
        name = name.substr(0, at);
    std::string_view rest = line.substr(close + 1);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    return std::string(name) + ": " + std::string(rest);
}

void route_ffmpeg_log(const FfmpegApi& api) {
    api.av_log_set_callback(&to_player_log);
}

}  // namespace velto::media
