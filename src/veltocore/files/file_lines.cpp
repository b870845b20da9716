/*
 * Converts between a file's text and its lines, and builds the messages of the handle table.
 * Numbered messages go through one helper, while a failed save is logged instead of returned.
 */
#include "veltocore/files/file_lines.hpp"

#include "veltobase/log.hpp"

namespace velto::core {

std::vector<std::string> split_file_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // For "a\r\nb" the first pass finds end 2 and next 3 and keeps "a"; the second finds no
        // line feed and takes "b" up to the end of the text.
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // This also applies to a last line without a line feed: "a\r" gives "a".
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        start = next;
    }
    return lines;
}

std::string join_file_lines(const std::vector<std::string>& lines) {
    // One separator fewer than lines; the empty case is apart because 0 - 1 would wrap to a huge
    // size.
    std::size_t size = lines.empty() ? 0 : lines.size() - 1;
    for (const auto& line : lines) size += line.size();
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text.push_back('\n');
        text.append(lines[i]);
    }
    return text;
}

namespace handle_text {
namespace {

Error about(std::string_view before, std::uint8_t handle, std::string_view after) {
    std::string text(before);
    // to_string widens the 8-bit number to int, so handle 65 appears as "65", not as the character
    // "A".
    text.append(std::to_string(handle)).append(after);
    return Error{std::move(text)};
}

}  // namespace

Error in_use(std::uint8_t handle) {
    return about("Handle #", handle, " already in use");
}
Error not_open(std::uint8_t handle) {
    return about("Handle #", handle, " not open");
}
Error not_open_for_input(std::uint8_t handle) {
    return about("Handle #", handle, " not open for input");
}
Error not_open_for_output(std::uint8_t handle) {
    return about("Handle #", handle, " not open for output");
}
Error write_to_data(std::uint8_t handle) {
    return about("Cannot write to DATA block handle #", handle, "");
}
Error invalid_handle(std::uint8_t handle) {
    return about("Handle #", handle, " is not a valid file handle (use 1 to 255)");
}
// The table looks blocks up by upper-cased name but passes the name as it was given, so the
// message shows that spelling.
Error data_block_not_found(std::string_view name) {
    return Error{"DATA block '" + std::string(name) + "' not found"};
}
Error read_past_end() {
    return Error{"Read past end of DATA"};
}
Error use_read_line() {
    return Error{"Use read_line for file handles"};
}
Error use_read_value() {
    return Error{"Use read_value for DATA blocks"};
}

}  // namespace handle_text

void warn_save_failed(std::string_view path, std::string_view error) {
    std::string line("Warning: Failed to save file '");
    line.append(path).append("': ").append(error).append("\n");
    log::raw(line);
}

}  // namespace velto::core
