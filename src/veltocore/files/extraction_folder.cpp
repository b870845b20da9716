/*
 * Ties a temporary folder to one object: create makes it, moves hand it on, and the destructor or
 * an assignment over it deletes it. An empty path means that nothing is owned.
 */
#include "veltocore/files/extraction_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace velto::core {

namespace fs = std::filesystem;

Result<ExtractionFolder> ExtractionFolder::create() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return Error{ec.message()};
    // mkdtemp makes the folder atomically with mode 0700 and fills in letters and digits.
    std::string pattern = (base / ".tmpXXXXXX").string();
    errno = 0;
    if (::mkdtemp(pattern.data()) == nullptr) {
        return Error{std::generic_category().message(errno != 0 ? errno : EIO)};
    }
    return ExtractionFolder(fs::path(pattern));
}

ExtractionFolder::ExtractionFolder(ExtractionFolder&& other) noexcept
    : path_(std::move(other.path_)) {
    // A moved-from path has an unspecified value; if it kept the old one, the source's destructor
    // would delete the folder now owned here.
    other.path_.clear();
}

ExtractionFolder& ExtractionFolder::operator=(ExtractionFolder&& other) noexcept {
    // Without this check a self-move would delete the folder it should keep.
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

ExtractionFolder::~ExtractionFolder() {
    remove();
}

void ExtractionFolder::remove() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    path_.clear();
}

}  // namespace velto::core
