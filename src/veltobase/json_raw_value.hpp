// A JSON value kept as its own compact text while a record is read strictly: for a field that may
// hold anything and is read later as a record of its own (a request's arguments). Members keep
// their order and repeated keys, so the later strict read still sees them.
#pragma once

#include <memory>
#include <string>

#include "veltobase/json_record.hpp"

namespace velto::json {

struct RawValue {
    std::string text;  // compact JSON
};

// Appends a scalar as compact JSON text.
void append_raw_scalar(std::string& out, const Scalar& value);
// Appends a key as a quoted JSON string.
void append_raw_string(std::string& out, const std::string& text);

// The members or elements of one container, written out as they come.
class RawFrame final : public Frame {
  public:
    RawFrame(std::string& out, Container kind) : out_(out), object_(kind == Container::Object) {}
    bool key(Reader&, std::string& key) override {
        separate();
        append_raw_string(out_, key);
        out_.push_back(':');
        return true;
    }
    bool scalar(Reader&, Scalar& value) override {
        element();
        append_raw_scalar(out_, value);
        return true;
    }
    bool open(Reader& r, Container kind) override {
        element();
        out_.push_back(kind == Container::Object ? '{' : '[');
        r.push(std::make_unique<RawFrame>(out_, kind));
        return true;
    }
    bool close(Reader& r) override {
        out_.push_back(object_ ? '}' : ']');
        r.pop();
        return true;
    }

  private:
    void separate() {
        if (!first_) out_.push_back(',');
        first_ = false;
    }
    void element() {
        if (!object_) separate();
    }

    std::string& out_;
    bool object_;
    bool first_ = true;
};

template <>
struct Codec<RawValue> : CodecBase<RawValue> {
    static std::string expected(const ValueOptions&) { return "any value"; }
    static bool scalar(Reader&, RawValue& out, Scalar& v, const ValueOptions&) {
        out.text.clear();
        append_raw_scalar(out.text, v);
        return true;
    }
    static bool open(Reader& r, RawValue& out, Container kind, const ValueOptions&) {
        out.text.assign(1, kind == Container::Object ? '{' : '[');
        r.push(std::make_unique<RawFrame>(out.text, kind));
        return true;
    }
};

}  // namespace velto::json
