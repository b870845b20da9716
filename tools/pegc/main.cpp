// velto_pegc: checks the grammar files and generates the Rule enumeration and the recognizers.
//   velto_pegc --names rule_names.txt --header rule.hpp --source rules.cpp
//              [--memo rule]... [--no-placeholders] grammar.peg...
// The grammar files are read in the order given; their rules are numbered in that order.
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emit.hpp"
#include "grammar_file.hpp"

namespace {

// Command-line driver that turns grammar files into a C++ header and source. Arguments are read
// first, then the name list and the grammars; problems are gathered in one error list, and each
// later stage runs only while that list is empty. Nothing is written until the checks have passed.
// The exit code is 2 for a wrong command line, 1 for errors in the input or output files and 0 on
// success.
int usage() {
    std::cerr << "usage: velto_pegc --names FILE --header FILE --source FILE [--memo RULE]... "
                 "[--no-placeholders] GRAMMAR...\n";
    return 2;
}

// Keeps the names in file order, because check_grammar compares them with the rules position by
// position. Blank lines and lines starting with '#' don't count as positions.
bool read_names(const std::string& path, std::vector<std::string>& names) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto last = line.find_last_not_of(" \t");
        names.push_back(line.substr(first, last - first + 1));
    }
    return true;
}

// Leaves an unchanged file alone so that its dependants are not rebuilt.
bool write_if_changed(const std::string& path, const std::string& content) {
    {
        // The inner block closes the input stream before the same path is opened for writing. Both
        // streams are binary, so the comparison is byte for byte. A file that doesn't exist yet
        // fails to open and is simply written.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == content) return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string names_path, header_path, source_path;
    std::vector<std::string> grammar_paths;
    std::set<std::string> memoised;
    velto::pegc::CheckOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value, whatever it looks like, and advances i so
        // that the loop doesn't see it again. Returns false when the option is the last argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--names") {
            if (!value(names_path)) return usage();
        } else if (arg == "--header") {
            if (!value(header_path)) return usage();
        } else if (arg == "--source") {
            if (!value(source_path)) return usage();
        } else if (arg == "--memo") {
            std::string rule;
            if (!value(rule)) return usage();
            memoised.insert(rule);
        } else if (arg == "--no-placeholders") {
            options.allow_placeholders = false;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            grammar_paths.push_back(arg);
        }
    }
    if (names_path.empty() || header_path.empty() || source_path.empty() || grammar_paths.empty())
        return usage();

    std::vector<std::string> errors;
    std::vector<std::string> names;
    if (!read_names(names_path, names)) errors.push_back(names_path + ": cannot open the file");

    std::vector<velto::pegc::RuleDef> rules;
    // The result can be ignored because failures also land in errors. Reading continues after a
    // bad file, so one run reports the problems of several files.
    for (const auto& path : grammar_paths) velto::pegc::read_grammar_file(path, rules, errors);
    // Skipped after a read error: missing rules or names would set off misleading messages about
    // counts and undefined references.
    if (errors.empty()) velto::pegc::check_grammar(rules, names, options, errors);
    if (errors.empty()) {
        for (const auto& rule : memoised) {
            bool found = false;
            for (const auto& r : rules) found = found || r.name == rule;
            if (!found) errors.push_back("--memo names an unknown rule '" + rule + "'");
        }
    }
    if (!errors.empty()) {
        for (const auto& e : errors) std::cerr << "velto_pegc: " << e << "\n";
        return 1;
    }

    // The header is written first, and if that fails the source is not attempted.
    if (!write_if_changed(header_path, velto::pegc::emit_rule_header(rules)) ||
        !write_if_changed(source_path, velto::pegc::emit_rules_source(rules, memoised))) {
        std::cerr << "velto_pegc: cannot write the generated files\n";
        return 1;
    }
    return 0;
}
