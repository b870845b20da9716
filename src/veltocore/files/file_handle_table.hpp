// FileHandleTable: the BASIC handles of one interpreter (OPEN, READ, LINE INPUT, PRINT #, CLOSE,
// EOF, LOC, LOF) and its DATA blocks, shared by every thread of the interpreter behind one
// read-write lock. A handle number is 1 to 255; 0 is refused, because larger numbers fold onto
// it. The table is generic over the interpreter's value type, which it only stores and copies.
//
// OUTPUT and APPEND handles keep their lines in memory and write them at close; the interpreter
// calls close_all at the end of a run so that nothing printed to an unclosed handle is lost.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "veltobase/result.hpp"
#include "veltobase/unicode_case.hpp"
#include "veltocore/files/file_access.hpp"
#include "veltocore/files/file_lines.hpp"

namespace velto::core {

enum class FileHandleMode : std::uint8_t { Input = 0, Output = 1, Append = 2 };

template <typename Value>
class FileHandleTable {
  public:
    // INPUT reads the whole file now; OUTPUT starts empty; APPEND starts with the file's lines
    // (none when it does not exist). Errors: "Handle #<n> already in use", the read error.
    Status open_file(std::uint8_t handle, FileHandleMode mode, std::string_view path,
                     FileAccess& files);
    // Errors: "DATA block '<name>' not found", "Handle #<n> already in use".
    Status open_data(std::uint8_t handle, std::string_view name);
    // Stores or replaces the block; open handles on it read the new values.
    void define_data_block(std::string_view name, std::vector<Value> values);

    [[nodiscard]] bool is_data_handle(std::uint8_t handle) const;
    [[nodiscard]] bool is_file_handle(std::uint8_t handle) const;
    [[nodiscard]] bool is_open(std::uint8_t handle) const;

    // The next value of a DATA handle.
    Result<Value> read_value(std::uint8_t handle);
    // The first `limit` values of a DATA block, read without a handle, so that the program's
    // handles stay as they are (ASIMAGE). Error: "DATA block '<name>' not found".
    Result<std::vector<Value>> data_block_values(std::string_view name, std::size_t limit) const;
    // The next line of an INPUT handle, or no line at the end of the file.
    Result<std::optional<std::string>> read_line(std::uint8_t handle);
    // Appends one line to an OUTPUT or APPEND handle.
    Status write(std::uint8_t handle, std::string_view text);

    // Frees the number; an OUTPUT or APPEND handle writes its lines joined with "\n" in one
    // piece, and a failed write only prints a warning. True when the number was open.
    bool close(std::uint8_t handle, FileAccess& files);
    // Closes every open handle as close does, in number order.
    void close_all(FileAccess& files);

    // Back to the first value: the given DATA handle, or every DATA handle when none is given.
    // A file handle or a number that is not open is left alone.
    void restore(std::optional<std::uint8_t> handle);

    // True at or past the last value or line, and for a number that is not open.
    [[nodiscard]] bool eof(std::uint8_t handle) const;
    // Values or lines read so far; -1 when not open.
    [[nodiscard]] std::int64_t loc(std::uint8_t handle) const;
    // Number of values of the block or lines of the file; -1 when not open.
    [[nodiscard]] std::int64_t lof(std::uint8_t handle) const;

    // Copies of the block's values, the name compared upper-cased.
    [[nodiscard]] std::optional<std::vector<Value>> data_block_values(std::string_view name) const;

  private:
    struct DataCursor {
        const std::vector<Value>* block;  // blocks are never erased, so the pointer stays valid
        std::size_t position = 0;
    };
    struct FileCursor {
        std::string path;
        FileHandleMode mode;
        std::vector<std::string> lines;
        std::size_t position = 0;
    };
    using Cursor = std::variant<DataCursor, FileCursor>;

    static void save(const Cursor& cursor, FileAccess& files);

