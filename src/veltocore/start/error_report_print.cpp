#include "veltocore/start/error_report_print.hpp"

#include <nlohmann/json.hpp>

#include "veltobase/log.hpp"
#include "veltoerror/friendly_texts.hpp"

namespace velto::core {

namespace {

// Keys in the record's own order; optional fields are left out when absent. The keyword's help
// text ("documentation") is added once the keyword reference is part of the build.
std::optional<std::string> json_record(const ErrorReport& report) {
    nlohmann::ordered_json record;
    record["type"] = "runtime_error";
    if (report.keyword && !report.keyword->empty()) record["keyword"] = *report.keyword;
    record["message"] = report.message;
    if (report.friendly_message) record["friendly_message"] = *report.friendly_message;
    if (report.file) record["file"] = *report.file;
    record["line"] = report.line;
    record["column"] = report.column;
    if (report.hint) record["hint"] = *report.hint;
    try {
        return record.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // text that is not UTF-8
    }
}

}  // namespace

std::optional<std::string> error_report_text(const ErrorReport& report) {
    if (report.friendly_message) return error::plain_text(*report.friendly_message);
    return json_record(report);
}

void print_error_report(const ErrorReport& report) {
    if (std::optional<std::string> text = error_report_text(report)) log::raw(*text + "\n");
}

}  // namespace velto::core
