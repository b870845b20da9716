// Log lines on standard error: "[tag] text", and "[tag] Warning: text" for failures the run
// survives. Lines from several threads never interleave.
#pragma once

#include <string_view>

namespace velto::log {

// Writes "<tag> <text>\n" to standard error; tag is written as given, e.g. "[veltoplayer]".
void line(std::string_view tag, std::string_view text);

// Writes "<tag> Warning: <text>\n" to standard error.
void warning(std::string_view tag, std::string_view text);

// Writes text to standard error as it is (no tag, no added line break).
void raw(std::string_view text);

}  // namespace velto::log
