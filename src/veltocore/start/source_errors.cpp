#include "veltocore/start/source_errors.hpp"

#include "veltocore/ast/statement_walk.hpp"
#include "veltocore/eval/walker/shader/shader_translation.hpp"
#include "veltocore/grammar/open_blocks.hpp"
#include "veltocore/preprocess/line_lookup.hpp"
#include "veltoerror/friendly_texts.hpp"

namespace velto::core {

namespace {

// Only blanks and line breaks from `pos` on: the parser ran out of text.
bool at_end(std::string_view text, std::size_t pos) {
    for (std::size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// The file and line a line of the combined text came from; the entry file and the line itself
// when the map does not say.
std::pair<std::string, std::uint64_t> source_of(const LineMap& map, std::uint64_t line,
                                                const std::string& entry) {
    if (const std::optional<LineMapEntry> mapped = mapped_line(map, line); mapped && mapped->file)
        return {*mapped->file, mapped->line};
    return {entry, line};
}

}  // namespace

SourceError explain_preprocess_failure(const PreprocessFailure& failure) {
    return SourceError{error::friendly_import_error(failure.message), failure.place.file,
                       failure.place.line, failure.place.column};
}

SourceError explain_parse_failure(const ParseError& failure, const PreprocessedSource& source,
                                  const std::string& entry) {
    const LineMap& map = source.line_map;
    const std::string display = failure.display();
    if (at_end(source.text, failure.pos)) {
        if (std::optional<OpenBlock> block = innermost_open_block(source.text)) {
            const auto [file, line] = source_of(map, block->line, entry);
            const error::UnclosedBlock unclosed{block->opener, block->closer, file, line,
                                                block->column};
            return SourceError{error::friendly_unclosed_block(display, line_lookup(map), unclosed),
                               file, line, block->column};
        }
    }
    const auto [file, line] = source_of(map, failure.line, entry);
    return SourceError{error::friendly_parse_error(display, line_lookup(map)), file, line,
                       failure.column};
}

SourceError explain_build_refusal(const ast::BuildRefusal& refusal, const std::string& entry) {
    return SourceError{refusal.message, refusal.file.value_or(entry), refusal.line, refusal.column};
}

std::optional<SourceError> check_shader_blocks(const ast::Program& program,
                                               const std::string& entry) {
    std::optional<SourceError> found;
    ast::for_each_statement(program.statements, [&](const ast::Statement& statement) {
        if (found) return;
        const auto* shader = statement.kind.get_if<ast::ShaderDef>();
        if (shader == nullptr) return;
        // The name is an expression the run evaluates; a literal one is known already.
        const auto* literal = std::get_if<ast::String>(&shader->name.node);
        const std::string name = literal ? literal->text : std::string("SHADER");
        const ShaderTranslation translated = translate_shader_block(name, *shader);
        const auto* problem = std::get_if<ShaderProblem>(&translated);
        if (problem == nullptr) return;
        // The problem is placed by the line of the block it concerns, below the SHADER line.
        const ast::SourcePosition& at = statement.position;
        found = SourceError{problem->message, at.file ? *at.file : entry,
                            at.line + problem->line_offset,
                            problem->line_offset == 0 ? at.column : problem->column};
    });
    return found;
}

}  // namespace velto::core
