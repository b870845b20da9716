// The manifest's JSON form. Member rules: a known key given twice is an error, unknown keys are
// ignored, and every known value must have its type (null only where a file may be absent).
#include <array>
#include <functional>
#include <span>

#include "veltopackager/json/json_tree.hpp"
#include "veltopackager/manifest.hpp"

namespace velto::packager {
namespace {

using json::Value;

Error invalid_type(const Value& value, std::string_view expected) {
    return make_error("invalid type: " + std::string(json::type_name(value.type)) + ", expected " +
                      std::string(expected));
}

Result<std::string> read_string(const Value& value) {
    if (value.type != Value::Type::String) return invalid_type(value, "a string");
    return value.text;
}

bool is_sha256_hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

// A field of an object: its name, and what to do with its value.
struct FieldReader {
    std::string_view name;
    std::function<Status(const Value&)> read;
};

// Reads the members of an object through the readers; a reader runs at most once.
Status read_fields(const Value& object, std::span<const FieldReader> readers,
                   std::vector<bool>& seen) {
    seen.assign(readers.size(), false);
    for (const json::Member& member : object.members) {
        for (std::size_t i = 0; i < readers.size(); ++i) {
            if (readers[i].name != member.name) continue;
            if (seen[i]) return make_error("duplicate field `" + member.name + "`");
            seen[i] = true;
            VELTO_TRY(readers[i].read(member.value));
        }
    }
    return ok_status();
}

// A file path that may be null (absent).
std::function<Status(const Value&)> optional_text(std::optional<std::string>& target) {
    return [&target](const Value& value) -> Status {
        if (value.type == Value::Type::Null) return ok_status();
        Result<std::string> text = read_string(value);
        if (!text) return std::move(text).take_error();
        target = std::move(text).value();
        return ok_status();
    };
}

std::function<Status(const Value&)> optional_digest(std::optional<std::string>& target) {
    return [&target](const Value& value) -> Status {
        if (value.type == Value::Type::Null) return ok_status();
        Result<std::string> text = read_string(value);
        if (!text) return std::move(text).take_error();
        if (!is_sha256_hex(*text))
            return make_error("invalid value: \"" + *text + "\", expected 64 hexadecimal digits");
        target = std::move(text).value();
        for (char& c : *target)
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        return ok_status();
    };
}

std::optional<BuildFile> build_file(std::optional<std::string> path,
                                    std::optional<std::string> sha256) {
    if (!path) return std::nullopt;
    return BuildFile{std::move(*path), std::move(sha256)};
}

Result<PlatformFiles> read_platform_files(const Value& value) {
    if (value.type != Value::Type::Object) return invalid_type(value, "struct PlatformFiles");
    std::optional<std::string> dmg, zip, tar_gz, dmg_sha, zip_sha, tar_gz_sha;
    PlatformFiles files;
    const std::array<FieldReader, 9> readers{{
        {"dmg", optional_text(dmg)},
        {"zip", optional_text(zip)},
        {"installer", optional_text(files.installer)},
        {"tar.gz", optional_text(tar_gz)},
        {"deb", optional_text(files.deb)},
        {"rpm", optional_text(files.rpm)},
        {"dmg.sha256", optional_digest(dmg_sha)},
        {"zip.sha256", optional_digest(zip_sha)},
        {"tar.gz.sha256", optional_digest(tar_gz_sha)},
    }};
    std::vector<bool> seen;
    VELTO_TRY(read_fields(value, readers, seen));
    files.dmg = build_file(std::move(dmg), std::move(dmg_sha));
    files.zip = build_file(std::move(zip), std::move(zip_sha));
    files.tar_gz = build_file(std::move(tar_gz), std::move(tar_gz_sha));
    return files;
}

Status read_platforms(const Value& value, VeltoPlayerManifest& manifest) {
    if (value.type != Value::Type::Object) return invalid_type(value, "a map");
    for (const json::Member& member : value.members) {
        Result<PlatformFiles> files = read_platform_files(member.value);
        if (!files) return std::move(files).take_error();
        manifest.platforms.insert_or_assign(member.name, std::move(files).value());  // last wins
    }
    return ok_status();
}

std::function<Status(const Value&)> text_field(std::string& target) {
    return [&target](const Value& value) -> Status {
        Result<std::string> text = read_string(value);
        if (!text) return std::move(text).take_error();
        target = std::move(text).value();
        return ok_status();
    };
}

// The five fields in their array order; version and base_url are required.
std::array<FieldReader, 5> manifest_fields(VeltoPlayerManifest& manifest) {
    return {{
        {"version", text_field(manifest.version)},
        {"channel", text_field(manifest.channel)},
        {"date", text_field(manifest.date)},
        {"base_url", text_field(manifest.base_url)},
        {"platforms", [&manifest](const Value& v) { return read_platforms(v, manifest); }},
    }};
}

constexpr std::size_t kVersionField = 0;
constexpr std::size_t kBaseUrlField = 3;

Result<VeltoPlayerManifest> read_manifest_object(const Value& root) {
    VeltoPlayerManifest manifest;
    const auto readers = manifest_fields(manifest);
    std::vector<bool> seen;
    VELTO_TRY(read_fields(root, readers, seen));
    for (std::size_t required : {kVersionField, kBaseUrlField}) {
        if (!seen[required])
            return make_error("missing field `" + std::string(readers[required].name) + "`");
    }
    return manifest;
}

Result<VeltoPlayerManifest> read_manifest_array(const Value& root) {
    VeltoPlayerManifest manifest;
    const auto readers = manifest_fields(manifest);
    if (root.items.size() <= kBaseUrlField || root.items.size() > readers.size())
        return make_error("invalid length " + std::to_string(root.items.size()) +
                          ", expected 4 or 5 elements");
    for (std::size_t i = 0; i < root.items.size(); ++i) VELTO_TRY(readers[i].read(root.items[i]));
    return manifest;
}

}  // namespace

Result<VeltoPlayerManifest> decode_manifest(std::string_view text) {
    Result<Value> root = json::parse(text);
    if (!root) return std::move(root).take_error();
    if (root->type == Value::Type::Object) return read_manifest_object(*root);
    if (root->type == Value::Type::Array) return read_manifest_array(*root);
    return invalid_type(*root, "struct VeltoPlayerManifest");
}

}  // namespace velto::packager
