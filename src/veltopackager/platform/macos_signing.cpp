// Signing the macOS bundle and the README beside it.
#include "veltopackager/external_tool.hpp"
#include "veltopackager/file_ops.hpp"
#include "veltopackager/package_error.hpp"
#include "veltopackager/platform/macos_bundle.hpp"
#include "veltopackager/platform/macos_texts.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

Result<SignStatus> sign_macos_bundle(const JobContext& job, const fs::path& bundle,
                                     const fs::path& shown_bundle) {
    const std::optional<fs::path> codesign = find_codesign(job.host);
    if (!codesign) {
        job.warn(unsigned_bundle_warning(shown_bundle.string(),
                                         macos_readme_file_name(job.options.game_name)));
        return SignStatus{SignStatus::Kind::Unsigned, {}};
    }
    SignStatus status;
    std::vector<std::string> args;
    if (const auto& signing = job.options.signing) {
        status = {SignStatus::Kind::Identity, signing->identity};
        args = {"--force", "--options=runtime", "--deep",       "--timestamp",
                "--sign",  signing->identity,   bundle.string()};
    } else {
        status = {SignStatus::Kind::AdHoc, {}};
        args = {"--force", "--sign", "-", "--deep", bundle.string()};
    }
    Result<int> signed_status = run_tool(*codesign, args);
    if (!signed_status) return std::move(signed_status).take_error();
    if (*signed_status != 0)
        return other_error("codesign exited with code " + std::to_string(*signed_status) +
                           " while signing " + shown_bundle.string());
    return status;
}

std::string macos_readme_file_name(std::string_view game_name) {
    return single_file_name(game_name) + "-macos-README.txt";
}

Status write_macos_readme(const JobContext& job, const fs::path& bundle, const SignStatus& status) {
    const std::string app = bundle.filename().string();
    const MacosReadme readme{job.options.game_name, app, status, job.host.apple_notarization_url,
                             job.host.rcodesign_docs_url};
    return write_whole_file(job.options.output_dir / macos_readme_file_name(job.options.game_name),
                            join_lines(macos_readme(readme), "\n"));
}

}  // namespace velto::packager
