#include "veltocore/preprocess/preprocess.hpp"

#include <filesystem>
#include <set>
#include <utility>

#include "veltocore/preprocess/import_directive.hpp"
#include "veltocore/preprocess/source_file.hpp"
#include "veltoerror/text.hpp"

namespace velto::core {
namespace {

struct PreprocessContext {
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

Status process_import(PreprocessContext& ctx, std::string_view trimmed, const std::string& path) {
    auto name = parse_import_directive(trimmed);
    if (!name) return std::move(name).take_error();
    std::string chosen = resolve_import_path(path, *name);
    if (!path_exists(chosen)) {
        std::string second = resolve_import_path(path, error::remove_every(*name, ".bas"));
        if (!path_exists(second))
            return make_error("Import file not found: " + *name + " (tried " + chosen + ")");
        chosen = std::move(second);
    }
    auto content = read_source_file(chosen);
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
    for (std::string_view line : error::split_lines(source)) {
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
    PreprocessContext ctx;
    VELTO_TRY(process_file(ctx, source, path));
    return PreprocessedSource{std::move(ctx.output), std::move(ctx.line_map)};
}

Result<PreprocessedSource> preprocess(const std::string& main_path) {
    auto content = read_source_file(main_path);
    if (!content) return std::move(content).take_error();
    return preprocess_source(*content, main_path);
}

}  // namespace velto::core
