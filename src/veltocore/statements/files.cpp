// The BASIC file and DATA statements over the interpreter's handle table, and the whole-file
// writers SAVETEXT and SAVEJSON. Paths go through the interpreter's file access, which keeps a
// game inside its own folder.
#include "veltocore/builtins/value_json.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

std::string display_of(const ast::Expr& expression, Interpreter& interpreter) {
    return evaluate_expression(expression, interpreter).display();
}

// The name goes in as its text together with its hash, and the value is moved, so the caller's
// copy is spent after this call.
void assign(Interpreter& interpreter, const ast::Name& name, Value value) {
    interpreter.assign_variable(name.view(), name.hash(), std::move(value));
}

// Any mode other than output and append opens for input, so a mode added to the tree needs its own
// case here or it would quietly open for reading.
FileHandleMode mode_of(ast::FileMode mode) {
    switch (mode) {
        case ast::FileMode::OutputMode:
            return FileHandleMode::Output;
        case ast::FileMode::AppendMode:
            return FileHandleMode::Append;
        default:
            return FileHandleMode::Input;
    }
}

// A failed write is reported here under the keyword of the calling statement, so SAVETEXT and
// SAVEJSON have no status to check.
void write_whole_file(std::string_view keyword, const std::string& path, const std::string& text,
                      Interpreter& interpreter) {
    if (Status written = interpreter.file_access().write_text(path, text); !written)
        interpreter.report_runtime_error(keyword, written.error());
}

}  // namespace

void execute(const ast::OpenFile& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::string path = display_of(statement.path, interpreter);
    // The open goes through the handle table, which is given the file access to reach the path
    // with. A refusal comes back as a status and becomes a runtime error of the program.
    Status opened = interpreter.file_handles().open_file(statement.handle, mode_of(statement.mode),
                                                         path, interpreter.file_access());
    if (!opened) interpreter.report_runtime_error("OPEN", opened.error());
}

void execute(const ast::OpenData& statement, const ast::Statement&, Interpreter& interpreter) {
    // The block name is taken from the statement as written, not evaluated as an expression.
    Status opened = interpreter.file_handles().open_data(statement.handle, statement.block_name);
    if (!opened) interpreter.report_runtime_error("OPEN DATA", opened.error());
}

// The values are worked out when the statement runs, in list order, and the block keeps the
// results: with x at 4, an item x + 1 is stored as 5 and stays 5 when x changes later.
void execute(const ast::Data& statement, const ast::Statement&, Interpreter& interpreter) {
    std::vector<Value> values;
    values.reserve(statement.values.size());
    for (const ast::Expr& expression : statement.values)
        values.push_back(evaluate_expression(expression, interpreter));
    interpreter.file_handles().define_data_block(statement.name, std::move(values));
}

// Fills the variables from left to right, one value of a data block or one line of a file for
// each. The kind of handle is settled once, before the first variable, and the first failure ends
// the statement.
void execute(const ast::Read& statement, const ast::Statement&, Interpreter& interpreter) {
    BasicFileHandles& handles = interpreter.file_handles();
    const std::uint8_t handle = statement.handle;
    if (handles.is_data_handle(handle)) {
        for (const ast::Name& variable : statement.variables) {
            Result<Value> value = handles.read_value(handle);
            if (!value) {
                interpreter.report_runtime_error("READ", value.error());
                return;
            }
            // Stored before the next value is read, so a failure further on leaves the earlier
            // variables with their new values: with one value left, READ of a and b sets a,
            // reports the error and does not touch b.
            assign(interpreter, variable, std::move(*value));
        }
        return;
    }
    if (handles.is_file_handle(handle)) {
        for (const ast::Name& variable : statement.variables) {
            // Two layers of outcome: the outer result holds a read error, the inner optional is
            // empty at the end of the file. Both must be tested before the line is used.
            Result<std::optional<std::string>> line = handles.read_line(handle);
            if (!line) {
                interpreter.report_runtime_error("READ", line.error());
                return;
            }
            if (!*line) {
                interpreter.report_runtime_error("READ", "End of file");
                return;
            }
            // A line holding 42 is stored as a number, so the type of the variable follows the
            // content of the file and may differ from line to line.
            Value value = input_answer_value(**line);
            // Text that is not a number keeps the whole line, blanks included.
            if (value.is_string()) value = Value::from_text(**line);
            assign(interpreter, variable, std::move(value));
        }
        return;
    }
    interpreter.report_runtime_error("READ", "Handle #" + std::to_string(handle) + " not open");
}

void execute(const ast::LineInput& statement, const ast::Statement&, Interpreter& interpreter) {
    Result<std::optional<std::string>> line =
        interpreter.file_handles().read_line(statement.handle);
    if (!line) {
        interpreter.report_runtime_error("LINE INPUT", line.error());
        return;
    }
    // Unlike READ, the end of the file is no error here: the variable gets empty text, just as for
    // a blank line. The line is not converted either, so 42 stays text.
    assign(interpreter, statement.variable, Value::from_text(line->value_or("")));
}

void execute(const ast::PrintFile& statement, const ast::Statement&, Interpreter& interpreter) {
    std::string text;
    for (std::size_t i = 0; i < statement.items.size(); ++i) {
        // One blank goes between items and none before the first or after the last: the items 1
        // and abc give "1 abc". The whole line is built first, so it reaches the handle in a
        // single write.
        if (i > 0) text += ' ';
        evaluate_expression(statement.items[i], interpreter).fmt_display(text);
    }
    // An item that failed was reported and ends the run: nothing of the line is written.
    if (interpreter.must_stop()) return;
    if (Status written = interpreter.file_handles().write(statement.handle, text); !written)
        interpreter.report_runtime_error("PRINT #", written.error());
}

void execute(const ast::Close& statement, const ast::Statement&, Interpreter& interpreter) {
    // The outcome of each close is dropped, so the loop goes on to the remaining handles whatever
    // one of them returns.
    for (const std::uint8_t handle : statement.handles)
        (void)interpreter.file_handles().close(handle, interpreter.file_access());
}

void execute(const ast::Restore& statement, const ast::Statement&, Interpreter& interpreter) {
    interpreter.file_handles().restore(statement.handle);
}

void execute(const ast::SaveText& statement, const ast::Statement&, Interpreter& interpreter) {
    // The path is evaluated before the text, which shows when both call FUNCTIONs with side
    // effects.
    const std::string path = display_of(statement.path, interpreter);
    const std::string text = display_of(statement.text, interpreter);
    write_whole_file("SAVETEXT", path, text, interpreter);
}

void execute(const ast::SaveJson& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::string path = display_of(statement.path, interpreter);
    // The JSON text is complete before the file access is asked to write.
    const std::string json = value_to_json(evaluate_expression(statement.value, interpreter));
    write_whole_file("SAVEJSON", path, json, interpreter);
}

}  // namespace velto::core
