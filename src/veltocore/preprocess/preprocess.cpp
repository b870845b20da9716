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
    // Where the first error was found; the innermost place wins, as the error comes from there.
    std::optional<SourcePlace> place;

    void place_error(const std::string& file, std::uint64_t line, std::uint64_t column) {
        if (!place) place = SourcePlace{file, line, column};
    }
};

// The column (from 1, in characters) where `part`, a view into `line`, begins.
std::uint64_t column_of(std::string_view line, std::string_view part) {
    std::uint64_t column = 1;
    for (const char c : line.substr(0, static_cast<std::size_t>(part.data() - line.data())))
        column += is_utf8_continuation(c) ? 0 : 1;
    return column;
}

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
    std::uint64_t bad_line = 0;
    std::uint64_t bad_column = 0;
    auto content = read_source_file(*file, chosen, bad_line, bad_column);
    if (!content) {
        // Not UTF-8: the bad byte in the imported file; unreadable: the IMPORT line (below).
        if (bad_line != 0) ctx.place_error(chosen, bad_line, bad_column);
        return std::move(content).take_error();
    }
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
            if (Status imported = process_import(ctx, trimmed, path); !imported) {
                ctx.place_error(path, line_number, column_of(line, trimmed));
                return imported;
            }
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
    PlacedPreprocess result = preprocess_placed(main_path);
    if (auto* failure = std::get_if<PreprocessFailure>(&result))
        return make_error(std::move(failure->message));
    return std::get<PreprocessedSource>(std::move(result));
}

PlacedPreprocess preprocess_placed(const std::string& main_path) {
    std::uint64_t bad_line = 0;
    std::uint64_t bad_column = 0;
    auto content = read_source_file(main_path, main_path, bad_line, bad_column);
    if (!content) return PreprocessFailure{content.error(), {main_path, bad_line, bad_column}};
    std::error_code ec;
    PreprocessContext ctx(std::filesystem::current_path(ec));
    if (Status done = process_file(ctx, *content, main_path); !done)
        return PreprocessFailure{done.error(), ctx.place.value_or(SourcePlace{main_path, 0, 0})};
    return PreprocessedSource{std::move(ctx.output), std::move(ctx.line_map)};
}

}  // namespace velto::core
