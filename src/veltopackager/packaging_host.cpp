/*
 * Gathers what packaging needs to know about the current process and machine into one
 * PackagingHost. Settings are loaded first, and a failure there is returned before the HTTP client
 * is made.
 */
#include "veltopackager/packaging_host.hpp"

#include <system_error>

namespace velto::packager {

namespace fs = std::filesystem;

// Fixed at compile time by the target; anything other than Windows or Apple counts as Linux.
Platform build_platform() {
#if defined(_WIN32)
    return Platform::Windows;
#elif defined(__APPLE__)
    return Platform::Macos;
#else
    return Platform::Linux;
#endif
}

std::optional<fs::path> running_executable_dir() {
    std::error_code code;
    // Where /proc does not exist the read reports through code instead of throwing, and the folder
    // is absent. A link to /opt/velto/player gives /opt/velto.
    const fs::path executable = fs::read_symlink("/proc/self/exe", code);
    if (code || !executable.has_parent_path()) return std::nullopt;
    return executable.parent_path();
}

Result<PackagingHost> current_packaging_host(const EnvironmentLookup& env,
                                             const std::atomic<bool>* interrupted) {
    Result<PackagerSettings> settings = load_packager_settings(env);
    if (!settings) return std::move(settings).take_error();
    PackagingHost host;
    host.platform = build_platform();
    HttpClientOptions http;
    http.connect_timeout = std::chrono::seconds(settings->connect_timeout_seconds);
    http.stall_timeout = std::chrono::seconds(settings->stall_timeout_seconds);
    // The client and the host get the same flag, owned by the caller, who must keep it alive while
    // either is in use.
    http.interrupted = interrupted;
    host.http = make_http_client(http);
    host.extract_limits = {settings->max_extract_bytes, settings->max_extract_ratio};
    host.interrupted = interrupted;
    host.builds_base_url = settings->player_builds_base_url;
    host.cache_dir = user_cache_dir(env);
    host.executable_dir = running_executable_dir();
    // Reads the platform set above, so that assignment must come first.
    host.path_separator = host.platform == Platform::Windows ? '\\' : '/';
    host.tool_search_path = env("PATH").value_or("");
    host.apple_notarization_url = settings->apple_notarization_url;
    host.rcodesign_docs_url = settings->rcodesign_docs_url;
    return host;
}

}  // namespace velto::packager
