/*
 * Tagged, raw and console text all end in write_locked, which holds one process-wide mutex while
 * it either appends to the capture list or writes and flushes a C stream. Tagged lines are joined
 * into one string first, so each reaches that lock whole. The level filter sits in record alone;
 * line, warning, raw and console bypass it. Capture installs, empties and removes its list under
 * the same mutex, so a writer on another thread never meets a half-changed list.
 */
#include "veltobase/log.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace velto::log {
namespace {

struct Console {
    std::mutex mutex;
    std::vector<CapturedLine>* capture = nullptr;  // set while a Capture lives
};

Console& console_state() {
    // Never destroyed: detached threads may still log while the process exits.
    static auto* state = new Console;
    return *state;
}

// Relaxed order is enough for this level and the flag below, since each is read on its own and
// publishes no other data.
std::atomic<MaxLevel> g_max_level{MaxLevel::warn};
std::atomic<bool> g_stdout_carries_protocol{false};

void write_locked(Stream stream, std::string_view text) {
    Console& state = console_state();
    std::lock_guard lock(state.mutex);
    if (state.capture != nullptr) {
        state.capture->push_back({stream, std::string(text)});
        return;
    }
    std::FILE* file = stream == Stream::out ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

void write_tagged(std::string_view tag, std::string_view middle, std::string_view text) {
    std::string out;
    out.reserve(tag.size() + middle.size() + text.size() + 2);
    out.append(tag).append(middle).append(text).append("\n");
    write_locked(Stream::err, out);
}

}  // namespace

void line(std::string_view tag, std::string_view text) {
    write_tagged(tag, " ", text);
}

void warning(std::string_view tag, std::string_view text) {
    write_tagged(tag, " Warning: ", text);
}

void raw(std::string_view text) {
    write_locked(Stream::err, text);
}

void set_max_level(MaxLevel level) {
    g_max_level.store(level, std::memory_order_relaxed);
}

MaxLevel max_level() {
    return g_max_level.load(std::memory_order_relaxed);
}

bool enabled(Level level) {
    // Both enums share their numbering: at the default warn (2), error (1) and warn (2) pass and
    // info (3) does not, while off (0) lies below every Level.
    return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(max_level());
}

void record(Level level, std::string_view target, std::string_view text) {
    if (!enabled(level)) return;
    std::string tag;
    tag.reserve(target.size() + 2);
    tag.append("[").append(target).append("]");
    switch (level) {
        case Level::error:
            write_tagged(tag, " Error: ", text);
            break;
        case Level::warn:
            write_tagged(tag, " Warning: ", text);
            break;
        default:
            write_tagged(tag, " ", text);
    }
}

void set_stdout_carries_protocol(bool carries) {
    g_stdout_carries_protocol.store(carries, std::memory_order_relaxed);
}

bool stdout_carries_protocol() {
    return g_stdout_carries_protocol.load(std::memory_order_relaxed);
}

void console(std::string_view text) {
    // A capture records the stream chosen here, so a diverted line is kept as err.
    write_locked(stdout_carries_protocol() ? Stream::err : Stream::out, text);
}

Capture::Capture() {
    Console& state = console_state();
    std::lock_guard lock(state.mutex);
    state.capture = new std::vector<CapturedLine>;
}

Capture::~Capture() {
    Console& state = console_state();
    std::lock_guard lock(state.mutex);
    delete state.capture;
    state.capture = nullptr;
}

std::vector<CapturedLine> Capture::take() {
    Console& state = console_state();
    std::lock_guard lock(state.mutex);
    std::vector<CapturedLine> lines;
    // The swap leaves an empty list installed, so capturing goes on after this call.
    if (state.capture != nullptr) lines.swap(*state.capture);
    return lines;
}

}  // namespace velto::log
