/*
 * Fetches one source line for a stop report, reading the whole file on each call and answering
 * none when the line cannot be had.
 */
#include "veltocore/debug/source_line.hpp"

#include <cstdio>
#include <memory>

#include "veltobase/utf8.hpp"
#include "veltoerror/text.hpp"

namespace velto::core {

namespace {

// The whole file, or none when it cannot be opened or read (a folder opens but cannot be read).
std::optional<std::string> read_whole(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[8192];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get()))
        text.append(buffer, n);
    // fread returns 0 at the end and on an error alike; without this test a partly read file would
    // pass as whole.
    if (std::ferror(file.get())) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::string> read_source_line(const ast::SourcePosition& position) {
    // Lines count from 1; a 0 would wrap around in the index below.
    if (!position.file || position.line == 0) return std::nullopt;
    const std::optional<std::string> text = read_whole(*position.file);
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    const std::vector<std::string_view> lines = error::split_lines(*text);
    if (position.line > lines.size()) return std::nullopt;
    // Copied out because the views point into text, which ends with this call.
    return std::string(lines[position.line - 1]);
}

}  // namespace velto::core
