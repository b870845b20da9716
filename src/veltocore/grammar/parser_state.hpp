// The state of one parse and the PEG primitives the generated recognizers are built from:
// literals, ranges, sequence, repetition, look-ahead, the rule wrappers with pair production and
// farthest-failure tracking, the exact memo and the nesting limit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltocore/grammar/rule.hpp"
#include "veltocore/grammar/utf8.hpp"

namespace velto::core {

// One produced pair in preorder: its rule and span, and the number of queue entries its subtree
// takes (itself included), so the tree is rebuilt without end markers.
struct QueuedPair {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t size;
    Rule rule;
};

enum class Lookahead : std::uint8_t { none, positive, negative };

class ParserState {
  public:
    // Rule calls nested deeper than this end the parse with "nesting too deep" instead of
    // exhausting the stack. A parenthesis level costs about twelve rule calls.
    static constexpr std::uint32_t kDepthLimit = 3000;

    // `memo` off gives the plain backtracking parse; tests compare the two.
    explicit ParserState(std::string_view text, bool memo = true) : text_(text), memo_on_(memo) {}

    [[nodiscard]] std::uint32_t pos() const { return pos_; }
    [[nodiscard]] bool atomic() const { return atomic_; }
    [[nodiscard]] bool too_deep() const { return too_deep_; }
    [[nodiscard]] std::uint32_t too_deep_pos() const { return too_deep_pos_; }
    [[nodiscard]] std::uint32_t attempt_pos() const { return attempt_pos_; }
    [[nodiscard]] const std::vector<Rule>& pos_attempts() const { return pos_attempts_; }
    [[nodiscard]] const std::vector<Rule>& neg_attempts() const { return neg_attempts_; }
    [[nodiscard]] const std::vector<QueuedPair>& queue() const { return queue_; }

    struct Mark {
        std::uint32_t pos;
        std::uint32_t queue;
    };
    [[nodiscard]] Mark mark() const { return {pos_, static_cast<std::uint32_t>(queue_.size())}; }
    void reset(Mark m) {
        pos_ = m.pos;
        queue_.resize(m.queue);
    }

    // --- primitives -------------------------------------------------------------------------

    bool literal(const char* bytes, std::uint32_t n) {
        if (text_.size() - pos_ < n || std::memcmp(text_.data() + pos_, bytes, n) != 0)
            return false;
        pos_ += n;
        return true;
    }

    // `lower` holds the literal with its ASCII letters in lower case; only ASCII letters fold.
    bool insensitive(const char* lower, std::uint32_t n) {
        if (text_.size() - pos_ < n) return false;
        const char* at = text_.data() + pos_;
        for (std::uint32_t i = 0; i < n; ++i) {
            char c = at[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != lower[i]) return false;
        }
        pos_ += n;
        return true;
    }

    bool range(std::uint32_t low, std::uint32_t high) {
        if (pos_ >= text_.size()) return false;
        const auto b = static_cast<unsigned char>(text_[pos_]);
        if (b < 0x80) {  // the common case: ASCII
            if (b < low || b > high) return false;
            ++pos_;
            return true;
        }
        std::uint32_t length = 0;
        const std::uint32_t cp = decode_utf8_at(text_, pos_, length);
        if (cp < low || cp > high) return false;
        pos_ += length;
        return true;
    }

    bool any() {
        if (pos_ >= text_.size()) return false;
        pos_ += utf8_sequence_length(static_cast<unsigned char>(text_[pos_]));
        return true;
    }

