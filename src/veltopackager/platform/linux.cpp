// The Linux package: a folder with the player from the build archive, the cart, a shell
// launcher, "icon.png", a desktop entry and a README, text files with LF line ends.
#include "veltopackager/extract/extract.hpp"
#include "veltopackager/file_ops.hpp"
#include "veltopackager/package_error.hpp"
#include "veltopackager/packager.hpp"
#include "veltopackager/platform/jobs.hpp"
#include "veltopackager/platform/layout_texts.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

// Bash scripts need LF even when packaging runs on Windows: a CR would become part of the "#!"
// line and of the commands.
constexpr std::string_view kLf = "\n";

// Fetches the listed archive, unpacks it within the host's extract limits and then checks for
// "veltoplayer" at the top of the folder, since the launch script runs it from there.
Status place_player(const JobContext& job, const fs::path& folder) {
    const auto file = listed_build(job, Platform::Linux, BuildKind::TarGz);
    if (!file) return other_error("manifest missing linux-x64 tar.gz");
    Result<fs::path> archive = fetch_build(job, Platform::Linux, *file, "veltoplayer.tar.gz");
    if (!archive) return std::move(archive).take_error();
    job.step("Extracting VeltoPlayer (Linux)");
    VELTO_TRY(extract_tar_gz(*archive, folder, job.extract_limits()));
    return check_player_executable(folder / "veltoplayer", "linux-x64");
}

}  // namespace

// One slug names the folder, launcher and desktop entry: "My Game" gives "my-game-linux",
// "my-game.sh" and "my-game.desktop". The files are written to the staged path, and an early
// return on an error leaves before commit.
Result<PackagedOutput> package_linux(const JobContext& job) {
    const std::string slug = game_slug(job.options.game_name);
    const std::string folder_name = slug + "-linux";
    Result<StagedFolder> staged = StagedFolder::create(job.options.output_dir / folder_name);
    if (!staged) return std::move(staged).take_error();
    const fs::path& folder = staged->path();
    VELTO_TRY(place_player(job, folder));
    Result<std::string> cart = copy_cart(job, folder);
    if (!cart) return std::move(cart).take_error();

    // The launcher and the README share this string, so the command shown to the player matches
    // what the script runs.
    const std::string arguments = launcher_arguments(job.options.launcher);
    const std::string script = slug + ".sh";
    VELTO_TRY(
        write_whole_file(folder / script, join_lines(unix_launch_script(arguments, *cart), kLf)));
    // A Windows host has no permission bits to set.
    if (job.host.platform != Platform::Windows) VELTO_TRY(mark_executable(folder / script));

    if (const fs::path* icon = job.existing_icon())
        VELTO_TRY(copy_file_replacing(*icon, folder / "icon.png"));
    // This name is also passed to the install script, which reads the template under it and
    // installs the entry under the same name.
    const std::string entry = slug + ".desktop";
    VELTO_TRY(write_whole_file(
        folder / entry,
        join_lines(linux_desktop_entry(job.options.game_name, job.options.icon.has_value()), kLf)));
    const fs::path installer = folder / kDesktopInstallScript;
    VELTO_TRY(
        write_whole_file(installer, join_lines(linux_desktop_install_script(entry, script), kLf)));
    if (job.host.platform != Platform::Windows) VELTO_TRY(mark_executable(installer));
    VELTO_TRY(
        write_whole_file(folder / "README.txt",
                         join_lines(linux_readme(job.options.game_name, arguments, *cart), kLf)));
    // Commit comes last, after each file is written and marked, so that the final folder is not
    // given a partly built package.
    VELTO_TRY(staged->commit());
    // The path is put together again from the output folder because `folder` refers to the staging
    // path. The false is the field that package_macos sets for a bundle signed with an identity;
    // nothing is signed here.
    return PackagedOutput{job.options.output_dir / folder_name, false, Platform::Linux};
}

}  // namespace velto::packager
