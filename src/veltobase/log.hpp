// Log lines. Tagged lines on standard error: "[tag] text", and "[tag] Warning: text" for
// failures the run survives. Levelled records under a module target ("veltogfx::gpu_renderer"),
// shown on standard error up to the process-wide level (warnings by default). Console lines meant
// for standard output ("[gpu-init] ..."), which go to standard error instead while standard
// output carries a protocol (the debug adapter's). Lines from several threads never interleave.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::log {

// Writes "<tag> <text>\n" to standard error; tag is written as given, e.g. "[veltoplayer]".
void line(std::string_view tag, std::string_view text);

// Writes "<tag> Warning: <text>\n" to standard error.
void warning(std::string_view tag, std::string_view text);

// Writes text to standard error as it is (no tag, no added line break).
void raw(std::string_view text);

// --- Levelled records ------------------------------------------------------------------------

enum class Level : std::uint8_t { error = 1, warn, info, debug, trace };

// Records above this level are dropped; `off` drops them all.
enum class MaxLevel : std::uint8_t { off = 0, error, warn, info, debug, trace };
void set_max_level(MaxLevel level);
[[nodiscard]] MaxLevel max_level();

// Whether a record of this level is kept: test it before building an expensive text.
[[nodiscard]] bool enabled(Level level);

// Writes "[<target>] Error: <text>" (error), "[<target>] Warning: <text>" (warn) or
// "[<target>] <text>" (the others) to standard error, when the level is enabled.
void record(Level level, std::string_view target, std::string_view text);
inline void error(std::string_view target, std::string_view text) {
    record(Level::error, target, text);
}
inline void warn(std::string_view target, std::string_view text) {
    record(Level::warn, target, text);
}
inline void info(std::string_view target, std::string_view text) {
    record(Level::info, target, text);
}
inline void trace(std::string_view target, std::string_view text) {
    record(Level::trace, target, text);
}

// --- Console lines ---------------------------------------------------------------------------

// Set when standard output carries a protocol (`--dap`): console lines then go to standard
// error, so that they cannot corrupt the protocol's stream.
void set_stdout_carries_protocol(bool carries);
[[nodiscard]] bool stdout_carries_protocol();

// Writes text (a whole line with its line break) to standard output, flushed; to standard
// error while standard output carries a protocol.
void console(std::string_view text);

// --- Capture for tests -----------------------------------------------------------------------

enum class Stream : std::uint8_t { out, err };

struct CapturedLine {
    Stream stream = Stream::err;
    std::string text;  // as written, line break included
    bool operator==(const CapturedLine&) const = default;
};

// While one lives, everything above is kept in order instead of being written (levelled records
// still only when enabled). One at a time, process-wide.
class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The lines so far, leaving none.
    [[nodiscard]] std::vector<CapturedLine> take();
};

}  // namespace velto::log
