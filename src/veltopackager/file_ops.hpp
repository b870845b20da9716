// File operations of the packager with their failures as `Io` display texts naming the path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::packager {

[[nodiscard]] Result<std::string> read_whole_file(const std::filesystem::path& file);

// Creates or empties the file and writes the text.
[[nodiscard]] Status write_whole_file(const std::filesystem::path& file, std::string_view text);

[[nodiscard]] Status create_folders(const std::filesystem::path& folder);

// Copies a regular file, replacing a file of that name.
[[nodiscard]] Status copy_file_replacing(const std::filesystem::path& from,
                                         const std::filesystem::path& to);

// Removes whatever is at the path (a folder with everything in it, a link itself), then creates
// an empty folder there.
[[nodiscard]] Status replace_folder(const std::filesystem::path& folder);

// A folder made beside its final place and moved there only once it is complete, so that a run
// that fails part-way leaves whatever was at the place before untouched.
class StagedFolder {
  public:
    // An empty folder ".<name>.partial-XXXXXX" beside `final_place`. Error: `Io`.
    [[nodiscard]] static Result<StagedFolder> create(const std::filesystem::path& final_place);
    StagedFolder(StagedFolder&& other) noexcept;
    StagedFolder& operator=(StagedFolder&&) = delete;
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;
    // Removes the staged folder with everything in it unless it was committed.
    ~StagedFolder();

    // Where the package is built.
    [[nodiscard]] const std::filesystem::path& path() const { return staged_; }
    // Moves the staged folder to its final place, replacing whatever is there (a folder with
    // everything in it, a file, a link itself). On failure the old entry is put back. Error: `Io`.
    [[nodiscard]] Status commit();

  private:
    StagedFolder(std::filesystem::path final_place, std::filesystem::path staged)
        : final_(std::move(final_place)), staged_(std::move(staged)) {}
    std::filesystem::path final_;
    std::filesystem::path staged_;
};

// A folder of its own in the system's temporary folder, readable by this user only, removed with
// everything in it when the object goes (unless kept).
class PrivateTempFolder {
  public:
    // "<prefix>" and six random characters. Error: `Io`.
    [[nodiscard]] static Result<PrivateTempFolder> create(std::string_view prefix);
    PrivateTempFolder(PrivateTempFolder&& other) noexcept;
    PrivateTempFolder& operator=(PrivateTempFolder&&) = delete;
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
    ~PrivateTempFolder();

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // Leaves the folder where it is, for a folder that may not be emptied (a mount point whose
    // image could not be detached).
    void keep() { path_.clear(); }

  private:
    explicit PrivateTempFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Marks a file executable by everyone who may read it (rwxr-xr-x).
[[nodiscard]] Status mark_executable(const std::filesystem::path& file);

}  // namespace velto::packager
