#include "veltocore/files/host_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "veltobase/utf8.hpp"

namespace velto::core {
namespace {

namespace fs = std::filesystem;

std::string system_text(int error_number) {
    return std::generic_category().message(error_number);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A NUL inside a name would silently cut it short at the system call.
bool has_nul(const fs::path& path) {
    return path.native().find('\0') != fs::path::string_type::npos;
}

// Nothing a game loads whole comes near this; an endless device stops here instead of
// exhausting memory.
constexpr std::uint64_t kReadLimit = std::uint64_t{4} << 30;

// Reads the whole file; on failure gives "Cannot read" with the system's error text.
template <typename Buffer>
Result<Buffer> read_whole(const fs::path& file, std::string_view shown) try {
    if (has_nul(file)) return cannot_read(shown, system_text(EINVAL));
    errno = 0;
    FilePtr f(std::fopen(file.c_str(), "rb"));
    if (!f) return cannot_read(shown, system_text(errno != 0 ? errno : EIO));
    // Sized from the file's length up front, so a large file is read in one call with no
    // copying; a file that grows meanwhile is still read to its end.
    Buffer out;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (!ec && size > kReadLimit) return cannot_read(shown, system_text(EFBIG));
    std::size_t capacity = ec ? std::size_t{1} << 16 : static_cast<std::size_t>(size);
    out.resize(capacity);
    std::size_t used = 0;
    for (;;) {
        errno = 0;
        used += std::fread(out.data() + used, 1, capacity - used, f.get());
        if (used < capacity) {
            if (std::ferror(f.get())) return cannot_read(shown, system_text(errno ? errno : EIO));
            break;
        }
        const int next = std::fgetc(f.get());
        if (next == EOF) {
            if (std::ferror(f.get())) return cannot_read(shown, system_text(errno ? errno : EIO));
            break;
        }
        if (capacity >= kReadLimit) return cannot_read(shown, system_text(EFBIG));
        capacity = std::max(capacity * 2, std::size_t{1} << 16);
        out.resize(capacity);
        out[used++] = static_cast<typename Buffer::value_type>(next);
    }
    out.resize(used);
    return out;
} catch (const std::bad_alloc&) {
    return cannot_read(shown, system_text(ENOMEM));
}

}  // namespace

Error cannot_read(std::string_view shown, std::string_view reason) {
    std::string message;
    message.reserve(shown.size() + reason.size() + 16);
    message.append("Cannot read '").append(shown).append("': ").append(reason);
    return Error{std::move(message)};
}

Result<Bytes> read_host_bytes(const fs::path& file, std::string_view shown) {
    return read_whole<Bytes>(file, shown);
}

Result<std::string> read_host_text(const fs::path& file, std::string_view shown) {
    auto text = read_whole<std::string>(file, shown);
    if (text.ok() && !is_valid_utf8(*text)) return cannot_read(shown, kNotUtf8Text);
    return text;
}

Status write_host_text(const fs::path& file, std::string_view shown, std::string_view text) {
    auto fail = [&](std::string_view what, std::string_view reason) {
        std::string message(what);
        message.append(" '").append(shown).append("': ").append(reason);
        return Error{std::move(message)};
    };
    if (has_nul(file)) return fail("Cannot write", system_text(EINVAL));
    const fs::path parent = file.parent_path();
    std::error_code ec;
    if (!parent.empty() && !fs::exists(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) return fail("Cannot create directory for", ec.message());
    }
    errno = 0;
    FilePtr f(std::fopen(file.c_str(), "wb"));
    if (!f) return fail("Cannot write", system_text(errno != 0 ? errno : EIO));
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) {
        return fail("Cannot write", system_text(errno != 0 ? errno : EIO));
    }
    errno = 0;
    if (std::fclose(f.release()) != 0) {
        return fail("Cannot write", system_text(errno != 0 ? errno : EIO));
    }
    return ok_status();
}

bool host_path_exists(const fs::path& path) {
    if (has_nul(path)) return false;
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace velto::core
