/*
 * Converts cache entries to and from JSON objects.
 */
#include "veltocache/cache_entry_json.hpp"

namespace velto::cache {

void to_json(nlohmann::json& json, const CacheEntry& entry) {
    json = nlohmann::json{{"name", entry.name},
                          {"type", entry.asset_type},
                          {"size", entry.size},
                          {"cachedAt", entry.cached_at}};
}

void from_json(const nlohmann::json& json, CacheEntry& entry) {
    // A missing key gives an empty string or 0 instead of an error; a key whose value has the
    // wrong type throws nlohmann's type_error.
    entry.name = json.value("name", std::string{});
    entry.asset_type = json.value("type", std::string{});
    entry.size = json.value("size", std::uint64_t{0});
    entry.cached_at = json.value("cachedAt", std::uint64_t{0});
}

}  // namespace velto::cache
