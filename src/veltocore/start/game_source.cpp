/*
 * Turns the path given to the player into a program tree, through open_game_folder,
 * enter_game_folder, find_entry_file and load_program, called in that order. The second changes
 * the current directory of the whole process, and the entry file's bare name is looked up and
 * loaded relative to it, so the last two depend on it. Each step returns a Result whose error ends
 * the preparation. The GameFolder of the first step owns a cart's extracted files, so it must
 * outlive every use of them.
 */
#include "veltocore/start/game_source.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "veltobase/large_stack.hpp"
#include "veltobase/log.hpp"
#include "veltobase/quoted_text.hpp"
#include "veltocore/ast/build.hpp"
#include "veltocore/files/cart_reader.hpp"
#include "veltocore/files/save_folder.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltocore/preprocess/preprocess.hpp"
#include "veltocore/preprocess/source_file.hpp"
#include "veltocore/start/source_errors.hpp"
#include "veltocore/start/startup_phases.hpp"
#include "veltoerror/friendly_texts.hpp"

namespace velto::core {

namespace fs = std::filesystem;

namespace {

Error start_error(std::string text) {
    return Error{"Error: " + std::move(text)};
}

// The cart file must be a file that can be read; CartReader then reads what it needs of it.
Status check_readable_file(const std::string& path) {
    std::error_code ec;
    // Opening a directory as a stream can succeed on some platforms, so it is ruled out first with
    // its own message.
    if (fs::is_directory(path, ec)) return make_error(std::strerror(EISDIR));
    // Cleared so that a stale value is not reported; if the stream sets none, EIO stands in.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return make_error(std::strerror(errno != 0 ? errno : EIO));
    char byte;
    in.read(&byte, 1);
    // An empty file passes: reading it sets eof and fail but not bad, and judging its content is
    // left to CartReader.
    if (in.bad()) return make_error(std::strerror(errno != 0 ? errno : EIO));
    return ok_status();
}

bool blank(std::string_view text) {
    // An empty text counts as blank too, since the search then also gives npos.
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

Result<GameFolder> open_cart(const std::string& game_path,
                             std::chrono::steady_clock::time_point& mark) {
    const std::string shown = quoted_text(game_path);
    if (Status readable = check_readable_file(game_path); !readable)
        return start_error("Failed to read veltocart " + shown + ": " + readable.error());
    Result<CartReader> cart = CartReader::open(game_path);
    if (!cart) return start_error("Failed to open veltocart " + shown + ": " + cart.error());

    GameFolder game;
    const std::optional<std::string>& name = cart->manifest().game_name;
    if (name && !blank(*name)) game.game_name = *name;
    Result<ExtractionFolder> folder = ExtractionFolder::create();
    if (!folder) return start_error("Failed to create temp directory: " + folder.error());
    game.folder = folder->path();
    game.extracted.emplace(std::move(folder).value());
    // Armed before extraction begins, so a half-filled folder is covered as well. When extraction
    // fails, the return destroys game, which removes the folder.
    game.removed_on_abort.emplace(game.folder);
    if (Status extracted = cart->extract_all(game.folder); !extracted)
        return start_error("Failed to extract veltocart: " + extracted.error());
    // Asked for only once extraction has succeeded; failing here costs the saves, not the run.
    game.save_folder = cart_save_folder(cart->manifest());
    lap_startup_phase(mark, "veltocart_extract");
    return game;
}

}  // namespace

std::optional<fs::path> cart_save_folder(const VeltoCartManifest& manifest) {
    Result<fs::path> folder = open_save_folder(manifest);
    if (folder) return std::move(folder).value();
    log::warning("[veltocart]", "Cannot keep this game's saves (" + folder.error() +
                                    "); what it writes is lost when it ends");
    return std::nullopt;
}

Result<GameFolder> open_game_folder(const std::string& game_path,
                                    std::chrono::steady_clock::time_point& mark) {
    if (is_cart_path(game_path)) return open_cart(game_path, mark);
    std::error_code ec;
    // With the error code overload a missing or inaccessible path gives false instead of throwing,
    // so these cases share one message.
    if (!fs::is_directory(game_path, ec))
        return start_error(quoted_text(game_path) + " is not a directory or veltocart file");
    GameFolder game;
    game.folder = game_path;
    return game;
}

Result<fs::path> enter_game_folder(const fs::path& folder) {
    std::error_code ec;
    fs::current_path(folder, ec);
    if (!ec) {
        // Read back from the system because the given folder may be relative; a failure here lands
        // in the same ec and is reported below.
        fs::path here = fs::current_path(ec);
        if (!ec) return here;
    }
    return start_error("Failed to change to directory " + quoted_text(folder.string()) + ": " +
                       ec.message());
}

Result<std::string> find_entry_file(const fs::path& folder) {
    // The order decides when both exist: main.velto wins. The folder argument serves only the
    // error message.
    for (const char* entry : {"main.velto", "main.bas"})
        if (path_exists(entry)) return std::string(entry);
    return start_error("main.velto or main.bas not found in " + quoted_text(folder.string()));
}

namespace {

Result<ast::Program> load_program_here(const std::string& entry_file,
                                       std::chrono::steady_clock::time_point& mark) {
    Result<PreprocessedSource> source = preprocess(entry_file);
    // This text and the parse failure's are passed on without the "Error: " prefix that
    // start_error adds.
    if (!source) return Error{error::friendly_import_error(source.error())};
    ParseResult parsed = parse(Rule::program, source->text);
    if (const auto* failure = std::get_if<ParseError>(&parsed))
        return Error{explain_parse_failure(*failure, *source, entry_file).message};
    lap_startup_phase(mark, "preprocess_parse");
    // The line map of the preprocessed source goes along, as the tree is built from that text and
    // not from the entry file itself.
    Result<ast::Program> program =
        ast::build_program_with_line_map(std::get<ParseTree>(parsed), source->line_map);
    if (!program) return start_error(program.error());
    lap_startup_phase(mark, "ast_build");
    return program;
}

}  // namespace

Result<ast::Program> load_program(const std::string& entry_file,
                                  std::chrono::steady_clock::time_point& mark) {
    // The parse tree and the program tree of a deeply nested program are built by recursion;
    // the program tree is taken apart later on the interpreter thread, whose stack is large too.
    std::optional<Result<ast::Program>> program;
    // The job returns nothing, so its result is left in the optional. If no large stack can be
    // had, it runs on the current one, and the optional is filled before it is read.
    auto job = [&] { program.emplace(load_program_here(entry_file, mark)); };
    if (!run_on_large_stack(job)) job();
    return std::move(*program);
}

}  // namespace velto::core
