// The file family: questions about the BASIC handle table (EOF, LOC, LOF, ISOPEN), whole-file
// reads through the game's sandboxed file access (LOADTEXT, LOADJSON, FILEEXISTS) and a DATA
// block as an array (ASARRAY). Only the low 8 bits of a handle number count.
#include "veltocore/builtins/arg_text.hpp"
#include "veltocore/builtins/builtin_table.hpp"
#include "veltocore/builtins/json_reader.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/files/host_files.hpp"

namespace velto::core {
namespace {

// The cast to unsigned first makes a negative number wrap by modular arithmetic: 257 selects
// handle 1 and -1 selects handle 255. The eof, loc, lof and isopen bodies all go through here, so
// they agree on which handle a number means.
std::uint8_t handle_of(const Value& value) {
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value.to_i64()));
}

// Reads args[0] without looking at the size, as the other bodies here do, so the caller must have
// supplied the argument.
Value eof_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    return Value::from_bool(interpreter.file_handles().eof(handle_of(args[0])));
}

Value loc_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    return Value::from_int(interpreter.file_handles().loc(handle_of(args[0])));
}

Value lof_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    return Value::from_int(interpreter.file_handles().lof(handle_of(args[0])));
}

Value isopen_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    return Value::from_bool(interpreter.file_handles().is_open(handle_of(args[0])));
}

// A text file that could not become one String value is refused before it is read.
static_assert(kTextReadLimit == kMaxTextBytes);

// A failed read is reported under the builtin's own name and the call still returns a String, so
// the result has one kind on both paths.
Value loadtext_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    Result<std::string> text = interpreter.file_access().read_text(ArgText(args[0]));
    if (!text) {
        interpreter.report_runtime_error("LOADTEXT", text.error());
        return Value::from_text("");
    }
    return Value::from_text(*text);
}

// Can fail twice, on the read and on the parse; each failure is reported and gives a fresh Object
// without members. On success the result has whatever kind the document's top level has, so a file
// holding just 3 gives an Integer, not an Object.
Value loadjson_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    Result<std::string> text = interpreter.file_access().read_text(ArgText(args[0]));
    if (!text) {
        interpreter.report_runtime_error("LOADJSON", text.error());
        return Value::from_object(Object::make());
    }
    Result<Value> value = json_to_value_of_string(*text);
    if (!value) {
        interpreter.report_runtime_error("LOADJSON", "JSON parse error: " + value.error(),
                                         "Check that the file contains valid JSON");
        return Value::from_object(Object::make());
    }
    return std::move(value).value();
}

// Asks the same file access that the loading bodies read through, and reports nothing itself when
// the answer is no.
Value fileexists_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    return Value::from_bool(interpreter.file_access().exists(ArgText(args[0])));
}

Value asarray_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const ArgText name(args[0]);
    std::optional<std::vector<Value>> values = interpreter.file_handles().data_block_values(name);
    // An absent optional means there is no such block; a block that exists but holds no values
    // passes this test and gives an array without a report.
    if (!values) {
        interpreter.report_runtime_error("ASARRAY",
                                         "DATA block '" + std::string(name.view()) + "' not found");
        return Value::from_array(ArrayRef::make(Array::from_values({})));
    }
    return Value::from_array(ArrayRef::make(Array::from_values(std::move(*values))));
}

constexpr BuiltinBinding kFileBodies[] = {
    {"EOF", eof_fn},           {"LOADTEXT", loadtext_fn},
    {"LOADJSON", loadjson_fn}, {"FILEEXISTS", fileexists_fn},
    {"ASARRAY", asarray_fn},   {"ISOPEN", isopen_fn},
    {"LOC", loc_fn},           {"LOF", lof_fn},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run of the program.
std::span<const BuiltinBinding> fileio_builtin_bodies() {
    return kFileBodies;
}

}  // namespace velto::core
