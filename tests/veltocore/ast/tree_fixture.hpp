// Test helpers: parse a source text from the program rule, build its tree and print it.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/ast/print_tree.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::ast::testing {

// The printed tree, one statement per line; "parse error: ..." or "build error: ..." instead
// when the text does not get that far.
inline std::string built(std::string_view source, PrintOptions options = {}) {
    core::ParseResult parsed = core::parse(core::Rule::program, source);
    if (auto* error = std::get_if<core::ParseError>(&parsed)) {
        return "parse error: " + error->message;
    }
    velto::Result<Program> program = build_program(std::get<core::ParseTree>(parsed));
    if (!program) return "build error: " + program.error();
    return print_program(*program, options);
}

// The printed tree of a one-statement text, without the final line feed.
inline std::string built_one(std::string_view source, PrintOptions options = {}) {
    std::string text = built(source, options);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The printed value of `x = <expression>`.
inline std::string expression(std::string_view text) {
    const std::string statement = built_one("x = " + std::string(text));
    const std::string prefix = "Assignment{target=Variable{name=X}, value=";
    if (statement.rfind(prefix, 0) != 0) return statement;
    return statement.substr(prefix.size(), statement.size() - prefix.size() - 1);
}

}  // namespace velto::ast::testing
