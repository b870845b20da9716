// CacheEntry: one asset that the graphics engine holds, as its cache manifest lists it.
#pragma once

#include <cstdint>
#include <string>

#include "veltobase/record_fields.hpp"

namespace velto::cache {

struct CacheEntry {
    std::string name{};
    std::string asset_type{};
    std::uint64_t size = 0;       // bytes
    std::uint64_t cached_at = 0;  // time stamp
    VELTO_FIELDS(CacheEntry, name, asset_type, size, cached_at);
};

}  // namespace velto::cache
