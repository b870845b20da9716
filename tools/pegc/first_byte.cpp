// First-byte analysis. It mirrors the runtime exactly for evaluations that never get past the
// first byte: which primitives fail there, where implicit whitespace could be skipped (then the
// outcome depends on later bytes and the analysis gives up), and how the rule wrappers turn
// inner records into their own. Anything it cannot decide is "unknown" and runs normally.
#include "first_byte.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

namespace velto::pegc {
namespace {

// The outcome of evaluating an expression at a position whose next byte is known.
struct Outcome {
    // The default is unknown, so an outcome nobody filled in makes the rule run normally. Both
    // fail and empty promise that no byte was consumed, which is what lets a sequence test its
    // next element against the same byte.
    enum Kind { unknown, fail, empty } kind = unknown;  // empty: succeeds consuming nothing
    // Indexes into the rule list, in evaluation order, with duplicates kept because their number
    // matters to evaluate_call.
    std::vector<int> records;
    // Deepest nesting of rule calls reached: literals add nothing, each rule wrapper adds one.
    int depth = 0;
};

Outcome unknown_outcome() {
    return {};
}
Outcome fail_outcome(std::vector<int> records = {}, int depth = 0) {
    return {Outcome::fail, std::move(records), depth};
}
Outcome empty_outcome(std::vector<int> records = {}, int depth = 0) {
    return {Outcome::empty, std::move(records), depth};
}

// Looks at the expression tree only and does not follow a reference into the rule it names.
bool has_reference(const Node& node) {
    if (node.kind == NodeKind::reference) return true;
    for (const auto& child : node.children)
        if (has_reference(*child)) return true;
    return false;
}

int fold(int byte) {
    return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
}

class Analysis {
  public:
    explicit Analysis(const std::vector<RuleDef>& rules) : rules_(rules) {
        // A rule's position in the list doubles as its identity in cache keys and failure records,
        // so the list must not be reordered while results are in use.
        for (std::size_t i = 0; i < rules.size(); ++i) index_[rules[i].name] = static_cast<int>(i);
        whitespace_ = index_.count("WHITESPACE") ? index_["WHITESPACE"] : -1;
    }

    // The effect of calling rule `r` from a non-atomic context outside negative look-ahead.
    Outcome call(int r, int byte, bool atomic_caller) {
        // The caller's atomicity is part of the key because it changes both whitespace skipping
        // and recording, so one rule can have two different outcomes for the same byte.
        const auto key = std::make_tuple(r, byte, atomic_caller);
        if (const auto found = done_.find(key); found != done_.end()) return found->second;
        if (active_.count(key)) return unknown_outcome();  // a cycle without progress
        active_.insert(key);
        const Outcome outcome = evaluate_call(r, byte, atomic_caller);
        active_.erase(key);
        done_[key] = outcome;
        return outcome;
    }

  private:
    // Wraps the body's outcome as a call of rule r. Take a = b | c, where b and c are plain
    // literals that both fail: each returns its own record at depth 1, a sees two records,
    // replaces them by itself and ends at depth 2. With a = b alone, b's single record survives,
    // still at depth 2.
    Outcome evaluate_call(int r, int byte, bool atomic_caller) {
        const RuleDef& rule = rules_[static_cast<std::size_t>(r)];
        if (rule.body->kind == NodeKind::placeholder) return fail_outcome();  // not even counted
        const bool atomic_body =
            atomic_caller || rule.kind == RuleKind::atomic || rule.kind == RuleKind::silent_atomic;
        Outcome body = expression(*rule.body, byte, atomic_body);
        if (body.kind == Outcome::unknown) return body;
        body.depth += 1;
        // Tests the caller, not atomic_body: an atomic rule called from a non-atomic one gets no
        // records from its inner calls, but still records itself when it fails.
        if (atomic_caller) {
            body.records.clear();  // nothing is recorded while an atomic rule runs
            return body;
        }
        const bool silent = rule.kind == RuleKind::silent || rule.kind == RuleKind::silent_atomic;
        // A silent rule never adds its own index, so its failure can carry no record or several up
        // to the caller.
        if (silent) return body;
        // A succeeding rule is not tracked outside negative look-ahead; a failing one keeps a
        // single inner record or replaces its inner records by itself.
        if (body.kind == Outcome::fail && body.records.size() != 1) body.records = {r};
        return body;
    }

