// The IMPORT preprocessor: expands the IMPORT lines at the head of each source file into one
// combined text, with a line map back to the files and lines the text came from. It knows nothing
// of the grammar; it recognises directives and comment lines by their leading words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "veltobase/result.hpp"
#include "veltocore/preprocess/line_map.hpp"

namespace velto::core {

// Imports may nest this deep (the main file counts as the first level).
inline constexpr std::size_t kMaxImportDepth = 64;

struct PreprocessedSource {
    std::string text;  // every line ends with one "\n"
    LineMap line_map;  // one entry per line of text
};

// Reads the main source file (a path relative to the current directory, the game folder,
// normally "main.bas" or "main.velto") and expands its imports. Lines end at LF, CR LF or a lone
// CR, and a byte order mark at the start of a file is dropped. Imports are read from inside the
// game folder only, and only regular files. The error is a whole sentence that keeps the words
// "not found", "Cannot read", "Cannot import", "Circular import" or "IMPORT requires" for the
// friendly texts.
[[nodiscard]] Result<PreprocessedSource> preprocess(const std::string& main_path);

// The same for a source text already in memory, read under the given path.
[[nodiscard]] Result<PreprocessedSource> preprocess_source(std::string_view source,
                                                           const std::string& path);

// A place in the files the user wrote: the file as the game names it, and the line and column
// in it (from 1; 0 when the error is about the file as a whole, one that cannot be read).
struct SourcePlace {
    std::string file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// A preprocessor error and where it is: the IMPORT line that failed (a missing or outside file,
// a bad directive, a circular import) or, for a file that is not UTF-8, its first bad byte.
struct PreprocessFailure {
    std::string message;  // as preprocess gives it
    SourcePlace place;
};

using PlacedPreprocess = std::variant<PreprocessedSource, PreprocessFailure>;

// preprocess, with the place of its error.
[[nodiscard]] PlacedPreprocess preprocess_placed(const std::string& main_path);

}  // namespace velto::core
