// A slot on a tree node where the evaluator keeps what it derived from that node once (a
// compiled form, resolved names), shared by every thread that runs the tree. The tree itself
// never looks inside. A copied or moved node starts with an empty slot, since what was derived
// may belong to the old node's run.
//
// What is derived lives on the heap as an Entry, or, when it fits in kInlineBytes of plain
// data, in the slot itself: then reading it touches no memory beyond the node, which matters
// for code that runs once in a long while and so is never in the cache.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace velto::ast {

class EvalCache {
  public:
    struct Entry {
        virtual ~Entry() = default;
    };

    EvalCache() = default;
    EvalCache(const EvalCache&) noexcept {}
    EvalCache(EvalCache&&) noexcept {}
    EvalCache& operator=(const EvalCache&) noexcept {
        reset();
        return *this;
    }
    EvalCache& operator=(EvalCache&&) noexcept {
        reset();
        return *this;
    }
    ~EvalCache() { release(entry_.load(std::memory_order_acquire)); }

    // The entry that says "nothing to derive here", so that a node the evaluator gave up on
    // costs no allocation and no memory read beyond the slot.
    [[nodiscard]] static Entry* nothing() noexcept { return marker(0); }

    // The entries that say "the inline data holds it" and "a thread is writing the inline data".
    [[nodiscard]] static Entry* inline_data_entry() noexcept { return marker(1); }
    [[nodiscard]] static Entry* being_written() noexcept { return marker(2); }

    [[nodiscard]] const Entry* get() const noexcept {
        return entry_.load(std::memory_order_acquire);
    }

    // Inline data: a thread that wins `claim_inline` writes `inline_data()` and then calls
    // `publish_inline`; everyone else sees being_written() until then, and inline_data_entry()
    // after, when the data is complete.
    static constexpr std::size_t kInlineBytes = 32;
    [[nodiscard]] bool claim_inline() const noexcept {
        Entry* expected = nullptr;
        return entry_.compare_exchange_strong(expected, being_written(), std::memory_order_acq_rel);
    }
    [[nodiscard]] std::byte* inline_data() const noexcept { return inline_; }
    void publish_inline() const noexcept {
        entry_.store(inline_data_entry(), std::memory_order_release);
    }
    // Keeps `entry` unless another thread published one first; returns the one that stays.
    const Entry* publish(std::unique_ptr<Entry> entry) const noexcept {
        Entry* expected = nullptr;
        if (entry_.compare_exchange_strong(expected, entry.get(), std::memory_order_acq_rel))
            return entry.release();
        return expected;
    }
    // Publishes nothing(), unless another thread published an entry first.
    const Entry* publish_nothing() const noexcept {
        Entry* expected = nullptr;
        if (entry_.compare_exchange_strong(expected, nothing(), std::memory_order_acq_rel))
            return nothing();
        return expected;
    }

  private:
    // The three markers are addresses that no entry can have; they are compared, never read.
    static inline constinit char markers_[3] = {};
    [[nodiscard]] static Entry* marker(int which) noexcept {
        return reinterpret_cast<Entry*>(&markers_[which]);
    }
    static void release(Entry* entry) noexcept {
        if (entry != nothing() && entry != inline_data_entry() && entry != being_written())
            delete entry;
    }
    void reset() noexcept { release(entry_.exchange(nullptr, std::memory_order_acq_rel)); }

    mutable std::atomic<Entry*> entry_{nullptr};
    alignas(8) mutable std::byte inline_[kInlineBytes];
};

}  // namespace velto::ast
