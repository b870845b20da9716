// FFmpeg's own log lines. By default FFmpeg prints to standard error by itself ("[mov,mp4,...
// @ 0x...] error reading header"); once the libraries are loaded its warnings and errors come
// through the player's log instead, tagged with the component whose thread decodes ("[veltovideo]
// Warning: mov,mp4,m4a,3gp,3g2,mj2: error reading header"), and the rest are dropped.
#pragma once

#include <string>
#include <string_view>

namespace velto::media {

// The tag of the lines FFmpeg logs on this thread while the scope lives; "[veltomedia]" outside
// every scope. Scopes nest.
class MediaLogScope {
  public:
    explicit MediaLogScope(std::string_view tag);
    ~MediaLogScope();
    MediaLogScope(const MediaLogScope&) = delete;
    MediaLogScope& operator=(const MediaLogScope&) = delete;

  private:
    std::string_view previous_;
};

// One of FFmpeg's lines as the log shows it: "[name @ 0x55d0c3a42000] text\n" becomes
// "name: text"; a line without that prefix keeps its text.
[[nodiscard]] std::string media_log_text(std::string_view line);

}  // namespace velto::media
