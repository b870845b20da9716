// The tokens of WGSL source text.
#pragma once

#include <cstdint>

#include "veltogfx/wgsl/source_text.hpp"

namespace velto::gfx::wgsl {

enum class TokenKind : std::uint8_t {
    end,
    identifier,
    int_literal,
    float_literal,
    // keywords of the translated subset
    kw_fn,
    kw_let,
    kw_var,
    kw_const,
    kw_struct,
    kw_return,
    kw_if,
    kw_else,
    kw_for,
    kw_loop,
    kw_break,
    kw_discard,
    kw_true,
    kw_false,
    // a WGSL keyword outside the subset (`while`, `switch`, `continue`, `override` ...)
    kw_unsupported,
    // punctuation
    left_paren,
    right_paren,
    left_brace,
    right_brace,
    left_bracket,
    right_bracket,
    less,
    greater,
    less_equal,
    greater_equal,
    equal_equal,
    not_equal,
    comma,
    semicolon,
    colon,
    dot,
    at,
    equal,
    plus,
    minus,
    star,
    slash,
    percent,
    amp,
    amp_amp,
    pipe,
    pipe_pipe,
    caret,
    bang,
    tilde,
    arrow,
    plus_equal,
    minus_equal,
    star_equal,
    slash_equal,
    percent_equal,
    amp_equal,
    pipe_equal,
    caret_equal,
    plus_plus,
    minus_minus,
    shift_left,
    shift_left_equal,
};

// A number literal's suffix: none (an abstract number), `i`, `u` or `f`.
enum class LiteralSuffix : std::uint8_t { none, i, u, f };

struct Token {
    TokenKind kind = TokenKind::end;
    LiteralSuffix suffix = LiteralSuffix::none;
    Span span;
    std::uint64_t int_value = 0;  // int literals; range-checked against the suffix
    double float_value = 0.0;     // float literals; already rounded to f32 for `f`
};

}  // namespace velto::gfx::wgsl
