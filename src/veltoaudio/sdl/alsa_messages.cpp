/*
 * Routes libasound's error reports into the debug log by giving the library a replacement handler,
 * which is looked up by name at run time. quiet_alsa_messages installs to_debug_log; after that
 * libasound calls it for each report, and it formats and records one message.
 */
#include "veltoaudio/sdl/alsa_messages.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "veltobase/log.hpp"
#include "veltobase/shared_library.hpp"

namespace velto::audio {
namespace {

// libasound's snd_lib_error_handler_t and snd_lib_error_set_handler.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* format, ...);
using SetAlsaErrorHandler = int(AlsaErrorHandler handler);

// Runs on whichever thread libasound reports from (SDL's audio threads too).
void to_debug_log(const char* file, int line, const char* function, int err, const char* format,
                  ...) {
    // Checked first, so a report costs no formatting while debug logging is off. It is dropped
    // then.
    if (!log::enabled(log::Level::debug)) return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Text over 511 characters is cut to fit; the terminator is still written.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Either pointer may be null, which std::string cannot be built from, so "?" takes its place.
    std::string message = std::string(file != nullptr ? file : "?") + ":" + std::to_string(line) +
                          ":(" + (function != nullptr ? function : "?") + ") " + text;
    if (err != 0) message += " (error " + std::to_string(err) + ")";
    log::record(log::Level::debug, "veltoaudio::alsa", message);
}

}  // namespace

void quiet_alsa_messages() {
#if defined(__linux__)
    static const bool installed = [] {
        Result<SharedLibrary> library = SharedLibrary::open("libasound.so.2");
        if (!library) return false;
        SetAlsaErrorHandler* set_handler = nullptr;
        if (!library->bind(set_handler, "snd_lib_error_set_handler")) return false;
        return set_handler(&to_debug_log) == 0;
    }();
    (void)installed;
#endif
}

}  // namespace velto::audio
