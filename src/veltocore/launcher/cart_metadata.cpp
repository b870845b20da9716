/*
 * Fills in a cart's name and icon as far as each can be had, leaving out what fails without
 * reporting an error. Both public readers end in read_metadata and differ only in where the
 * temporary root comes from. The icon is copied out of the cart into a folder of this process, and
 * the result carries the path of that copy, which this code does not delete.
 */
#include "veltocore/launcher/cart_metadata.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "veltocore/files/cart_reader.hpp"
#include "veltopackager/text_util.hpp"

namespace velto::core::launcher {

namespace fs = std::filesystem;

namespace {

// Sole owner of a descriptor, closing it on every return path. Copying is disabled because a
// second close of the same number could hit a descriptor opened since.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

bool write_all(int fd, const Bytes& bytes) {
    std::size_t written = 0;
    // write may take fewer bytes than asked, so each round goes on from what was written. An
    // interrupted call is repeated, and a result of 0 counts as failure so that the loop cannot
    // spin.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The folder's name is predictable, so another user may have made it first or put a link in its
// place: it is used only when it is a real folder owned by us, opened without following links,
// and the file inside is written through that open folder, never through a link.
bool write_private_icon(const fs::path& folder, const Bytes& bytes) {
    std::error_code ec;
    // The error is not looked at here: without a parent folder, the mkdir below fails and ends the
    // attempt.
    fs::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) return false;
    struct stat info {};
    // The check reads the opened folder and not its path, so it concerns the very folder that
    // openat uses next.
    if (::fstat(dir.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // O_TRUNC matters when a later icon is shorter, as the tail of the earlier one would otherwise
    // remain.
    FileDescriptor file(::openat(dir.get(), "icon.png",
                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) return false;
    return write_all(file.get(), bytes);
}

}  // namespace

fs::path icon_folder(const fs::path& temp_root) {
    return temp_root / ("veltoplayer-pkg-icon-" + std::to_string(::getpid()));
}

namespace {

CartMetadata read_metadata(const fs::path& path, const std::optional<fs::path>& temp_root) {
    CartMetadata metadata;
    if (!is_cart_path(path.string())) return metadata;
    Result<CartReader> cart = CartReader::open(path);
    if (!cart) return metadata;
    const std::optional<std::string>& name = cart->manifest().game_name;
    // Trimming serves the blank test only; the name is passed on with its spaces.
    if (name && !packager::trim_white(*name).empty()) metadata.game_name = *name;
    Result<Bytes> icon = cart->read_entry("icon.png");
    if (icon && temp_root) {
        const fs::path folder = icon_folder(*temp_root);
        if (write_private_icon(folder, *icon)) metadata.icon = folder / "icon.png";
    }
    return metadata;
}

}  // namespace

CartMetadata read_cart_metadata(const fs::path& path, const fs::path& temp_root) {
    return read_metadata(path, temp_root);
}

CartMetadata read_cart_metadata(const fs::path& path) {
    std::error_code ec;
    const fs::path temp_root = fs::temp_directory_path(ec);
    // Without a temporary folder the name is still read and only the icon is left out.
    return read_metadata(path, ec ? std::nullopt : std::optional<fs::path>(temp_root));
}

}  // namespace velto::core::launcher
