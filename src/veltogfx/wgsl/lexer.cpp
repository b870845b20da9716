// The WGSL lexer.
#include "veltogfx/wgsl/lexer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "veltogfx/wgsl/failure.hpp"

namespace velto::gfx::wgsl {

namespace {

// Turns WGSL source into a list of tokens closed by an end token. The whole text is first checked
// as UTF-8; then the lexer alternates between skipping blanks and comments and reading one token,
// whose first character decides between identifier, number and punctuation. The methods share one
// cursor, at_, and move it past what they consume. Keywords and punctuation are looked up in
// tables indexed by first character. Bad input goes to fail with the span to report, and the code
// after such a call counts on it not returning.
struct Keyword {
    std::string_view text;
    TokenKind kind;
};

// Words mapped to kw_unsupported are listed so that they do not come out as plain identifiers. No
// entry may have an empty text, because the index reads its first character.
constexpr std::array kKeywords{
    Keyword{"fn", TokenKind::kw_fn},
    Keyword{"let", TokenKind::kw_let},
    Keyword{"var", TokenKind::kw_var},
    Keyword{"const", TokenKind::kw_const},
    Keyword{"struct", TokenKind::kw_struct},
    Keyword{"return", TokenKind::kw_return},
    Keyword{"if", TokenKind::kw_if},
    Keyword{"else", TokenKind::kw_else},
    Keyword{"for", TokenKind::kw_for},
    Keyword{"loop", TokenKind::kw_loop},
    Keyword{"break", TokenKind::kw_break},
    Keyword{"discard", TokenKind::kw_discard},
    Keyword{"true", TokenKind::kw_true},
    Keyword{"false", TokenKind::kw_false},
    Keyword{"alias", TokenKind::kw_unsupported},
    Keyword{"case", TokenKind::kw_unsupported},
    Keyword{"const_assert", TokenKind::kw_unsupported},
    Keyword{"continue", TokenKind::kw_unsupported},
    Keyword{"continuing", TokenKind::kw_unsupported},
    Keyword{"default", TokenKind::kw_unsupported},
    Keyword{"diagnostic", TokenKind::kw_unsupported},
    Keyword{"enable", TokenKind::kw_unsupported},
    Keyword{"override", TokenKind::kw_unsupported},
    Keyword{"requires", TokenKind::kw_unsupported},
    Keyword{"switch", TokenKind::kw_unsupported},
    Keyword{"while", TokenKind::kw_unsupported},
};

struct Punctuation {
    std::string_view text;
    TokenKind kind;
};

// Longest first, so that the first match is the longest one.
constexpr std::array kPunctuation{
    Punctuation{"<<=", TokenKind::shift_left_equal},
    Punctuation{"->", TokenKind::arrow},
    Punctuation{"<=", TokenKind::less_equal},
    Punctuation{">=", TokenKind::greater_equal},
    Punctuation{"==", TokenKind::equal_equal},
    Punctuation{"!=", TokenKind::not_equal},
    Punctuation{"&&", TokenKind::amp_amp},
    Punctuation{"||", TokenKind::pipe_pipe},
    Punctuation{"+=", TokenKind::plus_equal},
    Punctuation{"-=", TokenKind::minus_equal},
    Punctuation{"*=", TokenKind::star_equal},
    Punctuation{"/=", TokenKind::slash_equal},
    Punctuation{"%=", TokenKind::percent_equal},
    Punctuation{"&=", TokenKind::amp_equal},
    Punctuation{"|=", TokenKind::pipe_equal},
    Punctuation{"^=", TokenKind::caret_equal},
    Punctuation{"++", TokenKind::plus_plus},
    Punctuation{"--", TokenKind::minus_minus},
    Punctuation{"<<", TokenKind::shift_left},
    Punctuation{"(", TokenKind::left_paren},
    Punctuation{")", TokenKind::right_paren},
    Punctuation{"{", TokenKind::left_brace},
    Punctuation{"}", TokenKind::right_brace},
    Punctuation{"[", TokenKind::left_bracket},
    Punctuation{"]", TokenKind::right_bracket},
    Punctuation{"<", TokenKind::less},
    Punctuation{">", TokenKind::greater},
    Punctuation{",", TokenKind::comma},
    Punctuation{";", TokenKind::semicolon},
    Punctuation{":", TokenKind::colon},
    Punctuation{".", TokenKind::dot},
    Punctuation{"@", TokenKind::at},
    Punctuation{"=", TokenKind::equal},
    Punctuation{"+", TokenKind::plus},
    Punctuation{"-", TokenKind::minus},
    Punctuation{"*", TokenKind::star},
    Punctuation{"/", TokenKind::slash},
    Punctuation{"%", TokenKind::percent},
    Punctuation{"&", TokenKind::amp},
    Punctuation{"|", TokenKind::pipe},
    Punctuation{"^", TokenKind::caret},
    Punctuation{"!", TokenKind::bang},
    Punctuation{"~", TokenKind::tilde},
};

// For each first character, the entries of a table that start with it, in table order; a
// lexer that compared every entry at every token would spend most of its time there.
template <std::size_t N>
struct FirstCharIndex {
    // The 257th element lets start[c + 1] be read for byte 255 too. Offsets are stored in eight
    // bits, so a table can have at most 255 entries.
    std::array<std::uint8_t, 257>
        start{};  // entries of character c: order[start[c] .. start[c + 1])
    std::array<std::uint8_t, N> order{};
};

// Goes through the table once for each byte value and collects the positions of matching entries.
// The inner loop runs in table order, so the longest-first order of the punctuation survives
// within each character.
template <typename Entry, std::size_t N>
constexpr FirstCharIndex<N> index_by_first_char(const std::array<Entry, N>& table) {
    FirstCharIndex<N> index;
    std::size_t at = 0;
    for (std::size_t c = 0; c < 256; ++c) {
        index.start[c] = static_cast<std::uint8_t>(at);
        for (std::size_t i = 0; i < N; ++i) {
            if (static_cast<unsigned char>(table[i].text[0]) == c)
                index.order[at++] = static_cast<std::uint8_t>(i);
        }
    }
    index.start[256] = static_cast<std::uint8_t>(at);
    return index;
}

// Both indexes are computed at compile time, so lexing pays nothing to set them up.
constexpr auto kKeywordIndex = index_by_first_char(kKeywords);
constexpr auto kPunctuationIndex = index_by_first_char(kPunctuation);

// Tries the entries that share the first character and returns the first one accepted by match, or
// null. For the text "<<1" it tries "<<=", then "<=", and stops at "<<".
template <typename Entry, std::size_t N, typename Match>
const Entry* find_entry(const std::array<Entry, N>& table, const FirstCharIndex<N>& index,
                        char first, Match match) {
    // Plain char may be signed, and a byte above 127 would then give a negative index.
    const auto c = static_cast<unsigned char>(first);
    for (std::size_t i = index.start[c]; i < index.start[c + 1]; ++i) {
        if (match(table[index.order[i]].text)) return &table[index.order[i]];
    }
    return nullptr;
}

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_identifier_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// One lookup per character replaces the range tests. Bytes from 128 up stay false, so an
// identifier consists of ASCII characters only.
constexpr auto kIdentifierChars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = is_identifier_start(static_cast<char>(c)) || (c >= '0' && c <= '9');
    }
    return table;
}();

