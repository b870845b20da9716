// The Windows package: a folder with the player, the cart, "icon.ico", a .cmd launcher and a
// README, text files with CR LF line ends.
#include "veltopackager/extract/extract.hpp"
#include "veltopackager/file_ops.hpp"
#include "veltopackager/host_files.hpp"
#include "veltopackager/icon/ico_file.hpp"
#include "veltopackager/package_error.hpp"
#include "veltopackager/packager.hpp"
#include "veltopackager/platform/jobs.hpp"
#include "veltopackager/platform/layout_texts.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The host's own files fit only a Windows host; anywhere else the Windows build is downloaded.
Status place_player(const JobContext& job, const fs::path& folder) {
    if (job.options.use_host_binary && job.host.platform == Platform::Windows) {
        job.step("Copying host VeltoPlayer binary");
        return find_host_player_files(job.host.executable_dir, folder, HostNameList::Windows);
    }
    const auto file = listed_build(job, Platform::Windows, BuildKind::Zip);
    if (!file) return other_error("manifest missing windows-x64 zip");
    Result<fs::path> zip = fetch_build(job, Platform::Windows, *file, "veltoplayer.zip");
    if (!zip) return std::move(zip).take_error();
    job.step("Extracting VeltoPlayer (Windows)");
    VELTO_TRY(extract_zip(*zip, folder, job.extract_limits()));
    VELTO_TRY(hoist_single_directory(folder));
    return check_player_executable(folder / "veltoplayer.exe", "windows-x64");
}

void convert_icon(const JobContext& job, const fs::path& folder) {
    const fs::path* icon = job.existing_icon();
    if (icon == nullptr) return;
    if (Status converted = convert_icon_to_ico(*icon, folder / "icon.ico"); !converted)
        job.warn("could not convert icon to .ico: " + converted.error());
}

}  // namespace

Result<PackagedOutput> package_windows(const JobContext& job) {
    const fs::path final_folder =
        job.options.output_dir / (game_slug(job.options.game_name) + "-windows");
    Result<StagedFolder> staged = StagedFolder::create(final_folder);
    if (!staged) return std::move(staged).take_error();
    const fs::path& folder = staged->path();
    VELTO_TRY(place_player(job, folder));
    Result<std::string> cart = copy_cart(job, folder);
    if (!cart) return std::move(cart).take_error();
    convert_icon(job, folder);
    const std::string arguments = launcher_arguments(job.options.launcher);
    const std::string launcher = single_file_name(job.options.game_name) + ".cmd";
    VELTO_TRY(
        write_whole_file(folder / launcher, join_lines(windows_launcher(arguments, *cart), kCrLf)));
    VELTO_TRY(write_whole_file(
        folder / "README.txt",
        join_lines(windows_readme(job.options.game_name, launcher, arguments, *cart), kCrLf)));
    VELTO_TRY(staged->commit());
    return PackagedOutput{final_folder, false, Platform::Windows};
}

}  // namespace velto::packager
