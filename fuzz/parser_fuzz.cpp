// libFuzzer target for the parser: any bytes, from any start rule, must give a tree whose spans
// nest inside the text, or a ParseError with a valid display; never a crash or a hang. Small
// inputs are also parsed plainly (no memo, no first-byte fast failures); both must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "veltocore/grammar/parse_options.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltobase/utf8.hpp"

namespace {

using velto::core::Pair;
using velto::core::ParseError;
using velto::core::ParseResult;
using velto::core::ParseTree;
using velto::core::Rule;

void check(bool condition) {
    if (!condition) std::abort();
}

void check_pair(const Pair& pair, std::uint32_t lo, std::uint32_t hi) {
    check(lo <= pair.start && pair.start <= pair.end && pair.end <= hi);
    std::uint32_t at = pair.start;
    for (const Pair& inner : pair.inner) {
        check(inner.start >= at);
        check_pair(inner, pair.start, pair.end);
        at = inner.end;
    }
}

bool same(const Pair& a, const Pair& b) {
    if (a.rule != b.rule || a.start != b.start || a.end != b.end ||
        a.inner.size() != b.inner.size())
        return false;
    for (std::size_t i = 0; i < a.inner.size(); ++i)
        if (!same(a.inner[i], b.inner[i])) return false;
    return true;
}

bool same(const ParseResult& a, const ParseResult& b) {
    if (a.index() != b.index()) return false;
    if (const auto* error = std::get_if<ParseError>(&a))
        return error->display() == std::get<ParseError>(b).display();
    const auto& pa = std::get<ParseTree>(a).pairs();
    const auto& pb = std::get<ParseTree>(b).pairs();
    if (pa.size() != pb.size()) return false;
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (!same(pa[i], pb[i])) return false;
    return true;
}

// Bracket-heavy inputs cost the plain parse exponential time; compare only small ones.
bool small_enough_for_plain_parse(std::string_view text) {
    if (text.size() > 256) return false;
    int open = 0;
    for (const char c : text) open += c == '(' || c == '[' || c == '{';
    return open <= 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the start rule: program most of the time, any rule otherwise.
    const Rule start = data[0] < 128
                           ? Rule::program
                           : static_cast<Rule>((data[0] * 7u + (size > 1 ? data[1] : 0u)) %
                                               velto::core::rule_count);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const ParseResult result = velto::core::parse(start, text);
    if (const auto* error = std::get_if<ParseError>(&result)) {
        check(error->line >= 1 && error->column >= 1 && error->pos <= text.size());
        const std::string display = error->display();
        check(velto::first_invalid_utf8(display) == std::string_view::npos);
    } else {
        const auto& tree = std::get<ParseTree>(result);
        for (const Pair& pair : tree.pairs())
            check_pair(pair, 0, static_cast<std::uint32_t>(text.size()));
        if (start == Rule::program) check(tree.pairs().size() == 1);
    }
    if (small_enough_for_plain_parse(text))
        check(same(result, velto::core::parse_with_options(start, text,
                                                           {.memo = false, .fast_fail = false})));
    return 0;
}