    bool newline() {
        if (pos_ >= text_.size()) return false;
        if (text_[pos_] == '\n') {
            ++pos_;
            return true;
        }
        if (text_[pos_] == '\r') {
            pos_ += (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ? 2 : 1;
            return true;
        }
        return false;
    }

    [[nodiscard]] bool start_of_input() const { return pos_ == 0; }
    [[nodiscard]] bool end_of_input() const { return pos_ == text_.size(); }

    // --- combinators ------------------------------------------------------------------------

    // A failed sequence leaves position and pairs as they were.
    template <class F>
    bool seq(F&& f) {
        const Mark m = mark();
        if (f()) return true;
        reset(m);
        return false;
    }

    // e*: e, then units of (whitespace, e); a failed unit is rolled back with its whitespace.
    // A unit that consumed nothing ends the repetition, so it can never loop forever.
    template <class F, class Skip>
    bool star(F&& f, Skip&& skip) {
        if (!f()) return true;
        for (;;) {
            const Mark m = mark();
            skip(*this);
            if (!f()) {
                reset(m);
                return true;
            }
            if (pos_ == m.pos) return true;
        }
    }

    // e+ is e ~ e*: the whitespace after the first e stays even when no second e follows.
    template <class F, class Skip>
    bool plus(F&& f, Skip&& skip) {
        if (!f()) return false;
        skip(*this);
        star(f, skip);
        return true;
    }

    template <class F>
    bool lookahead(bool positive, F&& f) {
        const Lookahead saved = look_;
        const bool inside_negative = saved == Lookahead::negative;
        if (positive)
            look_ = inside_negative ? Lookahead::negative : Lookahead::positive;
        else
            look_ = inside_negative ? Lookahead::positive : Lookahead::negative;
        const Mark m = mark();
        const bool matched = f();
        reset(m);
        look_ = saved;
        return positive ? matched : !matched;
    }

    // --- rule wrappers ----------------------------------------------------------------------

    // A normal rule: one pair unless a look-ahead runs or the caller is atomic; tracked for the
    // error at its start position.
    template <class F>
    bool rule(Rule r, F&& body) {
        if (!enter()) return false;
        const std::uint32_t p = pos_;
        const auto index = static_cast<std::uint32_t>(queue_.size());
        const bool at_attempt = p == attempt_pos_;
        const std::size_t pos_index = at_attempt ? pos_attempts_.size() : 0;
        const std::size_t neg_index = at_attempt ? neg_attempts_.size() : 0;
        const std::size_t previous = pos_index + neg_index;
        const bool produce = look_ == Lookahead::none && !atomic_;
        if (produce) queue_.push_back({p, p, 0, r});
        const bool matched = body();
        --depth_;
        if (matched) {
            if (look_ == Lookahead::negative) track(r, p, pos_index, neg_index, previous);
            if (produce) {
                QueuedPair& pair = queue_[index];
                pair.end = pos_;
                pair.size = static_cast<std::uint32_t>(queue_.size()) - index;
            }
            return true;
        }
        if (look_ != Lookahead::negative) track(r, p, pos_index, neg_index, previous);
        if (produce) queue_.resize(index);
        return false;
    }

    // An atomic rule: wrapped and recorded like a normal rule, its body run atomically, so
    // nothing inside it yields a pair, skips whitespace or is recorded.
    template <class F>
    bool atomic_rule(Rule r, F&& body) {
        return rule(r, [&] { return atomically(body); });
    }

    // A silent rule: no pair and no record of its own; only the nesting is counted.
    template <class F>
    bool silent_rule(F&& body) {
        if (!enter()) return false;
        const bool matched = body();
        --depth_;
        return matched;
    }

    template <class F>
    bool silent_atomic_rule(F&& body) {
        return silent_rule([&] { return atomically(body); });
    }

    // A normal rule with an exact memo: the first evaluation at a (position, atomicity,
    // look-ahead) runs with a cleared attempt state, and its pairs and attempt summary are
    // replayed on every later call there, so trees and errors equal the plain parse's.
    template <class F>
    bool memo_rule(Rule r, F&& body) {
        if (!memo_on_) return rule(r, body);
        if (too_deep_) return false;
        const std::uint64_t key = memo_key(r);
        if (const auto found = memo_.find(key); found != memo_.end()) {
            replay(memo_entries_[found->second]);
            return memo_entries_[found->second].matched;
        }
        const auto index = static_cast<std::uint32_t>(queue_.size());
        const std::uint32_t saved_attempt_pos = attempt_pos_;
        std::vector<Rule> saved_pos, saved_neg;
        saved_pos.swap(pos_attempts_);
        saved_neg.swap(neg_attempts_);
        attempt_pos_ = 0;

        const bool matched = rule(r, body);

        MemoEntry entry;
        entry.matched = matched;
        entry.end = pos_;
        entry.pairs_begin = static_cast<std::uint32_t>(memo_pairs_.size());
        memo_pairs_.insert(memo_pairs_.end(), queue_.begin() + index, queue_.end());
        entry.pairs_end = static_cast<std::uint32_t>(memo_pairs_.size());
        entry.attempt_pos = attempt_pos_;
        entry.pos_begin = static_cast<std::uint32_t>(memo_attempts_.size());
        memo_attempts_.insert(memo_attempts_.end(), pos_attempts_.begin(), pos_attempts_.end());
        entry.neg_begin = static_cast<std::uint32_t>(memo_attempts_.size());
        memo_attempts_.insert(memo_attempts_.end(), neg_attempts_.begin(), neg_attempts_.end());
        entry.neg_end = static_cast<std::uint32_t>(memo_attempts_.size());

        attempt_pos_ = saved_attempt_pos;
        pos_attempts_.swap(saved_pos);
        neg_attempts_.swap(saved_neg);
        apply_attempts(entry);
        if (!too_deep_) {
            memo_.emplace(key, static_cast<std::uint32_t>(memo_entries_.size()));
            memo_entries_.push_back(entry);
        }
        return matched;
    }

  private:
    struct MemoEntry {
        bool matched;
        std::uint32_t end;
        std::uint32_t pairs_begin, pairs_end;
        std::uint32_t attempt_pos;
        std::uint32_t pos_begin, neg_begin, neg_end;
    };

    template <class F>
    bool atomically(F&& body) {
        const bool saved = atomic_;
        atomic_ = true;
        const bool matched = body();
        atomic_ = saved;
        return matched;
    }

    bool enter() {
        if (too_deep_) return false;
        if (depth_ >= kDepthLimit) {
            too_deep_ = true;
            too_deep_pos_ = pos_;
            return false;
        }
        ++depth_;
        return true;
    }

    // Records rule r that started at p: one inner record at p stands for the rule; otherwise
    // the rule replaces its inner records. Only the farthest position is kept.
    void track(Rule r, std::uint32_t p, std::size_t pos_index, std::size_t neg_index,
               std::size_t previous) {
        if (atomic_) return;
        const std::size_t current =
            p == attempt_pos_ ? pos_attempts_.size() + neg_attempts_.size() : 0;
        if (current > previous && current - previous == 1) return;
        if (p == attempt_pos_) {
            if (pos_index < pos_attempts_.size()) pos_attempts_.resize(pos_index);
            if (neg_index < neg_attempts_.size()) neg_attempts_.resize(neg_index);
        }
        if (p > attempt_pos_) {
            pos_attempts_.clear();
            neg_attempts_.clear();
            attempt_pos_ = p;
        }
        if (p == attempt_pos_)
            (look_ == Lookahead::negative ? neg_attempts_ : pos_attempts_).push_back(r);
    }

    [[nodiscard]] std::uint64_t memo_key(Rule r) const {
        return (static_cast<std::uint64_t>(pos_) << 24) | (static_cast<std::uint64_t>(r) << 8) |
               (atomic_ ? 4u : 0u) | static_cast<std::uint64_t>(look_);
    }

    void replay(const MemoEntry& entry) {
        if (entry.matched) {
            queue_.insert(queue_.end(), memo_pairs_.begin() + entry.pairs_begin,
                          memo_pairs_.begin() + entry.pairs_end);
            pos_ = entry.end;
        }
        apply_attempts(entry);
    }

    void apply_attempts(const MemoEntry& entry) {
        const auto pos_first = memo_attempts_.begin() + entry.pos_begin;
        const auto neg_first = memo_attempts_.begin() + entry.neg_begin;
        const auto neg_last = memo_attempts_.begin() + entry.neg_end;
        if (entry.attempt_pos > attempt_pos_) {
            attempt_pos_ = entry.attempt_pos;
            pos_attempts_.assign(pos_first, neg_first);
            neg_attempts_.assign(neg_first, neg_last);
        } else if (entry.attempt_pos == attempt_pos_) {
            pos_attempts_.insert(pos_attempts_.end(), pos_first, neg_first);
            neg_attempts_.insert(neg_attempts_.end(), neg_first, neg_last);
        }
    }

    std::string_view text_;
    std::uint32_t pos_ = 0;
    bool atomic_ = false;
    Lookahead look_ = Lookahead::none;
    std::vector<QueuedPair> queue_;

    std::uint32_t attempt_pos_ = 0;
    std::vector<Rule> pos_attempts_;
    std::vector<Rule> neg_attempts_;

    std::uint32_t depth_ = 0;
    bool too_deep_ = false;
    std::uint32_t too_deep_pos_ = 0;

    bool memo_on_;
    std::unordered_map<std::uint64_t, std::uint32_t> memo_;
    std::vector<MemoEntry> memo_entries_;
    std::vector<QueuedPair> memo_pairs_;
    std::vector<Rule> memo_attempts_;
};

// Runs the recognizer of `rule` (generated).
bool dispatch_rule(Rule rule, ParserState& state);

}  // namespace velto::core
