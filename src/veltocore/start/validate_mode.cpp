// `--validate`: preprocesses, parses and builds a game folder's entry file, translates its SHADER
// blocks, and prints one JSON document on standard output saying whether the source is valid
// and, if not, where and why: the file, line and column the user wrote, and the phase
// ("preprocess", "parse", or "build" for what a run refuses after parsing). Editors call it on
// every save; they read the JSON and the exit code, so nothing else goes to stdout.
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "veltobase/large_stack.hpp"
#include "veltobase/log.hpp"
#include "veltocore/ast/build.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltocore/preprocess/preprocess.hpp"
#include "veltocore/preprocess/source_file.hpp"
#include "veltocore/start/modes.hpp"
#include "veltocore/start/source_errors.hpp"

namespace velto::core {
namespace {

using nlohmann::json;

// The phase of errors found after parsing: the program tree and the shader translations.
constexpr const char* kBuildPhase = "build";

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

int print_failure(const SourceError& error, const char* phase) {
    return print_failure(error.column, error.file, error.line, error.message, phase);
}

int validate_entry(const std::string& entry) {
    PlacedPreprocess preprocessed = preprocess_placed(entry);
    if (const auto* failure = std::get_if<PreprocessFailure>(&preprocessed))
        return print_failure(explain_preprocess_failure(*failure), "preprocess");
    const PreprocessedSource& source = std::get<PreprocessedSource>(preprocessed);

    const ParseResult parsed = parse(Rule::program, source.text);
    if (const auto* failure = std::get_if<ParseError>(&parsed))
        return print_failure(explain_parse_failure(*failure, source, entry), "parse");

    // What a run refuses before the game starts: the program tree, and the SHADER blocks as
    // the engine translates them.
    std::variant<ast::Program, ast::BuildRefusal> built =
        ast::build_program_placed(std::get<ParseTree>(parsed), source.line_map);
    if (const auto* refusal = std::get_if<ast::BuildRefusal>(&built))
        return print_failure(explain_build_refusal(*refusal, entry), kBuildPhase);
    if (std::optional<SourceError> shader =
            check_shader_blocks(std::get<ast::Program>(built), entry))
        return print_failure(*shader, kBuildPhase);

    print_document(json{{"lines", count_lines(source.text)}, {"valid", true}});
    return 0;
}

}  // namespace

}  // namespace velto::core