    // Whether the implicit whitespace skipped before the next element surely consumes nothing.
    std::optional<int> skip_depth(int byte) {
        // Without a WHITESPACE rule nothing is skipped, which adds no depth.
        if (whitespace_ < 0) return 0;
        // Only the kind and the depth of this call are used. Its records are dropped, while its
        // depth still counts towards the enclosing sequence.
        const Outcome ws = call(whitespace_, byte, false);
        if (ws.kind != Outcome::fail) return std::nullopt;
        return ws.depth;
    }

    Outcome expression(const Node& node, int byte, bool atomic) {
        switch (node.kind) {
            case NodeKind::literal:
            case NodeKind::insensitive_literal: {
                // Must come before the end-of-input test, since an empty literal succeeds there
                // too.
                if (node.text.empty()) return empty_outcome();
                if (byte == kEndOfInput) return fail_outcome();
                // Without the unsigned cast, a byte above 0x7F could become negative where char is
                // signed and never equal the input byte.
                const int first = static_cast<unsigned char>(node.text[0]);
                const bool matches =
                    node.kind == NodeKind::literal ? byte == first : fold(byte) == fold(first);
                // Even a one-character match is unknown, because it consumes the byte and moves
                // past what the analysis can see.
                return matches ? unknown_outcome() : fail_outcome();
            }
            case NodeKind::range:
                if (byte == kEndOfInput) return fail_outcome();
                // A byte below 0x80 is a whole UTF-8 character and can be compared directly. A
                // higher one is only part of a character, so it rules out ranges that end below
                // 0x80 and leaves the others undecided.
                if (byte < 0x80)
                    return (static_cast<std::uint32_t>(byte) >= node.low &&
                            static_cast<std::uint32_t>(byte) <= node.high)
                               ? unknown_outcome()
                               : fail_outcome();
                return node.high < 0x80 ? fail_outcome() : unknown_outcome();
            case NodeKind::any:
                return byte == kEndOfInput ? fail_outcome() : unknown_outcome();
            case NodeKind::newline:
                return byte == '\n' || byte == '\r' ? unknown_outcome() : fail_outcome();
            case NodeKind::start_of_input:
                return unknown_outcome();
            case NodeKind::end_of_input:
                return byte == kEndOfInput ? empty_outcome() : fail_outcome();
            case NodeKind::placeholder:
                return fail_outcome();
            case NodeKind::reference:
                return call(index_.at(node.text), byte, atomic);
            // An undecided alternative ends the analysis, since it might match before later ones
            // are tried. Records of failed alternatives are kept even when a later one succeeds
            // empty.
            case NodeKind::choice: {
                Outcome all = fail_outcome();
                for (const auto& alternative : node.children) {
                    const Outcome one = expression(*alternative, byte, atomic);
                    if (one.kind == Outcome::unknown) return one;
                    all.records.insert(all.records.end(), one.records.begin(), one.records.end());
                    all.depth = std::max(all.depth, one.depth);
                    if (one.kind == Outcome::empty) {
                        all.kind = Outcome::empty;
                        return all;
                    }
                }
                return all;
            }
            case NodeKind::sequence: {
                Outcome all = empty_outcome();
                for (std::size_t i = 0; i < node.children.size(); ++i) {
                    // Whitespace is skipped between elements only, never before the first, and not
                    // at all in atomic context.
                    if (i > 0 && !atomic) {
                        const auto depth = skip_depth(byte);
                        if (!depth) return unknown_outcome();
                        all.depth = std::max(all.depth, *depth);
                    }
                    const Outcome one = expression(*node.children[i], byte, atomic);
                    if (one.kind == Outcome::unknown) return one;
                    all.records.insert(all.records.end(), one.records.begin(), one.records.end());
                    all.depth = std::max(all.depth, one.depth);
                    // Records of earlier elements that succeeded empty stay in the failure. For b?
                    // "x" on byte 'y', where b also fails and no WHITESPACE rule exists, the
                    // result is a failure with record b and depth 1.
                    if (one.kind == Outcome::fail) {
                        all.kind = Outcome::fail;
                        return all;
                    }
                }
                return all;
            }
            case NodeKind::optional: {
                Outcome one = expression(*node.children[0], byte, atomic);
                // The optional turns failure into success but keeps the inner records and depth.
                if (one.kind != Outcome::unknown) one.kind = Outcome::empty;
                return one;
            }
            case NodeKind::star: {
                Outcome one = expression(*node.children[0], byte, atomic);
                // Only a first iteration that fails is decidable: the loop then ends at once with
                // nothing consumed.
                if (one.kind != Outcome::fail) return unknown_outcome();
                one.kind = Outcome::empty;
                return one;
            }
            case NodeKind::plus: {
                Outcome one = expression(*node.children[0], byte, atomic);
                return one.kind == Outcome::fail ? one : unknown_outcome();
            }
            case NodeKind::positive_lookahead:
                // Inside a positive look-ahead failures are recorded as outside it.
                return expression(*node.children[0], byte, atomic);
            case NodeKind::negative_lookahead: {
                // Inside a negative look-ahead the recording changes; only rule-free tests
                // are decided here.
                if (has_reference(*node.children[0])) return unknown_outcome();
                const Outcome one = expression(*node.children[0], byte, atomic);
                if (one.kind == Outcome::fail) return empty_outcome();
                if (one.kind == Outcome::empty) return fail_outcome();
                return unknown_outcome();
            }
        }
        return unknown_outcome();
    }

