// `--validate`: preprocesses and parses a game folder's entry file and prints one JSON document
// on standard output saying whether the source is valid and, if not, where and why. Editors call
// it on every save; they read the JSON and the exit code, so nothing else goes to stdout.
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "veltobase/large_stack.hpp"
#include "veltobase/log.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltocore/preprocess/line_lookup.hpp"
#include "veltocore/preprocess/preprocess.hpp"
#include "veltocore/preprocess/source_file.hpp"
#include "veltocore/start/modes.hpp"
#include "veltoerror/friendly_texts.hpp"

namespace velto::core {
namespace {

using nlohmann::json;

// Objects keep their keys in byte order (std::map), so dump() writes them in the order editors
// expect: column, file, line, message, phase; errors before valid.
void print_document(const json& document) {
    const std::string text = document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int print_failure(std::uint64_t column, const std::string& file, std::uint64_t line,
                  const std::string& message, std::optional<const char*> phase) {
    json error = {{"column", column}, {"file", file}, {"line", line}, {"message", message}};
    if (phase) error["phase"] = *phase;
    print_document(json{{"errors", json::array({error})}, {"valid", false}});
    return 1;
}

bool has_cart_extension(const std::string& game_path) {
    std::filesystem::path path(game_path);
    if (path.filename().empty()) path = path.parent_path();  // "game.veltocart/"
    return path.extension() == ".veltocart";
}

int usage_error(const std::string& text) {
    log::raw("Error: " + text + "\n");
    return 2;
}

// Lines as a line iterator counts them: a last piece without "\n" counts, a final "\n" starts
// no new line.
std::uint64_t count_lines(std::string_view text) {
    std::uint64_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

}  // namespace

namespace {

// Preprocesses and parses the entry file and prints the result.
int validate_entry(const std::string& entry);

}  // namespace

int run_validate_mode(const std::string& game_path) {
    if (has_cart_extension(game_path))
        return usage_error("--validate does not support .veltocart files (yet)");
    std::error_code ec;
    if (!std::filesystem::is_directory(game_path, ec))
        return usage_error(game_path + " is not a directory");
    std::filesystem::current_path(game_path, ec);
    if (ec) return usage_error("Cannot cd to " + game_path + ": " + ec.message());

    std::string entry;
    if (path_exists("main.velto"))
        entry = "main.velto";
    else if (path_exists("main.bas"))
        entry = "main.bas";
    else
        return print_failure(0, "main.bas", 0, "main.velto or main.bas not found", std::nullopt);

    // The parse tree of a deeply nested program is built and taken apart by recursion.
    int code = 0;
    auto job = [&] { code = validate_entry(entry); };
    if (!run_on_large_stack(job)) job();
    return code;
}

namespace {

int validate_entry(const std::string& entry) {
    auto source = preprocess(entry);
    if (!source)
        return print_failure(0, entry, 0, error::friendly_import_error(source.error()),
                             "preprocess");

    const ParseResult parsed = parse(Rule::program, source->text);
    if (const auto* failure = std::get_if<ParseError>(&parsed)) {
        const LineMap& map = source->line_map;
        const std::string message =
            error::friendly_parse_error(failure->display(), line_lookup(map));
        std::string file = entry;
        std::uint64_t line = failure->line;
        if (failure->line >= 1 && failure->line <= map.size()) {
            const LineMapEntry& mapped = map[failure->line - 1];
            file = *mapped.file;
            line = mapped.line;
        }
        return print_failure(failure->column, file, line, message, "parse");
    }
    print_document(json{{"lines", count_lines(source->text)}, {"valid", true}});
    return 0;
}

}  // namespace

}  // namespace velto::core
