/*
 * Fills a package with the player files found in the folder the running program sits in. The
 * folder is walked once, without entering subfolders; entry names are tested against the pattern
 * list the caller picks, and matching regular files go through `copy_file_replacing` into the
 * destination, which is created first.
 */
#include "veltopackager/host_files.hpp"

#include <array>
#include <span>
#include <string_view>
#include <system_error>

#include "veltopackager/file_ops.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> kWindowsNames{"veltoplayer.exe", "SDL2.dll",
                                                        "SDL2_mixer.dll", "av", "sw"};
constexpr std::array<std::string_view, 4> kUnixNames{"veltoplayer", "libSDL2", "libav", "libsw"};

std::span<const std::string_view> patterns(HostNameList names) {
    if (names == HostNameList::Windows) return kWindowsNames;
    return kUnixNames;
}

// Case-sensitive substring search anywhere in the name, so "avcodec.dll" matches through "av".
bool matches(std::string_view name, std::span<const std::string_view> list) {
    for (std::string_view pattern : list)
        if (name.find(pattern) != std::string_view::npos) return true;
    return false;
}

}  // namespace

Status find_host_player_files(const std::optional<fs::path>& executable_dir,
                              const fs::path& destination, HostNameList names) {
    if (!executable_dir || executable_dir->empty())
        return other_error("could not locate current executable directory");
    VELTO_TRY(create_folders(destination));
    std::error_code code;
    fs::directory_iterator it(*executable_dir, code);
    if (code) return io_error("cannot list", *executable_dir, code);
    std::size_t copied = 0;
    for (const fs::directory_iterator end; it != end; it.increment(code)) {
        if (code) return io_error("cannot list", *executable_dir, code);
        const fs::path& entry = it->path();
        const std::string name = entry.filename().string();
        if (!matches(name, patterns(names))) continue;
        // Links are skipped; `is_regular_file` alone would follow one to its target.
        if (!it->is_symlink(code) && it->is_regular_file(code)) {
            VELTO_TRY(copy_file_replacing(entry, destination / entry.filename()));
            ++copied;
        }
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop before
    // the check inside it can run, so the error is caught here.
    if (code) return io_error("cannot list", *executable_dir, code);
    if (copied == 0)
        return other_error("no VeltoPlayer files found next to " + executable_dir->string());
    return ok_status();
}

}  // namespace velto::packager
