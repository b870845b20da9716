/*
 * Gives the cart reader one way to view a range of bytes, whether the cart is in memory or in an
 * open file. The memory source returns a span of its own bytes, while the file source reads into
 * the caller's scratch buffer and returns a span of that. Callers therefore have to treat every
 * view as valid only while both the source and an unchanged scratch buffer live.
 */
#include "veltocore/files/cart_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "veltocore/files/host_files.hpp"

namespace velto::core {
namespace {

// Leaves scratch untouched. The spans point into bytes_, which is const, so they stay valid as
// long as the source does.
class MemorySource final : public CartSource {
  public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    Result<std::span<const std::uint8_t>> view(std::uint64_t offset, std::size_t length,
                                               Bytes&) const override {
        // The order and the subtraction avoid a wrap: with 100 bytes, offset 100 and length 0 give
        // an empty view, while offset 101 is refused before the subtraction can go below zero.
        if (offset > bytes_.size() || length > bytes_.size() - offset) {
            return Error{"Cart is truncated"};
        }
        return std::span<const std::uint8_t>(bytes_).subspan(offset, length);
    }

  private:
    const Bytes bytes_;
};

// Owns the descriptor and closes it when destroyed, so only one object may ever hold a given
// descriptor. The size is the one found at opening and does not follow later changes to the file.
class FileSource final : public CartSource {
  public:
    FileSource(int fd, std::uint64_t size, std::string shown)
        : fd_(fd), size_(size), shown_(std::move(shown)) {}
    ~FileSource() override { ::close(fd_); }
    std::uint64_t size() const override { return size_; }
    Result<std::span<const std::uint8_t>> view(std::uint64_t offset, std::size_t length,
                                               Bytes& scratch) const override {
        // The result lives in scratch, so another view with the same buffer overwrites this one.
        scratch.resize(length);
        std::size_t done = 0;
        while (done < length) {
            // pread may return fewer bytes than asked for, hence the loop. It takes its position
            // as an argument and leaves the descriptor's own alone, so one view call does not
            // disturb another.
            const ssize_t n = ::pread(fd_, scratch.data() + done, length - done,
                                      static_cast<off_t>(offset + done));
            // A read interrupted by a signal is repeated, and must be told apart before the
            // general error test below.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return cannot_read(shown_, std::generic_category().message(errno));
            if (n == 0) return Error{"Cart is truncated"};  // cut short since it was opened
            done += static_cast<std::size_t>(n);
        }
        return std::span<const std::uint8_t>(scratch);
    }

  private:
    const int fd_;
    const std::uint64_t size_;
    const std::string shown_;
};

}  // namespace

std::shared_ptr<const CartSource> memory_cart_source(Bytes bytes) {
    return std::make_shared<MemorySource>(std::move(bytes));
}

Result<std::shared_ptr<const CartSource>> file_cart_source(const std::filesystem::path& path) {
    const std::string shown = path.string();
    // c_str() would end at an embedded NUL, and a different file from the one named would be
    // opened.
    if (shown.find('\0') != std::string::npos) {
        return cannot_read(shown, std::generic_category().message(EINVAL));
    }
    // Non-blocking, so that a named pipe cannot stall the open; it is refused just below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return cannot_read(shown, std::generic_category().message(errno));
    struct stat info {};
    // Collects the reason first, so that all refusals close the descriptor in one place. errno is
    // copied at once because the close could overwrite it.
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        // Opening a directory for reading succeeds, so it has to be refused by its type.
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    }
    if (error != 0) {
        ::close(fd);
        return cannot_read(shown, std::generic_category().message(error));
    }
    // From here on the FileSource closes the descriptor.
    return std::shared_ptr<const CartSource>(
        std::make_shared<FileSource>(fd, static_cast<std::uint64_t>(info.st_size), shown));
}

}  // namespace velto::core
