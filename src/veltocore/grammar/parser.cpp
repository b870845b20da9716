// The parse entry: input checks, one run of the start rule, and the tree or the error.
#include "veltocore/grammar/parser.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "veltobase/large_stack.hpp"
#include "veltobase/line_ends.hpp"
#include "veltobase/utf8.hpp"
#include "veltocore/grammar/parse_error.hpp"
#include "veltocore/grammar/parse_options.hpp"
#include "veltocore/grammar/parser_state.hpp"

namespace velto::core {
namespace {

// Rebuilds the pair at pairs[index] with its subtree, each inner vector allocated once at its
// exact size; a memo reference is rebuilt from the subtree it stands for. Nesting is bounded by
// the depth limit.
Pair build_pair(const ParserState& state, const QueuedPair* pairs, std::size_t index) {
    const QueuedPair& queued = pairs[index];
    if (queued.is_memo_reference()) {
        const PairSpan recorded = state.memo_subtree(queued.start);
        return build_pair(state, recorded.first, 0);
    }
    Pair pair{queued.rule, queued.start, queued.end, {}};
    const std::size_t last = index + queued.size;
    std::size_t count = 0;
    for (std::size_t i = index + 1; i < last; i += pairs[i].extent()) ++count;
    if (count == 0) return pair;
    pair.inner.reserve(count);
    for (std::size_t i = index + 1; i < last; i += pairs[i].extent())
        pair.inner.push_back(build_pair(state, pairs, i));
    return pair;
}

std::vector<Pair> build_pairs(const ParserState& state) {
    const FlatStack<QueuedPair>& queue = state.queue();
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < queue.size(); i += queue[i].extent())
        pairs.push_back(build_pair(state, queue.begin(), i));
    return pairs;
}

// One parse under a depth limit; `hit_limit`, when given, tells whether the nesting limit
// (not the work budget) ended it.
ParseResult run_parse(Rule start, std::string_view text, const ParseOptions& options,
                      std::uint32_t depth_limit, bool* hit_limit) {
    auto source = std::make_shared<const std::string>(text);
    ParserState state(*source, options.memo, options.fast_fail, depth_limit,
                      options.rule_call_budget);
    const bool matched = dispatch_rule(start, state);
    if (options.stats)
        *options.stats = ParseStats{state.rule_calls(), state.deepest(), state.pairs_written()};
    if (state.too_deep()) {
        const bool over_budget = state.rule_calls() >= options.rule_call_budget;
        if (hit_limit) *hit_limit = !over_budget;
        return make_parse_error(*source, state.too_deep_pos(), {}, {},
                                over_budget ? "work budget exceeded" : "nesting too deep");
    }
    if (!matched) {
        std::vector<Rule> expected = state.expected_rules();
        std::vector<Rule> unexpected = state.unexpected_rules();
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        std::sort(unexpected.begin(), unexpected.end());
        unexpected.erase(std::unique(unexpected.begin(), unexpected.end()), unexpected.end());
        std::string message = attempts_message(expected, unexpected);
        return make_parse_error(*source, state.attempt_pos(), std::move(expected),
                                std::move(unexpected), std::move(message));
    }
    return ParseTree(std::move(source), build_pairs(state));
}

}  // namespace

ParseTree::ParseTree(std::shared_ptr<const std::string> source, std::vector<Pair> pairs)
    : source_(std::move(source)), pairs_(std::move(pairs)) {
    line_starts_.push_back(0);
    const std::string_view text(*source_);
    for (std::size_t i = 1; i <= text.size(); ++i)
        if (begins_line(text, i)) line_starts_.push_back(static_cast<std::uint32_t>(i));
}

std::string_view ParseTree::text(const Pair& pair) const {
    return std::string_view(*source_).substr(pair.start, pair.end - pair.start);
}

LineCol ParseTree::line_col(std::uint32_t byte) const {
    const std::string_view text(*source_);
    byte = std::min<std::uint32_t>(byte, static_cast<std::uint32_t>(text.size()));
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), byte);
    const std::size_t line = static_cast<std::size_t>(after - line_starts_.begin());
    const std::uint32_t start = *(after - 1);
    return {line, 1 + count_chars(text.substr(start, byte - start))};
}

ParseResult parse(Rule start, std::string_view text) {
    return parse_with_options(start, text, {});
}

ParseResult parse_with_options(Rule start, std::string_view text, const ParseOptions& options) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        return make_parse_error({}, 0, {}, {}, "input too large: more than 4 GiB of source text");
    if (!is_valid_utf8(text))
        return make_parse_error(text, static_cast<std::uint32_t>(first_invalid_utf8(text)), {}, {},
                                "invalid UTF-8 in the source text");

    // Nearly every program stays within the limit that the caller's own stack can bear. Below
    // it the limit changes nothing, so only a program that reaches it is parsed again, on a
    // stack sized for the full limit.
    bool too_deep = false;
    ParseResult in_place =
        run_parse(start, text, options, ParserState::kInPlaceDepthLimit, &too_deep);
    if (!too_deep) return in_place;
    std::optional<ParseResult> result;
    auto job = [&] {
        result.emplace(run_parse(start, text, options, ParserState::kDepthLimit, nullptr));
    };
    if (!run_on_large_stack(job)) return in_place;
    return std::move(*result);
}

}  // namespace velto::core