    // Held by reference, so the list must outlive this object.
    const std::vector<RuleDef>& rules_;
    std::map<std::string, int> index_;
    int whitespace_ = -1;
    std::map<std::tuple<int, int, bool>, Outcome> done_;
    std::set<std::tuple<int, int, bool>> active_;
};

}  // namespace

// Returns one entry per rule, in the same order. In by_byte, 0 means run the rule normally and n
// means fail at once with signatures[n - 1]. For a normal rule whose body is "x", byte 'x' stays 0
// and the other values share signature 1: the rule's own record at depth 1.
std::vector<RuleFastFail> analyse_first_bytes(const std::vector<RuleDef>& rules) {
    Analysis analysis(rules);
    std::vector<RuleFastFail> result(rules.size());
    for (std::size_t r = 0; r < rules.size(); ++r) {
        RuleFastFail& fast = result[r];
        fast.by_byte.assign(kByteCount, 0);
        // Such a rule keeps an all-zero table, although call would report it as failing.
        if (rules[r].body->kind == NodeKind::placeholder) continue;
        for (int byte = 0; byte < kByteCount; ++byte) {
            // The tables describe calls from a non-atomic context only.
            const Outcome outcome = analysis.call(static_cast<int>(r), byte, false);
            if (outcome.kind != Outcome::fail) continue;
            FailSignature signature{outcome.records, outcome.depth};
            auto found = std::find(fast.signatures.begin(), fast.signatures.end(), signature);
            if (found == fast.signatures.end()) {
                if (fast.signatures.size() == 255) continue;  // table entries are one byte
                fast.signatures.push_back(signature);
                // push_back may reallocate and invalidate the old iterator, so it is taken again.
                found = fast.signatures.end() - 1;
            }
            fast.by_byte[static_cast<std::size_t>(byte)] =
                1 + static_cast<int>(found - fast.signatures.begin());
        }
    }
    return result;
}

}  // namespace velto::pegc
