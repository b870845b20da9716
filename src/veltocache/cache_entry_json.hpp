// The JSON form of a CacheEntry, with the keys "name", "type", "size" and "cachedAt" (the remote
// ready message carries the manifest this way).
#pragma once

#include <nlohmann/json.hpp>

#include "veltocache/cache_entry.hpp"

namespace velto::cache {

void to_json(nlohmann::json& json, const CacheEntry& entry);
void from_json(const nlohmann::json& json, CacheEntry& entry);

}  // namespace velto::cache
