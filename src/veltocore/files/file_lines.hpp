// The texts and line handling shared by every FileHandleTable, whatever its value type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core {

// A file's lines: split at "\n", one "\r" before it dropped, and a final "\n" starts no further
// line ("a\nb\n" has two lines, "" none).
[[nodiscard]] std::vector<std::string> split_file_lines(std::string_view text);

// The lines joined with "\n", no final line feed.
[[nodiscard]] std::string join_file_lines(const std::vector<std::string>& lines);

// The handle table's messages.
namespace handle_text {
[[nodiscard]] Error in_use(std::uint8_t handle);
[[nodiscard]] Error not_open(std::uint8_t handle);
[[nodiscard]] Error not_open_for_input(std::uint8_t handle);
[[nodiscard]] Error not_open_for_output(std::uint8_t handle);
[[nodiscard]] Error write_to_data(std::uint8_t handle);
[[nodiscard]] Error invalid_handle(std::uint8_t handle);
[[nodiscard]] Error data_block_not_found(std::string_view name);
[[nodiscard]] Error read_past_end();
[[nodiscard]] Error use_read_line();
[[nodiscard]] Error use_read_value();
}  // namespace handle_text

// "Warning: Failed to save file '<path>': <error>" and a line break on standard error: a failed
// CLOSE does not stop the program.
void warn_save_failed(std::string_view path, std::string_view error);

}  // namespace velto::core
