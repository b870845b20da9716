// Runtime-error reports: what each builder sends, what the report carries, and how the host
// prints it.
#include <gtest/gtest.h>

#include <functional>

#include "veltocore/eval/state/error_report.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltoerror/keyword_reference.hpp"
#include "veltoerror/friendly_texts.hpp"

namespace velto::core {
namespace {

using error::format_keyword_help;
using error::keyword_help_entry;
using error::keyword_reference;
using error::KeywordDoc;

// One call of a report builder and the report it must produce. Since keyword and hint are
// optional, nullopt is an expectation too: the report must then carry no value at all, not an
// empty string.
struct BuilderCase {
    // Becomes the suffix of the generated test name, so it has to be unique in the list and hold
    // just letters, digits and underscores, or GoogleTest rejects it.
    std::string name;
    // Runs on a newly created interpreter, so anything the message depends on, such as a statement
    // count, has to be set up inside this function.
    std::function<void(Interpreter&)> build;
    std::optional<std::string> keyword;
    std::string message;
    std::optional<std::string> hint;
};

class ReportBuilders : public ::testing::TestWithParam<BuilderCase> {};

// Drives one builder against a recording sink and checks both halves of the result: the two
// commands that reach the sink, in order, and the flags the interpreter itself shows afterwards.
TEST_P(ReportBuilders, SendExactTextsAndEndTheRun) {
    auto sink = std::make_shared<RecordingSystemSink>();
    InterpreterOptions options;
    options.system = sink;
    auto interpreter = Interpreter::create(std::move(options));
    GetParam().build(*interpreter);
    const auto commands = sink->commands();
    // The report comes first and the exit second. This has to be an ASSERT, because both entries
    // are indexed below and a shorter list would be read out of range.
    ASSERT_EQ(commands.size(), 2u);
    const auto& report = std::get<system::RuntimeError>(commands[0]).report;
    // Whole optionals are compared, so a keyword or hint that turns up where nullopt is expected
    // fails just as a wrong text does.
    EXPECT_EQ(report.keyword, GetParam().keyword);
    EXPECT_EQ(report.message, GetParam().message);
    EXPECT_EQ(report.hint, GetParam().hint);
    // Stops the test here when the text is absent, since it is dereferenced in the hint check.
    ASSERT_TRUE(report.friendly_message.has_value());
    // The tip of the explanation is the hint when there is one.
    if (GetParam().hint) {
        // The hint must appear word for word right after the tip label. For a case without a hint
        // the content of the explanation is not checked, just its presence.
        EXPECT_NE(report.friendly_message->find("**Velto-tan's Tip:** " + *GetParam().hint),
                  std::string::npos);
    }
    // std::get throws if the second command is of another kind, so this line checks the kind as
    // well as the exit code.
    EXPECT_EQ(std::get<system::Exit>(commands[1]).code, 1);
    EXPECT_TRUE(interpreter->stop_requested());
    EXPECT_TRUE(interpreter->ended());
}

// Texts are spelled out in full, so a change of wording in a builder has to be repeated here. The
// graphics case differs: its hint comes from friendly_graphics_message with the same two
// arguments, which checks that the builder passes that text on and not how it is worded.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, ReportBuilders,
    ::testing::Values(
        BuilderCase{"graphics_with_friendly_hint",
                    [](Interpreter& in) { in.report_graphics_error("LOADIMG", "file not found"); },
                    "LOADIMG", "Graphics error in LOADIMG: file not found",
                    velto::error::friendly_graphics_message("LOADIMG", "file not found")},
        BuilderCase{"constant", [](Interpreter& in) { in.report_constant_assignment("MAX"); },
                    "CONST", "Cannot assign to constant 'MAX'",
                    "Constants are set in stone! If you need a value that changes, use a regular "
                    "variable instead."},
        BuilderCase{"shader_create",
                    [](Interpreter& in) { in.report_shader_create_error("Glow", "bad slot"); },
                    "SHADER", "Failed to create shader 'Glow': bad slot",
                    "This may be a bug in the shader compiler. Please report this issue."},
        BuilderCase{"shader_not_found_none_known",
                    [](Interpreter& in) { in.report_shader_not_found("SET LAYER", "Glow", {}); },
                    "SET LAYER", "Shader 'Glow' not found",
                    "Define a shader first with: SHADER \"Name\" ... END SHADER"},
        BuilderCase{"shader_not_found_known",
                    [](Interpreter& in) {
                        // The known names are listed in the order given, joined by a comma and a
                        // space. With an empty list, as in the case before, the hint tells how to
                        // define a shader instead.
                        in.report_shader_not_found("SET SPRITE SHADER", "Glow", {"Blur", "Wave"});
                    },
                    "SET SPRITE SHADER", "Shader 'Glow' not found",
                    "Available shaders: Blur, Wave"},
        BuilderCase{"shader_compile",
                    [](Interpreter& in) { in.report_shader_compile_error("Glow", "line 2"); },
                    "SHADER", "Shader compilation failed for 'Glow': line 2",
                    "Check your SHADER block for syntax errors. Make sure all variables are "
                    "defined and functions exist."},
        BuilderCase{"budget",
                    [](Interpreter& in) {
                        // The message quotes the running count, so seven counted statements with
                        // no yield between them must print as "7 stmts". The builder is called
                        // directly; no limit has to be reached first.
                        for (int i = 0; i < 7; ++i) in.count_statement();
                        in.report_statement_budget_exceeded();
                    },
                    "YIELD",
                    "Program executed too many statements without yielding (7 stmts since last "
                    "yield)",
                    "Add `YIELD` inside your main loop: `DO ... YIELD ... LOOP` or use `CALL "
                    "RENDER` for a game loop."},
        BuilderCase{"bounds_without_dimensions",
                    [](Interpreter& in) {
                        // One index prints as GRID(3). With nullopt for the dimensions, the
                        // message ends after the index and says nothing of the array's size.
                        const std::int64_t at[] = {3};
                        in.report_array_bounds("GRID", at, std::nullopt);
                    },
                    std::nullopt, "Array index out of bounds: GRID(3)",
                    "You can check array size with `UBOUND()` first: `IF i <= UBOUND(arr) THEN "
                    "value = arr(i)`"},
        BuilderCase{"runtime_error_without_hint_or_keyword",
                    [](Interpreter& in) { in.report_runtime_error("", "Division by zero"); },
                    std::nullopt, "Division by zero", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Sends two errors through one interpreter, the first before a position is set and the second
// after. The second is still recorded, although an error has already been reported.
TEST(ReportRuntimeError, LocationComesFromTheRunningStatement) {
    auto sink = std::make_shared<RecordingSystemSink>();
    InterpreterOptions options;
    options.system = sink;
    auto in = Interpreter::create(std::move(options));
    // Has to come before set_position, as it checks what a report looks like while no statement
    // has run.
    in->report_runtime_error("print", "before any statement");
    in->set_position(7, 4);
    in->set_current_file(std::make_shared<const std::string>("levels/one.velto"));
    in->report_runtime_error("print", "later");
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].line, 0u);
    EXPECT_EQ(reports[0].friendly_message->find("Location"), std::string::npos);
    // The keyword's case is kept; its tip row is found upper-cased.
    EXPECT_EQ(reports[0].keyword, "print");
    EXPECT_NE(reports[0].friendly_message->find("PRINT displays text on the screen"),
              std::string::npos);
    // The report itself does carry the file, even though the explanation text does not mention it.
    EXPECT_EQ(reports[1].file, "levels/one.velto");
    EXPECT_EQ(reports[1].line, 7u);
    EXPECT_EQ(reports[1].column, 4u);
    // No line map is attached, so the explanation names no file.
    EXPECT_NE(reports[1].friendly_message->find("**Location:** line 7, column 4\n"),
              std::string::npos);
}

// A report with its fields filled except friendly_message, whose absence makes print_to_stderr
// write JSON. The keyword is in lower case on purpose of the lookup: the JSON must keep "const"
// and still find the CONST entry.
ErrorReport sample_report() {
    ErrorReport report;
    report.keyword = "const";
    report.message = "Cannot assign to constant 'A'";
    report.file = "main.velto";
    report.hint = "Use a variable";
    report.line = 3;
    report.column = 5;
    return report;
}

TEST(PrintToStderr, FriendlyTextWithoutMarkdownMarks) {
    ErrorReport report = sample_report();
    report.friendly_message = "## Velto-tan here!\n\n**Location:** line 3\n\n---\n\nTip\n";
    // Capturing has to start before the print, and GetCapturedStderr both returns the text and
    // ends the capture.
    testing::internal::CaptureStderr();
    print_to_stderr(report);
    // The heading and bold marks vanish, and so do the three dashes, but the newline that ended
    // their line stays. That is why four newlines in a row stand before "Tip".
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Velto-tan here!\n\nLocation: line 3\n\n\n\nTip\n");
}

TEST(PrintToStderr, JsonRecordWithoutFriendlyText) {
    testing::internal::CaptureStderr();
    print_to_stderr(sample_report());
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string help = format_keyword_help(*keyword_help_entry("CONST"));
    std::string escaped_help;
    // Escapes newlines and nothing else, which is enough while the CONST help holds no quotes or
    // backslashes. Its dash is not ASCII and must pass through as raw UTF-8 bytes.
    for (char c : help) escaped_help += c == '\n' ? std::string("\\n") : std::string(1, c);
    // Compares the whole line, so the order of the fields is fixed too. The closing newline is
    // added in printing; to_json returns the record without it.
    EXPECT_EQ(printed,
              "{\"type\":\"runtime_error\",\"keyword\":\"const\",\"message\":\"Cannot assign to "
              "constant 'A'\",\"file\":\"main.velto\",\"line\":3,\"column\":5,\"hint\":\"Use a "
              "variable\",\"documentation\":\"" +
                  escaped_help + "\"}\n");
}

TEST(PrintToStderr, JsonRecordLeavesOutWhatIsAbsent) {
    ErrorReport report;
    report.keyword = "LOADTEXT";  // a builtin: no reference entry
    report.message = "Cannot read \"x\"";
    EXPECT_EQ(to_json(report),
              "{\"type\":\"runtime_error\",\"keyword\":\"LOADTEXT\",\"message\":"
              "\"Cannot read \\\"x\\\"\",\"line\":0,\"column\":0}");
    // An empty keyword counts as absent and drops the field, while line and column are written
    // even when they are 0.
    report.keyword = "";
    EXPECT_EQ(to_json(report),
              "{\"type\":\"runtime_error\",\"message\":\"Cannot read \\\"x\\\"\",\"line\":0,"
              "\"column\":0}");
}

TEST(KeywordReference, LooksUpUpperCasedExactNames) {
    // Adding or removing a reference entry means changing this number.
    EXPECT_EQ(keyword_reference().size(), 39u);
    struct Lookup {
        std::string_view keyword;
        std::string_view found;  // empty: none
    };
    // Case is ignored but spacing is not: "FOR  EACH" with two spaces and "FOREACH" with none both
    // find nothing, as does an empty name.
    for (const Lookup& lookup :
         {Lookup{"dim", "DIM"}, Lookup{"for each", "FOR EACH"}, Lookup{"Open Data", "OPEN DATA"},
          Lookup{"LET", ""}, Lookup{"FOR  EACH", ""}, Lookup{"FOREACH", ""}, Lookup{"", ""}}) {
        const KeywordDoc* entry = keyword_help_entry(lookup.keyword);
        EXPECT_EQ(entry ? entry->name : "", lookup.found) << lookup.keyword;
    }
}

// Checks one entry in full for the layout, then parts of two others for syntax and examples that
// span several lines.
TEST(KeywordReference, HelpShowsSyntaxParametersAndTheFirstExample) {
    EXPECT_EQ(format_keyword_help(*keyword_help_entry("CONST")),
              "**CONST** \u2014 Defines a constant that cannot be changed during execution.\n"
              "\n**How to write it:**\n\n```\nCONST name = value\n```\n"
              "\n**What it needs:**\n\n- name - Constant name\n"
              "- value - Constant value (number or string)\n"
              "\n**Try something like:**\n\n```\nCONST PI = 3.14159\n```\n");
    const std::string if_help = format_keyword_help(*keyword_help_entry("IF"));
    // Line breaks and indentation inside the syntax must survive, because the text is shown in a
    // code block.
    EXPECT_NE(if_help.find("```\nIF condition THEN\n  statements\n[ELSEIF condition THEN\n  "
                           "statements]\n[ELSE\n  statements]\nEND IF\n```\n"),
              std::string::npos);
    // A longer example is cut after four lines.
    const std::string namespace_help = format_keyword_help(*keyword_help_entry("NAMESPACE"));
    // Four lines of the example are kept and a line of three dots replaces the rest, still inside
    // the code block.
    EXPECT_NE(namespace_help.find("```\nNAMESPACE Utils\n  FUNCTION Clamp(value, lo, hi)\n"
                                  "    IF value < lo THEN Clamp = lo\n"
                                  "    ELSEIF value > hi THEN Clamp = hi\n...\n```\n"),
              std::string::npos);
}

}  // namespace
}  // namespace velto::core
