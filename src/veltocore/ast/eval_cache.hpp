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
    ~EvalCache() { delete entry_.load(std::memory_order_acquire); }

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

  private:
    void reset() noexcept { delete entry_.exchange(nullptr, std::memory_order_acq_rel); }

    mutable std::atomic<Entry*> entry_{nullptr};
};

}  // namespace velto::ast
