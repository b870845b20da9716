// The parts of the macOS job: taking the player out of the player build (a zip extracted on a
// Unix host, or a disk image mounted on a macOS host), signing the bundle with codesign and the
// README beside it that explains its signing state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltopackager/platform/jobs.hpp"

namespace velto::packager {

// The outcome of the signing step.
struct SignStatus {
    enum class Kind { Identity, AdHoc, Unsigned };
    Kind kind = Kind::Unsigned;
    std::string identity;  // of Kind::Identity
};

// The macOS codesign tool, found on the search path of a macOS host; nothing on other hosts.
[[nodiscard]] std::optional<std::filesystem::path> find_codesign(const PackagingHost& host);

// Copies the player executable into "Contents/MacOS" and the frameworks and libraries of
// "Contents/Frameworks" (links kept) from the player's own bundle `app` into `bundle`. When the
// host has codesign, the player's signature is verified first. Every link must have a relative
// target that stays inside `app`. Errors: `Other` "downloaded player build failed signature
// verification", `Other` naming a missing executable or a link leading out, `Io`.
[[nodiscard]] Status copy_player_out_of_app(const JobContext& job, const std::filesystem::path& app,
                                            const std::filesystem::path& bundle);

// Places the player from the zip (any host with symbolic links) into the bundle: the zip is
// extracted into a private temporary folder, which is removed afterwards. A Windows host skips.
[[nodiscard]] Status place_player_from_zip(const JobContext& job, const std::filesystem::path& zip,
                                           const std::filesystem::path& bundle);

// Places the player from the disk image (macOS hosts only, others skip): the image is attached
// read-only at a private temporary mount point and always detached again.
[[nodiscard]] Status place_player_from_dmg(const JobContext& job, const std::filesystem::path& dmg,
                                           const std::filesystem::path& bundle);

// Signs the bundle with the options' identity (hardened runtime, deep seal, secure timestamp),
// or ad hoc without one; warns and reports unsigned on a host without codesign. `bundle` is where
// it is built, `shown_bundle` the place messages name.
[[nodiscard]] Result<SignStatus> sign_macos_bundle(const JobContext& job,
                                                   const std::filesystem::path& bundle,
                                                   const std::filesystem::path& shown_bundle);

// "<game name>-macos-README.txt", the name as one file name.
[[nodiscard]] std::string macos_readme_file_name(std::string_view game_name);

// Writes the README beside the bundle into the output folder. Error: `Io`.
[[nodiscard]] Status write_macos_readme(const JobContext& job, const std::filesystem::path& bundle,
                                        const SignStatus& status);

}  // namespace velto::packager
