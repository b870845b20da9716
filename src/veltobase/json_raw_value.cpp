/*
 * Writes parsed scalars and keys back as compact JSON text. Both functions append to the string
 * they are given, so the frames of nested containers can build one text in a single buffer.
 */
#include "veltobase/json_raw_value.hpp"

#include <nlohmann/json.hpp>

namespace velto::json {

void append_raw_string(std::string& out, const std::string& text) {
    // Invalid UTF-8 cannot reach here from the parser; replacing keeps the dump from throwing.
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_raw_scalar(std::string& out, const Scalar& value) {
    switch (value.kind) {
        case Scalar::Kind::Null:
            out += "null";
            return;
        case Scalar::Kind::Boolean:
            out += value.boolean ? "true" : "false";
            return;
        case Scalar::Kind::Signed:
            out += std::to_string(value.signed_value);
            return;
        case Scalar::Kind::Unsigned:
            out += std::to_string(value.unsigned_value);
            return;
        case Scalar::Kind::Float:
            // The dump keeps a float recognisable: 2.0 is written as "2.0", so a later read does
            // not take it for an integer.
            out += nlohmann::json(value.float_value).dump();
            return;
        case Scalar::Kind::String:
            append_raw_string(out, value.text != nullptr ? *value.text : std::string());
            return;
    }
}

}  // namespace velto::json
