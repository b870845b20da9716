// What a game's source is told when it does not prepare, placed in the files the user wrote:
// preprocessor errors at their IMPORT line (or a file's first byte that is not UTF-8), parse
// errors at their place through the line map (an unclosed block at the line that opened it),
// program-tree refusals at their statement, and SHADER blocks that do not translate at their
// SHADER line. `--validate` prints these as JSON; a run and the debug adapter show the message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "veltocore/ast/build.hpp"
#include "veltocore/ast/program.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltocore/preprocess/preprocess.hpp"

namespace velto::core {

struct SourceError {
    std::string message;
    std::string file;
    std::uint64_t line = 0;    // 0: about the file as a whole
    std::uint64_t column = 0;  // 0: no column
};

// The friendly explanation of a preprocessor error, at its place.
[[nodiscard]] SourceError explain_preprocess_failure(const PreprocessFailure& failure);

// The friendly explanation of a parse error of `source` (preprocessed from `entry`): at the
// place the line map gives, or at the entry file's line for a place past the map's end. A parse
// that failed at the end of the text inside a block names the block and stands where it opened.
[[nodiscard]] SourceError explain_parse_failure(const ParseError& failure,
                                                const PreprocessedSource& source,
                                                const std::string& entry);

// A refusal of the program-tree build, at its statement (the entry file when it has no place).
[[nodiscard]] SourceError explain_build_refusal(const ast::BuildRefusal& refusal,
                                                const std::string& entry);

// The first SHADER block, at any depth, that does not translate as the engine would translate
// it; none when every one does.
[[nodiscard]] std::optional<SourceError> check_shader_blocks(const ast::Program& program,
                                                             const std::string& entry);

}  // namespace velto::core
