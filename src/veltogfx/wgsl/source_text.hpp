// Places in a shader source and the diagnostics that point at them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::gfx::wgsl {

// A byte range of the source text.
struct Span {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;

    [[nodiscard]] std::uint32_t end() const { return offset + length; }
};

// Joins two spans into the range that covers both.
[[nodiscard]] inline Span cover(Span first, Span last) {
    const std::uint32_t begin = first.offset < last.offset ? first.offset : last.offset;
    const std::uint32_t end = first.end() > last.end() ? first.end() : last.end();
    return Span{begin, end - begin};
}

[[nodiscard]] inline std::string_view text_of(std::string_view source, Span span) {
    return source.substr(span.offset, span.length);
}

// One compile error: what is wrong and where.
struct Diagnostic {
    std::string message;
    Span span;
};

// The diagnostic as the user reads it: the message, "wgsl:line:column", the source line and a
// caret under the span. Columns count characters, from 1.
[[nodiscard]] std::string render_diagnostic(std::string_view source, const Diagnostic& diagnostic);

}  // namespace velto::gfx::wgsl
