// The state of one parse and the PEG primitives the generated recognizers are built from:
// literals, ranges, sequence, repetition, look-ahead, the rule wrappers with pair production and
// farthest-failure tracking, the exact memo and the nesting limit.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "veltocore/grammar/flat_stack.hpp"
#include "veltocore/grammar/rule.hpp"
#include "veltobase/utf8.hpp"

namespace velto::core {

// One produced pair in preorder: its rule and span, and the number of queue entries its subtree
// takes (itself included), so the tree is rebuilt without end markers. An entry of size 0 stands
// for the whole subtree that memo entry `start` recorded: a memo hit costs one entry however
// large the subtree, so a nested construct tried by several alternatives is not copied again at
// every level.
struct QueuedPair {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t size;
    Rule rule;

    [[nodiscard]] bool is_memo_reference() const { return size == 0; }
    // Queue entries the subtree takes.
    [[nodiscard]] std::uint32_t extent() const { return size == 0 ? 1 : size; }
};

// The queue entries of one recorded subtree.
struct PairSpan {
    const QueuedPair* first;
    std::uint32_t count;
};

enum class Lookahead : std::uint8_t { none, positive, negative };

// What a rule leaves when it surely fails on the next byte: `count` rule numbers from
// kFailRecords at `first`, and the nesting its evaluation would have reached.
struct FailSignature {
    std::uint32_t first;
    std::uint16_t count;
    std::uint16_t depth;
};

// The records of all signatures (generated).
extern const std::uint16_t kFailRecords[];

// A table from the next byte (256 for the end of the input) to 1 + a signature index, 0 where
// the rule must be evaluated; built at compile time from runs of equal entries.
using FirstByteTable = std::array<std::uint8_t, 257>;
struct ByteRun {
    std::uint16_t first, last;
    std::uint8_t value;
};
constexpr FirstByteTable byte_table(std::initializer_list<ByteRun> runs) {
    FirstByteTable table{};
    for (const ByteRun& run : runs)
        for (std::uint16_t b = run.first; b <= run.last; ++b) table[b] = run.value;
    return table;
}

class ParserState {
  public:
    // Rule calls nested deeper than this end the parse with "nesting too deep" instead of
    // exhausting the stack. A parenthesis level of an expression costs about twelve rule calls,
    // so the limit admits well over a thousand levels; the parse runs on a stack sized for it
    // (parser.cpp).
    static constexpr std::uint32_t kDepthLimit = 16000;
    // The limit on a caller's own stack, when no thread with a large one could be started.
    static constexpr std::uint32_t kInPlaceDepthLimit = 2000;

    // `memo` and `fast_fail` off give the plain backtracking parse; tests compare the two.
    // A parse that enters more than `rule_call_budget` rules ends as if too deep (tests bound
    // their inputs' work with it).
    explicit ParserState(std::string_view text, bool memo = true, bool fast_fail = true,
                         std::uint32_t depth_limit = kDepthLimit,
                         std::uint64_t rule_call_budget = UINT64_MAX)
        : text_(text),
          depth_limit_(depth_limit),
          rule_call_budget_(rule_call_budget),
          fast_on_(fast_fail),
          memo_on_(memo) {
        // Dense code yields one or two pairs per byte; untouched capacity costs no memory.
        queue_.reserve(2 * text.size() + 64);
    }

    [[nodiscard]] std::uint32_t pos() const { return pos_; }
    // The next byte, or 256 at the end of the input.
    [[nodiscard]] std::uint32_t next_byte() const {
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : 256u;
    }
    [[nodiscard]] bool atomic() const { return atomic_; }
    [[nodiscard]] bool too_deep() const { return too_deep_; }
    [[nodiscard]] std::uint32_t too_deep_pos() const { return too_deep_pos_; }
    [[nodiscard]] std::uint32_t attempt_pos() const { return attempt_pos_; }
    [[nodiscard]] const FlatStack<QueuedPair>& queue() const { return queue_; }
    // How much work the parse did: rule calls entered, the deepest nesting of them, and pairs
    // written to the queue or copied into the memo.
    [[nodiscard]] std::uint64_t rule_calls() const { return rule_calls_; }
    [[nodiscard]] std::uint32_t deepest() const { return deepest_; }
    [[nodiscard]] std::uint64_t pairs_written() const { return pairs_written_; }

