#include "veltopackager/settings.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "veltopackager/file_ops.hpp"
#include "veltopackager/json/json_tree.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> home_dir(const EnvironmentLookup& env) {
    if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return fs::path(entry->pw_dir);
    return std::nullopt;
}

std::optional<fs::path> xdg_dir(const EnvironmentLookup& env, std::string_view variable,
                                std::string_view fallback) {
    if (auto dir = env(variable); dir && fs::path(*dir).is_absolute()) return fs::path(*dir);
    if (auto home = home_dir(env)) return *home / fallback;
    return std::nullopt;
}

}  // namespace

EnvironmentLookup process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

std::optional<fs::path> user_config_dir(const EnvironmentLookup& env) {
    return xdg_dir(env, "XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> user_cache_dir(const EnvironmentLookup& env) {
    return xdg_dir(env, "XDG_CACHE_HOME", ".cache");
}

Result<PackagerSettings> decode_settings(std::string_view text) {
    Result<json::Value> root = json::parse(text);
    if (!root) return std::move(root).take_error();
    if (root->type != json::Value::Type::Object)
        return make_error("expected an object, found " + std::string(json::type_name(root->type)));
    PackagerSettings settings;
    bool seen = false;
    for (const json::Member& member : root->members) {
        if (member.name != "player_builds_base_url") continue;
        if (seen) return make_error("duplicate field `player_builds_base_url`");
        seen = true;
        if (member.value.type != json::Value::Type::String)
            return make_error("invalid type: " + std::string(json::type_name(member.value.type)) +
                              ", expected a string for `player_builds_base_url`");
        settings.player_builds_base_url = member.value.text;
    }
    return settings;
}

Result<PackagerSettings> load_packager_settings(const EnvironmentLookup& env) {
    PackagerSettings settings;
    if (auto url = env(kBuildsUrlVariable); url && !url->empty()) {
        settings.player_builds_base_url = *url;
        return settings;
    }
    const std::optional<fs::path> config = user_config_dir(env);
    if (!config) return settings;
    const fs::path file = *config / "veltoplayer" / "settings.json";
    std::error_code code;
    if (!fs::exists(file, code)) return settings;
    Result<std::string> text = read_whole_file(file);
    if (!text) return std::move(text).take_error();
    Result<PackagerSettings> read = decode_settings(*text);
    if (!read) return package_error(PackageErrorKind::Json, file.string() + ": " + read.error());
    return read;
}

}  // namespace velto::packager
