// The string family: LEN, LEFT$ ... DESERIALIZE$. Pure functions of their arguments; bad input
// gives a defined result, never an error. LEN and INSTR count bytes, the others characters.
#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <re2/re2.h>

#include "veltobase/unicode_case.hpp"
#include "veltobase/utf8.hpp"
#include "veltocore/builtins/arg_text.hpp"
#include "veltocore/builtins/builtin_table.hpp"
#include "veltocore/builtins/json_reader.hpp"
#include "veltocore/builtins/text_measures.hpp"
#include "veltocore/builtins/text_slices.hpp"
#include "veltocore/builtins/value_json.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltoerror/text.hpp"

namespace velto::core {
namespace {

// A count: negative counts as 0.
std::size_t count_of(std::int64_t n) noexcept {
    return n <= 0 ? 0 : static_cast<std::size_t>(n);
}

// Converts first and clamps after, so SPACE$(-3) ends as a count of 0 and an empty text.
std::size_t count_arg(const Value& value) {
    return count_of(value.to_i64());
}

// The low 32 bits of the integer, unsigned.
std::uint32_t code_arg(const Value& value) {
    // The step through uint64 makes the narrowing plain modulo arithmetic: -1 becomes 0xFFFFFFFF,
    // which is_scalar_value refuses, and 4294967361 (2^32 + 65) becomes 65.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.to_i64()));
}

// Throws when a result would pass the limit; a text of exactly kMaxTextBytes is still allowed.
void check_text_size(std::size_t bytes) {
    if (bytes > kMaxTextBytes)
        throw ValueLimitError("Text too large: " + std::to_string(bytes) + " bytes (the limit is " +
                              std::to_string(kMaxTextBytes) + ")");
}

// The same text as a String value; a String argument is handed back without a copy.
Value same_or_text(Value& arg, std::string_view text) {
    // Comparing sizes is enough because the callers pass a part of this argument's own text, and a
    // part as long as the whole is the whole. The move empties the caller's argument slot, so
    // nothing may read it afterwards.
    if (arg.is_string() && arg.as_text().size() == text.size()) return std::move(arg);
    return Value::from_text(text);
}

// `code` must be a scalar value, since append_utf8 does not check it; the callers pass a space, a
// decoded character or a tested code.
Value repeat_char(std::size_t times, char32_t code) {
    std::string one;
    append_utf8(one, code);
    // Dividing the limit avoids computing times * one.size() before it is known to fit, as a huge
    // count could wrap round to a small product. one.size() is 1 to 4, never 0.
    if (times > kMaxTextBytes / one.size()) check_text_size(kMaxTextBytes + 1);
    std::string out;
    out.reserve(times * one.size());
    for (std::size_t i = 0; i < times; ++i) out += one;
    return Value::from_text(out);
}

// The bool is the ASCII flag of the TextMeasure signature, unused here because a byte count needs
// no decoding: "é" measures 2.
std::int64_t text_len(std::string_view text, bool) {
    return static_cast<std::int64_t>(text.size());
}

// The empty text is answered first because decode_char needs a byte at its position. A malformed
// first character gives 65533, the number of U+FFFD.
std::int64_t text_asc(std::string_view text, bool) {
    return text.empty() ? 0 : static_cast<std::int64_t>(decode_char(text, 0));
}

// The measure is a template argument, so LEN and ASC each get a function with its own address;
// text_measure_of relies on that to tell them apart.
template <TextMeasure measure>
Value measure_fn(Interpreter&, std::span<Value> args) {
    const ArgText text(args[0]);
    return Value::from_int(measure(text, text.ascii()));
}

// skip_chars stops at the end of the text, so a count that is too large gives the whole text.
// Three characters of "naïve" are the four bytes of "naï".
std::string_view left_part(std::string_view s, bool ascii, const std::int64_t* n) noexcept {
    return s.substr(0, skip_chars(s, count_of(n[0]), ascii));
}

// Characters are stepped from the front, so the number to keep is turned into a number to skip:
// for the last 2 of "naïve", 5 - 2 = 3 characters are skipped, which is byte offset 4, leaving
// "ve".
std::string_view right_part(std::string_view s, bool ascii, const std::int64_t* n) noexcept {
    const std::size_t keep = count_of(n[0]);
    const std::size_t chars = ascii ? s.size() : count_chars(s);
    // Besides saving work, this keeps the unsigned chars - keep below from wrapping.
    if (chars <= keep) return s;
    return s.substr(skip_chars(s, chars - keep, ascii));
}

// Positions are 1-based; a start of 1 or less starts at the first character.
std::string_view mid_part(std::string_view s, bool ascii, const std::int64_t* n) noexcept {
    // The subtraction runs only for a start of 2 or more, so even the smallest integer cannot
    // overflow it.
    const std::size_t skip = n[0] <= 1 ? 0 : static_cast<std::size_t>(n[0] - 1);
    // A start past the end skips to the text's size, where substr gives an empty view instead of
    // throwing. MID$("naïve", 3, 2) skips two characters to "ïve" and then takes "ïv", three
    // bytes.
    const std::string_view rest = s.substr(skip_chars(s, skip, ascii));
    return rest.substr(0, skip_chars(rest, count_of(n[1]), ascii));
}

// LEFT$, RIGHT$ and MID$: the text argument, then `numbers` integer arguments.
template <TextSlice part, std::size_t numbers>
Value slice_fn(Interpreter&, std::span<Value> args) {
    const ArgText text(args[0]);
    std::int64_t n[numbers];
    // Reads args[1] to args[numbers], so the caller must supply them all. They are read before
    // same_or_text may move the text out of args[0].
    for (std::size_t i = 0; i < numbers; ++i) n[i] = args[i + 1].to_i64();
    return same_or_text(args[0], part(text, text.ascii(), n));
}

// Surrogates and numbers above 0x10FFFF give the empty text: CHR$(65) is "A", CHR$(55296), which
// is 0xD800, is "".
Value chr_fn(Interpreter&, std::span<Value> args) {
    const std::uint32_t code = code_arg(args[0]);
    if (!is_scalar_value(code)) return Value::from_text("");
    return Value::from_char(code);
}

// Adding 1 leaves 0 free to mean "not found". An empty needle is found at offset 0 and so gives 1,
// even in an empty haystack. In "naïve" the "v" is at 5, because "ï" takes two bytes.
std::int64_t text_find(std::string_view haystack, std::string_view needle) noexcept {
    const std::size_t at = haystack.find(needle);
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

// Uses the same text_find that text_search_of hands out, so a search made through either route
// gives the same answer.
Value instr_fn(Interpreter&, std::span<Value> args) {
    const ArgText haystack(args[0]);
    const ArgText needle(args[1]);
    return Value::from_int(text_find(haystack.view(), needle.view()));
}

enum class TrimSide { Both, Left, Right };

// Trims both ends once, then works out from the trimmed view's offsets which end to give back. The
// three sides thus share one definition of white space.
template <TrimSide side>
Value trim_fn(Interpreter&, std::span<Value> args) {
    const ArgText text(args[0]);
    const std::string_view s = text;
    const std::string_view inner = error::trim_white_space(s);
    // Text that is empty or all white space ends here, so the pointer subtraction below works on a
    // view that has characters inside `s`.
    if (inner.empty()) return Value::from_text("");
    // For "  ab " begin is 2 and end is 4: Left gives "ab " and Right gives "  ab".
    const std::size_t begin = static_cast<std::size_t>(inner.data() - s.data());
    const std::size_t end = begin + inner.size();
    switch (side) {
        case TrimSide::Both:
            return same_or_text(args[0], inner);
        case TrimSide::Left:
            return same_or_text(args[0], s.substr(begin));
        case TrimSide::Right:
            return same_or_text(args[0], s.substr(0, end));
    }
    // The three sides return above; this gives the function a result on the path after the switch.
    return Value::from_text(inner);
}

Value ucase_fn(Interpreter&, std::span<Value> args) {
    // The temporary ArgText lives until the whole expression is done, so its view stays valid
    // while to_upper reads it.
    return Value::from_text(unicode::to_upper(ArgText(args[0]).view()));
}

Value lcase_fn(Interpreter&, std::span<Value> args) {
    return Value::from_text(unicode::to_lower(ArgText(args[0]).view()));
}

Value space_fn(Interpreter&, std::span<Value> args) {
    return repeat_char(count_arg(args[0]), U' ');
}

// The first argument is the count, the second picks the character: STRING$(3, "xy") and STRING$(3,
// 120) both give "xxx". An empty text or a number that is no scalar value leaves the space set as
// the default.
Value string_fn(Interpreter&, std::span<Value> args) {
    const Value& pick = args[1];
    char32_t code = U' ';
    if (pick.is_string()) {
        const std::string_view s = pick.as_text();
        if (!s.empty()) code = decode_char(s, 0);
    } else {
        const std::uint32_t candidate = code_arg(pick);
        if (is_scalar_value(candidate)) code = candidate;
    }
    return repeat_char(count_arg(args[0]), code);
}

Value replace_fn(Interpreter&, std::span<Value> args) {
    const ArgText text(args[0]);
    const ArgText search(args[1]);
    const ArgText replacement(args[2]);
    const std::string_view s = text;
    const std::string_view from = search;
    const std::string_view to = replacement;
    std::string out;
    // Checks the size before appending, so `out` never grows past the limit.
    auto emit = [&out](std::string_view part) {
        check_text_size(out.size() + part.size());
        out.append(part);
    };
    // This case needs its own loop: with an empty search text the loop further down would never
    // advance. REPLACE$("ab", "", "-") gives "-a-b-", and an empty text gives one replacement.
    if (from.empty()) {
        // The empty text occurs at every character boundary, both ends included.
        for (std::size_t pos = 0; pos < s.size();) {
            const std::size_t next = next_char_boundary(s, pos);
            emit(to);
            emit(s.substr(pos, next - pos));
            pos = next;
        }
        emit(to);
        return Value::from_text(out);
    }
    // The search goes on behind each match in the source and never looks at text already put in,
    // so REPLACE$("aaa", "aa", "a") gives "aa": one match at 0, then the remaining "a".
    std::size_t pos = 0;
    for (std::size_t at = s.find(from); at != std::string_view::npos; at = s.find(from, pos)) {
        emit(s.substr(pos, at - pos));
        emit(to);
        pos = at + from.size();
    }
    // `from` is not empty here, so a match always moves `pos` past 0; 0 means there was none and
    // the argument can be returned as it is.
    if (pos == 0) return same_or_text(args[0], s);
    emit(s.substr(pos));
    return Value::from_text(out);
}

// Moves a String out of its argument slot and formats other kinds. JOIN$ uses it too, for a first
// argument that is not an array.
Value display_text(Value& value) {
    if (value.is_string()) return std::move(value);
    return Value::from_text(value.display());
}

Value str_fn(Interpreter&, std::span<Value> args) {
    return display_text(args[0]);
}

Value val_fn(Interpreter&, std::span<Value> args) {
    const ArgText text(args[0]);
    const std::string_view number = error::trim_white_space(text);
    // The integer reading is tried first, so a whole number too long for a double's 53 bits is not
    // rounded by way of Float. Text that neither parser accepts gives the Integer 0.
    if (const auto integer = parse_integer_text(number)) return Value::from_int(*integer);
    if (const auto real = parse_number_text(number)) return Value::from_float(*real);
    return Value::from_int(0);
}

// Shows the 64-bit pattern, so negative numbers need no sign: HEX$(255) is "FF" and HEX$(-1) is
// sixteen "F".
template <int base>
Value digits_fn(Interpreter&, std::span<Value> args) {
    const auto pattern = static_cast<std::uint64_t>(args[0].to_i64());
    // 64 bits take at most 22 octal or 16 hexadecimal digits, so to_chars cannot run out of room
    // for these two bases. A smaller base would need a larger buffer.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, pattern, base);
    // to_chars writes lower-case digits; only "a" to "f" need changing.
    std::transform(buffer, result.ptr, buffer, [](char c) {
        return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return Value::from_text(
        std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

Value split_fn(Interpreter&, std::span<Value> args) {
    const ArgText text(args[0]);
    const ArgText delimiter(args[1]);
    const std::string_view s = text;
    const std::string_view delim = delimiter;
    std::vector<Value> pieces;
    // The limit is tested before the push, so the array can reach kMaxArrayElements but not pass
    // it.
    auto add = [&pieces](std::string_view piece) {
        if (pieces.size() >= kMaxArrayElements)
            throw ValueLimitError("Array too large: more than " +
                                  std::to_string(kMaxArrayElements) + " elements");
        pieces.push_back(Value::from_text(piece));
    };
    // An empty delimiter splits into single characters, and an empty text then gives an array
    // without elements.
    if (delim.empty()) {
        for (std::size_t pos = 0; pos < s.size();) {
            const std::size_t next = next_char_boundary(s, pos);
            add(s.substr(pos, next - pos));
            pos = next;
        }
    } else {
        std::size_t pos = 0;
        for (std::size_t at = s.find(delim); at != std::string_view::npos;
             at = s.find(delim, pos)) {
            add(s.substr(pos, at - pos));
            pos = at + delim.size();
        }
        // The rest after the last delimiter is always added, even when empty: "a,,b" gives "a",
        // "", "b", "a," gives "a", "", and an empty text gives one empty element.
        add(s.substr(pos));
    }
    return Value::from_array(ArrayRef::make(Array::from_values(std::move(pieces))));
}

// Arrays of several dimensions are joined in storage order, so a grid is not lost.
Value join_fn(Interpreter&, std::span<Value> args) {
    if (!args[0].is_array()) return display_text(args[0]);
    const ArgText delimiter(args[1]);
    // The cells are gathered into a local vector first, and the loop formats from that.
    const std::vector<Value> cells = args[0].as_array().to_values();
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out.append(delimiter.view());
        cells[i].fmt_display(out);
        check_text_size(out.size());
    }
    return Value::from_text(out);
}

// Characters as numbers for MATCH; a malformed byte gets a number of its own above U+10FFFF so
// that two different stray bytes do not compare equal.
std::vector<char32_t> match_units(std::string_view text) {
    std::vector<char32_t> units;
    for (std::size_t pos = 0; pos < text.size(); pos = next_char_boundary(text, pos)) {
        char32_t code = decode_char(text, pos);
        // decode_char answers U+FFFD both for a malformed sequence and for a real U+FFFD;
        // comparing the three bytes tells them apart. A stray 0xFF becomes 0x1100FF. A longer
        // malformed sequence is known by its first byte alone.
        if (code == 0xFFFD && text.substr(pos, 3) != "\xEF\xBF\xBD")
            code = 0x110000 + static_cast<unsigned char>(text[pos]);
        units.push_back(code);
    }
    return units;
}

// Greedy wildcard matching with one back-up point: the same answers as trying every split of
// every "*", in time proportional to text length times pattern length.
bool wildcard_match(std::string_view text_utf8, std::string_view pattern_utf8) {
    const std::vector<char32_t> text = match_units(text_utf8);
    const std::vector<char32_t> pattern = match_units(pattern_utf8);
    // `star` is the last "*" seen and `resume` the text position where its run ends. For "abcbd"
    // against "a*bd", the star first takes nothing and "b" matches, but "d" fails on "c"; resume
    // then moves from 1 to 2 to 3, where "bd" fits.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Lets the last star take one more character and tries the rest of the pattern again.
            // Earlier stars need no second try, since the last one can absorb whatever they would
            // have.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    // The pattern must cover the whole text; trailing stars may stand for nothing.
    return p == pattern.size();
}

// Letters are compared as they are, so "A*" does not match "apple".
Value match_fn(Interpreter&, std::span<Value> args) {
    return Value::from_bool(wildcard_match(ArgText(args[0]), ArgText(args[1])));
}

// Compiled patterns of this thread. Compiling is deterministic, so keeping them changes no
// result; a pattern RE2 refuses is kept as null and matches nothing.
const re2::RE2* compiled_pattern(std::string_view pattern) {
    static constexpr std::size_t kKept = 64;
    thread_local std::unordered_map<std::string, std::unique_ptr<re2::RE2>, TextHash,
                                    std::equal_to<>>
        cache;
    // The equal_to<> comparison and TextHash allow a lookup by string_view, so a hit builds no
    // std::string.
    if (auto it = cache.find(pattern); it != cache.end()) return it->second.get();
    // Emptying the cache destroys its patterns, so a pointer from an earlier call must not be kept
    // across another call. It also holds the cache to at most kKept entries.
    if (cache.size() >= kKept) cache.clear();
    re2::RE2::Options options;
    options.set_log_errors(false);
    auto regex =
        std::make_unique<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    // The null is stored like a compiled pattern, so a refused pattern is not compiled again while
    // it stays in the cache.
    if (!regex->ok()) regex.reset();
    return cache.emplace(std::string(pattern), std::move(regex)).first->second.get();
}

Value regex_fn(Interpreter&, std::span<Value> args) {
    const ArgText text(args[0]);
    const ArgText pattern(args[1]);
    const re2::RE2* regex = compiled_pattern(pattern);
    if (!regex) return Value::from_int(0);
    const std::string_view s = text;
    // PartialMatch accepts a match anywhere in the text; a pattern that must cover all of it needs
    // its own "^" and "$".
    return Value::from_bool(re2::RE2::PartialMatch(re2::StringPiece(s.data(), s.size()), *regex));
}

Value serialize_fn(Interpreter&, std::span<Value> args) {
    return Value::from_text(value_to_json(args[0]));
}

// Blank text gives the empty text, and text that cannot be read as JSON comes back trimmed, as a
// String.
Value deserialize_fn(Interpreter&, std::span<Value> args) {
    const ArgText text(args[0]);
    const std::string_view json = error::trim_white_space(text);
    if (json.empty()) return Value::from_text("");
    Result<Value> value = json_to_value_of_string(json);
    if (!value.ok()) return same_or_text(args[0], json);
    return std::move(value).value();
}

// The functions named here must be the very instantiations that the lookups below compare against;
// a body bound in another form would get null from them.
constexpr BuiltinBinding kStringBodies[] = {
    value_binding<measure_fn<text_len>>("LEN"),
    value_binding<slice_fn<left_part, 1>>("LEFT$"),
    value_binding<slice_fn<right_part, 1>>("RIGHT$"),
    value_binding<slice_fn<mid_part, 2>>("MID$"),
    value_binding<chr_fn>("CHR$"),
    value_binding<measure_fn<text_asc>>("ASC"),
    value_binding<instr_fn>("INSTR"),
    value_binding<trim_fn<TrimSide::Both>>("TRIM$"),
    value_binding<trim_fn<TrimSide::Left>>("LTRIM$"),
    value_binding<trim_fn<TrimSide::Right>>("RTRIM$"),
    value_binding<ucase_fn>("UCASE$"),
    value_binding<lcase_fn>("LCASE$"),
    value_binding<space_fn>("SPACE$"),
    value_binding<string_fn>("STRING$"),
    value_binding<replace_fn>("REPLACE$"),
    value_binding<str_fn>("STR$"),
    value_binding<val_fn>("VAL"),
    value_binding<digits_fn<16>>("HEX$"),
    value_binding<digits_fn<8>>("OCT$"),
    direct_binding<split_fn>("SPLIT$"),
    direct_binding<join_fn>("JOIN$"),
    direct_binding<match_fn>("MATCH"),
    direct_binding<regex_fn>("REGEX"),
    direct_binding<serialize_fn>("SERIALIZE$"),
    direct_binding<deserialize_fn>("DESERIALIZE$"),
};

}  // namespace

std::span<const BuiltinBinding> string_builtin_bodies() {
    return kStringBodies;
}

// Measures are compared in their with_list form because BuiltinBody is the type handed in; the
// lookups below take a BuiltinArgsBody and compare the functions themselves.
TextMeasure text_measure_of(BuiltinBody body) noexcept {
    if (body == with_list<measure_fn<text_len>>) return text_len;
    if (body == with_list<measure_fn<text_asc>>) return text_asc;
    return nullptr;
}

TextSearch text_search_of(BuiltinArgsBody body) noexcept {
    return body == instr_fn ? text_find : nullptr;
}

TextCasing text_casing_of(BuiltinArgsBody body) noexcept {
    if (body == ucase_fn) return unicode::to_upper;
    if (body == lcase_fn) return unicode::to_lower;
    return nullptr;
}

// The returned slice reads its numbers from an array without a length: one count for LEFT$ and
// RIGHT$, start and count for MID$. The caller must supply that many.
TextSlice text_slice_of(BuiltinArgsBody body) noexcept {
    if (body == slice_fn<left_part, 1>) return left_part;
    if (body == slice_fn<right_part, 1>) return right_part;
    if (body == slice_fn<mid_part, 2>) return mid_part;
    return nullptr;
}

}  // namespace velto::core
