#include "veltocore/preprocess/preprocess.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "veltocore/preprocess/import_directive.hpp"
#include "veltocore/preprocess/source_file.hpp"
#include "veltoerror/text.hpp"

namespace velto::core {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct PreprocessContext {
    explicit PreprocessContext(const std::filesystem::path& game_folder) : game(game_folder) {}

    // Imports are found inside this folder only.
    SandboxDirectory game;
    std::string output;
    LineMap line_map;
    // The chain of files from the main file down to the one being read, by normalised path, so
    // that "a.bas", "./a.bas" and "lib/../a.bas" are one file to the circular test.
    std::set<std::string> files_in_progress;
    std::size_t depth = 0;
};

std::string normalised(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (!ec) return canonical.string();
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

Status process_file(PreprocessContext& ctx, std::string_view source, const std::string& path);

// A candidate outside the game folder is refused before anything is asked of it, so an import
// tells nothing about files outside: neither whether they exist nor what they hold.
Result<std::filesystem::path> inside_game(const PreprocessContext& ctx, const std::string& name,
                                          const std::string& candidate) {
    std::optional<std::filesystem::path> inside = import_inside(ctx.game, candidate);
    if (!inside) return make_error("Cannot import '" + name + "': it is outside the game folder");
    return std::move(*inside);
}

Status process_import(PreprocessContext& ctx, std::string_view trimmed, const std::string& path) {
    auto name = parse_import_directive(trimmed);
    if (!name) return std::move(name).take_error();
    std::string chosen = resolve_import_path(path, *name);
    Result<std::filesystem::path> file = inside_game(ctx, *name, chosen);
    if (!file) return std::move(file).take_error();
    if (!path_exists(file->string())) {
        std::string second = resolve_import_path(path, error::remove_every(*name, ".bas"));
        Result<std::filesystem::path> second_file = inside_game(ctx, *name, second);
        if (!second_file) return std::move(second_file).take_error();
        if (!path_exists(second_file->string()))
            return make_error("Import file not found: " + *name + " (tried " + chosen + ")");
        chosen = std::move(second);
        file = std::move(second_file);
    }
    auto content = read_source_file(*file, chosen);
    if (!content) return std::move(content).take_error();
    return process_file(ctx, *content, chosen);
}

Status process_file(PreprocessContext& ctx, std::string_view source, const std::string& path) {
    if (ctx.depth >= kMaxImportDepth)
        return make_error("Circular import detected: " + path + " (imports nested more than " +
                          std::to_string(kMaxImportDepth) + " deep)");
    const std::string key = normalised(path);
    if (!ctx.files_in_progress.insert(key).second)
        return make_error("Circular import detected: " + path);
    ++ctx.depth;

    const auto file = std::make_shared<const std::string>(path);
    bool in_header = true;
    std::size_t line_number = 0;
    // A byte order mark says only that the file is UTF-8; it is no part of the first line.
    if (source.starts_with(kByteOrderMark)) source.remove_prefix(kByteOrderMark.size());
    for (std::string_view line : split_source_lines(source)) {
        ++line_number;
        std::string_view trimmed = error::trim_white_space(line);
        if (in_header && is_import_line(trimmed)) {
            VELTO_TRY(process_import(ctx, trimmed, path));
            continue;
        }
        if (in_header && !trimmed.empty()) in_header = is_header_comment(trimmed);
        ctx.output.append(line);
        ctx.output.push_back('\n');
        ctx.line_map.push_back(LineMapEntry{file, line_number});
    }

    --ctx.depth;
    ctx.files_in_progress.erase(key);
    return ok_status();
}

}  // namespace

Result<PreprocessedSource> preprocess_source(std::string_view source, const std::string& path) {
    std::error_code ec;
    PreprocessContext ctx(std::filesystem::current_path(ec));
    VELTO_TRY(process_file(ctx, source, path));
    return PreprocessedSource{std::move(ctx.output), std::move(ctx.line_map)};
}

Result<PreprocessedSource> preprocess(const std::string& main_path) {
    auto content = read_source_file(main_path);
    if (!content) return std::move(content).take_error();
    return preprocess_source(*content, main_path);
}

}  // namespace velto::core
