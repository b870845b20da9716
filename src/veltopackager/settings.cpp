#include "veltopackager/settings.hpp"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <system_error>

#include "veltobase/json_record.hpp"
#include "veltopackager/file_ops.hpp"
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

inline auto describe_json(json::For<PackagerSettings>) {
    return json::record(
        "PackagerSettings",
        json::defaulted("player_builds_base_url", &PackagerSettings::player_builds_base_url,
                        std::string(kDefaultBuildsBaseUrl)),
        json::defaulted("apple_notarization_url", &PackagerSettings::apple_notarization_url,
                        std::string(kDefaultAppleNotarizationUrl)),
        json::defaulted("rcodesign_docs_url", &PackagerSettings::rcodesign_docs_url,
                        std::string(kDefaultRcodesignDocsUrl)),
        json::defaulted("max_extract_bytes", &PackagerSettings::max_extract_bytes,
                        kDefaultMaxExtractBytes),
        json::defaulted("max_extract_ratio", &PackagerSettings::max_extract_ratio,
                        kDefaultMaxExtractRatio),
        json::defaulted("connect_timeout_seconds", &PackagerSettings::connect_timeout_seconds,
                        kDefaultConnectTimeoutSeconds),
        json::defaulted("stall_timeout_seconds", &PackagerSettings::stall_timeout_seconds,
                        kDefaultStallTimeoutSeconds));
}

namespace {

struct SettingVariable {
    std::string_view variable;
    std::string PackagerSettings::*member;
};

constexpr std::array<SettingVariable, 3> kSettingVariables{{
    {kBuildsUrlVariable, &PackagerSettings::player_builds_base_url},
    {"VELTOPLAYER_APPLE_NOTARIZATION_URL", &PackagerSettings::apple_notarization_url},
    {"VELTOPLAYER_RCODESIGN_DOCS_URL", &PackagerSettings::rcodesign_docs_url},
}};

struct NumberVariable {
    std::string_view variable;
    std::uint64_t PackagerSettings::*member;
};

constexpr std::array<NumberVariable, 4> kNumberVariables{{
    {"VELTOPLAYER_MAX_EXTRACT_BYTES", &PackagerSettings::max_extract_bytes},
    {"VELTOPLAYER_MAX_EXTRACT_RATIO", &PackagerSettings::max_extract_ratio},
    {"VELTOPLAYER_CONNECT_TIMEOUT", &PackagerSettings::connect_timeout_seconds},
    {"VELTOPLAYER_STALL_TIMEOUT", &PackagerSettings::stall_timeout_seconds},
}};

// A whole number of at least 1, in decimal digits only.
std::optional<std::uint64_t> parse_count(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value == 0) return std::nullopt;
    return value;
}

Result<PackagerSettings> read_settings_file(const EnvironmentLookup& env) {
    const std::optional<fs::path> config = user_config_dir(env);
    if (!config) return PackagerSettings{};
    const fs::path file = *config / "veltoplayer" / "settings.json";
    std::error_code code;
    if (!fs::exists(file, code)) return PackagerSettings{};
    Result<std::string> text = read_whole_file(file);
    if (!text) return std::move(text).take_error();
    Result<PackagerSettings> read = decode_settings(*text);
    if (!read) return package_error(PackageErrorKind::Json, file.string() + ": " + read.error());
    return read;
}

}  // namespace

Result<PackagerSettings> decode_settings(std::string_view text) {
    // The reader also takes a record's values as an array; the settings file is an object.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '{')
        return make_error("expected a JSON object");
    return json::read<PackagerSettings>(text);
}

Result<PackagerSettings> load_packager_settings(const EnvironmentLookup& env) {
    Result<PackagerSettings> settings = read_settings_file(env);
    if (!settings) return settings;
    for (const SettingVariable& setting : kSettingVariables)
        if (auto value = env(setting.variable); value && !value->empty())
            (*settings).*setting.member = std::move(*value);
    for (const NumberVariable& setting : kNumberVariables) {
        const auto value = env(setting.variable);
        if (!value || value->empty()) continue;
        const auto number = parse_count(*value);
        if (!number)
            return other_error(std::string(setting.variable) +
                               " is not a whole number of at least 1: '" + *value + "'");
        (*settings).*setting.member = *number;
    }
    return settings;
}

std::optional<fs::path> user_home_dir(const EnvironmentLookup& env) {
    return home_dir(env);
}

}  // namespace velto::packager