inline bool is_identifier_char(char c) {
    return kIdentifierChars[static_cast<unsigned char>(c)];
}

// Callers pass a begin and an end offset in bytes; the span stores the begin and the length.
Span span_of(std::size_t begin, std::size_t end) {
    return Span{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)};
}

// Length of the UTF-8 sequence at `at`, or 0 when it is not well formed.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, F5 and above would exceed U+10FFFF, and 80 to BF
    // are continuation bytes, so none of them is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads the continuation bytes without a bounds check.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // A code that fits a shorter sequence is refused: E0 80 80 would decode to 0. Two-byte forms
    // need no test here, since their leads start at C2.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) return 0;
    return length;
}

// Keeps a view of the source, not a copy, so the text must outlive the object. An object serves
// one run, because the cursor is left at the end.
class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    std::vector<Token> run() {
        check_utf8();
        std::vector<Token> tokens;
        // A guess of one token per four bytes; a low guess costs only a reallocation.
        tokens.reserve(text_.size() / 4 + 1);
        while (true) {
            skip_blanks_and_comments();
            // Tested after the skipping, because the source may end in blanks or a comment.
            if (at_ >= text_.size()) break;
            tokens.push_back(next_token());
        }
        // The end token keeps its default kind and gets an empty span just past the text, which
        // gives errors at the end a position.
        Token end;
        end.span = span_of(text_.size(), text_.size());
        tokens.push_back(end);
        return tokens;
    }

  private:
    // Past the end it returns a null character, which is no digit, letter or operator, so callers
    // can look ahead without testing bounds.
    char peek(std::size_t ahead = 0) const {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }

    // Covers comments as well, which the token code never looks into. ASCII bytes take the short
    // path.
    void check_utf8() const {
        for (std::size_t i = 0; i < text_.size();) {
            if (static_cast<unsigned char>(text_[i]) < 0x80) {
                ++i;
                continue;
            }
            const std::size_t length = utf8_sequence_length(text_, i);
            if (length == 0) fail(span_of(i, i + 1), "the shader source is not valid UTF-8");
            i += length;
        }
    }

    // Loops because blanks and comments may follow each other in any order. A line comment stops
    // at its newline, which the next round skips as a blank.
    void skip_blanks_and_comments() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++at_;
            } else if (c == '/' && peek(1) == '/') {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else if (c == '/' && peek(1) == '*') {
                skip_block_comment();
            } else {
                return;
            }
        }
    }

    void skip_block_comment() {
        const std::size_t start = at_;
        std::size_t depth = 0;
        while (at_ < text_.size()) {
            if (text_[at_] == '/' && peek(1) == '*') {
                ++depth;
                at_ += 2;
            } else if (text_[at_] == '*' && peek(1) == '/') {
                at_ += 2;
                if (--depth == 0) return;
            } else {
                ++at_;
            }
        }
        // Reports the outermost opening marker, since the cursor is at the end of the text by now.
        fail(span_of(start, start + 2), "unterminated block comment");
    }

    Token next_token() {
        const char c = text_[at_];
        if (is_identifier_start(c)) return identifier();
        // Comes before the punctuation lookup so that ".5" is read as a number; a dot with no
        // digit after it becomes the dot token.
        if (is_digit(c) || (c == '.' && is_digit(peek(1)))) return number();
        const std::string_view rest = text_.substr(at_);
        const Punctuation* punctuation =
            find_entry(kPunctuation, kPunctuationIndex, c,
                       [&](std::string_view text) { return rest.substr(0, text.size()) == text; });
        if (punctuation) {
            Token token;
            token.kind = punctuation->kind;
            token.span = span_of(at_, at_ + punctuation->text.size());
            at_ += punctuation->text.size();
            return token;
        }
        // Takes the whole UTF-8 character so that the message does not quote a fragment. The
        // length is not 0 here, because check_utf8 has already accepted the text.
        const std::size_t length = utf8_sequence_length(text_, at_);
        fail(span_of(at_, at_ + length),
             "invalid character '" + std::string(text_.substr(at_, length)) + "'");
    }

    Token identifier() {
        const std::size_t start = at_;
        while (at_ < text_.size() && is_identifier_char(text_[at_])) ++at_;
        const std::string_view word = text_.substr(start, at_ - start);
        // '$' is not an identifier character, so the word has ended before it; testing here lets
        // the message show the word together with the sign.
        if (peek() == '$') {
            fail(span_of(start, at_ + 1),
                 "invalid character '$' in identifier '" + std::string(word) + "$'");
        }
        // Only a leading pair is refused; a single "_" and a name such as a__b pass.
        if (word.size() >= 2 && word[0] == '_' && word[1] == '_') {
            fail(span_of(start, at_),
                 "identifier '" + std::string(word) + "' starts with two underscores");
        }
        Token token;
        token.kind = TokenKind::identifier;
        token.span = span_of(start, at_);
        // The entire word must match, so "format" is not taken for "for". The word has at least
        // one character, because next_token checked the first.
        const Keyword* keyword = find_entry(kKeywords, kKeywordIndex, word[0],
                                            [&](std::string_view text) { return text == word; });
        if (keyword) token.kind = keyword->kind;
        return token;
    }

    std::size_t skip_digits() {
        const std::size_t start = at_;
        while (is_digit(peek())) ++at_;
        return at_ - start;
    }

    Token number() {
        const std::size_t start = at_;
        Token token;
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) return hex_number();
        // Zero for a literal such as ".5".
        const std::size_t integer_digits = skip_digits();
        bool is_float = false;
        if (peek() == '.') {
            is_float = true;
            ++at_;
            skip_digits();
        }
        // The exponent is taken only when a digit follows, directly or after a sign. In "1e" the
        // letter stays unread and the literal is refused below as invalid.
        if ((peek() == 'e' || peek() == 'E') &&
            (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
            is_float = true;
            at_ += is_digit(peek(1)) ? 1 : 2;
            skip_digits();
        }
        // Marks the end of the numeral before any suffix, because the conversion functions should
        // see only the digits, dot and exponent.
        const std::size_t digits_end = at_;
        // A lone 0 is fine. "007" and "01f" are refused, while "01.5" passes because it has a
        // fraction.
        const bool leading_zero = integer_digits > 1 && text_[start] == '0';
        if (peek() == 'f') {
            token.suffix = LiteralSuffix::f;
            ++at_;
            if (leading_zero && !is_float) {
                fail(span_of(start, at_), "number literal with a leading zero");
            }
            is_float = true;
        } else if (peek() == 'h') {
            fail(span_of(start, at_ + 1), "f16 literals are not supported");
        } else if (!is_float && (peek() == 'i' || peek() == 'u')) {
            token.suffix = peek() == 'i' ? LiteralSuffix::i : LiteralSuffix::u;
            ++at_;
        }
        // A number may not run straight into a word or a second dot, as in "12ab" or "1.2.3". The
        // span covers the rest of the word, or at least the one offending character.
        if (is_identifier_char(peek()) || peek() == '.') {
            std::size_t end = at_;
            while (end < text_.size() && is_identifier_char(text_[end])) ++end;
            fail(span_of(start, std::max(end, at_ + 1)), "invalid number literal");
        }
        // The span and the suffix must be set before the value is read: the readers choose the
        // range by the suffix and report errors at the span.
        token.span = span_of(start, at_);
        const std::string_view digits = text_.substr(start, digits_end - start);
        if (is_float) {
            token.kind = TokenKind::float_literal;
            token.float_value = read_float(digits, token);
        } else {
            if (leading_zero) fail(token.span, "number literal with a leading zero");
            token.kind = TokenKind::int_literal;
            token.int_value = read_int(digits, 10, token);
        }
        return token;
    }

    Token hex_number() {
        const std::size_t start = at_;
        at_ += 2;
        const std::size_t digits_start = at_;
        while (is_hex_digit(peek())) ++at_;
        // The letter f has been consumed as a digit by now, so "0x1f" is the integer 31 and not a
        // float with a suffix.
        if (peek() == '.' || peek() == 'p' || peek() == 'P') {
            fail(span_of(start, at_ + 1), "hexadecimal float literals are not supported");
        }
        // Catches "0x" with no digits after it, which would leave nothing to convert.
        if (at_ == digits_start) fail(span_of(start, at_), "invalid number literal");
        Token token;
        const std::size_t digits_end = at_;
        if (peek() == 'i' || peek() == 'u') {
            token.suffix = peek() == 'i' ? LiteralSuffix::i : LiteralSuffix::u;
            ++at_;
        }
        if (is_identifier_char(peek())) fail(span_of(start, at_ + 1), "invalid number literal");
        token.kind = TokenKind::int_literal;
        token.span = span_of(start, at_);
        token.int_value =
            read_int(text_.substr(digits_start, digits_end - digits_start), 16, token);
        return token;
    }

    // Converts in 64 bits, then applies the limit of the suffix; from_chars itself reports values
    // beyond 64 bits. A minus sign is a separate token, so 2147483648i is out of range even when
    // one stands before it.
    std::uint64_t read_int(std::string_view digits, int base, const Token& token) const {
        std::uint64_t value = 0;
        const auto result =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        const char* type = "abstract-int";
        if (token.suffix == LiteralSuffix::i) {
            limit = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
            type = "i32";
        } else if (token.suffix == LiteralSuffix::u) {
            limit = std::numeric_limits<std::uint32_t>::max();
            type = "u32";
        }
        if (result.ec != std::errc{} || value > limit) {
            fail(token.span, "integer literal out of the range of " + std::string(type));
        }
        return value;
    }

    double read_float(std::string_view digits, const Token& token) const {
        double value = 0.0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        const bool finite = result.ec == std::errc{} && std::isfinite(value);
        // With the f suffix the value is rounded to f32 here and widened again on return, so 0.1f
        // yields the f32 nearest to 0.1. 1e39f fits a double but not an f32, and is refused.
        if (token.suffix == LiteralSuffix::f) {
            const float narrowed = static_cast<float>(value);
            if (!finite || !std::isfinite(narrowed)) {
                fail(token.span, "float literal out of the range of f32");
            }
            return narrowed;
        }
        if (!finite) fail(token.span, "float literal out of the range of abstract-float");
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view source) {
    return Lexer(source).run();
}

}  // namespace velto::gfx::wgsl
