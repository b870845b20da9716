// A throw-away game folder for preprocessor tests: files written from a table, and the current
// directory moved into the folder for the test's lifetime (imports resolve against it).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace velto::core::testing {

using Files = std::map<std::string, std::string>;  // relative path -> content

inline void write_text(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

class SourceFolder {
  public:
    explicit SourceFolder(const Files& files) {
        static int counter = 0;
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("preprocess_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        for (const auto& [name, content] : files) {
            auto path = root_ / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << content;
        }
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    ~SourceFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    SourceFolder(const SourceFolder&) = delete;
    SourceFolder& operator=(const SourceFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

}  // namespace velto::core::testing
