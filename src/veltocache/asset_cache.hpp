// AssetCache: a lock-guarded set of the content keys of assets an engine already holds. Each bus
// keeps its own; one process-wide instance exists for components that share theirs.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "veltocache/cache_entry.hpp"

namespace velto::cache {

class AssetCache {
  public:
    [[nodiscard]] bool contains(std::string_view key) const;
    void insert(std::string key);
    // Empties the set and inserts every key of the manifest, in one locked step.
    void replace_all(const std::map<std::string, CacheEntry>& manifest);
    // A copy of the keys, taken under the lock.
    [[nodiscard]] std::vector<std::string> keys() const;
    [[nodiscard]] std::size_t size() const;

    // The process-wide instance. It is never destroyed, so threads still running at process
    // exit can use it safely.
    static AssetCache& process_wide();

  private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };

    mutable std::mutex mutex_;
    std::unordered_set<std::string, KeyHash, std::equal_to<>> keys_;
};

}  // namespace velto::cache
