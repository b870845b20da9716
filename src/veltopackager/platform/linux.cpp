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

constexpr std::string_view kLf = "\n";

Status place_player(const JobContext& job, const fs::path& folder) {
    const auto file = listed_build(job, Platform::Linux, BuildKind::TarGz);
    if (!file) return other_error("manifest missing linux-x64 tar.gz");
    Result<fs::path> archive = fetch_build(job, Platform::Linux, *file, "veltoplayer.tar.gz");
    if (!archive) return std::move(archive).take_error();
    job.step("Extracting VeltoPlayer (Linux)");
    return extract_tar_gz(*archive, folder);
}

}  // namespace

Result<PackagedOutput> package_linux(const JobContext& job) {
    const std::string slug = game_slug(job.options.game_name);
    const std::string folder_name = slug + "-linux";
    const fs::path folder = job.options.output_dir / folder_name;
    VELTO_TRY(replace_folder(folder));
    VELTO_TRY(place_player(job, folder));
    Result<std::string> cart = copy_cart(job, folder);
    if (!cart) return std::move(cart).take_error();

    const std::string arguments = launcher_arguments(job.options.launcher);
    const std::string script = slug + ".sh";
    VELTO_TRY(
        write_whole_file(folder / script, join_lines(unix_launch_script(arguments, *cart), kLf)));
    // A Windows host has no permission bits to set.
    if (job.host.platform != Platform::Windows) VELTO_TRY(mark_executable(folder / script));

    std::string icon_text;
    if (job.options.icon) icon_text = host_path_text(job, {folder_name, "icon.png"});
    if (const fs::path* icon = job.existing_icon())
        VELTO_TRY(copy_file_replacing(*icon, folder / "icon.png"));
    const std::string exec = desktop_exec_argument(host_path_text(job, {folder_name, script}));
    VELTO_TRY(write_whole_file(
        folder / (slug + ".desktop"),
        join_lines(linux_desktop_entry(job.options.game_name, exec, icon_text), kLf)));
    VELTO_TRY(
        write_whole_file(folder / "README.txt",
                         join_lines(linux_readme(job.options.game_name, arguments, *cart), kLf)));
    return PackagedOutput{folder, false, Platform::Linux};
}

}  // namespace velto::packager
