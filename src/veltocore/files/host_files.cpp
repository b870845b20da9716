#include "veltocore/files/host_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads the whole of a regular file, refusing a larger one than `limit` before any memory is
// taken. Folders, FIFOs and devices are refused without a read: opening does not wait for a
// FIFO's writer, and an endless device never ends the read.
template <typename Buffer>
Result<Buffer> read_whole(const fs::path& file, std::string_view shown, std::uint64_t limit) try {
    if (has_nul(file)) return cannot_read(shown, system_text(EINVAL));
    const FdCloser f{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) return cannot_read(shown, system_text(errno != 0 ? errno : EIO));
    struct stat info {};
    if (::fstat(f.fd, &info) != 0) return cannot_read(shown, system_text(errno));
    if (S_ISDIR(info.st_mode)) return cannot_read(shown, system_text(EISDIR));
    if (!S_ISREG(info.st_mode)) return cannot_read(shown, kNotRegularText);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > limit) return cannot_read(shown, system_text(EFBIG));
    // Sized from the file's length up front, so a file is read with no copying; one that grows
    // meanwhile is still read to its end, up to the limit.
    Buffer out;
    std::size_t capacity = std::max<std::size_t>(static_cast<std::size_t>(size), 1);
    out.resize(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) {
            if (capacity >= limit) {
                // Full at the limit: one more byte means the file outgrew it.
                char extra;
                const ssize_t more = ::read(f.fd, &extra, 1);
                if (more < 0 && errno == EINTR) continue;
                if (more < 0) return cannot_read(shown, system_text(errno));
                if (more > 0) return cannot_read(shown, system_text(EFBIG));
                break;
            }
            capacity = static_cast<std::size_t>(
                std::min<std::uint64_t>(limit, std::max<std::uint64_t>(capacity * 2, 1 << 16)));
            out.resize(capacity);
        }
        const ssize_t got = ::read(f.fd, out.data() + used, capacity - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return cannot_read(shown, system_text(errno));
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    out.resize(used);
    return out;
} catch (const std::bad_alloc&) {
    return cannot_read(shown, system_text(ENOMEM));
}

}  // namespace

std::string cannot_read_message(std::string_view shown, std::string_view error) {
    if (error.starts_with("Cannot read '")) return std::string(error);
    return cannot_read(shown, error).message;
}

Error cannot_read(std::string_view shown, std::string_view reason) {
    std::string message;
    message.reserve(shown.size() + reason.size() + 16);
    message.append("Cannot read '").append(shown).append("': ").append(reason);
    return Error{std::move(message)};
}

Result<Bytes> read_host_bytes(const fs::path& file, std::string_view shown) {
    return read_whole<Bytes>(file, shown, kReadLimit);
}

Result<std::string> read_host_file(const fs::path& file, std::string_view shown) {
    return read_whole<std::string>(file, shown, kTextReadLimit);
}

Result<std::string> read_host_text(const fs::path& file, std::string_view shown) {
    auto text = read_host_file(file, shown);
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
