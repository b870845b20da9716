// Where a run keeps what the lowering pass (eval/code) made of the program tree: one entry per
// routine body or block and the way it is run, beside the tree, which stays as it was built.
// The entries belong to the run (they name its variables) and go with it. This layer only
// stores them; eval/code gives them their shape.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace velto::core {

// One lowered body, as eval/code defines it.
class Lowered {
  public:
    virtual ~Lowered() = default;
};

// The executor's state on one context (its registers and activations), as eval/code defines it.
class LoweredStack {
  public:
    virtual ~LoweredStack() = default;
};

// A routine's own pointer to its lowered body (owned by the run's cache), copied as none.
class LoweredSlot {
  public:
    LoweredSlot() = default;
    LoweredSlot(const LoweredSlot&) noexcept {}
    LoweredSlot& operator=(const LoweredSlot&) noexcept {
        entry_.store(nullptr, std::memory_order_relaxed);
        return *this;
    }
    [[nodiscard]] const Lowered* get() const noexcept {
        return entry_.load(std::memory_order_acquire);
    }
    void set(const Lowered* entry) const noexcept {
        entry_.store(entry, std::memory_order_release);
    }

  private:
    mutable std::atomic<const Lowered*> entry_{nullptr};
};

class LoweredCache {
  public:
    // The entry under a key (the address of a block or routine of the run) and a way of
    // running it, or null.
    [[nodiscard]] const Lowered* find(const void* key, std::uint8_t way) const {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(Key{key, way});
        return it == entries_.end() ? nullptr : it->second.get();
    }
    // Keeps `entry` unless one was kept under the key first; returns the one kept.
    const Lowered* publish(const void* key, std::uint8_t way, std::unique_ptr<Lowered> entry) {
        std::lock_guard lock(mutex_);
        auto [it, fresh] = entries_.try_emplace(Key{key, way}, std::move(entry));
        return it->second.get();
    }

  private:
    struct Key {
        const void* at;
        std::uint8_t way;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            return std::hash<const void*>{}(key.at) ^ key.way;
        }
    };
    mutable std::mutex mutex_;
    std::unordered_map<Key, std::unique_ptr<Lowered>, KeyHash> entries_;
};

}  // namespace velto::core