    struct Mark {
        std::uint32_t pos;
        std::uint32_t queue;
    };
    [[nodiscard]] Mark mark() const { return {pos_, static_cast<std::uint32_t>(queue_.size())}; }
    void reset(Mark m) {
        pos_ = m.pos;
        if (m.queue < queue_.size()) truncate_queue(m.queue);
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

    [[nodiscard]] bool peek_literal(const char* bytes, std::uint32_t n) const {
        return text_.size() - pos_ >= n && std::memcmp(text_.data() + pos_, bytes, n) == 0;
    }
    [[nodiscard]] bool peek_insensitive(const char* lower, std::uint32_t n) const {
        if (text_.size() - pos_ < n) return false;
        const char* at = text_.data() + pos_;
        for (std::uint32_t i = 0; i < n; ++i) {
            char c = at[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != lower[i]) return false;
        }
        return true;
    }

    // The failure of a rule whose leading literal did not match: it records `self` (none for a
    // silent rule) and nothing else. Same conditions as fast_fail.
    bool literal_fail(const Rule* self) {
        if (!fast_on_ || look_ == Lookahead::negative || too_deep_ || depth_ >= depth_limit_)
            return false;
        if (atomic_ || self == nullptr || pos_ < attempt_pos_) return true;
        if (pos_ > attempt_pos_) {
            pos_attempts_.clear();
            neg_attempts_.clear();
            attempt_pos_ = pos_;
        }
        pos_attempts_.push_back({*self, 1});
        return true;
    }

    // Fails a rule at once when the generator proved that it fails on the next byte without
    // consuming anything: the same records, no pairs, no position change. Not inside a
    // negative look-ahead, where recording differs, nor where the nesting limit could strike.
    [[gnu::always_inline]] bool fast_fail(const FirstByteTable& table,
                                          const FailSignature* signatures) {
        if (!fast_on_ || look_ == Lookahead::negative) return false;
        const std::uint8_t which = table[next_byte()];
        if (which == 0) return false;
        const FailSignature& signature = signatures[which - 1];
        if (too_deep_ || depth_ + signature.depth > depth_limit_) return false;
        if (atomic_ || signature.count == 0 || pos_ < attempt_pos_) return true;
        if (pos_ > attempt_pos_) {
            pos_attempts_.clear();
            neg_attempts_.clear();
            attempt_pos_ = pos_;
        }
        for (std::uint32_t i = 0; i < signature.count; ++i)
            pos_attempts_.push_back({static_cast<Rule>(kFailRecords[signature.first + i]), 1});
        return true;
    }

    // A normal rule: one pair unless a look-ahead runs or the caller is atomic; tracked for the
    // error at its start position.
    template <class F>
    bool rule(Rule r, F&& body) {
        if (!enter()) return false;
        const std::uint32_t p = pos_;
        const auto index = static_cast<std::uint32_t>(queue_.size());
        const bool at_attempt = p == attempt_pos_;
        const auto pos_index = static_cast<std::uint32_t>(at_attempt ? pos_attempts_.size() : 0);
        const auto neg_index = static_cast<std::uint32_t>(at_attempt ? neg_attempts_.size() : 0);
        const bool produce = look_ == Lookahead::none && !atomic_;
        if (produce) push_pair({p, p, 0, r});
        const bool matched = body();
        --depth_;
        if (matched) {
            if (look_ == Lookahead::negative) track(r, p, pos_index, neg_index);
            if (produce) {
                QueuedPair& pair = queue_[index];
                pair.end = pos_;
                pair.size = static_cast<std::uint32_t>(queue_.size()) - index;
            }
            return true;
        }
        if (look_ != Lookahead::negative) track(r, p, pos_index, neg_index);
        if (produce) truncate_queue(index);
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
        if (memo_heads_.empty()) memo_heads_.assign(text_.size() + 1, 0);
        const std::uint8_t context = memo_context();
        for (std::uint32_t i = memo_heads_[pos_]; i != 0; i = memo_entries_[i - 1].next) {
            const MemoEntry& found = memo_entries_[i - 1];
            if (found.rule != r || found.context != context) continue;
            replay(found, i - 1);
            return found.matched;
        }

        // Set the current attempt state aside and evaluate from a cleared one.
        const SavedAttempts saved = save_attempts();
        const auto index = static_cast<std::uint32_t>(queue_.size());
        const bool matched = rule(r, body);

        MemoEntry entry{};
        entry.rule = r;
        entry.context = context;
        entry.matched = matched;
        entry.end = pos_;
        entry.pair_count = matched ? static_cast<std::uint32_t>(queue_.size()) - index : 0;
        entry.pairs_live = entry.pair_count > 0;
        entry.pairs_begin = index;  // in the queue while live, in memo_pairs_ once copied
        entry.attempt_pos = attempt_pos_;
        entry.pos_begin = static_cast<std::uint32_t>(memo_attempts_.size());
        append_summary(pos_attempts_);
        entry.neg_begin = static_cast<std::uint32_t>(memo_attempts_.size());
        append_summary(neg_attempts_);
        entry.neg_end = static_cast<std::uint32_t>(memo_attempts_.size());

        restore_attempts(saved);
        apply_attempts(entry);
        if (!too_deep_) {
            const std::uint32_t start = saved.pos;
            entry.next = memo_heads_[start];
            memo_entries_.push_back(entry);
            const auto id = static_cast<std::uint32_t>(memo_entries_.size());
            memo_heads_[start] = id;
            if (entry.pairs_live) {
                live_entries_.push_back(id - 1);
                if (live_at_.size() <= index) live_at_.resize(queue_.size());
                live_at_[index] = id;
            }
        }
        return matched;
    }

    // The subtree that a memo reference stands for.
    [[nodiscard]] PairSpan memo_subtree(std::uint32_t entry_index) const {
        const MemoEntry& entry = memo_entries_[entry_index];
        const QueuedPair* first =
            (entry.pairs_live ? queue_.begin() : memo_pairs_.begin()) + entry.pairs_begin;
        return {first, entry.pair_count};
    }

    // The recorded rules at the farthest position, in record order, with repeats.
    [[nodiscard]] std::vector<Rule> expected_rules() const { return rules_of(pos_attempts_); }
    [[nodiscard]] std::vector<Rule> unexpected_rules() const { return rules_of(neg_attempts_); }

  private:
    // A record at the attempt position. `weight` is 1, or 2 for a run of two or more equal
    // records that a memo summary folded into one; the tracking only asks whether a rule's
    // inner records weigh exactly 1, so folding keeps results exact and summaries small.
    struct Attempt {
        Rule rule;
        std::uint8_t weight;
    };

    // One memoised evaluation; entries at one position form a list through `next`.
    struct MemoEntry {
        Rule rule;
        std::uint8_t context;  // atomicity and look-ahead of the call
        bool matched;
        bool pairs_live;  // the pairs still stand in the queue at pairs_begin
        std::uint32_t end;
        std::uint32_t pairs_begin, pair_count;
        std::uint32_t attempt_pos;
        std::uint32_t pos_begin, neg_begin, neg_end;
        std::uint32_t next;  // 1 + the next entry at the same position, 0 at the end
    };

    struct SavedAttempts {
        std::uint32_t pos;  // where the memoised evaluation started
        std::uint32_t attempt_pos;
        std::uint32_t begin, pos_count, neg_count;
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
        if (depth_ >= depth_limit_ || rule_calls_ >= rule_call_budget_) {
            too_deep_ = true;
            too_deep_pos_ = pos_;
            return false;
        }
        ++rule_calls_;
        if (++depth_ > deepest_) deepest_ = depth_;
        return true;
    }

    // Records rule r that started at p, at the rule's exit: when the records its inner rules
    // left at p weigh exactly 1, that record stands for the rule; otherwise the rule replaces
    // them. A record farther than all earlier ones discards them; a nearer one is dropped.
    void track(Rule r, std::uint32_t p, std::uint32_t pos_index, std::uint32_t neg_index) {
        if (atomic_) return;
        if (p == attempt_pos_) {
            const std::size_t added =
                (pos_attempts_.size() - pos_index) + (neg_attempts_.size() - neg_index);
            if (added == 1) {
                const Attempt& only =
                    pos_attempts_.size() > pos_index ? pos_attempts_.back() : neg_attempts_.back();
                if (only.weight == 1) return;
            }
            pos_attempts_.truncate(pos_index);
            neg_attempts_.truncate(neg_index);
        } else if (p > attempt_pos_) {
            pos_attempts_.clear();
            neg_attempts_.clear();
            attempt_pos_ = p;
        } else {
            return;
        }
        (look_ == Lookahead::negative ? neg_attempts_ : pos_attempts_).push_back({r, 1});
    }

    void push_pair(const QueuedPair& pair) {
        ++pairs_written_;
        queue_.push_back(pair);
    }

    // Shrinks the queue; memo entries whose pairs would be cut are copied out first, so a
    // memo keeps a copy only of the pairs that backtracking threw away.
    void truncate_queue(std::uint32_t size) {
        while (!live_entries_.empty()) {
            const std::uint32_t id = live_entries_.back();
            MemoEntry& entry = memo_entries_[id];
            if (entry.pairs_begin + entry.pair_count <= size) break;
            live_at_[entry.pairs_begin] = 0;
            copy_out(entry);
            live_entries_.pop_back();
        }
        queue_.truncate(size);
    }

    // Moves a live entry's pairs into the memo. A nested memo subtree still live in the queue
    // is kept as a reference to its entry (which is copied out in turn), so every pair is
    // copied at most once however deep the nesting; the sizes of the pairs around a reference
    // shrink to match.
    void copy_out(MemoEntry& entry) {
        const std::uint32_t begin = entry.pairs_begin;
        const std::uint32_t end = begin + entry.pair_count;
        const auto out_begin = static_cast<std::uint32_t>(memo_pairs_.size());
        open_pairs_.clear();
        const auto close_before = [&](std::uint32_t j) {
            while (!open_pairs_.empty() && j >= open_pairs_.back().old_end) {
                const OpenPair done = open_pairs_.back();
                open_pairs_.pop_back();
                memo_pairs_[done.out_index].size =
                    static_cast<std::uint32_t>(memo_pairs_.size()) - done.out_index;
            }
        };
        for (std::uint32_t j = begin; j < end;) {
            close_before(j);
            const QueuedPair& queued = queue_[j];
            const std::uint32_t nested = j != begin && j < live_at_.size() ? live_at_[j] : 0;
            if (nested != 0) {
                memo_pairs_.push_back({nested - 1, queued.end, 0, queued.rule});
                j += memo_entries_[nested - 1].pair_count;
                continue;
            }
            memo_pairs_.push_back(queued);
            if (!queued.is_memo_reference() && queued.size > 1)
                open_pairs_.push_back(
                    {static_cast<std::uint32_t>(memo_pairs_.size()) - 1, j + queued.size});
            ++j;
        }
        close_before(end);
        entry.pairs_begin = out_begin;
        entry.pair_count = static_cast<std::uint32_t>(memo_pairs_.size()) - out_begin;
        pairs_written_ += entry.pair_count;
        entry.pairs_live = false;
    }

    [[nodiscard]] std::uint8_t memo_context() const {
        return static_cast<std::uint8_t>((atomic_ ? 4u : 0u) | static_cast<std::uint8_t>(look_));
    }

    SavedAttempts save_attempts() {
        const SavedAttempts saved{pos_, attempt_pos_,
                                  static_cast<std::uint32_t>(saved_attempts_.size()),
                                  static_cast<std::uint32_t>(pos_attempts_.size()),
                                  static_cast<std::uint32_t>(neg_attempts_.size())};
        saved_attempts_.append(pos_attempts_.begin(), pos_attempts_.end());
        saved_attempts_.append(neg_attempts_.begin(), neg_attempts_.end());
        pos_attempts_.clear();
        neg_attempts_.clear();
        attempt_pos_ = 0;
        return saved;
    }

    void restore_attempts(const SavedAttempts& saved) {
        const Attempt* first = saved_attempts_.begin() + saved.begin;
        pos_attempts_.assign(first, first + saved.pos_count);
        neg_attempts_.assign(first + saved.pos_count, first + saved.pos_count + saved.neg_count);
        saved_attempts_.truncate(saved.begin);
        attempt_pos_ = saved.attempt_pos;
    }

    // Appends the records folded by rule, weights capped at 2. The records are sorted in
    // place: the caller restores the saved state over them afterwards.
    void append_summary(FlatStack<Attempt>& records) {
        std::sort(records.begin(), records.end(),
                  [](const Attempt& a, const Attempt& b) { return a.rule < b.rule; });
        const std::size_t start = memo_attempts_.size();
        for (const Attempt& record : records) {
            if (memo_attempts_.size() > start && memo_attempts_.back().rule == record.rule)
                memo_attempts_.back().weight = 2;
            else
                memo_attempts_.push_back(record);
        }
    }

    void replay(const MemoEntry& entry, std::uint32_t entry_index) {
        if (entry.matched) {
            if (entry.pair_count > 0) push_pair({entry_index, entry.end, 0, entry.rule});
            pos_ = entry.end;
        }
        apply_attempts(entry);
    }

    void apply_attempts(const MemoEntry& entry) {
        const Attempt* pos_first = memo_attempts_.begin() + entry.pos_begin;
        const Attempt* neg_first = memo_attempts_.begin() + entry.neg_begin;
        const Attempt* neg_last = memo_attempts_.begin() + entry.neg_end;
        if (entry.attempt_pos > attempt_pos_) {
            attempt_pos_ = entry.attempt_pos;
            pos_attempts_.assign(pos_first, neg_first);
            neg_attempts_.assign(neg_first, neg_last);
        } else if (entry.attempt_pos == attempt_pos_) {
            pos_attempts_.append(pos_first, neg_first);
            neg_attempts_.append(neg_first, neg_last);
        }
    }

    static std::vector<Rule> rules_of(const FlatStack<Attempt>& records) {
        std::vector<Rule> rules;
        rules.reserve(records.size());
        for (const Attempt& record : records) rules.push_back(record.rule);
        return rules;
    }

    std::string_view text_;
    std::uint32_t pos_ = 0;
    bool atomic_ = false;
    Lookahead look_ = Lookahead::none;
    FlatStack<QueuedPair> queue_;

    std::uint32_t attempt_pos_ = 0;
    FlatStack<Attempt> pos_attempts_;
    FlatStack<Attempt> neg_attempts_;

    std::uint32_t depth_ = 0;
    std::uint32_t depth_limit_;
    std::uint32_t deepest_ = 0;
    std::uint64_t rule_calls_ = 0;
    std::uint64_t rule_call_budget_;
    std::uint64_t pairs_written_ = 0;
    bool too_deep_ = false;
    std::uint32_t too_deep_pos_ = 0;

    bool fast_on_;
    bool memo_on_;
    std::vector<std::uint32_t> memo_heads_;  // per position: 1 + its latest entry, 0 for none
    std::vector<MemoEntry> memo_entries_;
    std::vector<std::uint32_t> live_entries_;  // entries with pairs in the queue, by end
    // Per queue index: 1 + the live entry whose pairs begin there, 0 for none.
    std::vector<std::uint32_t> live_at_;
    struct OpenPair {
        std::uint32_t out_index, old_end;
    };
    std::vector<OpenPair> open_pairs_;  // copy_out's pairs whose subtree is still being copied
    FlatStack<QueuedPair> memo_pairs_;
    FlatStack<Attempt> memo_attempts_;
    FlatStack<Attempt> saved_attempts_;
};

// Runs the recognizer of `rule` (generated).
bool dispatch_rule(Rule rule, ParserState& state);

}  // namespace velto::core
