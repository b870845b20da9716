// A fresh folder for one test, removed with everything in it at the end, and small file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace velto::core::testing {

// The object owns its folder from construction to destruction. Copying is deleted because a second
// owner would remove the same tree while the first still used it.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so the string must be writable and is
        // kept as the path only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-files-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempFolder() {
        // With an error_code, remove_all reports file system errors there instead of throwing from
        // a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& file, std::string_view content) {
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the content is written out before
    // the function returns. An existing file is replaced.
    std::ofstream(file, std::ios::binary).write(content.data(), std::streamsize(content.size()));
}

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace velto::core::testing
