#include "veltobase/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace velto::log {
namespace {

std::mutex& stderr_mutex() {
    // Never destroyed: detached threads may still log while the process exits.
    static auto* mutex = new std::mutex;
    return *mutex;
}

void write_locked(std::string_view text) {
    std::lock_guard lock(stderr_mutex());
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void line(std::string_view tag, std::string_view text) {
    std::string out;
    out.reserve(tag.size() + text.size() + 2);
    out.append(tag).append(" ").append(text).append("\n");
    write_locked(out);
}

void warning(std::string_view tag, std::string_view text) {
    std::string out;
    out.reserve(tag.size() + text.size() + 12);
    out.append(tag).append(" Warning: ").append(text).append("\n");
    write_locked(out);
}

void raw(std::string_view text) {
    write_locked(text);
}

}  // namespace velto::log
