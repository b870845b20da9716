/*
 * Turns values into compact JSON by appending to one string. A JsonWriter walks the value
 * recursively, with arrays and objects calling back into write for what they hold, while the path
 * of open containers and their depth stop cycles and excessive nesting. Texts and member names go
 * through append_json_string, which does the escaping. The public functions differ in whether they
 * append, return a new string or write a single member.
 */
#include "veltocore/builtins/value_json.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "veltobase/unicode_case.hpp"
#include "veltobase/utf8.hpp"
#include "veltocore/builtins/json_reader.hpp"
#include "veltocore/value/list_text.hpp"

namespace velto::core {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes that can be copied unchanged; those from 0x80 up are left out because their UTF-8 has to
// be checked first.
bool is_plain_json_byte(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

void append_json_float(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "null";
    } else if (std::isinf(value)) {
        // JSON has no infinity, so the sign is kept with a very large finite number, which reads
        // back as that number.
        out += value < 0 ? "-1e308" : "1e308";
    } else {
        append_float_text(out, value);
    }
}

// Serves one value tree: `path_` and `depth_` describe the containers now open, and each
// successful enter must be paired with a leave of the same number of levels.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void write(const Value& value) {
        switch (value.kind()) {
            case ValueKind::String:
                append_json_string(out_, value.as_text());
                return;
            case ValueKind::Integer:
                out_ += int_to_string(value.as_int());
                return;
            case ValueKind::Float:
                append_json_float(out_, value.as_float());
                return;
            case ValueKind::Range:
            case ValueKind::Mutation:
                out_ += "null";
                return;
            case ValueKind::Coordinate: {
                append_list(out_, "[", ",", "]", value.as_coordinate().components,
                            [this](double c) { append_json_float(out_, c); });
                return;
            }
            case ValueKind::Array:
                write_array(value.as_array());
                return;
            case ValueKind::Object:
                write_object(value.as_object());
                return;
        }
    }

  private:
    // False (and null written) when the storage is already being written further out, or when
    // `levels` more brackets would nest deeper than the reader accepts.
    bool enter(const void* identity, std::size_t levels) {
        // Looks only at containers still open, so an array held twice side by side is written
        // twice, while one that holds itself becomes null at the inner place.
        if (std::find(path_.begin(), path_.end(), identity) != path_.end() ||
            depth_ + levels >= kJsonNestingLimit) {
            out_ += "null";
            return false;
        }
        path_.push_back(identity);
        depth_ += levels;
        return true;
    }
    void leave(std::size_t levels) {
        path_.pop_back();
        depth_ -= levels;
    }

    void write_array(const ArrayRef& array) {
        const Array cells = array.snapshot();
        // Each dimension writes its own bracket level, so a grid of three dimensions uses three
        // levels. An array without dimensions still writes one pair.
        const std::size_t levels = std::max<std::size_t>(cells.dimensions.size(), 1);
        if (!enter(array.identity(), levels)) return;
        if (cells.dimensions.size() <= 1) {
            write_cells(cells.data, 0, cells.data.size());
        } else {
            std::size_t next = 0;
            write_dimension(cells, 0, next);
        }
        leave(levels);
    }

    void write_cells(const std::vector<Value>& data, std::size_t begin, std::size_t end) {
        append_list(out_, "[", ",", "]", std::span<const Value>(data).subspan(begin, end - begin),
                    [this](const Value& cell) { write(cell); });
    }

    // Row-major: the last dimension's runs are the innermost arrays. Cells missing at the end
    // (an array shortened by POP) shorten the last rows.
    void write_dimension(const Array& cells, std::size_t dimension, std::size_t& next) {
        const std::uint64_t size = cells.dimensions[dimension];
        if (dimension + 1 == cells.dimensions.size()) {
            // `next` is the first cell not yet written, shared by all rows. With dimensions 2 by 3
            // and five cells left, the first row takes 0 to 3 and the second 3 to 5, giving
            // [[1,2,3],[4,5]]. Clamping `begin` makes rows past the data come out as [].
            const std::size_t begin = std::min(next, cells.data.size());
            const std::size_t end =
                static_cast<std::size_t>(std::min<std::uint64_t>(begin + size, cells.data.size()));
            write_cells(cells.data, begin, end);
            next = begin + static_cast<std::size_t>(size);
            return;
        }
        out_ += '[';
        for (std::uint64_t i = 0; i < size; ++i) {
            if (i > 0) out_ += ',';
            write_dimension(cells, dimension + 1, next);
        }
        out_ += ']';
    }

    void write_object(const Object& object) {
        if (!enter(object.identity(), 1)) return;
        out_ += '{';
        bool first = true;
        for (const auto& [name, member] : object.entries()) {
            if (!first) out_ += ',';
            first = false;
            append_json_string(out_, unicode::to_lower(name));
            out_ += ':';
            write(member);
        }
        out_ += '}';
        leave(1);
    }

    std::string& out_;
    std::vector<const void*> path_;
    std::size_t depth_ = 0;
};

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t pos = 0;
    // Copies plain bytes in whole runs and stops at each byte that needs a closer look.
    while (pos < text.size()) {
        std::size_t run = pos;
        while (run < text.size() && is_plain_json_byte(static_cast<unsigned char>(text[run])))
            ++run;
        out.append(text, pos, run - pos);
        if (run == text.size()) break;
        pos = run;
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            const std::size_t end = next_char_boundary(text, pos);
            // A real U+FFFD also takes this branch, harmlessly, as its own bytes are the ones
            // written.
            if (decode_char(text, pos) == 0xFFFD)
                out += "\xEF\xBF\xBD";
            else
                out.append(text, pos, end - pos);
            pos = end;
            continue;
        }
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHexDigits[c >> 4];
                out += kHexDigits[c & 0xF];
        }
        ++pos;
    }
    out += '"';
}

void append_value_json(std::string& out, const Value& value) {
    JsonWriter(out).write(value);
}

std::string value_to_json(const Value& value) {
    std::string out;
    append_value_json(out, value);
    return out;
}

// Writes no braces, so the caller can place the member in an object of its own.
std::optional<std::string> format_json_member(const Object& object, std::string_view name) {
    std::optional<Value> member = object.get(name);
    if (!member) return std::nullopt;
    std::string out;
    append_json_string(out, unicode::to_lower(name));
    out += ':';
    append_value_json(out, *member);
    return out;
}

}  // namespace velto::core
