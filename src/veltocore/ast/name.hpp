// A name that the program looks up at run time (variable, routine, label, constant, parameter,
// namespace, type), stored upper-cased with its hash computed once at build time so that
// lookups neither rehash nor allocate.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace velto::ast {

class Name {
  public:
    Name() : hash_(std::hash<std::string_view>{}(std::string_view{})) {}
    // `text` must already be upper-cased; the builders do that.
    explicit Name(std::string text)
        : text_(std::move(text)), hash_(std::hash<std::string_view>{}(text_)) {}

    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] std::string_view view() const { return text_; }
    // Equal to std::hash<std::string_view> of the text, so transparent hash tables keyed by
    // text can take it instead of hashing again.
    [[nodiscard]] std::size_t hash() const { return hash_; }
    [[nodiscard]] bool empty() const { return text_.empty(); }

    friend bool operator==(const Name& a, const Name& b) {
        return a.hash_ == b.hash_ && a.text_ == b.text_;
    }
    friend bool operator==(const Name& a, std::string_view b) { return a.text_ == b; }

  private:
    std::string text_;
    std::size_t hash_;
};

}  // namespace velto::ast
