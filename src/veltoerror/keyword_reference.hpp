// The keyword reference: short help for 39 statements and builtins (how to write it, what it
// needs, an example), carried as the documentation text of a runtime error's JSON record. Built
// once per process on first use, read-only afterwards, safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::error {

struct KeywordDoc {
    std::string_view name;      // upper case, possibly two words ("FOR EACH")
    std::string_view category;  // "Variables", "Control Flow", "I/O", "Graphics", "Data", "AI" ...
    std::string_view syntax;    // lines joined by "\n"
    std::string_view description;
    std::vector<std::string_view> parameters;  // "name - meaning"
    std::vector<std::string_view> examples;    // each example's lines joined by "\n"
    std::vector<std::string_view> related;
};

// The entry of a keyword, compared upper-cased; null when the table has none.
[[nodiscard]] const KeywordDoc* keyword_help_entry(std::string_view keyword);

// The Markdown help of an entry: name and description, syntax, parameters and the first lines
// of the first example.
[[nodiscard]] std::string format_keyword_help(const KeywordDoc& entry);

// Every entry, in table order.
[[nodiscard]] const std::vector<KeywordDoc>& keyword_reference();

}  // namespace velto::error
