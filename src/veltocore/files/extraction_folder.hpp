// ExtractionFolder: the private folder a cart is extracted into for one run. It is made in the
// system's temporary folder as ".tmp" and six random letters and digits, readable by its owner
// only (it holds the cart's decrypted files), and removed with everything in it when the owner
// goes away, on every way out of the run.
#pragma once

#include <filesystem>

#include "veltobase/result.hpp"

namespace velto::core {

class ExtractionFolder {
  public:
    // The error is the system's text alone, for "Failed to create temp directory: <text>".
    [[nodiscard]] static Result<ExtractionFolder> create();

    ExtractionFolder(ExtractionFolder&& other) noexcept;
    ExtractionFolder& operator=(ExtractionFolder&& other) noexcept;
    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;
    // Removes the folder; links inside are removed, never followed. Failure is ignored.
    ~ExtractionFolder();

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    explicit ExtractionFolder(std::filesystem::path path) : path_(std::move(path)) {}
    void remove();

    std::filesystem::path path_;
};

}  // namespace velto::core
