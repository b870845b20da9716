#include "veltocore/grammar/open_blocks.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "veltobase/utf8.hpp"
#include "veltocore/preprocess/source_file.hpp"

namespace velto::core {
namespace {

// One statement of a line: its text without comment and surrounding blanks, upper-cased in
// ASCII, and the column it starts at.
struct Piece {
    std::string text;
    std::size_t column = 0;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The column (from 1, in characters) of byte `at` of `line`.
std::size_t column_of(std::string_view line, std::size_t at) {
    std::size_t column = 1;
    for (std::size_t i = 0; i < at; ++i) column += is_utf8_continuation(line[i]) ? 0 : 1;
    return column;
}

// The statements of one line: split at colons outside string literals, up to an apostrophe
// comment outside them.
std::vector<Piece> pieces_of(std::string_view line) {
    std::vector<Piece> pieces;
    std::size_t start = 0;
    auto finish = [&](std::size_t end) {
        std::size_t from = start;
        while (from < end && is_blank(line[from])) ++from;
        std::size_t to = end;
        while (to > from && is_blank(line[to - 1])) --to;
        if (to == from) return;
        Piece piece{std::string(line.substr(from, to - from)), column_of(line, from)};
        for (char& c : piece.text) c = upper(c);
        pieces.push_back(std::move(piece));
    };
    bool in_string = false;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            in_string = !in_string;
        } else if (!in_string && c == '\'') {
            break;
        } else if (!in_string && c == ':') {
            finish(i);
            start = i + 1;
        }
    }
    finish(i);
    return pieces;
}

// The words at the start of a statement (as far as they are words), and what follows them.
struct Words {
    std::vector<std::string_view> words;
    std::string_view rest;  // after the first word
};

Words words_of(std::string_view text) {
    Words out;
    std::size_t i = 0;
    while (i < text.size() && out.words.size() < 3) {
        while (i < text.size() && is_blank(text[i])) ++i;
        const std::size_t begin = i;
        while (i < text.size() && is_word_char(text[i])) ++i;
        if (i == begin) break;
        out.words.push_back(text.substr(begin, i - begin));
        if (out.words.size() == 1) {
            std::size_t after = i;
            while (after < text.size() && is_blank(text[after])) ++after;
            out.rest = text.substr(after);
        }
    }
    return out;
}

bool ends_with_word(std::string_view text, std::string_view word) {
    if (!text.ends_with(word)) return false;
    const std::size_t before = text.size() - word.size();
    return before == 0 || !is_word_char(text[before - 1]);
}

// The blocks whose bodies are not statements: everything up to their END line is stepped over.
constexpr std::array<std::string_view, 3> kOpaque = {"SHADER", "BEHAVIOR", "PATTERN"};

// The block a statement opens, as {opener, closer}; empty texts when it opens none.
std::pair<std::string, std::string> opened_by(const Words& w, std::string_view text) {
    // An assignment to a variable named like a keyword opens nothing.
    if (w.words.empty() || w.rest.starts_with('=')) return {};
    const std::string_view first = w.words[0];
    const std::string_view second = w.words.size() > 1 ? w.words[1] : std::string_view();
    if (first == "FOR" && !w.rest.empty()) return {"FOR", "NEXT"};
    if (first == "WHILE" && !w.rest.empty()) return {"WHILE", "WEND"};
    if (first == "DO" && (w.rest.empty() || second == "WHILE" || second == "UNTIL"))
        return {"DO", "LOOP"};
    if (first == "IF" && ends_with_word(text, "THEN")) return {"IF", "END IF"};
    if (first == "SELECT" && second == "CASE") return {"SELECT CASE", "END SELECT"};
    if (first == "SUB" && !second.empty()) return {"SUB", "END SUB"};
    if (first == "FUNCTION" && !second.empty()) return {"FUNCTION", "END FUNCTION"};
    for (std::string_view opaque : kOpaque)
        if (first == opaque && !w.rest.empty())
            return {std::string(opaque), "END " + std::string(opaque)};
    return {};
}

// The closer a statement is, in the form opened_by gives: "NEXT", "END IF"; empty for none.
std::string closer_of(const Words& w) {
    if (w.words.empty()) return {};
    const std::string_view first = w.words[0];
    if (first == "NEXT" || first == "WEND" || first == "LOOP") return std::string(first);
    if (first == "END" && w.words.size() > 1) return "END " + std::string(w.words[1]);
    if (first.starts_with("END") && first.size() > 3) return "END " + std::string(first.substr(3));
    return {};
}

}  // namespace

std::optional<OpenBlock> innermost_open_block(std::string_view text) {
    std::vector<OpenBlock> open;
    std::size_t line_number = 0;
    for (std::string_view line : split_source_lines(text)) {
        ++line_number;
        for (const Piece& piece : pieces_of(line)) {
            const Words words = words_of(piece.text);
            if (!words.words.empty() && words.words[0] == "REM") break;  // the rest is a comment
            const std::string closer = closer_of(words);
            const bool in_opaque = !open.empty() && std::find(kOpaque.begin(), kOpaque.end(),
                                                              open.back().opener) != kOpaque.end();
            if (in_opaque) {
                if (closer == open.back().closer) open.pop_back();
                continue;
            }
            if (!closer.empty()) {
                // The nearest block it closes; any inside that one were left open.
                for (std::size_t i = open.size(); i > 0; --i) {
                    if (open[i - 1].closer == closer) {
                        open.resize(i - 1);
                        break;
                    }
                }
                continue;
            }
            auto [opener, closes_with] = opened_by(words, piece.text);
            if (!opener.empty())
                open.push_back(OpenBlock{std::move(opener), std::move(closes_with), line_number,
                                         piece.column});
        }
    }
    if (open.empty()) return std::nullopt;
    return open.back();
}

}  // namespace velto::core
