// A slot on a tree node where the evaluator keeps what it derived from that node once (a
// compiled form, resolved names), shared by every thread that runs the tree. The tree itself
// never looks inside. A copied or moved node starts with an empty slot, since what was derived
// may belong to the old node's run.
#pragma once

#include <atomic>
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
    [[nodiscard]] static Entry* nothing() noexcept {
        static Entry none;
        return &none;
    }

    [[nodiscard]] const Entry* get() const noexcept {
        return entry_.load(std::memory_order_acquire);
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
    static void release(Entry* entry) noexcept {
        if (entry != nothing()) delete entry;
    }
    void reset() noexcept { release(entry_.exchange(nullptr, std::memory_order_acq_rel)); }

    mutable std::atomic<Entry*> entry_{nullptr};
};

}  // namespace velto::ast