    // (position, length) of an open handle.
    std::optional<std::pair<std::size_t, std::size_t>> progress(std::uint8_t handle) const;

    mutable std::shared_mutex mutex_;
    std::array<std::optional<Cursor>, 256> handles_;
    std::unordered_map<std::string, std::vector<Value>> blocks_;  // by upper-cased name
};

template <typename Value>
Status FileHandleTable<Value>::open_file(std::uint8_t handle, FileHandleMode mode,
                                         std::string_view path, FileAccess& files) {
    if (handle == 0) return handle_text::invalid_handle(handle);
    if (is_open(handle)) return handle_text::in_use(handle);
    // The file is read outside the lock: other threads go on while a large file loads.
    FileCursor cursor{std::string(path), mode, {}, 0};
    if (mode == FileHandleMode::Input || (mode == FileHandleMode::Append && files.exists(path))) {
        auto text = files.read_text(path);
        if (!text.ok()) return std::move(text).take_error();
        cursor.lines = split_file_lines(*text);
    }
    std::unique_lock lock(mutex_);
    if (handles_[handle]) return handle_text::in_use(handle);
    handles_[handle].emplace(std::move(cursor));
    return ok_status();
}

template <typename Value>
Status FileHandleTable<Value>::open_data(std::uint8_t handle, std::string_view name) {
    if (handle == 0) return handle_text::invalid_handle(handle);
    const std::string key = unicode::to_upper(name);
    std::unique_lock lock(mutex_);
    if (handles_[handle]) return handle_text::in_use(handle);
    const auto found = blocks_.find(key);
    if (found == blocks_.end()) return handle_text::data_block_not_found(name);
    handles_[handle].emplace(DataCursor{&found->second, 0});
    return ok_status();
}

template <typename Value>
void FileHandleTable<Value>::define_data_block(std::string_view name, std::vector<Value> values) {
    std::string key = unicode::to_upper(name);
    std::unique_lock lock(mutex_);
    blocks_[std::move(key)] = std::move(values);
}

template <typename Value>
bool FileHandleTable<Value>::is_data_handle(std::uint8_t handle) const {
    std::shared_lock lock(mutex_);
    return handles_[handle] && std::holds_alternative<DataCursor>(*handles_[handle]);
}

template <typename Value>
bool FileHandleTable<Value>::is_file_handle(std::uint8_t handle) const {
    std::shared_lock lock(mutex_);
    return handles_[handle] && std::holds_alternative<FileCursor>(*handles_[handle]);
}

template <typename Value>
bool FileHandleTable<Value>::is_open(std::uint8_t handle) const {
    std::shared_lock lock(mutex_);
    return handles_[handle].has_value();
}

template <typename Value>
Result<Value> FileHandleTable<Value>::read_value(std::uint8_t handle) {
    std::unique_lock lock(mutex_);
    if (!handles_[handle]) return handle_text::not_open(handle);
    auto* data = std::get_if<DataCursor>(&*handles_[handle]);
    if (!data) return handle_text::use_read_line();
    if (data->position >= data->block->size()) return handle_text::read_past_end();
    return (*data->block)[data->position++];
}

template <typename Value>
Result<std::vector<Value>> FileHandleTable<Value>::data_block_values(std::string_view name,
                                                                     std::size_t limit) const {
    const std::string key = unicode::to_upper(name);
    std::shared_lock lock(mutex_);
    const auto found = blocks_.find(key);
    if (found == blocks_.end()) return handle_text::data_block_not_found(name);
    const std::size_t count = std::min(limit, found->second.size());
    return std::vector<Value>(found->second.begin(),
                              found->second.begin() + static_cast<std::ptrdiff_t>(count));
}

template <typename Value>
Result<std::optional<std::string>> FileHandleTable<Value>::read_line(std::uint8_t handle) {
    std::unique_lock lock(mutex_);
    if (!handles_[handle]) return handle_text::not_open(handle);
    auto* file = std::get_if<FileCursor>(&*handles_[handle]);
    if (!file) return handle_text::use_read_value();
    if (file->mode != FileHandleMode::Input) return handle_text::not_open_for_input(handle);
    if (file->position >= file->lines.size()) return std::optional<std::string>();
    return std::optional<std::string>(file->lines[file->position++]);
}

template <typename Value>
Status FileHandleTable<Value>::write(std::uint8_t handle, std::string_view text) {
    std::unique_lock lock(mutex_);
    if (!handles_[handle]) return handle_text::not_open(handle);
    auto* file = std::get_if<FileCursor>(&*handles_[handle]);
    if (!file) return handle_text::write_to_data(handle);
    if (file->mode == FileHandleMode::Input) return handle_text::not_open_for_output(handle);
    file->lines.emplace_back(text);
    return ok_status();
}

template <typename Value>
void FileHandleTable<Value>::save(const Cursor& cursor, FileAccess& files) {
    const auto* file = std::get_if<FileCursor>(&cursor);
    if (!file || file->mode == FileHandleMode::Input) return;
    auto written = files.write_text(file->path, join_file_lines(file->lines));
    if (!written.ok()) warn_save_failed(file->path, written.error());
}

template <typename Value>
bool FileHandleTable<Value>::close(std::uint8_t handle, FileAccess& files) {
    std::optional<Cursor> closed;
    {
        std::unique_lock lock(mutex_);
        closed.swap(handles_[handle]);
    }
    if (!closed) return false;
    save(*closed, files);  // outside the lock: writing may be slow
    return true;
}

template <typename Value>
void FileHandleTable<Value>::close_all(FileAccess& files) {
    std::vector<Cursor> closed;
    {
        std::unique_lock lock(mutex_);
        for (auto& slot : handles_) {
            if (slot) closed.push_back(std::move(*slot));
            slot.reset();
        }
    }
    for (const auto& cursor : closed) save(cursor, files);
}

template <typename Value>
void FileHandleTable<Value>::restore(std::optional<std::uint8_t> handle) {
    std::unique_lock lock(mutex_);
    for (std::size_t n = 0; n < handles_.size(); ++n) {
        if (handle && n != *handle) continue;
        if (!handles_[n]) continue;
        if (auto* data = std::get_if<DataCursor>(&*handles_[n])) data->position = 0;
    }
}

template <typename Value>
std::optional<std::pair<std::size_t, std::size_t>> FileHandleTable<Value>::progress(
    std::uint8_t handle) const {
    if (!handles_[handle]) return std::nullopt;
    if (const auto* data = std::get_if<DataCursor>(&*handles_[handle])) {
        return std::pair(data->position, data->block->size());
    }
    const auto& file = std::get<FileCursor>(*handles_[handle]);
    return std::pair(file.position, file.lines.size());
}

template <typename Value>
bool FileHandleTable<Value>::eof(std::uint8_t handle) const {
    std::shared_lock lock(mutex_);
    const auto p = progress(handle);
    return !p || p->first >= p->second;
}

template <typename Value>
std::int64_t FileHandleTable<Value>::loc(std::uint8_t handle) const {
    std::shared_lock lock(mutex_);
    const auto p = progress(handle);
    return p ? static_cast<std::int64_t>(p->first) : -1;
}

template <typename Value>
std::int64_t FileHandleTable<Value>::lof(std::uint8_t handle) const {
    std::shared_lock lock(mutex_);
    const auto p = progress(handle);
    return p ? static_cast<std::int64_t>(p->second) : -1;
}

template <typename Value>
std::optional<std::vector<Value>> FileHandleTable<Value>::data_block_values(
    std::string_view name) const {
    const std::string key = unicode::to_upper(name);
    std::shared_lock lock(mutex_);
    const auto found = blocks_.find(key);
    if (found == blocks_.end()) return std::nullopt;
    return found->second;
}

}  // namespace velto::core
