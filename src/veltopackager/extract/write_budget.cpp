/*
 * Sets one byte bound for a whole extraction and counts down from it. The smaller of the total
 * bound and the ratio bound wins: a 1,000-byte archive with ratio 10 and a total of 4,000 may
 * write 4,000 bytes, not 10,000.
 */
#include "veltopackager/extract/write_budget.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

WriteBudget::WriteBudget(const fs::path& archive, const ExtractLimits& limits)
    : archive_name_(archive.filename().string()) {
    std::error_code code;
    const std::uint64_t size = fs::file_size(archive, code);
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // An archive whose size cannot be read is judged by the total bound alone.
    const std::uint64_t by_ratio = code
                                       ? most
                                       : (size > most / std::max<std::uint64_t>(limits.max_ratio, 1)
                                              ? most
                                              : size * limits.max_ratio);
    limit_ = std::min(limits.max_bytes, by_ratio);
    left_ = limit_;
}

Status WriteBudget::take(std::uint64_t bytes) {
    // The check keeps the unsigned subtraction from wrapping; a refusal leaves the remainder as it
    // was.
    VELTO_TRY(allows(bytes));
    left_ -= bytes;
    return ok_status();
}

Status WriteBudget::allows(std::uint64_t bytes) const {
    if (bytes <= left_) return ok_status();
    return other_error("player build '" + archive_name_ + "' unpacks to more than " +
                       std::to_string(limit_) +
                       " bytes; refusing it (the bounds are the settings max_extract_bytes and "
                       "max_extract_ratio)");
}

}  // namespace velto::packager
