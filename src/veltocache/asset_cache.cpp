/*
 * Guards one set of string keys with a mutex that each operation holds for its whole body, so
 * readers never see a replacement half done.
 */
#include "veltocache/asset_cache.hpp"

namespace velto::cache {

// The answer may be out of date once the lock is released: another thread can insert the same key
// before the caller acts.
bool AssetCache::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return keys_.find(key) != keys_.end();
}

void AssetCache::insert(std::string key) {
    std::lock_guard lock(mutex_);
    keys_.insert(std::move(key));
}

void AssetCache::replace_all(const std::map<std::string, CacheEntry>& manifest) {
    std::lock_guard lock(mutex_);
    keys_.clear();
    for (const auto& [key, entry] : manifest) keys_.insert(key);
}

std::vector<std::string> AssetCache::keys() const {
    std::lock_guard lock(mutex_);
    return {keys_.begin(), keys_.end()};
}

std::size_t AssetCache::size() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

AssetCache& AssetCache::process_wide() {
    static AssetCache* const instance = new AssetCache;
    return *instance;
}

}  // namespace velto::cache
