// The host's view of a runtime-error report: its JSON record and what standard error shows.
#include "veltocore/eval/state/error_report.hpp"

#include <cstdio>

#include "veltobase/log.hpp"
#include "veltocore/builtins/value_json.hpp"
#include "veltoerror/keyword_reference.hpp"
#include "veltoerror/friendly_texts.hpp"

namespace velto::core {

namespace {

// Writes its own leading comma, so the object must already hold a member when this runs;
// error_json_record writes "type" by hand to make that so.
void member(std::string& out, std::string_view key, std::string_view text) {
    out += ',';
    append_json_string(out, key);
    out += ':';
    append_json_string(out, text);
}

void member(std::string& out, std::string_view key, std::uint64_t number) {
    out += ',';
    append_json_string(out, key);
    out += ':';
    out += std::to_string(number);
}

}  // namespace

void error_json_record(std::string& out, const ErrorReport& report) {
    append_json_string(out, "type");
    out += ':';
    append_json_string(out, "runtime_error");
    // An empty keyword counts as an absent one: neither "keyword" nor "documentation" is then
    // written.
    const bool has_keyword = report.keyword && !report.keyword->empty();
    if (has_keyword) member(out, "keyword", *report.keyword);
    member(out, "message", report.message);
    if (report.friendly_message) member(out, "friendly_message", *report.friendly_message);
    if (report.file) member(out, "file", *report.file);
    member(out, "line", report.line);
    member(out, "column", report.column);
    if (report.hint) member(out, "hint", *report.hint);
    // A keyword without an entry in the reference help leaves "documentation" out and the rest of
    // the record as it is.
    if (has_keyword)
        if (const error::KeywordDoc* entry = error::keyword_help_entry(*report.keyword))
            member(out, "documentation", error::format_keyword_help(*entry));
}

std::optional<std::string> to_json(const ErrorReport& report) {
    // Building the text allocates and may throw; a standard exception becomes an empty result here
    // and does not reach the code that reports the error.
    try {
        std::string out = "{";
        error_json_record(out, report);
        out += '}';
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> stderr_text(const ErrorReport& report) {
    // Presence alone decides, so the JSON record is not even built when a friendly message is set.
    if (report.friendly_message) return velto::error::plain_text(*report.friendly_message);
    return to_json(report);
}

void print_to_stderr(const ErrorReport& report) {
    // With no text nothing is written, not even the line break.
    if (std::optional<std::string> text = stderr_text(report)) velto::log::raw(*text + "\n");
}

}  // namespace velto::core
