#include "veltopackager/console_reporter.hpp"

#include <string>

namespace velto::packager {
namespace {

void write_line(std::FILE* stream, std::string_view prefix, std::string_view text) {
    std::string line;
    line.reserve(prefix.size() + text.size() + 1);
    line.append(prefix).append(text).push_back('\n');
    // The stream's own lock: lines of concurrent calls, and of anything else writing to the
    // stream, never mix.
    flockfile(stream);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
    funlockfile(stream);
}

}  // namespace

void ConsoleReporter::step(std::string_view text) {
    write_line(out_, "\xC2\xBB ", text);
}

void ConsoleReporter::warn(std::string_view text) {
    write_line(err_, "warning: ", text);
}

void ConsoleReporter::done(std::string_view text) {
    write_line(out_, "\xE2\x9C\x93 ", text);
}

}  // namespace velto::packager
